/*
 * Drives modules through the DELIB library, one component per library function, each with a single
 * port that makes the calls. All components share a list of opened modules with user counts and a
 * list of started components. SimStart enters a component in the run list, opens or shares its
 * module, gives the handle to the port and calls Anfangen; SimStop and the destructor undo this
 * through verlassen. A pass may call any component, but MachEsJetzt serves the next started one in
 * turn. A port does nothing without a handle, and takes over a result or remembers a written value
 * only when DapiGetLastError returns 0.
 */
#include "drivers/daq/delib.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/daq/daqpins.h"
#include "hardware/bytelist.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/vendorlib.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The slot numbers of TDelibEintrag index this table, so both must keep the same order. A swapped
// pair would still compile, but would call a library function through the signature of another.
const char* const delibNamen[delibEintragAnzahl] = {
    "DapiOpenModule",   "DapiCloseModule",  "DapiScanModule",      "DapiGetDELIBVersion", "DapiPing",
    "DapiWriteByte",    "DapiWriteWord",    "DapiWriteLong",       "DapiReadByte",        "DapiReadWord",
    "DapiReadLong",     "DapiGetLastError", "DapiDIGet1",          "DapiDIGet8",          "DapiDIGet16",
    "DapiDIGet32",      "DapiDIGetFF32",    "DapiDOSet1",          "DapiDOSet8",          "DapiDOSet16",
    "DapiDOSet32",      "DapiDOReadback32", "DapiADGet",           "DapiADGetVolt",       "DapiADGetmA",
    "DapiADSetMode",    "DapiADGetMode",    "DapiDASet",           "DapiDASetVolt",       "DapiDASetmA",
    "DapiDASetMode",    "DapiDAGetMode",    "DapiStepperCommand",  "DapiStepperCommandEx", "DapiStepperGetStatus",
    "DapiSpecialCommand", "DapiDIGetCounter",
};

// The shapes of the entries the components call; every argument is 32 bits wide, the handle first.
namespace dapi {
using OpenModule = uint32_t (*)(uint32_t type, uint32_t number); // 0: not opened
using CloseModule = void (*)(uint32_t handle);
using GetLastError = uint32_t (*)(); // the error of the last call, 0 when it succeeded
using DIGet = uint32_t (*)(uint32_t handle, uint32_t channel);
using DOSet = void (*)(uint32_t handle, uint32_t channel, uint32_t bits);
using DASet = void (*)(uint32_t handle, uint32_t channel, uint32_t value);
using DASetFloat = void (*)(uint32_t handle, uint32_t channel, float value);
using SetMode = void (*)(uint32_t handle, uint32_t channel, uint32_t code);
using ADGet = int32_t (*)(uint32_t handle, uint32_t channel);
using ADGetFloat = float (*)(uint32_t handle, uint32_t channel);
using SpecialCommand = int32_t (*)(uint32_t handle, uint32_t cmd, uint32_t p1, uint32_t p2, uint32_t p3);
using DIGetCounter = int32_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
} // namespace dapi

// Fn is not checked against the slot: each caller must pair the slot with the matching shape from
// dapi. The ports call the result without a null test because they come here only with a nonzero
// handle, which SimStart obtains only after CheckDLL succeeded.
template <typename Fn>
Fn delibEntry(TDelibEintrag e)
{
    return DelibBibliothek().entry<Fn>(e);
}

// Index of the first pin's option word that holds the request delay in milliseconds. The delay
// therefore exists only while the port has a pin, and goes with that pin's options when pins are
// rebuilt.
constexpr int delibOptionDelay = 7;
constexpr long double delibArgMax = 4294967295.0L; // special-command arguments: 0 .. 2^32-1
constexpr int32_t delibDelayStandard = 5;

// The pins per digital function, and its entry.
constexpr int delibDinPins[5] = {1, 8, 16, 32, 32};
// Pin counts, slots and names are parallel tables indexed by CommandType. A further function needs
// a row in each of them, in the list of function names given to setzePort, and in the port's
// FunktionAnzahl. The last row reads output states back, yet is handled like any other 32-bit
// input.
constexpr TDelibEintrag delibDinEintrag[5] = {delibDIGet1, delibDIGet8, delibDIGet16, delibDIGet32,
                                              delibDOReadback32};
constexpr const char* delibDinName[5] = {"DapiDIGet1", "DapiDIGet8", "DapiDIGet16", "DapiDIGet32",
                                         "DapiDOReadback32"};
constexpr int delibDoutPins[4] = {1, 8, 16, 32};
constexpr TDelibEintrag delibDoutEintrag[4] = {delibDOSet1, delibDOSet8, delibDOSet16, delibDOSet32};
constexpr const char* delibDoutName[4] = {"DapiDOSet1", "DapiDOSet8", "DapiDOSet16", "DapiDOSet32"};

// Each row holds the code sent to the module, then the lower and upper limit in volts or
// milliamperes. The row index is aMode, so the order must match ModeStrings: index 7 is "4-20mA"
// there and code 129 with limits 4 and 20 here.
constexpr TDEDITECInterface::Bereich delibBereiche[11] = {
    {0, 0, 10},     {1, 0, 5},    {2, 0, 2.5f},  {64, -10, 10}, {65, -5, 5},  {66, -2.5f, 2.5f},
    {128, 0, 20},   {129, 4, 20}, {130, 0, 24},  {131, 0, 25},  {132, 0, 50},
};

