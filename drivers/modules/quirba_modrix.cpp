#include "drivers/modules/quirba_modrix.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr uint32_t kModrixBackoffMs = 20000;
constexpr uint32_t kModrixSettleMs = 500;

std::function<TModrixKonfigForm*()>& modrixFormMacher()
{
    static std::function<TModrixKonfigForm*()> m;
    return m;
}

TModrixKonfigForm* modrixForm = nullptr; // made on first use, kept

// A pin value as the module's byte: rounded half to even and held within 0 .. 255 (300 stays
// full scale, not its low byte). Done by hand: the library's rounding costs more than the rest
// of the request.
uint8_t modrixByte(long double v)
{
    if (!(v > 0)) // also NaN
        return 0;
    if (v >= 255)
        return 255;
    int i = int(v);
    const long double rest = v - i;
    if (rest > 0.5L || (rest == 0.5L && (i & 1)))
        ++i;
    return uint8_t(i);
}

} // namespace

TModrixKonfigForm* ModrixKonfigForm()
{
    if (!modrixForm && modrixFormMacher())
        modrixForm = modrixFormMacher()();
    return modrixForm;
}

void SetModrixKonfigFormMacher(std::function<TModrixKonfigForm*()> macher)
{
    modrixFormMacher() = std::move(macher);
    modrixForm = nullptr;
}

std::optional<int> ModrixUdpPort(const QString& text)
{
    bool ok = false;
    const int p = text.trimmed().toInt(&ok, 10);
    if (!ok || p < 1 || p > 65535)
        return std::nullopt;
    return p;
}

TModrixPort::TModrixPort() { setPortChar('B'); }

void TModrixPort::setPortChar(char aChar)
{
    PortChar = aChar;
    const bool eingang = aChar >= 'E';
    const char modulPort = eingang ? char(aChar - 3) : aChar;
    const int erste = modulPort == 'D' ? 2 : 0;
    Name = (eingang ? QStringLiteral("READ ") : QStringLiteral("WRITE ")) + QLatin1Char(modulPort);
    KanalArt = modulPort == 'D' ? TKanalArt::Analog : TKanalArt::Digital; // port D's lines read analogue too
    loeschePinListe();
    for (int i = 0; i < 6; ++i) {
        const QString ziffer = QString::number(erste + i);
        TPin* p = neuerPin(Name + ziffer, QLatin1Char(modulPort) + ziffer, 0, 5.0L, false);
        p->ADLowValue = 0;
        p->ADHighValue = 255;
        p->PinType = modulPort == 'D' ? ptAnalogue : ptDigital;
    }
    setIstEingang(eingang);
}

TQUIRBA_Modrix::TQUIRBA_Modrix()
{
    Name = QStringLiteral("Modrix");
    UDPClient = std::make_unique<TLanboxUdp>();
    aModrix.NetzFristMs = 3000;
    const char buchstaben[6] = {'E', 'F', 'G', 'B', 'C', 'D'};
    TModrixPort* ports[6];
    for (int i = 0; i < 6; ++i) {
        ports[i] = neuerPort(std::make_unique<TModrixPort>());
        ports[i]->setPortChar(buchstaben[i]);
    }
    PortInB = fEin[0] = ports[0];
    PortInC = fEin[1] = ports[1];
    PortInD = fEin[2] = ports[2];
    PortOutB = fAus[0] = ports[3];
    PortOutC = fAus[1] = ports[4];
    PortOutD = fAus[2] = ports[5];
    getPinListe();
    SetBasisAdresse();
}

TQUIRBA_Modrix::~TQUIRBA_Modrix()
{
    aModrix.Cate = nullptr;
    aModrix.aUDP = nullptr;
}

void TQUIRBA_Modrix::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br57600);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->BisteGDM = false;
}

void TQUIRBA_Modrix::getKonfigData()
{
    // The COM port is chosen in the configuration form, not in a sheet row.
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->Caption = BiboName();
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    TModrixKonfigForm* form = ModrixKonfigForm();
    KonfigErgebnis = 2;
    TDialogProp* row = s.AddDialogProp(Translate(QStringLiteral("Konfiguration")), &KonfigErgebnis,
                                       form ? form->Dialog() : nullptr);
    row->OnDialogShow = [this](TDialogProp&) { ConfigDialogShow(); };
    row->OnDialogClose = [this](TDialogProp& d) { ConfigDialogClose(*d.PVar); };
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddSpinProp(QStringLiteral("Request Delay [ms] "), &RequestDelay, 120, 5300, 90);
    s.AddCheckProp(SprachIndex == 0 ? QStringLiteral("Schreibzugriff verbieten") : QStringLiteral("Prohibit Write Access"),
                   &NurLesen);
}

