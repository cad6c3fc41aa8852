/*
 * Reads and writes the lines of ETDL network devices through a vendor library whose entries are
 * fetched by enum value. A driver object holds one port; SimStart opens or shares a counted
 * connection for the port's address and hands the connected state down to the port. From then on
 * the port's MachEsJetzt checks the request delay and a program-wide busy flag before it runs the
 * port's own Anfrage, which moves values between pins and device and sends failures back to the
 * driver's Anfragefehler. SimStop or the destructor gives the connection back. The address is held
 * as a number in DeviceIP, and the text shown or stored is built from that number.
 */
#include "drivers/daq/etdl.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The values follow the order of etdlNamen. An entry added or moved in one list has to change in
// the other too, or a call would reach a function of another shape.
enum TEtdlEintrag : int { etdlConnect, etdlDisconnect, etdlReadDigital, etdlWriteDigital, etdlStatus, etdlReadAnalog };
const char* const etdlNamen[] = {"ETDL_Connect", "ETDL_Disconnect",
                                 "ReadDigital",  "WriteDigital", "ETDL_Status", "ReadAnalog"};

// The shapes of the entries; 0 is success, any other code a failure or a request still pending.
namespace etdl {
using Connect = uint16_t (*)(uint32_t ip);
using Disconnect = void (*)();
using ReadDigital = uint16_t (*)(uint32_t ip, uint8_t zero, uint8_t module, uint8_t* value);
using WriteDigital = uint16_t (*)(uint32_t ip, uint8_t zero, uint8_t module, uint8_t value);
using ReadAnalog = uint16_t (*)(uint32_t ip, uint8_t zero, uint8_t type, uint8_t module, uint8_t channel,
                                float* value);
} // namespace etdl

// The caller names the function shape and nothing here compares it with the enum value, so the two
// must fit at the call: etdl::ReadDigital goes with etdlReadDigital.
template <typename Fn>
Fn etdlEntry(TEtdlEintrag e)
{
    return EtdlBibliothek().entry<Fn>(e);
}

// One request of any ETDL port at a time: a pause lets a nested pass reach the others.
bool etdlBelegt = false;

// The connections of the program, by device address, with the drivers that use each.
struct TEtdlVerbindung {
    uint32_t ip;
    // Starts at 1 when the connection is opened; the entry is erased when the count falls to 0, so
    // a listed address has at least one driver.
    int nutzer;
};
// Built on the first call and shared by the drivers, which count themselves in during SimStart and
// out in trennen.
std::vector<TEtdlVerbindung>& etdlVerbindungen()
{
    static std::vector<TEtdlVerbindung> v;
    return v;
}

} // namespace

platform::VendorLibrary& EtdlBibliothek()
{
    static platform::VendorLibrary lib(EtdlLibName, etdlNamen);
    return lib;
}

bool LoadEtdlLibrary() { return EtdlBibliothek().load(); }

void UnloadEtdlLibrary() { EtdlBibliothek().unload(); }

// Takes the bytes from the top down: 0x01020304 gives the parts 1, 2, 3 and 4.
QString EtdlAdressText(uint32_t ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

// The parts are judged from left to right and the first bad one decides. With "x" before 300 the
// result is 0, with 300 before "x" the text is refused.
std::optional<uint32_t> EtdlAdresse(const QString& text)
{
    // Three dots split four parts; the last part is the rest after the third dot.
    const QStringList teile = text.split(u'.');
    if (teile.size() < 4)
        return 0u;
    // A further dot stays inside the last part: five numbers 1 to 5 leave "4.5" here, which is no
    // integer, so the whole text gives 0.
    const QString rest = teile.mid(3).join(u'.');
    uint32_t ip = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Blanks around a number are dropped, and the fixed base 10 reads "010" as ten. An empty
        // part fails to convert and gives 0 for the address.
        const int wert = (i < 3 ? teile[i] : rest).trimmed().toInt(&ok, 10);
        if (!ok)
            return 0u;
        // toInt accepts a sign, so a part such as "-1" gets this far and has to be refused here.
        if (wert < 0 || wert > 255)
            return std::nullopt;
        // Earlier parts move up one byte per step: 1, then 0x0102, then 0x010203, then 0x01020304.
        ip = (ip << 8) | uint32_t(wert);
    }
    return ip;
}

