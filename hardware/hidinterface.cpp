#include "hardware/hidinterface.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "hardware/hardwaredienste.h"
#include "hardware/passrahmen.h"
#include "platform/hid.h"
#include "platform/inifile.h"
#include "platform/systemgrund.h"

#include <QDebug>
#include <map>

namespace {

constexpr uint16_t kMetexVendor = 0x0925, kMetexProduct = 0x1234;

// The open device paths of the process. Drivers hold the devices; an entry lives as long as one
// of them does and is not gone.
std::map<QByteArray, std::weak_ptr<THIDGeraet>>& offeneGeraete()
{
    static std::map<QByteArray, std::weak_ptr<THIDGeraet>> tabelle;
    return tabelle;
}

uint16_t findeIn(const std::vector<TDeviceInfo>& liste, const TDeviceInfo& d)
{
    uint16_t zaehler = 0;
    for (size_t i = 1; i < liste.size(); ++i) {
        if (liste[i].VendorID != d.VendorID || liste[i].ProductID != d.ProductID)
            continue;
        if (++zaehler == d.DeviceIndex)
            return uint16_t(i);
    }
    return 0;
}

} // namespace

THIDGeraet::THIDGeraet(QByteArray Pfad, std::unique_ptr<platform::HidDevice> Device)
    : fPfad(std::move(Pfad)), fDevice(std::move(Device))
{
}

THIDGeraet::~THIDGeraet()
{
    auto& t = offeneGeraete();
    const auto it = t.find(fPfad);
    if (it != t.end() && it->second.expired())
        t.erase(it);
}

// Only marks it: a reader thread may be inside a read, so the device stays until this object
// goes. The next open of the path skips a gone entry and opens the device afresh.
void THIDGeraet::weg() { fWeg.store(true, std::memory_order_release); }

int THIDGeraet::Lesen(uint8_t* Daten, int Groesse, int WarteMs)
{
    if (Getrennt())
        return -1;
    const int n = fDevice->read(Daten, Groesse, WarteMs);
    if (n < 0)
        weg();
    return n;
}

int THIDGeraet::Schreiben(const uint8_t* Daten, int Groesse)
{
    if (Getrennt())
        return -1;
    const int n = fDevice->write(Daten, Groesse);
    if (n < 0)
        weg();
    return n;
}

int THIDGeraet::FeatureSenden(const uint8_t* Daten, int Groesse)
{
    // A cable that refuses a feature report is still there: only reads and writes tell.
    return Getrennt() ? -1 : fDevice->sendFeatureReport(Daten, Groesse);
}

void THIDGeraet::EingangLeeren()
{
    // Up to a thousand reads, each a vendor call that may take its time: a stop (or input
    // waiting for the step's end) is looked for between them, and ends the flush.
    uint8_t puffer[65];
    for (int i = 0; i < 1000 && Lesen(puffer, int(sizeof puffer), 0) > 0; ++i)
        if (!TPassRahmen::SchleifeGehtWeiter())
            break;
}

int HIDOffeneGeraete()
{
    int n = 0;
    for (const auto& [pfad, g] : offeneGeraete())
        if (const std::shared_ptr<THIDGeraet> offen = g.lock(); offen && !offen->Getrennt())
            ++n;
    return n;
}

void TDeviceInfo::assign(const TDeviceInfo& Quelle)
{
    Name = Quelle.Name;
    Driver = Quelle.Driver;
    VendorID = Quelle.VendorID;
    ProductID = Quelle.ProductID;
}

// ---------------------------------------------------------------------------------------------

THIDInterface::THIDInterface()
{
    FillInList(DeviceList, 0, 0);
    OutputAnz = 0;
    Name = SprachText("HID-Schnittstelle", "HID Interface", "Interface HID");
}

THIDInterface::~THIDInterface() { CloseDriver(); }

void THIDInterface::FillInList(std::vector<TDeviceInfo>& Liste, uint16_t V, uint16_t P)
{
    Liste.clear();
    TDeviceInfo kein;
    kein.Name = SprachText("Kein", "None", "Aucun");
    Liste.push_back(kein);
    const std::vector<platform::HidDeviceInfo> geraete = platform::hidBackend().enumerate();
    for (size_t i = 0; i < geraete.size(); ++i) {
        const platform::HidDeviceInfo& g = geraete[i];
        if (g.path.isEmpty())
            continue;
        TDeviceInfo e;
        e.VendorID = g.vendorId;
        e.ProductID = g.productId;
        e.Driver = g.path;
        e.Name = g.product + QStringLiteral(" (") + g.description + QLatin1Char(')');
        if (e.VendorID == kMetexVendor && e.ProductID == kMetexProduct)
            e.Name += QStringLiteral("[%1] = M-3890D USB").arg(i + 1);
        const bool passt = (V == 0 || e.VendorID == V) && (P == 0 || e.ProductID == P);
        const bool reihe1B67 = V == 0x1B67 && P == 0x000A && e.ProductID == 4;
        if (passt || reihe1B67)
            Liste.push_back(std::move(e));
    }
}

