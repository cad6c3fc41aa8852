#include "drivers/usb/elvusb.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const basisNamen[ftdiBasisEintragAnzahl] = {
    "FT_Open",  "FT_Close", "FT_SetBaudRate",    "FT_SetDataCharacteristics",
    "FT_Write", "FT_Read",  "FT_GetQueueStatus", "FT_ListDevices",
};

const char* const uioNamen[uio88EintragAnzahl] = {
    "FT_OpenEx", "FT_Close", "FT_SetBaudRate", "FT_SetDataCharacteristics", "FT_SetFlowControl", "FT_SetTimeouts",
    "FT_Write",  "FT_Read",  "FT_Purge",       "FT_ListDevices",            "FT_ListDevices",    "FT_SetChars",
};

constexpr const char* uio88Beschreibung = "ELV USB-I/O-Interface";
constexpr uint8_t uioAusgabe = 0x6F; // 'o'
constexpr uint8_t uioAbfrage = 0x49; // 'I'

// 8 data bits, 1 stop bit, even parity.
constexpr uint8_t bits8 = 8, stop1 = 0, paritaetGerade = 2;

// The count and the texts of the connected devices through a binding's FT_ListDevices (count
// form, then by index with the flags); at most ftdi::MaxDevices.
QStringList ftdiListe(ftdi::ListDevices zaehlen, ftdi::ListDevices lesen, uint32_t flags)
{
    QStringList r;
    if (!zaehlen || !lesen)
        return r;
    uint32_t n = 0;
    if (zaehlen(&n, nullptr, ftdi::ListNumberOnly) != 0)
        return r;
    n = std::min<uint32_t>(n, uint32_t(ftdi::MaxDevices));
    for (uint32_t i = 0; i < n; ++i) {
        std::array<char, ftdi::DescriptionSize + 1> text{};
        if (lesen(reinterpret_cast<void*>(uintptr_t(i)), text.data(), flags) != 0)
            text[0] = 0;
        r << platform::fromAnsi(text.data(), qsizetype(strnlen(text.data(), ftdi::DescriptionSize)));
    }
    return r;
}


} // namespace

platform::VendorLibrary& FtdiBasicBibliothek()
{
    static platform::VendorLibrary lib(FtdiLibName, basisNamen);
    return lib;
}
bool LoadFtdiBasicLibrary() { return FtdiBasicBibliothek().load(); }
bool FtdiBasicLoaded() { return FtdiBasicBibliothek().isLoaded(); }

platform::VendorLibrary& Uio88Bibliothek()
{
    static platform::VendorLibrary lib(FtdiLibName, uioNamen);
    return lib;
}
bool LoadUio88Library() { return Uio88Bibliothek().load(); }

// ---------------------------------------------------------------------------------------------

namespace elvrahmen {

int kodieren(uint8_t kommando, const uint8_t* daten, int n, uint8_t* out)
{
    int k = 0;
    out[k++] = STX;
    out[k++] = kommando;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = daten[i];
        if (b == STX || b == ETX || b == ESC) {
            out[k++] = ESC;
            out[k++] = uint8_t(b + 0x10);
        } else {
            out[k++] = b;
        }
    }
    out[k++] = ETX;
    return k;
}

int dekodieren(const uint8_t* rahmen, int n, uint8_t kommando, uint8_t* daten, int max)
{
    if (n < 3 || rahmen[0] != STX || rahmen[n - 1] != ETX || rahmen[1] != kommando)
        return -1;
    int k = 0;
    for (int i = 2; i < n - 1; ++i) {
        uint8_t b = rahmen[i];
        if (b == STX || b == ETX)
            return -1;
        if (b == ESC) {
            if (++i >= n - 1)
                return -1;
            switch (rahmen[i]) {
            case 0x12: b = STX; break;
            case 0x13: b = ETX; break;
            case 0x15: b = ESC; break;
            default: b = 0; break;
            }
        }
        if (k >= max)
            return -1;
        daten[k++] = b;
    }
    return k;
}

} // namespace elvrahmen

// ---------------------------------------------------------------------------------------------

TElvUsbModul::TElvUsbModul()
{
    Veraltet = true;
    BasisAdresse = 0;
}

bool TElvUsbModul::CheckDLL()
{
    if (Bibliothek().load())
        return true;
    ShowDriverRequiredMessage(Name, Bibliothek());
    return false;
}