// A module opened for the components that name it, by type and number.
struct TDelibModul {
    int32_t typ;
    int32_t nummer;
    uint32_t handle;
    // Started components that hold this handle; the module is closed when the count reaches 0.
    int nutzer;
};
std::vector<TDelibModul>& delibModule()
{
    static std::vector<TDelibModul> module;
    return module;
}

// The started components in the order they are served, the next one, and the port served last.
std::vector<TDEDITECInterface*>& delibLauf()
{
    static std::vector<TDEDITECInterface*> lauf;
    return lauf;
}
// An index into delibLauf that may equal the list's size after the last component was served;
// MachEsJetzt wraps it before use.
size_t delibNaechster = 0;
// While this port sleeps, no DELIB component is served. It does not own the port, so verlassen
// clears it before the port can go away.
TIOPort* delibZuletzt = nullptr;

// Components that name the same type and number share one handle: the first opens the module with
// a count of 1, a second raises it to 2 without another library call. A failed open returns 0 and
// leaves no row, so the next component that names the module tries again.
uint32_t delibModulOeffnen(int32_t typ, int32_t nummer)
{
    for (TDelibModul& m : delibModule())
        if (m.typ == typ && m.nummer == nummer) {
            ++m.nutzer;
            return m.handle;
        }
    const uint32_t h = delibEntry<dapi::OpenModule>(delibOpenModule)(uint32_t(typ), uint32_t(nummer));
    if (h)
        delibModule().push_back({typ, nummer, h, 1});
    return h;
}

// Gives back one use of a handle. With two users the first release only lowers the count to 1, and
// the second closes the module and removes its row. A handle that is not in the list is ignored.
void delibModulFreigeben(uint32_t handle)
{
    auto& module = delibModule();
    for (auto it = module.begin(); it != module.end(); ++it)
        if (it->handle == handle) {
            if (--it->nutzer <= 0) {
                // The close entry can be called only while the library is bound. The row is
                // removed either way, so that a later start opens the module anew instead of
                // reusing the old handle.
                if (DelibBibliothek().isLoaded())
                    delibEntry<dapi::CloseModule>(delibCloseModule)(handle);
                module.erase(it);
            }
            // erase has made the iterator invalid, so the loop must not go on after it.
            return;
        }
}

} // namespace

platform::VendorLibrary& DelibBibliothek()
{
    static platform::VendorLibrary lib(DelibLibName, delibNamen);
    return lib;
}

bool LoadDelibLibrary() { return DelibBibliothek().load(); }

void UnloadDelibLibrary() { DelibBibliothek().unload(); }

// --- ports ---------------------------------------------------------------------------------

TDEDITECPort::TDEDITECPort(TDEDITECInterface& treiber) : fTreiber(treiber)
{
    DisableProcessMessages = true; // the waits after a call handle no events inside the pass
}

// Refuses a number outside the port's functions and leaves the current one as it was. The
// overrides rebuild their pins only after a true result, since they use the number as a table
// index.
bool TDEDITECPort::SetCommandType(int32_t typ)
{
    if (typ < 0 || typ >= FunktionAnzahl())
        return false;
    CommandType = uint8_t(typ);
    return true;
}

int32_t TDEDITECPort::RequestDelay() const
{
    // A port without pins has no delay, and a negative stored word counts as 0.
    return PinListe.empty() ? 0 : std::max(0, PinListe[0]->Options[delibOptionDelay]);
}

void TDEDITECPort::SetRequestDelay(int32_t ms)
{
    // Without a pin the value is dropped, which is why the constructors create their pins before
    // they set the standard delay.
    if (!PinListe.empty())
        PinListe[0]->Options[delibOptionDelay] = std::clamp(ms, 0, 1000);
}

// Must directly follow the library call it judges, because the library reports only the error of
// its last call. It returns true on failure, and tells the frame about success as well as failure,
// so each step with a call ends in one of the two.
bool TDEDITECPort::fehlgeschlagen(const char* eintrag)
{
    const uint32_t code = delibEntry<dapi::GetLastError>(delibGetLastError)();
    if (code)
        fTreiber.Bibliotheksfehler(code, eintrag);
    else
        TIOInterface::AufrufGelungen();
    return code != 0;
}

void TDEDITECPort::digitalPins(int anzahl, const char* name, const char* kurz, TPinDirection richtung)
{
    // Asked before the pins are built: only the first build sets the standard delay. Later
    // rebuilds carry the first pin's options over, and setting the standard again would overwrite
    // the user's delay.
    const bool neu = PinListe.empty();
    DaqDigitalPins(*this, anzahl, name, kurz, richtung);
    if (neu)
        SetRequestDelay(delibDelayStandard);
}

TDEDITEC_DINPort::TDEDITEC_DINPort(TDEDITECInterface& t) : TDEDITECPort(t)
{
    Name = QStringLiteral("DIN");
    KanalArt = TKanalArt::Digital;
    setIstEingang(true);
    // Inside the constructor this call reaches this class's own override, so the port starts with
    // DapiDIGet8 and eight pins.
    SetCommandType(1);
}

bool TDEDITEC_DINPort::SetCommandType(int32_t typ)
{
    if (!TDEDITECPort::SetCommandType(typ))
        return false;
    // The function decides the pin count: type 2 gives DIN1 to DIN16. Changing between types 3 and
    // 4 keeps the existing pins, because both have 32 and DaqDigitalPins rebuilds only on a
    // different count.
    digitalPins(delibDinPins[typ], "DIN", "IN", pdInput);
    return true;
}