// --- ports ---------------------------------------------------------------------------------

bool TETDLPort::SetzeAdresse(const QString& text)
{
    // A text that is no address at all yields 0, which counts as accepted: DeviceIP becomes 0 and
    // the result is true. The old address stays just for a part outside the byte range.
    const std::optional<uint32_t> ip = EtdlAdresse(text);
    if (ip)
        DeviceIP = *ip;
    // The text is rewritten in both cases, so after a refusal it shows the kept address. A caller
    // that wants to quote the refused text must copy it beforehand, as setKonfigData does.
    IPString = EtdlAdressText(DeviceIP);
    return ip.has_value();
}

void TETDLPort::MachEsJetzt()
{
    // The busy flag is tested before RequestTime is touched: a port turned away here stays due and
    // can run in a later pass.
    if (!Connected || !SimGestartet || etdlBelegt)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    // The difference below is unsigned. With jetzt 100 and RequestTime 150 it would wrap to a huge
    // number and the request would run at once instead of waiting.
    if (jetzt < RequestTime)
        RequestTime = jetzt; // a clock that went back
    // A negative delay counts as 0. With RequestTime 1000 and a delay of 100 the request runs from
    // tick 1100 on, not at 1099.
    if (jetzt - RequestTime < uint64_t(std::max(0, RequestDelay)))
        return;
    // Taken before the request, so the delay runs from start to start and the pauses inside
    // Anfrage are part of it.
    RequestTime = jetzt;
    // The destructor clears the flag on every way out of Anfrage, an exception included. A flag
    // left set would stop the requests of all ETDL ports.
    struct Belegt {
        Belegt() { etdlBelegt = true; }
        ~Belegt() { etdlBelegt = false; }
    } belegt;
    Anfrage();
}

TETDL_DINPort::TETDL_DINPort(TETDLInterface& t) : TETDLPort(t)
{
    Name = QStringLiteral("Read Data");
    KanalArt = TKanalArt::Digital;
    setIstEingang(true);
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("DATA IN%1").arg(i), QStringLiteral("DI%1").arg(i), 0, 5.0L, false)->Direction =
            pdInput;
}

// Works by two identical reads in a row. The code of the first is dropped; the second decides
// whether the pins change.
void TETDL_DINPort::Anfrage()
{
    // The first call may only start the request; the second delivers it.
    auto lesen = etdlEntry<etdl::ReadDigital>(etdlReadDigital);
    uint8_t wert = 0;
    lesen(DeviceIP, 0, uint8_t(ModulNo), &wert);
    mySleep(2);
    // Cleared so that a byte left by the first call cannot pass for the answer of the second.
    wert = 0;
    const uint16_t code = lesen(DeviceIP, 0, uint8_t(ModulNo), &wert);
    mySleep(2);
    if (code == 0) {
        SetPortWord(wert);
        TIOInterface::AufrufGelungen();
    } else {
        fTreiber.Anfragefehler("ReadDigital", code);
    }
}

TETDL_DOUTPort::TETDL_DOUTPort(TETDLInterface& t) : TETDLPort(t)
{
    Name = QStringLiteral("Write Data");
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("DATA OUT%1").arg(i), QStringLiteral("DO%1").arg(i), 0, 5.0L, false)->Direction =
            pdOutput;
}

// Marks the device's state as unknown, so the first request of a run writes even if the pins match
// the last value of the run before.
void TETDL_DOUTPort::SimStart()
{
    TETDLPort::SimStart();
    WertUnbekannt = true;
}