void TElvUsbModul::getKonfigData()
{
    TIOInterface::getKonfigData();
    const bool geladen = CheckDLL(); // reported, yet the dialog opens
    if (DevStrings.isEmpty()) {
        DevStrings << Translate(QStringLiteral("Kein"));
        if (geladen)
            DevStrings << Geraete();
    }
    if (BasisInt < 0 || BasisInt >= DevStrings.size())
        BasisInt = 0;
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, DevStrings, 130);
    BibliothekZeile.Hinzufuegen(dlg->PropScrollBox(), Bibliothek());
}

void TElvUsbModul::setKonfigData()
{
    BasisAdresse = BasisInt;
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(Bibliothek(), Name, Simulieren);
    getPinListe();
    SetBasisAdresse();
}

bool TElvUsbModul::senden(const uint8_t* daten, int n)
{
    uint32_t geschrieben = 0;
    uint32_t s = fWrite(DeviceHandle, const_cast<uint8_t*>(daten), uint32_t(n), &geschrieben);
    if (s == 0 && geschrieben != uint32_t(n))
        s = 4; // a frame cut short reached the module as garbage: as an I/O error
    return einstellen(s, "FT_Write");
}

int TElvUsbModul::lesen(uint8_t* puffer, int max)
{
    uint32_t n = 0;
    if (!einstellen(fRead(DeviceHandle, puffer, uint32_t(max), &n), "FT_Read"))
        return -1;
    return int(std::min<uint32_t>(n, uint32_t(max)));
}

void TElvUsbModul::Schliessen()
{
    if (DeviceHandle && fClose)
        fClose(DeviceHandle);
    DeviceHandle = nullptr;
}

void TElvUsbModul::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TElvUsbModul::readFromIni(platform::IniFile& f, const QString& s)
{
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
}

// ---------------------------------------------------------------------------------------------

TElvBasisModul::TElvBasisModul(const char* beschreibung, uint32_t baud) : fBeschreibung(beschreibung), fBaud(baud)
{
    LoadFtdiBasicLibrary(); // quietly: the dialog and the start report a missing library
}

QStringList TElvBasisModul::Liste()
{
    auto list = FtdiBasicBibliothek().entry<ftdi::ListDevices>(fbListDevices);
    return ftdiListe(list, list, ftdi::ListByIndexDescription);
}

QStringList TElvBasisModul::Geraete()
{
    QStringList r;
    const QStringList alle = Liste();
    for (int i = 0; i < alle.size(); ++i)
        if (alle[i] == QLatin1String(fBeschreibung))
            r << Name + QStringLiteral(" #") + QString::number(i + 1);
    return r;
}

