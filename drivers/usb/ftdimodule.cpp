#include "drivers/usb/ftdimodule.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {


int hexWert(const QByteArray& r, int von, int n)
{
    bool ok = false;
    const int v = r.mid(von, n).toInt(&ok, 16);
    return ok && r.mid(von, n).size() == n ? v : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool TFtdiModul::Oeffnen()
{
    FtdiDeviceList.clear(); // as connected now, not as when the count last changed
    if (!GeraetOeffnen() || !DeviceHandle)
        return false;
    if (Einrichten())
        return true;
    Schliessen();
    return false;
}

void TFtdiModul::Schliessen()
{
    if (DeviceHandle)
        if (auto close = FtdiEntry<ftdi::Close>(ftClose))
            close(DeviceHandle);
    DeviceHandle = nullptr;
}

bool TFtdiModul::senden(const uint8_t* daten, int n)
{
    uint32_t geschrieben = 0;
    uint32_t s = FtdiEntry<ftdi::Write>(ftWrite)(DeviceHandle, const_cast<uint8_t*>(daten), uint32_t(n), &geschrieben);
    if (s == 0 && geschrieben != uint32_t(n))
        s = 4; // cut short: the module got garbage
    return einstellen(s, "FT_Write");
}

int TFtdiModul::wartend()
{
    uint32_t n = 0;
    if (!einstellen(FtdiEntry<ftdi::GetQueueStatus>(ftGetQueueStatus)(DeviceHandle, &n), "FT_GetQueueStatus"))
        return -1;
    return int(std::min<uint32_t>(n, 1u << 20));
}

int TFtdiModul::lesen(uint8_t* puffer, int max)
{
    const int wartend = this->wartend();
    if (wartend <= 0)
        return wartend;
    uint32_t n = 0;
    const uint32_t wollen = std::min<uint32_t>(uint32_t(wartend), uint32_t(max));
    if (!einstellen(FtdiEntry<ftdi::Read>(ftRead)(DeviceHandle, puffer, wollen, &n), "FT_Read"))
        return -1;
    return int(std::min(n, wollen));
}

bool TFtdiModul::leeren()
{
    return einstellen(FtdiEntry<ftdi::Purge>(ftPurge)(DeviceHandle, ftdi::PurgeRx), "FT_Purge");
}

// ---------------------------------------------------------------------------------------------

TSuper4Rel_Port::TSuper4Rel_Port()
{
    KanalArt = TKanalArt::Relais;
    Name = QStringLiteral("Relays");
    for (int i = 1; i <= 4; ++i)
        neuerPin(QStringLiteral("REL %1").arg(i), QStringLiteral("REL%1").arg(i), 0, 5.0L, false)->Direction = pdOutput;
}

TSuper4Rel::TSuper4Rel()
{
    Name = QStringLiteral("Super-4");
    DeviceNameFilterString = QStringLiteral("TCTEC USB RELAY");
    SetHelpContext(37000);
    OutPort = neuerPort(std::make_unique<TSuper4Rel_Port>());
    getPinListe();
    OutputAnz = 4;
}

bool TSuper4Rel::Einrichten() { return einstellen(FtdiEntry<ftdi::ResetDevice>(ftResetDevice)(DeviceHandle), "FT_ResetDevice"); }

void TSuper4Rel::Anfangen()
{
    StatusAlt = -1;
    WaitTime = 1000; // the board needs a second after its reset
    fTakt = ftdi::frist(WaitTime);
    fAuffrischung.start();
}

void TSuper4Rel::Schritt()
{
    if (!ftdi::abgelaufen(fTakt))
        return;
    WaitTime = 5;
    fTakt = ftdi::frist(WaitTime);
    // A relay that is on is a 0 bit; the upper four lines stay high.
    const uint8_t b = uint8_t((OutPort->getPortWord() & 0x0F) ^ 0xFF);
    if (fAuffrischung.faellig())
        StatusAlt = -1;
    if (int32_t(b) == StatusAlt)
        return;
    if (!einstellen(FtdiEntry<ftdi::SetBitMode>(ftSetBitMode)(DeviceHandle, 0xFF, 1), "FT_SetBitMode") ||
        !senden(&b, 1))
        return;
    StatusAlt = b;
}

// ---------------------------------------------------------------------------------------------

// One Top16 module, shared by the drivers that use it: the handle held by count (the last user
// closes it) and the one driver whose request is outstanding.
struct TTop16Modul {
    ftdi::Handle handle = nullptr;
    int benutzer = 0;
    // A reply carries no channel: the driver whose question is out, or was given up and is
    // asked again, or awaits the twin replies of a question asked more than once, holds the
    // module; no other driver asks meanwhile (TNachfrage).
    TLeitungsZug zug;
    // A driver that wanted to ask while the module was held: it asks first when the module is
    // free, so a module shared under slow replies serves each in turn.
    TTop16* vorrang = nullptr;
    // After a reply, the next question waits until nothing trails it: a stray byte behind a
    // reply would otherwise head the next one (TNachlaufRuhe).
    TNachlaufRuhe nachlauf;
    // How often a driver saw the module answer again after an outage: each driver on it sends
    // its output again once per return (TTop16::AusgabenVergessen).
    uint32_t zurueck = 0;
};

namespace {

// Keyed by the D2XX index of the module.
std::map<int32_t, TTop16Modul>& top16Module()
{
    static std::map<int32_t, TTop16Modul> m;
    return m;
}

// The functions as rows: the port's name and pins, the answer's length, the command and its
// answer. n is the channel.
struct TTop16Funktion {
    const char* port;
    const char* lang0;
    const char* kurz0;
    bool pin0Ausgang;
    const char* lang1; // null: one pin
    const char* kurz1;
    int antwort;
    TKanalArt kanal; // of the first pin; a second one (gain, reset) is none
};

const TTop16Funktion top16Funktionen[] = {
    {"Digital IN", "DIN", "DI", false, nullptr, nullptr, 6, TKanalArt::Digital},
    {"Digital OUT", "DOUT", "DO", true, nullptr, nullptr, 6, TKanalArt::Digital},
    {"Analog IN", "AIN", "AI", false, "Gain Select", "GS", 6, TKanalArt::Analog},
    {"PWM OUT", "PWM", "PW", true, nullptr, nullptr, 4, TKanalArt::Analog},
    {"COUNTER IN", "COUNT", "C", false, "RESET", "|RST", 6, TKanalArt::Zaehler},
};

const QStringList& top16FunktionsNamen()
{
    static const QStringList namen = {QStringLiteral("Digital Input"), QStringLiteral("Digital Output"),
                                      QStringLiteral("Analog Input"), QStringLiteral("PWM Output"),
                                      QStringLiteral("Counter Input")};
    return namen;
}

QByteArray hex2(int v) { return QByteArray::number(v & 0xFF, 16).toUpper().rightJustified(2, '0'); }

} // namespace

int TTop16::OffeneModule() { return int(top16Module().size()); }

TTop16::TTop16()
{
    Name = QStringLiteral("Top16");
    DeviceNameFilterString = QStringLiteral("TCTEC TOP16DIO");
    Top16Port = neuerPort(std::make_unique<TTop16_Port>());
    SetRequestType(rqDIN);
}

TTop16::~TTop16()
{
    fNachfrage.Neustart(); // gone: it holds the module for nobody
    Schliessen();
}

void TTop16::SetRequestType(int32_t typ)
{
    RequestType = typ >= rqDIN && typ <= rqCOUNT ? TTop16RequestType(typ) : rqDIN;
    Channel = std::clamp(Channel, 1, 8);
    const TTop16Funktion& f = top16Funktionen[RequestType];
    Top16Port->PinListe.clear();
    Top16Port->Name = QString::fromLatin1(f.port);
    Top16Port->KanalFolge = {{1, f.kanal}};
    Top16Port->KanalArt = TKanalArt::Kein;
    const QString n = QString::number(Channel);
    Top16Port->neuerPin(QLatin1String(f.lang0) + n, QLatin1String(f.kurz0) + n, 0, 5.0L, false)->Direction =
        f.pin0Ausgang ? pdOutput : pdInput;
    if (f.lang1)
        Top16Port->neuerPin(QLatin1String(f.lang1) + n, QLatin1String(f.kurz1) + n, 0, 5.0L, false)->Direction = pdOutput;
    int aus = 0;
    for (auto& p : Top16Port->PinListe)
        aus += p->Direction == pdOutput;
    OutputAnz = aus;
    getPinListe();
}

int TTop16::AntwortLaenge() const { return top16Funktionen[RequestType].antwort; }

QString TTop16::ProtokollName() const
{
    return Name + QLatin1Char(' ') + QLatin1String(top16Funktionen[RequestType].lang0) + QString::number(Channel);
}

QByteArray TTop16::Kommando()
{
    auto& pins = Top16Port->PinListe;
    const QByteArray n = QByteArray::number(Channel);
    switch (RequestType) {
    case rqDIN:
        return QByteArrayLiteral("#0000");
    case rqDOUT: {
        const int an = pins[0]->GetStatus() > 2.5L;
        if (an == DOUTAlt)
            return QByteArray();
        DOUTAlt = an;
        const int maske = 1 << (Channel - 1);
        return '#' + hex2(an ? maske : 0) + hex2(maske);
    }
    case rqAIN: {
        const int g = std::min<int>(pins[1]->Status_to_Byte(), 6);
        return '#' + QByteArray(1, char(90 - g)) + n;
    }
    case rqPWM: {
        const int v = pins[0]->Status_to_Byte();
        if (v == PWMAlt)
            return QByteArray(); // unchanged: nothing to say
        PWMGesendet = v;
        return "#P" + n + hex2(v);
    }
    case rqCOUNT:
        return "#I" + n;
    }
    return QByteArray();
}

bool TTop16::Antwort(const QByteArray& r)
{
    auto& pins = Top16Port->PinListe;
    switch (RequestType) {
    case rqDIN:
    case rqDOUT: {
        const int x = hexWert(r, 1, 2);
        if (x < 0)
            return false;
        pins[0]->setBoolStatus((x >> (Channel - 1)) & 1);
        return true;
    }
    case rqAIN: {
        const int x = hexWert(r, 1, 4);
        if (x < 0)
            return false;
        pins[0]->SetStatus(x);
        return true;
    }
    case rqPWM:
        PWMAlt = PWMGesendet;
        return true;
    case rqCOUNT: {
        const int x = hexWert(r, 1, 4);
        if (x < 0)
            return false;
        CounterValue += uint32_t(x);
        if (ResetFlag) {
            CounterValue = 0;
            ResetFlag = false;
        }
        pins[0]->SetStatus(CounterValue);
        return true;
    }
    }
    return false;
}

bool TTop16::Oeffnen()
{
    if (!FtdiLoaded())
        return false;
    GetFTDeviceCount();
    FtdiDeviceList.clear();
    const int32_t index = GetDeviceIndex();
    if (index < 0 || index >= ftdi::MaxDevices)
        return false;
    auto& module = top16Module();
    if (auto it = module.find(index); it != module.end() && it->second.handle) {
        // Another driver holds the module open: its handle, counted.
        ++it->second.benutzer;
        fModul = &it->second;
        fZurueck = fModul->zurueck;
        DeviceHandle = it->second.handle;
        return true;
    }
    if (!TFtdiModul::Oeffnen())
        return false;
    TTop16Modul& m = module[index];
    m.handle = DeviceHandle;
    // Replies come whole in one USB packet: no wait until a byte that answers nothing shows one.
    m.nachlauf.Neustart();
    m.nachlauf.RuheMs = 0;
    ++m.benutzer;
    fModul = &m;
    fZurueck = m.zurueck;
    return true;
}

void TTop16::Schliessen()
{
    loslassen();
    if (!fModul) {
        TFtdiModul::Schliessen();
        return;
    }
    auto& module = top16Module();
    const auto it = std::find_if(module.begin(), module.end(), [this](const auto& e) { return &e.second == fModul; });
    fModul = nullptr;
    if (it == module.end()) {
        DeviceHandle = nullptr;
        return;
    }
    TTop16Modul& m = it->second;
    // The last user closes it; a lost module is closed by the driver that found it lost, and
    // the others, whose calls then fail, find it closed and leave it.
    if (DeviceHandle && m.handle == DeviceHandle && (m.benutzer <= 1 || Wache.verloren())) {
        if (auto close = FtdiEntry<ftdi::Close>(ftClose))
            close(m.handle);
        m.handle = nullptr;
    }
    DeviceHandle = nullptr;
    if (--m.benutzer <= 0)
        module.erase(it);
}

bool TTop16::Einrichten()
{
    const ftdi::Handle h = DeviceHandle;
    return einstellen(FtdiEntry<ftdi::ResetDevice>(ftResetDevice)(h), "FT_ResetDevice") &&
           einstellen(FtdiEntry<ftdi::SetFlowControl>(ftSetFlowControl)(h, 0, 0, 0), "FT_SetFlowControl") &&
           einstellen(FtdiEntry<ftdi::SetDataCharacteristics>(ftSetDataCharacteristics)(h, 8, 0, 0),
                      "FT_SetDataCharacteristics") &&
           einstellen(FtdiEntry<ftdi::SetTimeouts>(ftSetTimeouts)(h, 150, 150), "FT_SetTimeouts") &&
           einstellen(FtdiEntry<ftdi::SetBaudRate>(ftSetBaudRate)(h, 115200), "FT_SetBaudRate") &&
           einstellen(FtdiEntry<ftdi::Purge>(ftPurge)(h, ftdi::PurgeRx | ftdi::PurgeTx), "FT_Purge");
}

void TTop16::Anfangen()
{
    loslassen();
    PWMAlt = PWMGesendet = -1;
    DOUTAlt = -1;
    WaitTime = 200;
    fAntwort.clear();
    fHalt.Ende();
    fHalt.SpaetMs = fNachfrage.SpaetMs;
    fHalt.Vergessen();
    fTakt = ftdi::frist(WaitTime);
    // A question whose replies may still come (asked before a stop or a loss) keeps the module.
    fNachfrage.Fortsetzen(platform::passTickCount64());
    if (fNachfrage.Gehalten() && fModul)
        fModul->zug.Nehmen(this);
}

void TTop16::AusgabenVergessen()
{
    DOUTAlt = PWMAlt = -1;
    if (fModul)
        fZurueck = ++fModul->zurueck;
}

void TTop16::loslassen()
{
    fAntwort.clear();
    if (!fModul)
        return;
    if (!fNachfrage.Gehalten())
        fModul->zug.Abgeben(this);
    if (fModul->vorrang == this)
        fModul->vorrang = nullptr;
}

void TTop16::Schritt()
{
    fHalt.Blick(platform::passTickCount64());
    if (RequestType == rqCOUNT) {
        TPin& reset = *Top16Port->PinListe[1];
        const bool hoch = reset.GetStatus() > 2.5L;
        if (hoch != reset.AltBoolStatus) {
            reset.AltBoolStatus = hoch;
            if (!hoch)
                ResetFlag = true;
        }
    }
    if (!ftdi::abgelaufen(fTakt))
        return;
    WaitTime = 10;
    fTakt = ftdi::frist(WaitTime);
    TTop16Modul& m = *fModul;
    if (m.handle != DeviceHandle) {
        // Another driver on the module found it lost and closed the handle: this one is lost
        // too, and no call goes to the closed handle.
        Wache.ok(ftdi::StatusNichtOffen, Name, "FT_Close");
        Schliessen();
        return;
    }
    if (fZurueck != m.zurueck) [[unlikely]] {
        // Another driver saw the module answer again: it may have been off meanwhile.
        fZurueck = m.zurueck;
        DOUTAlt = PWMAlt = -1;
    }
    using S = TNachfrage::TStand;
    const uint64_t jetzt = platform::passTickCount64();
    S stand = fNachfrage.Stand(jetzt);
    Wache.frageEnde(Name, fNachfrage);
    // What is waiting is read before the deadline is judged: a step that came late (the
    // program stalled) finds a prompt reply waiting, and the module was never silent.
    if (stand == S::Wartet || stand == S::Zwillinge) {
        if (!empfangen(m, jetzt) || !fNachfrage.Gehalten() || fHalt.Haelt())
            return; // lost (Schliessen gave the turn back), the question is done, or a reply held
    }
    Wache.abgelaufen(Name, fNachfrage, fAntwort, jetzt); // the module said nothing
    stand = fNachfrage.Stand(jetzt);
    Wache.frageEnde(Name, fNachfrage);
    if (stand == S::Frei)
        m.zug.Abgeben(this);
    if (stand == S::Wartet || stand == S::Zwillinge)
        return;
    // The question given up goes out again before any other; else the one waiting longest
    // goes first.
    if (!m.zug.Frei(this) || (stand == S::Frei && m.vorrang && m.vorrang != this)) {
        if (!m.vorrang)
            m.vorrang = this;
        return;
    }
    // Behind a reply the module must be quiet for the wait the line has shown: what comes
    // meanwhile trails the reply, is dropped and counted, and lengthens the wait.
    if (m.nachlauf.Aktiv()) {
        const int w = wartend();
        if (w < 0 || (w > 0 && !leeren()))
            return;
        if (w > 0)
            ++Wache.VerworfenImLauf;
        if (!m.nachlauf.Ruhig(jetzt, w > 0, this))
            return;
    }
    const QByteArray k = stand == S::Nochmal ? fKommando : Kommando();
    if (k.isEmpty()) {
        // Nothing to ask (an output that holds): a turn this driver waited for goes on to the
        // others, else they would wait for it for ever.
        if (m.vorrang == this)
            m.vorrang = nullptr;
        return;
    }
    // Whatever waits before a new question came unasked: dropped and counted, and the wait
    // behind replies learns from it. Before the same one again it may be its late reply, which
    // is kept.
    if (stand == S::Frei) {
        const int w = wartend();
        if (w < 0 || (w > 0 && !leeren()))
            return;
        if (w > 0) {
            ++Wache.VerworfenImLauf;
            m.nachlauf.Lernen(jetzt);
        }
    }
    const QByteArray zeile = k + '\r';
    if (!senden(reinterpret_cast<const uint8_t*>(zeile.constData()), int(zeile.size())))
        return;
    if (m.vorrang == this)
        m.vorrang = nullptr;
    fKommando = k;
    m.zug.Nehmen(this);
    fNachfrage.Gefragt(0, jetzt);
    fHalt.Ende();
    fHalt.Gefragt(platform::passCounter());
}

bool TTop16::empfangen(TTop16Modul& m, uint64_t jetzt)
{
    // While the question is held, every reply is its own: the late one and its twins alike.
    if (!fHalt.Haelt()) {
        uint8_t puffer[16];
        const int n = lesen(puffer, AntwortLaenge() - int(fAntwort.size()));
        if (n < 0)
            return false;
        fAntwort.append(reinterpret_cast<const char*>(puffer), n);
        if (fAntwort.size() < AntwortLaenge())
            return true;
    }
    // Bytes behind a reply of fixed length (garbage before it, a stray or glued replies) make it
    // no reply of the module: none of it can be told apart. Only the replies the question's
    // other asks still owe may wait there, whole, when a stall of the program let them come
    // together: they stay queued, each read as a reply of its own. A reply is held a moment, so
    // a stray that came ahead of it is still followed by the real one.
    const int hinten = wartend();
    if (hinten < 0)
        return false;
    const bool ganz = hinten == 0 || fNachfrage.ZwillingeDahinter(hinten, AntwortLaenge());
    if (ganz && !fHalt.Haelt())
        fDaUm = jetzt;
    if (ganz && !fHalt.Reif(platform::passCounter(), platform::perfFrequency(), fNachfrage.Gefragt() <= 1,
                            m.nachlauf.Still(jetzt, fDaUm)))
        return true;
    fHalt.Ende();
    if (ganz && fNachfrage.Zwilling()) {
        // A twin of the answer taken may be older than it: dropped and counted, never applied.
        // It cannot be told from a stray that trails the answer: the wait learns from it.
        fNachfrage.Antwort(jetzt);
        Wache.zwilling(Name, fNachfrage);
        m.nachlauf.Ruhe(jetzt, uint32_t(AntwortFristMs), this);
        m.nachlauf.Lernen(jetzt, true);
    } else if (ganz && Antwort(fAntwort)) {
        fNachfrage.Antwort(jetzt);
        Wache.angenommen(Name, fNachfrage.Art());
        m.nachlauf.Beantwortet(jetzt, uint32_t(AntwortFristMs), this, fDaUm);
    } else {
        Wache.verworfen(Name);
        if (hinten > 0 && !leeren())
            return false;
        fNachfrage.Verworfen(jetzt);
        m.nachlauf.Verworfen(jetzt, uint32_t(AntwortFristMs), this);
    }
    fAntwort.clear();
    Wache.frageEnde(Name, fNachfrage);
    if (!fNachfrage.Gehalten())
        m.zug.Abgeben(this);
    return true;
}

void TTop16::getKonfigData()
{
    TFtdiModul::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    fFunktionInt = RequestType;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Funktion")), &fFunktionInt, top16FunktionsNamen(), 220);
    s.AddSpinProp(Translate(QStringLiteral("Kanal")), &Channel, 1, 8, 60);
}

void TTop16::setKonfigData()
{
    TFtdiModul::setKonfigData();
    SetRequestType(fFunktionInt);
}

void TTop16::writeToStream(TWriter& w)
{
    TFtdiModul::writeToStream(w);
    w.WriteInteger(Channel);
    w.WriteInteger(RequestType);
}

void TTop16::readFromStream(TReader& r)
{
    TFtdiModul::readFromStream(r);
    Channel = std::clamp<int32_t>(r.ReadInteger(), 1, 8);
    SetRequestType(r.ReadInteger());
}

// ---------------------------------------------------------------------------------------------

namespace csi8 {

namespace {
int stopfen(uint8_t b, uint8_t* out)
{
    if (b == SOH || b == EOT || b == DLE) {
        out[0] = DLE;
        out[1] = b == SOH ? 0x11 : b == EOT ? 0x14 : 0x20;
        return 2;
    }
    out[0] = b;
    return 1;
}
} // namespace

int ausgabe(uint8_t b, uint8_t* out)
{
    int k = 0;
    out[k++] = SOH;
    out[k++] = 0x41;
    k += stopfen(b, out + k);
    k += stopfen(uint8_t(SOH ^ 0x41 ^ b), out + k);
    out[k++] = EOT;
    return k;
}

int eingabe(const uint8_t* daten, int n)
{
    if (n < 1)
        return -1;
    if (daten[0] == SOH || daten[0] == EOT)
        return -1;
    if (daten[0] != DLE)
        return daten[0];
    if (n < 2)
        return -1;
    switch (daten[1]) {
    case 0x11: return SOH;
    case 0x14: return EOT;
    case 0x20: return DLE;
    default: return -1;
    }
}

} // namespace csi8

TELV_CSI8_DOUT_Port::TELV_CSI8_DOUT_Port()
{
    KanalArt = TKanalArt::Digital;
    Name = Translate(QStringLiteral("Ausgänge"));
    for (int i = 1; i <= 8; ++i)
        neuerPin(Translate(QStringLiteral("Ausgang")) + QLatin1Char(' ') + QString::number(i), QStringLiteral("OUT%1").arg(i),
                 0, 5.0L, false)
            ->Direction = pdOutput;
}

TELV_CSI8_DIN_Port::TELV_CSI8_DIN_Port()
{
    KanalArt = TKanalArt::Digital;
    Name = Translate(QStringLiteral("Eingänge"));
    for (int i = 1; i <= 8; ++i)
        neuerPin(Translate(QStringLiteral("Eingang")) + QLatin1Char(' ') + QString::number(i), QStringLiteral("IN%1").arg(i),
                 0, 5.0L, false);
    fIstEingang = true;
}

TELV_CSI8::TELV_CSI8()
{
    Name = QStringLiteral("ELV-CSI 8");
    DeviceNameFilterString = QStringLiteral("ELV CSI 8");
    Veraltet = true;
    OutPort = neuerPort(std::make_unique<TELV_CSI8_DOUT_Port>());
    InPort = neuerPort(std::make_unique<TELV_CSI8_DIN_Port>());
    getPinListe();
    OutputAnz = 8;
}

bool TELV_CSI8::Einrichten()
{
    const ftdi::Handle h = DeviceHandle;
    return einstellen(FtdiEntry<ftdi::ResetDevice>(ftResetDevice)(h), "FT_ResetDevice") &&
           einstellen(FtdiEntry<ftdi::SetTimeouts>(ftSetTimeouts)(h, 100, 100), "FT_SetTimeouts") &&
           einstellen(FtdiEntry<ftdi::SetBaudRate>(ftSetBaudRate)(h, 38400), "FT_SetBaudRate") &&
           // 8 data bits, 2 stop bits, odd parity
           einstellen(FtdiEntry<ftdi::SetDataCharacteristics>(ftSetDataCharacteristics)(h, 8, 2, 1),
                      "FT_SetDataCharacteristics") &&
           einstellen(FtdiEntry<ftdi::Purge>(ftPurge)(h, ftdi::PurgeTx), "FT_Purge") && leeren();
}

void TELV_CSI8::Anfangen()
{
    Daten.clear();
    ErwartetAntwort = false;
    AktPort = 1; // the inputs first
    PortStatusAlt = -1;
    fTakt = ftdi::frist(TaktMs);
}

void TELV_CSI8::Schritt()
{
    if (!ftdi::abgelaufen(fTakt))
        return;
    fTakt = ftdi::frist(TaktMs);
    if (ErwartetAntwort) {
        uint8_t puffer[16];
        const int n = lesen(puffer, int(sizeof puffer));
        for (int i = 0; i < n && ErwartetAntwort; ++i) {
            const uint8_t b = puffer[i];
            if (AktPort == 0) { // the output command's acknowledgement ends with EOT
                ErwartetAntwort = b != csi8::EOT;
                continue;
            }
            if (b != csi8::EOT) {
                if (Daten.size() < 8)
                    Daten.append(char(b));
                continue;
            }
            const int x = csi8::eingabe(reinterpret_cast<const uint8_t*>(Daten.constData()), int(Daten.size()));
            if (x >= 0) {
                Wache.angenommen(Name);
                InPort->SetPortWord(uint16_t(x));
            } else {
                Wache.verworfen(Name); // dropped: the inputs keep their values
            }
            Daten.clear();
            ErwartetAntwort = false;
        }
        if (n < 0)
            return;
        if (ErwartetAntwort && ftdi::abgelaufen(fFrist)) {
            Wache.ausgeblieben(Name);
            ErwartetAntwort = false;
            Daten.clear();
        }
        if (!ErwartetAntwort)
            AktPort ^= 1;
        return;
    }
    if (AktPort == 0) {
        const uint8_t b = uint8_t(OutPort->getPortWord());
        if (int32_t(b) == PortStatusAlt) {
            AktPort = 1; // nothing changed: straight on to the inputs
            return;
        }
        uint8_t rahmen[8];
        if (!leeren() || !senden(rahmen, csi8::ausgabe(b, rahmen)))
            return;
        PortStatusAlt = b;
    } else {
        static const uint8_t anfrage[] = {csi8::SOH, 0x44, 0x45, csi8::EOT};
        if (!leeren() || !senden(anfrage, 4))
            return;
        Daten.clear();
    }
    ErwartetAntwort = true;
    fFrist = ftdi::frist(AntwortFristMs);
}