void TETDL_DOUTPort::Anfrage()
{
    const uint8_t wert = uint8_t(getPortWord() & 0xFF);
    // Writes go out on change. WertUnbekannt overrides the comparison after a start, a refused
    // write or AusgabenVergessen.
    if (!WertUnbekannt && wert == PortStatusAlt)
        return;
    // Both fields are set before the write. If AusgabenVergessen is called during the pauses
    // below, its mark survives and the value is sent again.
    PortStatusAlt = wert;
    WertUnbekannt = false;
    auto schreiben = etdlEntry<etdl::WriteDigital>(etdlWriteDigital);
    uint16_t code = 0;
    // The value is written twice, like the double read of the inputs, and the code of the second
    // call is the one judged.
    for (int i = 0; i < 2; ++i) {
        code = schreiben(DeviceIP, 0, uint8_t(ModulNo), wert);
        mySleep(2);
    }
    // A write the device refused is not taken as done: the outputs go again at the next request.
    if (code != 0) {
        WertUnbekannt = true;
        fTreiber.Anfragefehler("WriteDigital", code, true);
    } else {
        TIOInterface::AufrufGelungen();
    }
}

TETDL_AINPort::TETDL_AINPort(TETDLInterface& t) : TETDLPort(t)
{
    Name = QStringLiteral("Read Analog");
    KanalArt = TKanalArt::Analog;
    setIstEingang(true);
    neuerPin(QStringLiteral("Analog IN0"), QStringLiteral("AI0"), 0, 5.0L, false)->Direction = pdInput;
}

// Reads once per request, unlike the digital ports. A code other than 0 may just mean a pending
// answer, so it is counted first and reported when it has lasted too long.
void TETDL_AINPort::Anfrage()
{
    float wert = 0;
    const uint16_t code = etdlEntry<etdl::ReadAnalog>(etdlReadAnalog)(DeviceIP, 0, ModulType, uint8_t(ModulNo),
                                                                       ModulChannel, &wert);
    mySleep(10);
    // A pending request keeps the value; the next request, one delay later, may bring it. Reads
    // that keep failing past the device's stale time are an error of the device, said once.
    const uint64_t jetzt = platform::passTickCount64();
    if (code == 0) {
        TIOInterface::AufrufGelungen();
        Fehlschlaege = 0;
        fLetzterWert = jetzt;
        if (!PinListe.empty())
            PinListe[0]->SetStatus(wert);
        return;
    }
    // Asked again at the frame's pace, whether the device is still busy or gone.
    TIOInterface::AufrufFehlgeschlagen();
    // Without a good read in this run the stale time starts at the first failure. Failures at
    // ticks 500 and 2500 are 2000 apart and the second is reported.
    if (Fehlschlaege++ == 0 && fLetzterWert == 0)
        fLetzterWert = jetzt;
    // Guards the unsigned difference below against a clock that went back.
    if (jetzt < fLetzterWert)
        fLetzterWert = jetzt;
    // Two failures are required because of long delays: with 5000 ms between requests, one miss
    // already lies past StaleMs after the last good read.
    if (Fehlschlaege >= 2 && jetzt - fLetzterWert >= StaleMs)
        fTreiber.Anfragefehler("ReadAnalog", code);
}

// Zero in fLetzterWert stands for no good read yet in this run; otherwise the time between two
// runs would count as stale.
void TETDL_AINPort::SimStart()
{
    TETDLPort::SimStart();
    Fehlschlaege = 0;
    fLetzterWert = 0;
}

// --- drivers ---------------------------------------------------------------------------------

TETDLInterface::TETDLInterface()
{
    LoadEtdlLibrary(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("ETDL");
    Veraltet = true;
}

// After a SimStop this does nothing, since trennen returns at once when the driver is not
// connected.
TETDLInterface::~TETDLInterface() { trennen(); }

// The port list takes ownership and ThePort is a plain pointer into it. The other methods use
// ThePort without a check, so a derived constructor has to call this.
void TETDLInterface::setzePort(std::unique_ptr<TETDLPort> port)
{
    ThePort = neuerPort(std::move(port));
    ThePort->IPString = EtdlAdressText(0);
    getPinListe();
}

// Counts device addresses, not drivers: two drivers on one address give 1.
int TETDLInterface::Verbindungen() { return int(etdlVerbindungen().size()); }

bool TETDLInterface::CheckDLL() { return BibliothekPruefen(EtdlBibliothek(), QStringLiteral("ETDL")); }

void TETDLInterface::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, EtdlBibliothek());
}