bool TElvBasisModul::Oeffnen()
{
    platform::VendorLibrary& lib = FtdiBasicBibliothek();
    fWrite = lib.entry<ftdi::Write>(fbWrite);
    fRead = lib.entry<ftdi::Read>(fbRead);
    fClose = lib.entry<ftdi::Close>(fbClose);
    const QStringList alle = Liste();
    int gezaehlt = 0;
    for (int i = 0; i < alle.size(); ++i) {
        if (alle[i] != QLatin1String(fBeschreibung) || ++gezaehlt != BasisAdresse)
            continue;
        ftdi::Handle h = nullptr;
        if (lib.entry<ftdi::Open>(fbOpen)(i, &h) != 0 || !h)
            return false;
        DeviceHandle = h;
        return einstellen(lib.entry<ftdi::SetBaudRate>(fbSetBaudRate)(DeviceHandle, fBaud), "FT_SetBaudRate") &&
               einstellen(lib.entry<ftdi::SetDataCharacteristics>(fbSetDataCharacteristics)(DeviceHandle, bits8, stop1,
                                                                                             paritaetGerade),
                          "FT_SetDataCharacteristics");
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

TUIO88DOutPort::TUIO88DOutPort()
{
    KanalArt = TKanalArt::Digital;
    Name = SprachText("Digitalausgänge", "Digital outputs", "Sorties digitales");
    for (int i = 0; i < 8; ++i)
        neuerPin(SprachText("Ausgang ", "Output ", "Sortie ") + QString::number(i), QStringLiteral("DO%1").arg(i), 0,
                 5.0L, false)
            ->Direction = pdOutput;
}

TUIO88DInPort::TUIO88DInPort()
{
    KanalArt = TKanalArt::Digital;
    Name = SprachText("Digitaleingänge", "Digital inputs", "Entrées digitales");
    for (int i = 0; i < 8; ++i)
        neuerPin(SprachText("Eingang ", "Input ", "Entrée ") + QString::number(i), QStringLiteral("DI%1").arg(i), 0,
                 5.0L, false);
    fIstEingang = true;
}

TUIO88::TUIO88()
{
    Name = QStringLiteral("ELV-UIO88");
    fNachfrage.Benannt = true;
    OutPort = neuerPort(std::make_unique<TUIO88DOutPort>());
    InPort = neuerPort(std::make_unique<TUIO88DInPort>());
    OutputAnz = 8;
    getPinListe();
    SetBasisAdresse();
}

void TUIO88::GetRequiredExtFiles(QStringList& FilesRequired)
{
    const QString name = QString::fromLatin1(FtdiLibName);
    if (!FilesRequired.contains(name))
        FilesRequired << name;
}

QStringList TUIO88::GetSerialNumbers()
{
    QStringList r;
    if (!LoadUio88Library())
        return r;
    auto zaehlen = Uio88Bibliothek().entry<ftdi::ListDevices>(uioListDevices);
    auto lesen = Uio88Bibliothek().entry<ftdi::ListDevices>(uioListDevicesByIndex);
    const QStringList namen = ftdiListe(zaehlen, lesen, ftdi::ListByIndexDescription);
    const QStringList nummern = ftdiListe(zaehlen, lesen, ftdi::ListByIndexSerial);
    for (int i = 0; i < namen.size() && i < nummern.size(); ++i)
        if (namen[i] == QLatin1String(uio88Beschreibung))
            r << nummern[i];
    return r;
}

QStringList TUIO88::Geraete()
{
    QStringList r;
    const qsizetype n = GetSerialNumbers().size();
    for (qsizetype i = 1; i <= n; ++i)
        r << QStringLiteral("ELV - UIO88 #") + QString::number(i);
    return r;
}

void TUIO88::setKonfigData()
{
    TElvUsbModul::setKonfigData();
    const QStringList nummern = GetSerialNumbers();
    if (BasisAdresse > 0 && BasisAdresse <= nummern.size())
        Prefered_SerialNo = nummern[BasisAdresse - 1];
}

bool TUIO88::Oeffnen()
{
    platform::VendorLibrary& lib = Uio88Bibliothek();
    fWrite = lib.entry<ftdi::Write>(uioWrite);
    fRead = lib.entry<ftdi::Read>(uioRead);
    fClose = lib.entry<ftdi::Close>(uioClose);
    auto openEx = lib.entry<ftdi::OpenEx>(uioOpenEx);
    // The module found by its serial number wins over the stored position.
    auto oeffnen = [&](const QString& nummer) {
        if (nummer.isEmpty())
            return false;
        QByteArray text = platform::toAnsi(nummer);
        ftdi::Handle h = nullptr;
        if (openEx(text.data(), ftdi::OpenBySerial, &h) != 0 || !h)
            return false;
        DeviceHandle = h;
        return true;
    };
    if (!oeffnen(Prefered_SerialNo)) {
        const QStringList nummern = GetSerialNumbers();
        if (BasisAdresse < 1 || BasisAdresse > nummern.size() || !oeffnen(nummern[BasisAdresse - 1]))
            return false; // no handle, no calls
        Prefered_SerialNo = nummern[BasisAdresse - 1];
    }
    return einstellen(lib.entry<ftdi::SetBaudRate>(uioSetBaudRate)(DeviceHandle, 9600), "FT_SetBaudRate") &&
           einstellen(lib.entry<ftdi::SetDataCharacteristics>(uioSetDataCharacteristics)(DeviceHandle, bits8, stop1,
                                                                                          paritaetGerade),
                      "FT_SetDataCharacteristics") &&
           einstellen(lib.entry<ftdi::SetFlowControl>(uioSetFlowControl)(DeviceHandle, 0, 0x11, 0x13), "FT_SetFlowControl") &&
           einstellen(lib.entry<ftdi::SetChars>(uioSetChars)(DeviceHandle, 0, 0, 0, 0), "FT_SetChars") &&
           einstellen(lib.entry<ftdi::SetTimeouts>(uioSetTimeouts)(DeviceHandle, 1, 0), "FT_SetTimeouts");
}

void TUIO88::Anfangen()
{
    Status_Alt = -1;
    Daten.clear();
    fTakt = 0;
    // A question whose replies may still come (asked before a stop or a loss) stays held: asked
    // again first, or waited for.
    fNachfrage.Fortsetzen(platform::passTickCount64());
    ErwartetWerte = fNachfrage.Gehalten();
}

void TUIO88::Schritt()
{
    using S = TNachfrage::TStand;
    const uint64_t jetzt = platform::passTickCount64();
    S stand = fNachfrage.Stand(jetzt);
    Wache.frageEnde(Name, fNachfrage);
    // Replies are read at every step, whatever the pause: a step that came late (the program
    // stalled) finds a prompt reply waiting and applies it, and the module was never silent.
    if ((stand == S::Wartet || stand == S::Zwillinge) && (!empfangen(jetzt) || !DeviceHandle))
        return;
    Wache.abgelaufen(Name, fNachfrage, Daten, jetzt);
    stand = fNachfrage.Stand(jetzt);
    Wache.frageEnde(Name, fNachfrage);
    ErwartetWerte = fNachfrage.Gehalten();
    // The module needs its pause between two exchanges; the pass does not wait for it. A changed
    // output goes first and never waits for a reply; after an output the inputs' question has
    // its turn, so neither starves the other.
    if (!ftdi::abgelaufen(fTakt))
        return;
    const bool fragen = stand == S::Frei || stand == S::Nochmal;
    if (!(DPortAktiv && fragen) && ausgeben()) {
        DPortAktiv = true;
        fTakt = ftdi::frist(PauseMs);
    } else if (fragen && einlesen(jetzt, stand == S::Nochmal)) {
        DPortAktiv = false;
        fTakt = ftdi::frist(PauseMs);
    }
}

bool TUIO88::ausgeben()
{
    const uint8_t b = uint8_t(OutPort->getPortWord());
    if (int32_t(b) == Status_Alt)
        return false;
    uint8_t rahmen[elvrahmen::MaxRahmen(1)];
    if (!senden(rahmen, elvrahmen::kodieren(uioAusgabe, &b, 1, rahmen)))
        return false;
    Status_Alt = b;
    return true;
}

bool TUIO88::einlesen(uint64_t jetzt, bool nochmal)
{
    if (!nochmal) {
        // Whatever waits before a new question came unasked: dropped and counted. Before the
        // same one again it may be its late reply, which is kept.
        uint8_t puffer[64];
        const int n = lesen(puffer, int(sizeof puffer));
        if (n < 0)
            return false;
        if (n > 0 || !Daten.isEmpty())
            ++Wache.VerworfenImLauf;
        Daten.clear();
        if (!einstellen(Uio88Bibliothek().entry<ftdi::Purge>(uioPurge)(DeviceHandle, ftdi::PurgeRx), "FT_Purge"))
            return false;
    }
    static const uint8_t anfrage[] = {elvrahmen::STX, uioAbfrage, elvrahmen::ETX};
    if (!senden(anfrage, 3))
        return false;
    fNachfrage.Gefragt(0, jetzt);
    ErwartetWerte = true;
    return true;
}

bool TUIO88::empfangen(uint64_t jetzt)
{
    uint8_t puffer[16];
    const int n = lesen(puffer, int(sizeof puffer));
    for (int i = 0; i < n; ++i) {
        if (!fNachfrage.Gehalten()) {
            // Bytes behind the last reply answer nothing: dropped and counted.
            ++Wache.VerworfenImLauf;
            Daten.clear();
            break;
        }
        if (puffer[i] == elvrahmen::STX) {
            if (!Daten.isEmpty())
                Wache.verworfen(Name); // bytes before the frame's start
            Daten.clear();
        }
        Daten.append(char(puffer[i]));
        if (puffer[i] != elvrahmen::ETX) {
            if (Daten.size() > 8) {
                Wache.verworfen(Name); // no frame is this long
                Daten.clear();
            }
            continue;
        }
        // A frame found by its own start and end: the question's answer, which ends it; a
        // reply of another ask comes later and answers the next ask, or none (dropped above).
        uint8_t wert = 0;
        if (elvrahmen::dekodieren(reinterpret_cast<const uint8_t*>(Daten.constData()), int(Daten.size()), uioAbfrage,
                                  &wert, 1) != 1) {
            // Only a frame with the reply's start and command is its ask's reply, spoiled.
            Wache.verworfen(Name);
            fNachfrage.Verworfen(jetzt, Daten.size() >= 4 && uint8_t(Daten[0]) == elvrahmen::STX &&
                                            uint8_t(Daten[1]) == uioAbfrage);
        } else {
            InPort->SetPortWord(wert);
            fNachfrage.Antwort(jetzt);
            Wache.angenommen(Name, fNachfrage.Art());
        }
        Daten.clear();
    }
    ErwartetWerte = fNachfrage.Gehalten();
    return n >= 0;
}

void TUIO88::writeToStream(TWriter& w)
{
    TElvUsbModul::writeToStream(w);
    w.WriteString(Prefered_SerialNo);
}

void TUIO88::readFromStream(TReader& r)
{
    TElvUsbModul::readFromStream(r);
    Prefered_SerialNo = r.ReadString();
}

void TUIO88::writeToIni(platform::IniFile& f, const QString& s)
{
    TElvUsbModul::writeToIni(f, s);
    f.writeString(s, QStringLiteral("Prefered_SerialNo"), Prefered_SerialNo);
}

void TUIO88::readFromIni(platform::IniFile& f, const QString& s)
{
    TElvUsbModul::readFromIni(f, s);
    Prefered_SerialNo = f.readString(s, QStringLiteral("Prefered_SerialNo"), QString());
    SetBasisAdresse();
}

// ---------------------------------------------------------------------------------------------

TUAD8AINPort::TUAD8AINPort()
{
    KanalArt = TKanalArt::Analog;
    Name = QStringLiteral("ELV-UAD 8");
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("AD %1").arg(i), QStringLiteral("AD%1").arg(i), 0, 2.5L, false);
    fIstEingang = true;
}

TUAD8::TUAD8() : TElvBasisModul("ELV USB-AD-Wandler", 38400)
{
    Name = QStringLiteral("ELV-UAD 8");
    AnalogPort = neuerPort(std::make_unique<TUAD8AINPort>());
    OutputAnz = 0;
    getPinListe();
    SetBasisAdresse();
}

void TUAD8::Anfangen()
{
    Daten.clear();
    // A channel whose replies may still come (asked before a stop or a loss) stays the module's
    // question: asked again first, or waited for.
    fNachfrage.Fortsetzen(platform::passTickCount64());
    Requested = fNachfrage.Gehalten();
    AktKanal = Requested ? uint8_t(fNachfrage.Frage()) : 1;
    if (!DeviceHandle)
        return;
    static const uint8_t startRahmen[] = {elvrahmen::STX, 0x6B, 0x2F, elvrahmen::ETX}; // "k/"
    senden(startRahmen, 4);
}

void TUAD8::Schritt()
{
    using S = TNachfrage::TStand;
    const uint64_t jetzt = platform::passTickCount64();
    S stand = fNachfrage.Stand(jetzt);
    Wache.frageEnde(Name, fNachfrage);
    // What is waiting is read before the deadline is judged: a step that came late (the
    // program stalled) finds a prompt reply waiting, and the module was never silent.
    if (stand == S::Wartet || stand == S::Zwillinge) {
        receive(jetzt);
        if (!DeviceHandle || !fNachfrage.Gehalten())
            return; // lost, or the channel is done: the next one at the next step
    }
    Wache.abgelaufen(Name, fNachfrage, Daten, jetzt);
    stand = fNachfrage.Stand(jetzt);
    Wache.frageEnde(Name, fNachfrage);
    if (stand == S::Frei && Requested)
        weiter(); // the channel's question is over: answered and every reply come or past its time
    if (stand == S::Frei || stand == S::Nochmal)
        request(jetzt, stand == S::Nochmal);
}

void TUAD8::request(uint64_t jetzt, bool nochmal)
{
    if (!nochmal) {
        // Whatever waits now is no reply to anything asked: dropped and counted.
        uint32_t wartend = 0;
        auto queue = FtdiBasicBibliothek().entry<ftdi::GetQueueStatus>(fbGetQueueStatus);
        if (!einstellen(queue(DeviceHandle, &wartend), "FT_GetQueueStatus"))
            return;
        uint8_t puffer[64];
        int verworfen = 0;
        for (uint32_t rest = std::min<uint32_t>(wartend, 4096); rest > 0;) {
            const int n = lesen(puffer, int(std::min<uint32_t>(rest, sizeof puffer)));
            if (n <= 0)
                break;
            rest -= uint32_t(n);
            verworfen += n;
        }
        if (!DeviceHandle)
            return;
        if (verworfen > 0)
            Wache.verworfen(Name);
    }
    // The channel given up is asked again before any other; a late reply to it still counts.
    Daten.clear();
    const uint8_t anfrage[] = {elvrahmen::STX, uint8_t('0' + AktKanal), elvrahmen::ETX};
    if (!senden(anfrage, 3))
        return;
    Requested = true;
    fNachfrage.Gefragt(AktKanal, jetzt);
}

void TUAD8::receive(uint64_t jetzt)
{
    uint32_t wartend = 0;
    auto queue = FtdiBasicBibliothek().entry<ftdi::GetQueueStatus>(fbGetQueueStatus);
    if (!einstellen(queue(DeviceHandle, &wartend), "FT_GetQueueStatus"))
        return;
    uint8_t puffer[90];
    const int n = wartend ? lesen(puffer, int(std::min<uint32_t>(wartend, sizeof puffer))) : 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = puffer[i];
        if (b == 0)
            continue;
        if (b == elvrahmen::STX) {
            if (!Daten.isEmpty())
                Wache.verworfen(Name); // bytes before the frame's start
            Daten.clear();
        }
        Daten.append(char(b));
        if (b != elvrahmen::ETX && Daten.size() < 6)
            continue;
        // Six bytes: STX, four decimal digits, ETX; a frame finds its own start and end, so no
        // stray byte joins it. A reply carries no channel: while the channel's question is held,
        // every reply is its own, the late one and its twins alike.
        const bool gueltig = Daten.size() == 6 && Daten[0] == char(elvrahmen::STX) && Daten[5] == char(elvrahmen::ETX) &&
                             std::all_of(Daten.begin() + 1, Daten.begin() + 5, [](char c) { return c >= '0' && c <= '9'; });
        if (!gueltig) {
            // Only a frame with a reply's start, end and length is the ask's reply, spoiled.
            // Anything else (an echo of a request, noise) is none: its ask stays out, and the
            // reply that follows is still its own.
            Wache.verworfen(Name);
            fNachfrage.Verworfen(jetzt, Daten.size() == 6 && Daten[0] == char(elvrahmen::STX) &&
                                            Daten[5] == char(elvrahmen::ETX));
        } else if (fNachfrage.Zwilling()) {
            fNachfrage.Antwort(jetzt);
            Wache.zwilling(Name, fNachfrage); // it may be older than the answer taken: dropped, never applied
        } else {
            AnalogPort->PinListe[size_t(AktKanal - 1)]->SetStatus(Daten.mid(1, 4).toInt() / 1000.0L);
            fNachfrage.Antwort(jetzt);
            Wache.angenommen(Name, fNachfrage.Art());
        }
        Daten.clear();
        if (!fNachfrage.Gehalten()) {
            if (i + 1 < n)
                Wache.verworfen(Name); // bytes behind the last reply: dropped
            weiter();
            return;
        }
    }
}