uint16_t THIDInterface::FindDevice(const TDeviceInfo& D) const { return findeIn(DeviceList, D); }

void THIDInterface::WunschAusZeile(int32_t Zeile)
{
    if (Zeile < 0 || size_t(Zeile) >= DeviceList.size())
        return;
    const TDeviceInfo& gewaehlt = DeviceList[size_t(Zeile)];
    WantedDevice.assign(gewaehlt);
    uint16_t rang = 0;
    for (int32_t i = 1; i <= Zeile; ++i)
        if (DeviceList[size_t(i)].VendorID == gewaehlt.VendorID && DeviceList[size_t(i)].ProductID == gewaehlt.ProductID)
            ++rang;
    WantedDevice.DeviceIndex = rang;
    BasisAdresse = rang;
}

void THIDInterface::GeraeteZeilen(uint16_t V, uint16_t P, QStringList& Namen, int32_t& Zeile)
{
    FillInList(DeviceList, V, P);
    Namen.clear();
    for (const TDeviceInfo& e : DeviceList)
        Namen << e.Name;
    Zeile = FindDevice(WantedDevice);
}

void THIDInterface::GeraeteSatzSchreiben(TWriter& w)
{
    BasisAdresse = WantedDevice.DeviceIndex;
    TIOInterface::writeToStream(w);
    const uint8_t ids[4] = {uint8_t(WantedDevice.VendorID), uint8_t(WantedDevice.VendorID >> 8),
                            uint8_t(WantedDevice.ProductID), uint8_t(WantedDevice.ProductID >> 8)};
    w.Write(ids, 4);
}

void THIDInterface::GeraeteSatzLesen(TReader& r)
{
    TIOInterface::readFromStream(r);
    uint8_t ids[4] = {};
    r.Read(ids, 4);
    WantedDevice.VendorID = uint16_t(ids[0] | ids[1] << 8);
    WantedDevice.ProductID = uint16_t(ids[2] | ids[3] << 8);
    WantedDevice.DeviceIndex = uint16_t(BasisAdresse);
}

void THIDInterface::OpenDriver(const QByteArray& Pfad)
{
    if (fGeraet)
        return;
    auto& t = offeneGeraete();
    if (const auto it = t.find(Pfad); it != t.end())
        if (std::shared_ptr<THIDGeraet> g = it->second.lock(); g && !g->Getrennt())
            fGeraet = std::move(g);
    if (!fGeraet) {
        QString fehler;
        std::unique_ptr<platform::HidDevice> dev = platform::hidBackend().open(Pfad, fehler);
        if (!dev) {
            // The system's reason (hidapi's text, English) said in the user's language; one the
            // table does not know gives the general reason with the system's text.
            if (const platform::SystemGrundZeile* z = platform::systemGrundErkennen(fehler))
                NichtOffen = QString::fromUtf8(z->text[SprachIndex <= 2 ? SprachIndex : 1]);
            else
                NichtOffen = SprachText("nicht zu öffnen", "cannot be opened", "impossible d'ouvrir") +
                             (fehler.isEmpty() ? QString() : QStringLiteral(" (") + fehler + QLatin1Char(')'));
            return;
        }
        fGeraet = std::make_shared<THIDGeraet>(Pfad, std::move(dev));
        t[Pfad] = fGeraet;
    }
    NichtOffen.clear();
    HandleVerteilen();
}

void THIDInterface::CloseDriver()
{
    if (!fGeraet)
        return;
    std::shared_ptr<THIDGeraet> g = std::move(fGeraet);
    HandleVerteilen(); // the ports let go before the device may close
    g.reset();         // closes it when no other driver holds it
}

void THIDInterface::HandleVerteilen()
{
    for (auto& port : PortListe)
        if (auto* p = dynamic_cast<THIDPort*>(port.get()))
            p->SetUSBHandle(HUSB());
}

bool THIDInterface::WunschGeraetOeffnen()
{
    // A list of its own: the dialog may hold indices into DeviceList meanwhile.
    std::vector<TDeviceInfo> liste;
    FillInList(liste, 0, 0);
    const uint16_t i = findeIn(liste, WantedDevice);
    if (i == 0)
        return false;
    OpenDriver(liste[i].Driver);
    return fGeraet != nullptr;
}