void TETDLInterface::Anfragefehler(const char* eintrag, int code, bool ausgang)
{
    Fehler = true;
    TIOInterface::AufrufFehlgeschlagen();
    // The error state above is set for each failure; the message is put together just for a new
    // outage.
    if (!AusfallNeu())
        return;
    const QString text =
        ausgang ? SprachText("Das ETDL-Gerät %1 antwortet bei %2 mit %3. Die Ausgänge werden erneut gesendet.",
                             "The ETDL device %1 answers %2 with %3. The outputs are sent again.",
                             "L´appareil ETDL %1 répond à %2 par %3. Les sorties sont envoyées de nouveau.")
                : SprachText("Das ETDL-Gerät %1 antwortet bei %2 mit %3. Die Eingänge behalten ihre Werte.",
                             "The ETDL device %1 answers %2 with %3. The inputs keep their values.",
                             "L´appareil ETDL %1 répond à %2 par %3. Les entrées gardent leurs valeurs.");
    const QString geraet = EtdlAdressText(ThePort->DeviceIP);
    // The call with two strings fills %1 and %2 together, and the code then takes the remaining
    // %3.
    Ausfall(geraet, text.arg(geraet, QString::fromLatin1(eintrag)).arg(code));
}

void TETDLInterface::SimStart()
{
    Fehler = false;
    if (!Connected && CheckDLL()) {
        const uint32_t ip = ThePort->DeviceIP;
        auto& verbindungen = etdlVerbindungen();
        auto it = std::find_if(verbindungen.begin(), verbindungen.end(),
                               [ip](const TEtdlVerbindung& v) { return v.ip == ip; });
        // An address that is already open is not connected again; a second driver raises nutzer to
        // 2.
        if (it != verbindungen.end()) {
            ++it->nutzer;
            Connected = true;
        } else if (etdlEntry<etdl::Connect>(etdlConnect)(ip) == 0) {
            verbindungen.push_back({ip, 1});
            Connected = true;
        } else {
            IOWarnung(Name, SprachText("Keine Verbindung zum ETDL-Gerät %1; der Treiber bleibt in diesem Lauf untätig.",
                                       "No connection to the ETDL device %1; the driver stays idle in this run.",
                                       "Pas de connexion à l´appareil ETDL %1 ; le pilote reste inactif pendant cette "
                                       "exécution.")
                                .arg(EtdlAdressText(ip)));
        }
        // Keeps the address this driver was counted under. DeviceIP may be edited before the stop,
        // and trennen would then count down the wrong entry.
        if (Connected)
            fVerbundenMit = ip;
    }
    // The cast holds because setzePort accepts nothing but a TETDLPort.
    for (auto& port : PortListe)
        static_cast<TETDLPort*>(port.get())->Connected = Connected;
    ThePort->RequestTime = platform::passTickCount64(); // the first request one delay after the start
    TIOInterface::SimStart();
}

void TETDLInterface::trennen()
{
    if (!Connected)
        return;
    // Cleared before the count is lowered, so a second call, such as SimStop followed by the
    // destructor, cannot count the driver out twice.
    Connected = false;
    for (auto& port : PortListe)
        static_cast<TETDLPort*>(port.get())->Connected = false;
    auto& verbindungen = etdlVerbindungen();
    auto it = std::find_if(verbindungen.begin(), verbindungen.end(),
                           [this](const TEtdlVerbindung& v) { return v.ip == fVerbundenMit; });
    if (it != verbindungen.end() && --it->nutzer <= 0)
        verbindungen.erase(it);
    // The library drops all its connections at once: only when no driver needs one any more.
    if (verbindungen.empty() && EtdlBibliothek().isLoaded())
        etdlEntry<etdl::Disconnect>(etdlDisconnect)();
}