void TQUIRBA_Modrix::setKonfigData()
{
    TIOInterface::setKonfigData();
    RequestDelay = std::clamp(RequestDelay, 120, 5300);
}

void TQUIRBA_Modrix::ConfigDialogShow()
{
    if (TModrixKonfigForm* form = ModrixKonfigForm())
        form->ConfigDialogShow({DeviceHost, QString::number(DevicePort), DeviceCOM, DeviceIsUSB});
}

void TQUIRBA_Modrix::ConfigDialogClose(int ergebnis)
{
    TModrixKonfigForm* form = ModrixKonfigForm();
    if (ergebnis != 1 || !form)
        return;
    const TModrixVerbindung v = form->Verbindung();
    // Checked before anything is taken: a bad port keeps all the old settings.
    const std::optional<int> port = ModrixUdpPort(v.PortText);
    if (!port) {
        qWarning().noquote() << Name + QStringLiteral(": port \"") + v.PortText +
                                    QStringLiteral("\" is no number from 1 to 65535; settings unchanged");
        return;
    }
    DeviceHost = v.Host;
    DevicePort = *port;
    DeviceCOM = std::clamp(v.Com, 0, TCateTabelle::Anzahl - 1);
    DeviceIsUSB = v.USB;
    setComIndex(DeviceIsUSB ? DeviceCOM : 0);
}

void TQUIRBA_Modrix::SimStart()
{
    Requested = false;
    ModiGelesen = false;
    WaitForReconnect = 0;
    RequestTime = 0;
    aModrix.NoResponse = false;
    aModrix.Spaete = 0;
    fSpaete = 0;
    setComIndex(DeviceIsUSB ? DeviceCOM : 0);
    // A host that is none or unknown leaves the client unaimed: its sends fail and back off.
    if (!DeviceIsUSB)
        UDPClient->Ziel(DeviceHost, uint16_t(DevicePort));
    aModrix.aUDP = DeviceIsUSB ? nullptr : UDPClient.get();
    TSerialInterface::SimStart(); // opens the COM port in USB mode, counted with its other users
    Antworten.FristMs = aModrix.NetzFristMs; // the module's stale time, on both paths
    aModrix.Cate = DeviceIsUSB ? getCate() : nullptr;
    // The modes ("E") are the run's first exchange, at the first step; a freshly opened USB port
    // settles first.
    fFreiAb = platform::tickCount64() + (DeviceIsUSB ? kModrixSettleMs : 0);
}

void TQUIRBA_Modrix::SimStop()
{
    TSerialInterface::SimStop();
    aModrix.Cate = nullptr;
    aModrix.aUDP = nullptr;
    Requested = false;
}

TRequest TQUIRBA_Modrix::BaueAnfrage()
{
    TRequest r = TModrix::Anfrage(NurLesen ? 'T' : 'S', 0);
    int kanal = 0;
    for (int p = 0; p < 3; ++p) {
        auto& pins = fAus[p]->PinListe;
        for (int i = 0; i < 6; ++i) {
            ++kanal;
            TPin& pin = *pins[size_t(i)];
            r.Params[size_t(kanal - 1)] = modrixByte(pin.GetStatus());
            // Later changes stay flagged for the next requests: one restart per request.
            if (r.ChannelNo == 0 && TModrix::ZeitModus(aModrix.DeviceConfig.Port_Mode[size_t(kanal - 1)]) &&
                pin.getStatusChanged())
                r.ChannelNo = uint8_t(kanal);
        }
    }
    return r;
}

void TQUIRBA_Modrix::AntwortAnwenden(const TRequest& antwort)
{
    int kanal = 0;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 6; ++i)
            fEin[p]->PinListe[size_t(i)]->SetStatus(antwort.Params[size_t(kanal++)]);
}