void TDEDITEC_DINPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // The smallest and largest entry of delibDinPins, so the range covers whichever function is
    // chosen.
    minAnzahl = 1;
    maxAnzahl = 32;
}

void TDEDITEC_DINPort::MachEsJetzt()
{
    if (!CardHandle)
        return;
    const uint32_t bits = delibEntry<dapi::DIGet>(delibDinEintrag[CommandType])(CardHandle, uint32_t(aChannel));
    // Bit k sets pin k: a result of 5 from DapiDIGet8 puts DIN1 and DIN3 at 5 and the other six at
    // 0. After an error the bits are discarded and the pins keep their levels.
    if (!fehlgeschlagen(delibDinName[CommandType]))
        DaqBitsSetzen(*this, bits);
    warten();
}

TDEDITEC_DOUTPort::TDEDITEC_DOUTPort(TDEDITECInterface& t) : TDEDITECPort(t)
{
    Name = QStringLiteral("DOUT");
    KanalArt = TKanalArt::Digital;
    SetCommandType(1);
}

bool TDEDITEC_DOUTPort::SetCommandType(int32_t typ)
{
    if (!TDEDITECPort::SetCommandType(typ))
        return false;
    digitalPins(delibDoutPins[typ], "DOUT", "DO", pdOutput);
    return true;
}

void TDEDITEC_DOUTPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 1;
    maxAnzahl = 32;
}

void TDEDITEC_DOUTPort::SimStart()
{
    TDEDITECPort::SimStart();
    // The value remembered from an earlier run says nothing about the module's present outputs.
    // The flag makes the first step write even when the mask equals that old value.
    WertUnbekannt = true;
}

void TDEDITEC_DOUTPort::MachEsJetzt()
{
    if (!CardHandle)
        return;
    const uint64_t maske = DaqPinMaske(*this);
    // An unchanged mask costs no library call and no wait. The remembered mask changes only after
    // a successful write, so a failed one differs again, or is still marked unknown, in the next
    // step.
    if (!WertUnbekannt && maske == WriteValueAlt)
        return;
    delibEntry<dapi::DOSet>(delibDoutEintrag[CommandType])(CardHandle, uint32_t(aChannel), uint32_t(maske));
    if (!fehlgeschlagen(delibDoutName[CommandType])) { // a failed write is tried again
        WriteValueAlt = maske;
        WertUnbekannt = false;
    }
    warten();
}

TDEDITEC_DAPort::TDEDITEC_DAPort(TDEDITECInterface& t) : TDEDITECPort(t)
{
    Name = QStringLiteral("DA");
    KanalArt = TKanalArt::Analog;
    neuerPin(QStringLiteral("DA"), QStringLiteral("DA"), 0, 5.0L, false)->Direction = pdOutput;
    SetRequestDelay(delibDelayStandard);
}

void TDEDITEC_DAPort::SimStart()
{
    TDEDITECPort::SimStart();
    WertUnbekannt = true;
}

// Types 1 and 2 write a voltage or a current as a float, type 0 writes the raw integer and type 3
// sends a mode code. The two branches remember their last value in separate fields, and both share
// WertUnbekannt.
void TDEDITEC_DAPort::MachEsJetzt()
{
    if (!CardHandle || PinListe.empty())
        return;
    const long double v = PinListe[0]->GetStatus();
    if (CommandType == 1 || CommandType == 2) {
        const TDEDITECInterface::Bereich b = TDEDITECInterface::BereichVon(aMode);
        // The pin's value is held within the range chosen by aMode: in mode 7, 4 to 20 mA, a pin
        // at 2.5 sends 4, and in mode 0, 0 to 10 V, a pin at 12 sends 10. The comparison below
        // uses the limited value, so movement beyond a limit causes no further call.
        const float wert = float(TPin::Limit(TPin::Limit(v, -1e13L, 1e13L), b.unten, b.oben));
        if (!WertUnbekannt && wert == FloatAlt)
            return;
        const bool volt = CommandType == 1;
        delibEntry<dapi::DASetFloat>(volt ? delibDASetVolt : delibDASetmA)(CardHandle, uint32_t(aChannel), wert);
        if (!fehlgeschlagen(volt ? "DapiDASetVolt" : "DapiDASetmA")) {
            FloatAlt = wert;
            WertUnbekannt = false;
        }
    } else {
        // Limiting to 32 bits comes before the conversion, as a larger value would not fit the
        // type. Halves round away from zero, so 2.5 sends 3. A negative number keeps its bit
        // pattern when passed as unsigned: -1 goes out as 4294967295.
        const int32_t wert = int32_t(std::llround(double(TPin::Limit(v, -2147483648.0L, 2147483647.0L))));
        if (!WertUnbekannt && wert == WriteValueAlt)
            return;
        if (CommandType == 0)
            delibEntry<dapi::DASet>(delibDASet)(CardHandle, uint32_t(aChannel), uint32_t(wert));
        else
            delibEntry<dapi::SetMode>(delibDASetMode)(CardHandle, uint32_t(aChannel), uint32_t(wert));
        if (!fehlgeschlagen(CommandType == 0 ? "DapiDASet" : "DapiDASetMode")) {
            WriteValueAlt = wert;
            WertUnbekannt = false;
        }
    }
    warten();
}