QString THIDInterface::nichtOffenZeile(const QString& geraet, const QString& grund) const
{
    return TreiberName(Name) + SprachText(": %1 nicht geöffnet: %2", ": %1 not open: %2", " : %1 non ouvert : %2").arg(geraet, grund);
}

QString THIDInterface::geraetText() const
{
    return QString::asprintf("HID %04X:%04X [%d]", WantedDevice.VendorID, WantedDevice.ProductID,
                             int(WantedDevice.DeviceIndex));
}

void THIDInterface::MachEsJetzt()
{
    // A device that is open and there costs the pass one test.
    if (fGeraet ? fGeraet->Getrennt() : fSuche.sucht()) [[unlikely]]
        suchen();
    TIOInterface::MachEsJetzt();
}

void THIDInterface::suchen()
{
    if (fGeraet) {
        const QString pfad = QString::fromLocal8Bit(fGeraet->Pfad());
        CloseDriver();
        NichtOffen = SprachText("getrennt", "disconnected", "déconnecté");
        qInfo().noquote() << GeraetGetrenntZeile(Name, geraetText() + QStringLiteral(" (") + pfad + QLatin1Char(')'));
        // Once per outage: the device's notice says what is true now.
        fSuche.verloren();
        IOZustand(Name, geraetText(), GeraetAntwortetNicht(geraetText()));
        GeraetGetrennt();
        return;
    }
    if (!fSuche.faellig())
        return;
    const QString vorher = NichtOffen;
    if (!WunschGeraetOeffnen()) {
        // Listed again but not to be opened: the open's reason stays on the line. A look every
        // 2000 ms that fails the same way is the same outage: the log has each reason once.
        if (NichtOffen != vorher)
            qInfo().noquote() << nichtOffenZeile(geraetText(), NichtOffen);
        return;
    }
    fSuche.beenden();
    qInfo().noquote() << GeraetWiederOffenZeile(Name, geraetText());
    IOZustand(Name, geraetText(), GeraetAntwortetWieder(geraetText()));
    zustandSenden();
    GeraetWieder();
}

void THIDInterface::zustandSenden()
{
    for (auto& port : PortListe)
        if (auto* p = dynamic_cast<THIDPort*>(port.get()))
            p->ZustandSenden();
}

void THIDInterface::SimPrepare()
{
    FillInList(DeviceList, 0, 0);
    TIOInterface::SimPrepare();
}

void THIDInterface::SimStart()
{
    NichtOffen.clear();
    fSuche.start();
    const uint16_t i = FindDevice(WantedDevice);
    if (i > 0 && !DeviceList[i].Driver.isEmpty())
        OpenDriver(DeviceList[i].Driver);
    // A wanted device that is not there is looked for during the run, as an unplugged one is.
    const bool gewuenscht = WantedDevice.DeviceIndex > 0 && (WantedDevice.VendorID != 0 || WantedDevice.ProductID != 0);
    if (!fGeraet && gewuenscht) {
        // Listed but not opened: the open's reason (no access to the node, ...) is what the user needs.
        const bool gelistet = !NichtOffen.isEmpty();
        if (!gelistet)
            NichtOffen = SprachText("nicht gefunden", "not found", "introuvable");
        qInfo().noquote() << nichtOffenZeile(geraetText(), NichtOffen);
        if (fSuche.verloren())
            IOZustand(Name, geraetText(),
                      gelistet ? SprachText("Das gewählte Gerät (%1) lässt sich nicht öffnen: %2",
                                            "The chosen device (%1) cannot be opened: %2",
                                            "L´appareil choisi (%1) ne peut pas être ouvert : %2")
                                     .arg(geraetText(), NichtOffen)
                               : GewaehltesGeraetFehlt(geraetText()));
    }
    TIOInterface::SimStart();
    zustandSenden();
}

void THIDInterface::SimStop()
{
    TIOInterface::SimStop();
    CloseDriver();
    fSuche.beenden();
}

void THIDInterface::getResources()
{
    Resources.clear();
    if (WantedDevice.DeviceIndex == 0)
        Resources << Name + QStringLiteral(": keine");
    else if (NichtOffen.isEmpty())
        Resources << Name + QStringLiteral(": ") + geraetText();
    else
        Resources << Name + QStringLiteral(": ") + geraetText() + QStringLiteral(" (") + NichtOffen + QLatin1Char(')');
}

void THIDInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("DeviceIndex"), HexWord4(BasisAdresse));
}

void THIDInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("DeviceIndex"), QStringLiteral("0001")));
    WantedDevice.DeviceIndex = uint16_t(BasisAdresse);
    SetBasisAdresse();
}
