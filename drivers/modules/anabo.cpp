/*
 * Finds a ten-channel analogue module among the USB serial adapters and polls it. A run start
 * searches for the module, settles the COM index, lets the serial base start and then asks for the
 * identity; the result, Aktiv, gates the polling. After that the driver's step paces the port's
 * step by RequestDelay, and the port alternates between sending "D" and taking the answer, with
 * RequestPending as the state between the two. An accepted line passes through AnaboDatenzeile
 * into the channel pins. The dialog uses the same search to offer serial numbers.
 */
#include "drivers/modules/anabo.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/comports.h"
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cctype>

namespace {

// These lengths count the text alone; each answer is read with two bytes more: 26 for the serial
// number, 14 for the key, 41 for a data line. Ten fields of three digits with nine separators make
// 10 * 3 + 9 = 39.
constexpr int anaboSerienLaenge = 24;
constexpr int anaboSchluesselLaenge = 12;
constexpr int anaboZeilenLaenge = 39;
constexpr int anaboBlock = 41;
// How long the search waits for a whole answer to "S" or "K" (a module answers within ms).
constexpr int anaboAntwortMs = 200;

// The text of a block up to its first NUL.
QString anaboText(const QByteArray& block) { return QString::fromLatin1(block.left(int(qstrnlen(block.constData(), size_t(block.size()))))); }

// Waits for `n` bytes on the port (up to anaboAntwortMs) and reads them; empty when they did not
// all come.
QByteArray anaboLesen(TCate& c, int n)
{
    QElapsedTimer uhr; // a real wait for the device, whatever clock the run uses
    uhr.start();
    // Nothing is read before all n bytes are there, so a partial answer stays in the queue. A
    // negative queue length ends the wait at once.
    while (c.InQueLen() < n) {
        if (c.InQueLen() < 0 || uhr.elapsed() >= anaboAntwortMs)
            return QByteArray();
        QThread::msleep(2);
    }
    QByteArray b(n, '\0');
    b.resize(c.Read(b.data(), n));
    // A short read counts as no answer: callers get n bytes or an empty array.
    return b.size() == n ? b : QByteArray();
}

// An empty field passes, which lets a channel without a value through. The cast is needed because
// isxdigit is undefined for a negative char.
bool anaboHex(QByteArrayView feld)
{
    for (char ch : feld)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

} // namespace

// After a false return werte may be untouched or half filled, so the caller must not use it.
bool AnaboDatenzeile(QByteArrayView block, std::array<int32_t, 10>& werte)
{
    qsizetype ende = 0;
    while (ende < block.size() && ende < anaboZeilenLaenge && block[ende] != '\0' && block[ende] != '\r' &&
           block[ende] != '\n')
        ++ende;
    if (ende != anaboZeilenLaenge)
        return false;
    const QByteArrayView zeile = block.first(ende);
    werte.fill(-1);
    int kanal = 0;
    qsizetype von = 0;
    // von may equal the line's length: a line ending in ";" has one more, empty field there. After
    // the last field von lies one past the length, which ends the loop.
    while (von <= zeile.size() && kanal < 10) {
        qsizetype bis = zeile.indexOf(';', von);
        if (bis < 0)
            bis = zeile.size();
        const QByteArrayView feld = zeile.sliced(von, bis - von);
        if (!anaboHex(feld) || feld.size() > 4)
            return false;
        if (!feld.isEmpty()) {
            uint32_t v = 0;
            // "1A3" goes 1, then 1 * 16 + 10 = 26, then 26 * 16 + 3 = 419. The 0x20 bit folds
            // capital letters to small ones.
            for (char ch : feld)
                v = v * 16 + uint32_t(ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10);
            // Three digits reach 4095 at most; a fourth can exceed the 12-bit range and is
            // clamped.
            werte[size_t(kanal)] = int32_t(std::min<uint32_t>(v, 4095));
        }
        ++kanal;
        von = bis + 1;
    }
    return true;
}

TADC_Anabo_AInPort::TADC_Anabo_AInPort()
{
    Name = SprachText("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    KanalFolge = {{10, TKanalArt::Analog}};
    KanalArt = TKanalArt::Digital; // the sample clock
    for (int i = 0; i < 10; ++i) {
        TPin* p = neuerPin(SprachText("Kanal ", "Channel ", "Canal ") + QString::number(i), QStringLiteral("IN%1").arg(i), 0,
                           3.3L, false);
        p->ADHighValue = 4095;
    }
    // Created after the ten channels, and the order must stay: the poll addresses channels as
    // PinListe[0] to PinListe[9], and readFromStream takes this pin back as the last one.
    SyncPin = neuerPin(QStringLiteral("Sample Clock"), QStringLiteral("SYNC"), 0, 5.0L, false);
    SyncPin->PinType = ptDigital;
    setIstEingang(true);
}

// One call either sends a request or looks for its answer, and it does not wait for the device.
void TADC_Anabo_AInPort::MachEsJetzt()
{
    if (!Aktiv || isSleeping || !Cate || !Cate->isOpen())
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (!RequestPending) {
        // A late answer, or bytes behind the last one, cannot answer this request: counted.
        if (Geraet)
            Geraet->UngefragtVerwerfen(*Cate);
        else
            Cate->FlushInQue();
        const char d = 'D';
        Cate->Write(&d, 1);
        RequestPending = true;
        fFrist.Start(jetzt);
        // High from the request on. A dropped line or a missed deadline leaves it high, so the
        // fall to 0 V marks freshly set channels.
        SyncPin->SetStatus(5.0L);
        return;
    }
    // Tested before the deadline, so an answer that is complete at this step counts even when it
    // came late.
    if (Cate->InQueLen() > anaboBlock - 1) {
        char block[anaboBlock];
        const int32_t n = Cate->Read(block, anaboBlock);
        RequestPending = false;
        std::array<int32_t, 10> werte{};
        if (n != anaboBlock || !AnaboDatenzeile(QByteArrayView(block, anaboBlock), werte)) {
            ++Verworfen; // asked again at the next step; the channels keep their values
            if (Geraet)
                Geraet->AntwortVerworfen();
            return;
        }
        if (Geraet)
            Geraet->AntwortErhalten();
        DataString = QString::fromLatin1(block, anaboZeilenLaenge);
        for (size_t i = 0; i < werte.size(); ++i)
            if (werte[i] >= 0)
                PinListe[i]->setWandlerWert(uint16_t(werte[i]));
        SyncPin->SetStatus(0.0L);
        return;
    }
    // Judged only when a step runs, so with a long RequestDelay the request is given up somewhat
    // after the 2000 ms.
    if (fFrist.Abgelaufen(jetzt)) {
        ++Verworfen;
        RequestPending = false;
        if (Geraet)
            Geraet->AntwortAusgeblieben();
    }
}

TADC_Anabo::TADC_Anabo()
{
    EnableExceptionHandler = true;
    Name = QStringLiteral("USB-ADC-Anabo");
    AINPort = neuerPort(std::make_unique<TADC_Anabo_AInPort>());
    AINPort->Geraet = this;
    // A line carries nothing of its request: after one given up the line is quiet as long first.
    Ruhe.RuheMs = TADC_Anabo_AInPort::AntwortFristMs;
    getPinListe();
    SetBasisAdresse();
}

QList<TAnaboFund>& TADC_Anabo::Gefunden()
{
    static QList<TAnaboFund> liste;
    return liste;
}

void TADC_Anabo::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br115200);
    c->SetDatabits(TDataBits::db8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
    c->Multimeter = false;
    c->BisteGDM = false;
}

bool TADC_Anabo::Erfragbar(int com)
{
    if (com < 1 || com > LetzterPort)
        return false;
    // A port open in this program is skipped, this driver's own included, so the search does not
    // disturb running traffic.
    if (const auto& c = CateTabelle[com]; c && c->isOpen())
        return false;
    const QString pfad = ComPorts().Pfad(com);
    if (pfad.isEmpty())
        return false;
    const QString sys = ComPorts().GetWurzeln().Sys;
    // The device's own name first, then the name the table gives it (a link of the test tree).
    for (const QString& name : {QFileInfo(GeraeteKnoten(pfad)).fileName(), QFileInfo(pfad).fileName()}) {
        if (name.isEmpty())
            continue;
        const QString geraet = QFileInfo(sys + QStringLiteral("/class/tty/") + name + QStringLiteral("/device")).canonicalFilePath();
        if (geraet.isEmpty())
            continue;
        const QString bus = QFileInfo(QFileInfo(geraet + QStringLiteral("/subsystem")).canonicalFilePath()).fileName();
        // The first name with a device entry decides; the second is tried only when the first has
        // none. Typically ttyACM0 gives "usb" and ttyUSB0 "usb-serial".
        return bus == QStringLiteral("usb") || bus == QStringLiteral("usb-serial");
    }
    return false;
}

bool TADC_Anabo::Kennung(TCate& c, QString& serialNo, QString& keyNo)
{
    serialNo.clear();
    keyNo.clear();
    c.FlushInQue();
    c.FlushOutQue();
    const char s = 'S';
    c.Write(&s, 1);
    const QString serie = anaboText(anaboLesen(c, 26));
    // A timeout yields an empty text and an early NUL a short one, so this one length test catches
    // both.
    if (serie.size() < anaboSerienLaenge)
        return false;
    serialNo = serie.left(anaboSerienLaenge);
    const char k = 'K';
    c.FlushInQue(); // what followed the serial number cannot pass for the key
    c.Write(&k, 1);
    const QString schluessel = anaboText(anaboLesen(c, 14));
    if (schluessel.size() < anaboSchluesselLaenge)
        return false;
    keyNo = schluessel.left(anaboSchluesselLaenge);
    return true;
}

int TADC_Anabo::FindDevicePort(int StartPort, const QString& aSerialNo)
{
    for (int com = std::max(StartPort, 1); com <= LetzterPort; ++com) {
        if (!Erfragbar(com))
            continue;
        TCate probe;
        probe.SetBaudRate(TBaudRate::br115200);
        probe.SetDatabits(TDataBits::db8);
        probe.SetParity(TParity::None);
        probe.SetStopbits(TStopBits::sb1);
        probe.Multimeter = false;
        bool genommen = false;
        try {
            probe.SetPort(TPort(com));
            // Kennung writes into the driver's own SerialNo and KeyNo, so each port that opens
            // overwrites them, even when its module is not the one wanted.
            if (probe.isOpen() && Kennung(probe, SerialNo, KeyNo)) {
                if (aSerialNo.isEmpty()) {
                    Gefunden().append({SerialNo, com});
                    genommen = true;
                } else {
                    genommen = aSerialNo.compare(SerialNo, Qt::CaseInsensitive) == 0;
                }
            }
        } catch (const ECommError&) {
            // a port that fails while being asked holds no module of ours
        }
        // Closed before returning, so that the driver can open the port itself.
        probe.Close();
        if (genommen)
            return com;
    }
    return 0;
}

void TADC_Anabo::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    Gefunden().clear();
    // Each call resumes behind the last hit and adds its module to the list. A hit on COM 39 ends
    // the loop, as no port follows.
    for (int n = FindDevicePort(1, QString()); n > 0 && n < LetzterPort;)
        n = FindDevicePort(n + 1, QString());
    QStringList nummern;
    for (const TAnaboFund& f : Gefunden())
        nummern << f.SerialNo;
    TPropSheet& s = dlg->PropScrollBox();
    fSerienZeile = s.AddEditComboProp(QStringLiteral("Serial No."), &PreferedSerialNo, nummern, 285);
    fSerienZeile->OnChange = [this](TProp& row) {
        const QString nr = static_cast<TEditComboProp&>(row).Text();
        if (Gefunden().isEmpty() || !ComPortCombo)
            return;
        // A typed number that is not in the list selects the first module found. The combo's item
        // index is the COM number itself.
        int com = Gefunden().first().Com;
        for (const TAnaboFund& f : Gefunden())
            if (f.SerialNo == nr)
                com = f.Com;
        ComPortCombo->SetItemIndex(com);
    };
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddSpinProp(QStringLiteral("Request Delay [ms]"), &AINPort->RequestDelay, 140, 1000, 140);
}