TDEDITEC_ADPort::TDEDITEC_ADPort(TDEDITECInterface& t) : TDEDITECPort(t)
{
    Name = QStringLiteral("AD");
    KanalArt = TKanalArt::Analog;
    setIstEingang(true);
    neuerPin(QStringLiteral("AD"), QStringLiteral("AD"), 0, 5.0L, false)->Direction = pdInput;
    SetRequestDelay(delibDelayStandard);
}

// Type 0 reads the raw integer, type 1 volts and type 2 milliamperes. The result is held in a
// local until the error query has passed, so a failed reading never reaches the pin.
void TDEDITEC_ADPort::MachEsJetzt()
{
    if (!CardHandle || PinListe.empty())
        return;
    long double wert = 0;
    const char* eintrag = "DapiADGet";
    if (CommandType == 0) {
        wert = delibEntry<dapi::ADGet>(delibADGet)(CardHandle, uint32_t(aChannel));
    } else {
        const bool volt = CommandType == 1;
        eintrag = volt ? "DapiADGetVolt" : "DapiADGetmA";
        wert = delibEntry<dapi::ADGetFloat>(volt ? delibADGetVolt : delibADGetmA)(CardHandle, uint32_t(aChannel));
    }
    if (!fehlgeschlagen(eintrag))
        PinListe[0]->SetStatus(wert);
    warten();
}

TDEDITEC_TimeoutPort::TDEDITEC_TimeoutPort(TDEDITECInterface& t) : TDEDITECPort(t)
{
    Name = QStringLiteral("Timeout");
    KanalArt = TKanalArt::Kein;
    neuerPin(QStringLiteral("Timeout enable"), QStringLiteral("EN"), 0, 5.0L, false)->Direction = pdOutput;
}

void TDEDITEC_TimeoutPort::SimStart()
{
    TDEDITECPort::SimStart();
    // -1 equals neither 0 nor 1, so the first step sends the state of the enable pin whatever it
    // is.
    EnableAlt = -1;
    ZeitOffen = false;
    TAlt = platform::passTickCount64();
}

void TDEDITEC_TimeoutPort::MachEsJetzt()
{
    if (!CardHandle || PinListe.empty())
        return;
    const uint64_t jetzt = platform::passTickCount64();
    // If the clock reads earlier than the last sending, the unsigned difference below would wrap
    // to a huge number and look like an elapsed period. Moving TAlt back makes the difference 0.
    if (jetzt < TAlt)
        TAlt = jetzt;
    const bool an = PinListe[0]->getBoolStatus();
    // A pending timeout value is sent before the enable command. After an error the flag stays set
    // and the step ends, so the enable command does not overtake the value.
    if (ZeitOffen) {
        delibEntry<dapi::SpecialCommand>(delibSpecialCommand)(CardHandle, 2, 1, uint32_t(std::max(0, TimeOutValue)), 0);
        const bool fehler = fehlgeschlagen("DapiSpecialCommand");
        warten();
        if (fehler)
            return; // sent again in the next step
        ZeitOffen = false;
    }
    // Half the timeout in milliseconds: 10 s gives 5000. An unchanged state is sent again once
    // that time has passed since the last sending, which comes before the full timeout runs out. A
    // timeout of 0 makes the limit 0, so the state is sent in each step.
    const uint64_t halb = uint64_t(std::max(0, TimeOutValue)) * 1000 / 2;
    if (EnableAlt == int8_t(an) && jetzt - TAlt < halb)
        return;
    EnableAlt = int8_t(an);
    // Sub-command 2 goes out for a high pin and 3 for a low one; sub-command 1 above carries the
    // time.
    delibEntry<dapi::SpecialCommand>(delibSpecialCommand)(CardHandle, 2, an ? 2 : 3, 0, 0);
    if (fehlgeschlagen("DapiSpecialCommand"))
        EnableAlt = -1; // sent again in the next step
    TAlt = jetzt;
    warten();
}

TDEDITEC_SpecialCmdPort::TDEDITEC_SpecialCmdPort(TDEDITECInterface& t) : TDEDITECPort(t)
{
    Name = QStringLiteral("Special Command");
    KanalArt = TKanalArt::Kein;
    const char* const namen[6][2] = {{"Special Command No.", "cmd"}, {"Special Param 1", "par1"},
                                     {"Special Param 2", "par2"},    {"Special Param 3", "par3"},
                                     {"Clock", "|clk"},              {"result", "res"}};
    // MachEsJetzt addresses these pins by position: 0 to 3 are the arguments, 4 is the clock and 5
    // the result. Reordering the names would change what is sent.
    for (int i = 0; i < 6; ++i)
        neuerPin(QString::fromLatin1(namen[i][0]), QString::fromLatin1(namen[i][1]), 0, 5.0L, false)->Direction =
            i < 5 ? pdOutput : pdInput;
}

void TDEDITEC_SpecialCmdPort::MachEsJetzt()
{
    // The size test must precede the access to pin 4. The clock is looked at last, so its change
    // is not asked for while there is no handle.
    if (!CardHandle || PinListe.size() < 6 || !DaqFallendeFlanke(*PinListe[4]))
        return;
    const int32_t r = delibEntry<dapi::SpecialCommand>(delibSpecialCommand)(
        CardHandle, DaqArgument(*PinListe[0], delibArgMax), DaqArgument(*PinListe[1], delibArgMax),
        DaqArgument(*PinListe[2], delibArgMax), DaqArgument(*PinListe[3], delibArgMax));
    // After an error the result pin keeps its value. The command is not repeated by itself; it
    // takes the next falling edge of the clock.
    if (!fehlgeschlagen("DapiSpecialCommand"))
        PinListe[5]->SetStatus(r);
    warten();
}