void TETDLInterface::SimStop()
{
    TIOInterface::SimStop();
    trennen();
}

int TETDLInterface::DoKonfigDlg()
{
    CheckDLL(); // only the message: the dialog opens without the library
    return TIOInterface::DoKonfigDlg();
}

void TETDLInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("ETDL"));
    dlg->PinPortListe = &PortListe;
    // The edit row works on the text, so it is first brought in line with the number. The rows
    // hold pointers to the port's fields, and the port must outlive the dialog.
    ThePort->IPString = EtdlAdressText(ThePort->DeviceIP);
    s.AddEditProp(QStringLiteral("IP"), &ThePort->IPString, 15, 120);
    s.AddSpinProp(QStringLiteral("Modul"), &ThePort->ModulNo, 0, 255, 120);
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddSpinProp(QStringLiteral("Request Delay [ms] "), &ThePort->RequestDelay, 0, 5300, 120);
    BibliothekZeile.Hinzufuegen(s, EtdlBibliothek());
}

void TETDLInterface::adresseAbgelehnt(const QString& text)
{
    IOWarnung(Name, SprachText("Die Adresse \"%1\" ist ungültig (jede Zahl 0 bis 255); es bleibt %2.",
                               "The address \"%1\" is not valid (each number 0 to 255); %2 is kept.",
                               "L´adresse « %1 » n´est pas valide (chaque nombre de 0 à 255) ; %2 est conservée.")
                        .arg(text, EtdlAdressText(ThePort->DeviceIP)));
}

void TETDLInterface::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(EtdlBibliothek(), Name, Simulieren);
    // A copy, because SetzeAdresse overwrites IPString and the warning has to quote what was
    // typed.
    const QString text = ThePort->IPString;
    if (!ThePort->SetzeAdresse(text))
        adresseAbgelehnt(text);
}

// readFromStream takes the fields in this same order: address text, module, delay.
void TETDLInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteString(EtdlAdressText(ThePort->DeviceIP));
    w.WriteInteger(ThePort->ModulNo);
    w.WriteInteger(ThePort->RequestDelay);
}

void TETDLInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    const QString text = r.ReadString();
    const int32_t modul = r.ReadInteger();
    const int32_t delay = r.ReadInteger();
    // A bad module number rejects the record before the address, module or delay of the port is
    // changed. The other two are milder: a bad address gives a warning, and a delay of 6000
    // becomes 5300.
    if (modul < 0 || modul > 255)
        throw EReadError(
            QStringLiteral("%1: %2, Modul %3").arg(QString::fromUtf8(SInvalidPropertyValue), Name).arg(modul));
    if (!ThePort->SetzeAdresse(text))
        adresseAbgelehnt(text);
    ThePort->ModulNo = modul;
    ThePort->RequestDelay = std::clamp(delay, 0, 5300);
}

void TETDLInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("IP"), EtdlAdressText(ThePort->DeviceIP));
}

void TETDLInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    const QString text = f.readString(s, QStringLiteral("IP"), QString());
    // A missing or empty entry keeps the present address. Passed on, an empty text would be
    // accepted as address 0.
    if (!text.isEmpty() && !ThePort->SetzeAdresse(text))
        adresseAbgelehnt(text);
}

// The base constructor has already set a general Name, which is replaced here. The port keeps a
// reference to this driver and reports its failures through it.
TETDL_ReadDI::TETDL_ReadDI()
{
    Name = QStringLiteral("ETDL - Read Digital Inputs");
    setzePort(std::make_unique<TETDL_DINPort>(*this));
}

TETDL_WriteDO::TETDL_WriteDO()
{
    Name = QStringLiteral("ETDL - Write Digital Outputs");
    setzePort(std::make_unique<TETDL_DOUTPort>(*this));
}

TETDL_ReadAI::TETDL_ReadAI()
{
    Name = QStringLiteral("ETDL - Read Analog Inputs");
    setzePort(std::make_unique<TETDL_AINPort>(*this));
}