void TADC_Anabo::setKonfigData()
{
    TSerialInterface::setKonfigData();
    fSerienZeile = nullptr;
}

void TADC_Anabo::SimStart()
{
    if (fComIndex > 0) {
        Gefunden().clear();
        // With no preferred number the first module that answers is taken. The second search
        // starts at COM 1 because the module may now sit below the chosen port.
        int n = FindDevicePort(fComIndex, PreferedSerialNo);
        if (n == 0) {
            Gefunden().clear();
            n = FindDevicePort(1, PreferedSerialNo);
        }
        if (n > 0)
            setComIndex(n);
    }
    // The COM index has to be settled before this call, as the port is expected to be open right
    // after it.
    TSerialInterface::SimStart();
    AINPort->Aktiv = false;
    AINPort->RequestPending = false;
    AINPort->Verworfen = 0;
    RequestTime = platform::perfCounter();
    TCate* c = getCate();
    if (fComIndex == 0 || !c->isOpen())
        return; // the channels keep their values; the resource line says why
    try {
        // On an exception or a missing answer Aktiv stays false, and the port's step then returns
        // without sending.
        AINPort->Aktiv = Kennung(*c, SerialNo, KeyNo);
    } catch (const ECommError&) {
        SerialExceptionHandler();
    }
    if (!AINPort->Aktiv)
        IOWarnung(Name, SprachText("An COM %1 antwortet kein Anabo-Modul.", "No Anabo module answers on COM %1.",
                                   "Aucun module Anabo ne répond sur COM %1.")
                            .arg(fComIndex));
    // The first poll goes out at once.
    RequestTime -= int64_t(AINPort->RequestDelay) * platform::perfFrequency() / 1000;
}