TDEDITEC_GetCounterPort::TDEDITEC_GetCounterPort(TDEDITECInterface& t) : TDEDITECPort(t)
{
    Name = QStringLiteral("Get Counter");
    KanalFolge = {{1, TKanalArt::Kein}}; // the clock that asks for the count
    KanalArt = TKanalArt::Zaehler;
    neuerPin(QStringLiteral("Clock"), QStringLiteral("|clk"), 0, 5.0L, false)->Direction = pdOutput;
    neuerPin(QStringLiteral("result"), QStringLiteral("res"), 0, 5.0L, false)->Direction = pdInput;
}

// Reads the counter once per falling edge of the clock. Here aMode is passed to the library
// unchanged as the read mode, where the analog components use it as a row of the range table. A
// failed read leaves the result pin alone and waits for the next edge.
void TDEDITEC_GetCounterPort::MachEsJetzt()
{
    if (!CardHandle || PinListe.size() < 2 || !DaqFallendeFlanke(*PinListe[0]))
        return;
    const int32_t n =
        delibEntry<dapi::DIGetCounter>(delibDIGetCounter)(CardHandle, uint32_t(aChannel), uint32_t(aMode));
    if (!fehlgeschlagen("DapiDIGetCounter"))
        PinListe[1]->SetStatus(n);
    warten();
}

// --- components ------------------------------------------------------------------------------

const QStringList& TDEDITECInterface::CardStrings()
{
    // One list per language: its first row ("Kein") speaks the language the dialog opens in.
    static QStringList listen[3];
    // A list is filled on its first request in a language and reused afterwards; the clamp keeps
    // other language numbers within the three lists.
    QStringList& liste = listen[std::clamp(int(SprachIndex), 0, 2)];
    if (!liste.isEmpty())
        return liste;
    liste = [] {
        static const std::pair<int, const char*> benannt[] = {
            {1, "USB-Interface 8"},
            {2, "USB-CAN-Stick"},
            {3, "USB-LOGI-500"},
            {4, "USB-SER-DEBUG"},
            {5, "RO-SER"},
            {6, "USB-BITP-200"},
            {7, "RO-USB"},
            {8, "RO-ETH"},
            {9, "USB-MINI-STICK"},
            {10, "USB-LOGI-18"},
            {11, "RO-CAN"},
            {12, "USB-SPI-MON"},
            {13, "USB-WATCHDOG"},
            {14, "USB-OPTOIN8/USB-RELAIS-8"},
            {15, "USB-OPTOIN-8-RELAIS-8/BS-USB-8"},
            {16, "USB-OPTOIN-16-RELAIS-16/BS-USB-16"},
            {17, "USB-OPTOIN-32/64-RELAIS-32/64/BS-USB-8"},
            {18, "USB-TTL-32/64"},
            {19, "RO-ETH-INTERN"},
            {20, "BS-SER"},
            {21, "BS-CAN"},
            {22, "BS-ETH"},
            {23, "NET-ETH"},
            {24, "RO-CAN2"},
            {25, "RO-USB2"},
            {26, "RO-ETH-LC"},
            {31, "NET-USB2"},
            {32, "NET-ETH-LC"},
            {33, "NET-USB1"},
            {34, "NET-SER"},
            {39, "WEU-RELAIS-8/WEU-OPTO-8"},
            {40, "WEU-E-RELAIS-8"},
            {41, "BS-WEU"},
            {42, "BS-WEU-E"},
        };
        QStringList l;
        l << QStringLiteral("0 = ") + Translate(QStringLiteral("Kein"));
        // The dialog stores the chosen row in CardID, so row n must describe module type n. All
        // numbers are filled first and the named ones then replaced, which keeps the gaps: 27
        // stays "27 = Reserved". ModulTypen must be greater than the highest number named, 42, or
        // the replacement would reach past the list.
        for (int i = 1; i < ModulTypen; ++i)
            l << QString::number(i) + QStringLiteral(" = Reserved");
        for (const auto& [n, name] : benannt)
            l[n] = QString::number(n) + QStringLiteral(" = ") + QString::fromLatin1(name);
        return l;
    }();
    return liste;
}

const QStringList& TDEDITECInterface::ModeStrings()
{
    // In the same order as delibBereiche, because the chosen row becomes aMode and selects the
    // limits and the code there.
    static const QStringList liste = {"0V...10V",      "0V...5V", "0V...2,5V", "-10V...+10V", "-5V...+5V", "-2,5V...+2,5V",
                                      "0-20mA",        "4-20mA",  "0-24mA",    "0-25mA",      "0-50mA"};
    return liste;
}

const QStringList& TDEDITECInterface::CounterModeStrings()
{
    static const QStringList liste = {"read", "read with reset", "read latched"};
    return liste;
}

TDEDITECInterface::Bereich TDEDITECInterface::BereichVon(int32_t mode)
{
    // A mode outside the table, which a stored record may hold, uses row 0, 0 to 10 V, instead of
    // reading past the array.
    return mode >= 0 && mode < int32_t(std::size(delibBereiche)) ? delibBereiche[mode] : delibBereiche[0];
}