void TUAD8::weiter()
{
    Daten.clear();
    Requested = false;
    AktKanal = AktKanal >= 8 ? 1 : uint8_t(AktKanal + 1);
}

// ---------------------------------------------------------------------------------------------

TUDA7AOutPort::TUDA7AOutPort()
{
    KanalArt = TKanalArt::Analog;
    Name = QStringLiteral("ELV-UDA 7");
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("DA %1").arg(i), QStringLiteral("DA%1").arg(i), 0, 2.55L, false)->Direction = pdOutput;
}

TUDA7::TUDA7() : TElvBasisModul("ELV USB-DA-Wandler", 19200)
{
    Name = QStringLiteral("ELV-UDA 7");
    AnalogPort = neuerPort(std::make_unique<TUDA7AOutPort>());
    getPinListe();
    OutputAnz = 8;
    SetBasisAdresse();
}

uint8_t TUDA7::Wert(long double v)
{
    if (!(v > 0)) // below 0, or not a number
        return 0;
    if (v >= 2.55L)
        return 255;
    return uint8_t(std::nearbyint(v * 100.0L));
}

void TUDA7::Anfangen()
{
    AktKanal = 1;
    fGesendet.fill(std::nanl(""));
    fAuffrischung.start();
}

void TUDA7::Schritt()
{
    if (fAuffrischung.faellig())
        fGesendet.fill(std::nanl("")); // the next eight steps send every channel
    AktKanal = AktKanal >= 8 ? 1 : uint8_t(AktKanal + 1);
    const long double v = AnalogPort->PinListe[size_t(AktKanal - 1)]->GetStatus();
    long double& alt = fGesendet[size_t(AktKanal - 1)];
    if (v == alt)
        return;
    const uint8_t wert = Wert(v);
    uint8_t rahmen[elvrahmen::MaxRahmen(1)];
    if (senden(rahmen, elvrahmen::kodieren(uint8_t('0' + AktKanal), &wert, 1, rahmen)))
        alt = v;
}