void TADC_Anabo::SimStop()
{
    TSerialInterface::SimStop();
    AINPort->RequestPending = false;
    AINPort->Aktiv = false;
}

void TADC_Anabo::MachEsJetzt()
{
    if (isSleeping || AINPort->isSleeping)
        return;
    const int64_t jetzt = platform::passCounter();
    if (jetzt < RequestTime)
        RequestTime = jetzt;
    const int64_t freq = platform::perfFrequency();
    // The delay gates sending and reading alike, so one reading takes two due steps: at 140 ms
    // about 280 ms. A delay of 0 switches the gate off; with a delay set, a frequency of 0 or less
    // blocks polling instead of dividing time wrongly.
    if (AINPort->RequestDelay > 0 && (freq <= 0 || (jetzt - RequestTime) * 1000 < int64_t(AINPort->RequestDelay) * freq))
        return;
    RequestTime = jetzt;
    TSerialInterface::MachEsJetzt();
}

void TADC_Anabo::getResources()
{
    TSerialInterface::getResources();
    if (!Simulieren && !SimGestartet)
        return;
    // Shown only when the port did open, so that a port failure is not also reported as a missing
    // module.
    if (fComIndex > 0 && NichtOffen.isEmpty() && !AINPort->Aktiv && SimGestartet)
        Resources << Name + QStringLiteral(": ") + SprachText("kein Modul", "no module", "aucun module");
    if (!SerialNo.isEmpty())
        Resources << Name + QStringLiteral(": ") + SerialNo;
    if (AINPort->Verworfen > 0)
        Resources << Name + QStringLiteral(": %1 ").arg(AINPort->Verworfen) +
                         SprachText("Zeilen verworfen", "lines dropped", "lignes rejetées");
}

void TADC_Anabo::writeToStream(TWriter& w)
{
    // readFromStream must read in this same order: base record, delay, serial number.
    TSerialInterface::writeToStream(w);
    w.WriteInteger(AINPort->RequestDelay);
    w.WriteString(PreferedSerialNo);
}

void TADC_Anabo::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    // Taken again after the base has read its record, so that the pointer matches the pin list as
    // it now stands.
    AINPort->SyncPin = AINPort->PinListe.back().get();
    AINPort->RequestDelay = r.ReadInteger();
    PreferedSerialNo = r.ReadString();
}