TDEDITECInterface::TDEDITECInterface()
{
    LoadDelibLibrary(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("DELIB");
    SetHelpContext(36011);
}

// A component destroyed during a run would otherwise leave its pointer in the shared run list and
// its use of the module uncounted.
TDEDITECInterface::~TDEDITECInterface() { verlassen(); }

// Called by the constructor of each concrete component, since the base constructor leaves ThePort
// unset. The field flags decide which settings the dialog shows and also which values the stream
// holds, so changing a component's flags changes the layout of its stored records.
void TDEDITECInterface::setzePort(std::unique_ptr<TDEDITECPort> port, QStringList funktionen, uint8_t felder,
                                  const char* titel)
{
    ThePort = neuerPort(std::move(port));
    TypeStrings = std::move(funktionen);
    fFelder = felder;
    fTitel = titel;
    getPinListe();
}

int TDEDITECInterface::OffeneModule() { return int(delibModule().size()); }

int TDEDITECInterface::GestarteteKomponenten() { return int(delibLauf().size()); }

bool TDEDITECInterface::CheckDLL() { return BibliothekPruefen(DelibBibliothek(), QStringLiteral("DELIB")); }

void TDEDITECInterface::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, DelibBibliothek());
}

void TDEDITECInterface::SetCommandType(int32_t typ)
{
    // A refused number leaves the pins as they are, so the component's pin list needs renewing
    // only after a change that was accepted.
    if (ThePort->SetCommandType(typ))
        getPinListe();
}

void TDEDITECInterface::Bibliotheksfehler(uint32_t code, const char* eintrag)
{
    TIOInterface::AufrufFehlgeschlagen();
    LibFehler = true;
    // The error is noted on each call, but the message appears only when the failure is new;
    // otherwise a disconnected module would report in every step.
    if (!AusfallNeu())
        return;
    Ausfall(modulText(), SprachText("Die DELIB-Bibliothek meldet bei %1 den Fehler %2 (Modul %3). Die Eingänge behalten "
                                    "ihre Werte.",
                                    "The DELIB library reports error %2 in %1 (module %3). The inputs keep their "
                                    "values.",
                                    "La bibliothèque DELIB signale l'erreur %2 dans %1 (module %3). Les entrées "
                                    "gardent leurs valeurs.")
                             .arg(QString::fromLatin1(eintrag), QString::number(code), modulText()));
}

QString TDEDITECInterface::modulText() const
{
    // Takes the part after " = " of the list row: type 7 with DevNo 2 becomes "RO-USB #2". A type
    // outside the list gives an empty text, and its number is shown instead.
    const QString typ = CardStrings().value(CardID).section(QStringLiteral(" = "), 1);
    return (typ.isEmpty() ? QString::number(CardID) : typ) + QStringLiteral(" #") + QString::number(DevNo);
}

void TDEDITECInterface::SimStart()
{
    auto& lauf = delibLauf();
    // A second start without a stop must not enter the component twice, or it would get two turns
    // per round. A component whose module fails to open is entered too; its port returns at once
    // because its handle is 0.
    if (std::find(lauf.begin(), lauf.end(), this) == lauf.end())
        lauf.push_back(this);
    if (CardHandle)
        delibModulFreigeben(CardHandle); // a start without a stop gives its module back first
    CardHandle = 0;
    LibFehler = false;
    fGemeldet = false;
    // CardID 0 is the "Kein" row: no module is opened and no warning is given. An invalid type or
    // number is not passed to the library but ends in the same warning as a failed open.
    if (CheckDLL() && CardID > 0) {
        if (CardID < ModulTypen && DevNo >= 0 && DevNo <= 0xFFFF)
            CardHandle = delibModulOeffnen(CardID, DevNo);
        if (!CardHandle && !std::exchange(fGemeldet, true))
            IOWarnung(Name, SprachText("Das Modul %1 lässt sich nicht öffnen; die Komponente bleibt in diesem Lauf "
                                       "untätig.",
                                       "Module %1 cannot be opened; the component stays idle in this run.",
                                       "Le module %1 ne peut pas être ouvert ; le composant reste inactif pendant "
                                       "cette exécution.")
                                .arg(modulText()));
    }
    // The port gets the handle, or 0, before the base class starts and before Anfangen makes the
    // first calls on the module.
    ThePort->CardHandle = CardHandle;
    TIOInterface::SimStart();
    if (CardHandle)
        Anfangen();
}

// Takes the component out of everything it shares with others. It may run repeatedly, as after
// SimStop and again in the destructor: the second time the component is no longer in the list and
// its handle is 0, so no use is given back twice.
void TDEDITECInterface::verlassen()
{
    auto& lauf = delibLauf();
    const auto it = std::find(lauf.begin(), lauf.end(), this);
    if (it != lauf.end()) {
        // Removing an earlier entry moves the later ones down by one, and the index must follow.
        // With A, B and C started and C next at index 2, removing A puts C at index 1; without the
        // correction, C would lose its turn.
        if (size_t(it - lauf.begin()) < delibNaechster)
            --delibNaechster;
        lauf.erase(it);
    }
    if (ThePort && delibZuletzt == ThePort)
        delibZuletzt = nullptr;
    // The handle is released before it is cleared, because the module is found by it.
    if (CardHandle)
        delibModulFreigeben(CardHandle);
    CardHandle = 0;
    if (ThePort)
        ThePort->CardHandle = 0;
}