void TQUIRBA_Modrix::MachEsJetzt()
{
    if (!SimGestartet)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (Requested) {
        TRequest antwort;
        const TModrixStand stand = aModrix.GetResponse(antwort, jetzt);
        // Bytes of an earlier reply found waiting at the send, and datagrams that were no reply,
        // were dropped: refused answers.
        VerworfeneAntworten += aModrix.Spaete - fSpaete;
        fSpaete = aModrix.Spaete;
        if (stand == TModrixStand::Wartet)
            return;
        switch (stand) {
        case TModrixStand::Fertig:
            AntwortErhalten();
            if (ModiGelesen) {
                AntwortAnwenden(antwort);
            } else {
                aModrix.Uebernehmen(fAnfrage, antwort);
                ModiGelesen = true;
            }
            WaitForReconnect = 0;
            break;
        case TModrixStand::Verworfen:
            // No pin changes; asked again at the next interval. Refused for the stale time, the
            // module counts as silent.
            AntwortVerworfen();
            WaitForReconnect = 0;
            break;
        default:
            AntwortAusgeblieben();
            WaitForReconnect = kModrixBackoffMs;
            if (aModrix.PortFehler && DeviceIsUSB) {
                SerialExceptionHandler();
                aModrix.Cate = getCate();
            }
            break;
        }
        Requested = false;
        return;
    }
    // Between requests nothing is asked: what arrives (a late reply during a back-off) answers
    // nothing and is dropped and counted as it comes.
    if (DeviceIsUSB && aModrix.Cate && aModrix.Cate->isOpen() && fWache.Neu(*aModrix.Cate)) {
        try {
            UngefragtVerwerfen(*aModrix.Cate);
        } catch (const ECommError&) {
            SerialExceptionHandler();
            aModrix.Cate = getCate();
            return;
        }
    }
    if (jetzt < fFreiAb)
        return;
    if (DeviceIsUSB && TryReconnect()) {
        aModrix.Cate = getCate();
        return;
    }
    if (jetzt < RequestTime)
        RequestTime = jetzt;
    if (jetzt - RequestTime < uint64_t(RequestDelay) + WaitForReconnect)
        return;
    RequestTime = jetzt;
    fAnfrage = ModiGelesen ? BaueAnfrage() : TModrix::Anfrage('E', 0);
    if (aModrix.SendRequest(fAnfrage, jetzt)) {
        Requested = true;
    } else {
        WaitForReconnect = kModrixBackoffMs;
        if (aModrix.PortFehler && DeviceIsUSB) {
            SerialExceptionHandler();
            aModrix.Cate = getCate();
        }
    }
}

void TQUIRBA_Modrix::getResources()
{
    Resources.clear();
    QString zeile = DeviceIsUSB ? ComRessourcenZeile(Name, DeviceCOM, NichtOffen)
                                : Name + QStringLiteral(": ") + DeviceHost + QLatin1Char(':') + QString::number(DevicePort);
    const TAntwortZustand zustand = SimGestartet ? Antworten.Zustand() : TAntwortZustand::Antwortet;
    Resources << zeile + AntwortZusatz(zustand, VerworfeneAntworten);
}

void TQUIRBA_Modrix::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteString(DeviceHost);
    w.WriteInteger(DevicePort);
    w.WriteInteger(DeviceCOM);
    w.WriteBoolean(DeviceIsUSB);
    w.WriteInteger(RequestDelay);
    w.WriteBoolean(NurLesen);
}

void TQUIRBA_Modrix::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    DeviceHost = r.ReadString();
    const int32_t port = r.ReadInteger();
    const int32_t com = r.ReadInteger();
    DeviceIsUSB = r.ReadBoolean();
    const int32_t delay = r.ReadInteger();
    NurLesen = r.ReadBoolean();
    // Numbers from a file stay within what the driver can use.
    DevicePort = port >= 0 && port <= 65535 ? port : 37155;
    DeviceCOM = com >= 0 && com < TCateTabelle::Anzahl ? com : 0;
    RequestDelay = std::clamp(delay, 120, 5300);
    setComIndex(DeviceIsUSB ? DeviceCOM : 0);
    SetBasisAdresse();
}

// The settings live in the driver record; the COM keys of the serial frame do not apply.
void TQUIRBA_Modrix::writeToIni(platform::IniFile& f, const QString& s) { TIOInterface::writeToIni(f, s); }
void TQUIRBA_Modrix::readFromIni(platform::IniFile& f, const QString& s) { TIOInterface::readFromIni(f, s); }