void TDEDITECInterface::SimStop()
{
    TIOInterface::SimStop();
    verlassen();
}

void TDEDITECInterface::MachEsJetzt()
{
    // Whichever component the pass calls, the next started one in turn takes its step, at its
    // own pace: a component whose call failed rests alone, its turn passing unused, so the
    // others keep the pace they have beside a healthy one.
    auto& lauf = delibLauf();
    // The sleeping test looks at the port served last, whichever component that was, so the wait
    // after one call holds back the calls of all DELIB components.
    if (lauf.empty() || (delibZuletzt && delibZuletzt->isSleeping))
        return;
    if (delibNaechster >= lauf.size())
        delibNaechster = 0;
    // The index moves on before the step runs, so a component that fails or has nothing to do
    // still passes the turn on. With three components the order is 0, 1, 2 and then 0 again.
    TDEDITECInterface* k = lauf[delibNaechster++];
    delibZuletzt = k->ThePort;
    PortSchritt(*k->ThePort);
}

void TDEDITECInterface::AusgabenVergessen()
{
    // Components with the same handle work on the same module, so all of their ports must forget
    // what they last wrote, not just this one's.
    for (TDEDITECInterface* k : delibLauf())
        if (k->CardHandle == CardHandle)
            k->ThePort->AusgabenVergessen();
}

int TDEDITECInterface::DoKonfigDlg()
{
    CheckDLL(); // only the message: the dialog opens without the library
    return TIOInterface::DoKonfigDlg();
}

void TDEDITECInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    if (fTitel)
        s.AddCaptionProp(QString::fromLatin1(fTitel));
    dlg->PinPortListe = &PortListe;
    const bool ad = dynamic_cast<TDEDITEC_ADPort*>(ThePort) != nullptr;
    if (fFelder & fdTyp) {
        // CommandType is a single byte and the delay lives in a pin's option word, so the dialog
        // edits the copies TypeInt and DelayInt, which setKonfigData writes back. The other fields
        // are bound directly to their variables.
        TypeInt = ThePort->CommandType;
        s.AddComboProp(Translate(QStringLiteral("Funktion")), &TypeInt, TypeStrings, ad ? 100 : 110);
    }
    if (fFelder & (fdTyp | fdKanal | fdTimeout))
        s.AddCaptionProp(Translate(QStringLiteral("Parameter")) + QStringLiteral(" (DELIB)"));
    s.AddComboProp(QStringLiteral("Interface"), &CardID, CardStrings(), 350);
    s.AddSpinProp(QStringLiteral("DevNo"), &DevNo, 0, 255, 100);
    if (fFelder & fdKanal)
        s.AddSpinProp(QStringLiteral("Channel"), &ThePort->aChannel, 0, 255, 100);
    if (fFelder & fdModus) {
        // The mode has two meanings: together with a function choice it is an analog range, and
        // without one it is the counter's read mode.
        if (fFelder & fdTyp)
            s.AddComboProp(QStringLiteral("Mode"), &ThePort->aMode, ModeStrings(), ad ? 100 : 110);
        else
            s.AddComboProp(QStringLiteral("Mode"), &ThePort->aMode, CounterModeStrings(), 180);
    }
    // The cast relies on fdTimeout being set only by TDEDITEC_Timeout, whose port is a
    // TDEDITEC_TimeoutPort; the stream methods rely on the same.
    if (fFelder & fdTimeout)
        s.AddSpinProp(QStringLiteral("Timeout [s]"), &static_cast<TDEDITEC_TimeoutPort*>(ThePort)->TimeOutValue, 1,
                      30000, 100);
    if (fFelder & fdDelay) {
        s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
        DelayInt = ThePort->RequestDelay();
        s.AddSpinProp(QStringLiteral("Request Delay [ms]"), &DelayInt, 0, 1000, 100);
    }
    BibliothekZeile.Hinzufuegen(s, DelibBibliothek());
}

void TDEDITECInterface::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(DelibBibliothek(), Name, Simulieren);
    // Goes through SetCommandType rather than writing the field, so that the pins follow the
    // chosen function. The delay is then stored in the first pin of the resulting list.
    if (fFelder & fdTyp)
        SetCommandType(TypeInt);
    if (fFelder & fdDelay)
        ThePort->SetRequestDelay(DelayInt);
}

// The values carry no tags, so readFromStream must read them in exactly this order and under the
// same field flags.
void TDEDITECInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(CardID);
    w.WriteInteger(DevNo);
    if (fFelder & fdTyp)
        w.WriteInteger(ThePort->CommandType);
    if (fFelder & fdKanal)
        w.WriteInteger(ThePort->aChannel);
    if (fFelder & fdModus)
        w.WriteInteger(ThePort->aMode);
    if (fFelder & fdTimeout)
        w.WriteInteger(static_cast<TDEDITEC_TimeoutPort*>(ThePort)->TimeOutValue);
}

void TDEDITECInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    const int32_t karte = r.ReadInteger();
    const int32_t nummer = r.ReadInteger();
    // Without a stored function the current one is used, so the check below and the final
    // SetCommandType work for every component.
    const int32_t typ = (fFelder & fdTyp) ? r.ReadInteger() : ThePort->CommandType;
    // The module type names a row of the module list, the function one of the pin layouts; a
    // module number the library cannot take is refused here, not at the start.
    if (karte < 0 || karte >= ModulTypen || nummer < 0 || nummer > 0xFFFF || typ < 0 || typ >= ThePort->FunktionAnzahl())
        throw EReadError(QStringLiteral("%1: %2, CardID %3, DevNo %4, Typ %5")
                             .arg(QString::fromUtf8(SInvalidPropertyValue), Name)
                             .arg(karte)
                             .arg(nummer)
                             .arg(typ));
    // Assigned only after the check, so a refused record does not change the module type or number
    // set before.
    CardID = karte;
    DevNo = nummer;
    if (fFelder & fdKanal)
        ThePort->aChannel = r.ReadInteger();
    if (fFelder & fdModus)
        ThePort->aMode = r.ReadInteger();
    if (fFelder & fdTimeout)
        static_cast<TDEDITEC_TimeoutPort*>(ThePort)->TimeOutValue = r.ReadInteger();
    // Comes last and rebuilds the pins only if their count does not fit the function; otherwise
    // the existing pins stay.
    SetCommandType(typ);
}

void TDEDITECInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(DevNo));
}

void TDEDITECInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    // Only the device number is read back, as hexadecimal text; a missing entry gives 0. The
    // module type is not part of the ini section and keeps its value.
    DevNo = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
}

TDEDITEC_ReadDI::TDEDITEC_ReadDI()
{
    Name = QStringLiteral("DELIB - Digital In");
    setzePort(std::make_unique<TDEDITEC_DINPort>(*this),
              {"DapiDIGet1", "DapiDIGet8", "DapiDIGet16", "DapiDIGet32", "DapiDOReadback32"}, fdTyp | fdKanal | fdDelay,
              "DEDITEC DELIB");
}

TDEDITEC_WriteDO::TDEDITEC_WriteDO()
{
    Name = QStringLiteral("DELIB - DapiDOSet");
    setzePort(std::make_unique<TDEDITEC_DOUTPort>(*this), {"DapiDOSet1", "DapiDOSet8", "DapiDOSet16", "DapiDOSet32"},
              fdTyp | fdKanal | fdDelay, "DEDITEC DELIB API");
}

TDEDITEC_WriteDA::TDEDITEC_WriteDA()
{
    Name = QStringLiteral("DELIB - Analog Out");
    setzePort(std::make_unique<TDEDITEC_DAPort>(*this), {"DASet", "DASetVolt", "DASetmA", "DASetMode"},
              fdTyp | fdKanal | fdModus | fdDelay, "DEDITEC DELIB");
}

void TDEDITEC_WriteDA::Anfangen()
{
    // Sets the channel's range once per start, before the first value is written: aMode 3 sends
    // code 64. SimStart calls this only with an open module, so the handle needs no test here.
    delibEntry<dapi::SetMode>(delibDASetMode)(CardHandle, uint32_t(ThePort->aChannel),
                                              uint32_t(BereichVon(ThePort->aMode).code));
}

TDEDITEC_ReadAD::TDEDITEC_ReadAD()
{
    Name = QStringLiteral("DELIB - Analogue In");
    setzePort(std::make_unique<TDEDITEC_ADPort>(*this), {"ADGet", "ADGetVolt", "ADGetmA"},
              fdTyp | fdKanal | fdModus | fdDelay, "DEDITEC DELIB");
    // Starts with ADGet, the raw integer reading; this port has one pin for each function, so
    // nothing is rebuilt.
    ThePort->SetCommandType(0);
}

void TDEDITEC_ReadAD::Anfangen()
{
    delibEntry<dapi::SetMode>(delibADSetMode)(CardHandle, uint32_t(ThePort->aChannel),
                                              uint32_t(BereichVon(ThePort->aMode).code));
}

TDEDITEC_Timeout::TDEDITEC_Timeout()
{
    Name = QStringLiteral("DELIB - Timeout");
    setzePort(std::make_unique<TDEDITEC_TimeoutPort>(*this), {}, fdTimeout | fdDelay, nullptr);
}

void TDEDITEC_Timeout::Anfangen()
{
    auto* port = static_cast<TDEDITEC_TimeoutPort*>(ThePort);
    auto cmd = delibEntry<dapi::SpecialCommand>(delibSpecialCommand);
    // Sends the time first and then sub-command 3, the one for a low enable pin. The module thus
    // starts with the timeout off, and the port's first step sends the pin's actual state.
    cmd(CardHandle, 2, 1, uint32_t(std::max(0, port->TimeOutValue)), 0);
    cmd(CardHandle, 2, 3, 0, 0);
}

TDEDITEC_SpecialCmd::TDEDITEC_SpecialCmd()
{
    Name = QStringLiteral("DELIB - Special Command");
    // With no field flags, the dialog offers only the interface and device number, and the stream
    // adds only those two; the command and its parameters come from the pins.
    setzePort(std::make_unique<TDEDITEC_SpecialCmdPort>(*this), {}, 0, "DEDITEC DELIB");
}

TDEDITEC_GetCounter::TDEDITEC_GetCounter()
{
    Name = QStringLiteral("DELIB - Get Counter");
    // fdModus without fdTyp makes the dialog offer the counter's read modes instead of the analog
    // ranges.
    setzePort(std::make_unique<TDEDITEC_GetCounterPort>(*this), {}, fdKanal | fdModus, "DEDITEC DELIB");
}
