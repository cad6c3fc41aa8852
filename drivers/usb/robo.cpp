/*
 * Exchanges pin values with a ROBO Interface through a memory area that the vendor library keeps
 * current in the background. A constant table describes the ports; the constructor builds one port
 * from each row, and the row decides which bytes the port reads or writes at a step. The driver
 * opens the device and starts the transfer at the start of a run, then hands the area's address to
 * the ports through SetBasisAdresse. Input ports pass on a value only when it differs from the
 * last one taken, output ports write only after a pin reported a change. Stopping takes the
 * address back from the ports before the library ends the transfer.
 */
#include "drivers/usb/robo.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/driverhelpers.h"
#include "hardware/bytelist.h"
#include "platform/inifile.h"

#include <bit>
#include <cmath>

static_assert(std::endian::native == std::endian::little, "the transfer area's words are read in one load");

namespace {

// The position of a name is its slot in TFtLibEintrag, which entry() is called with, so both lists
// must change together and keep the same order.
const char* const roboNamen[ftEintragAnzahl] = {
    "InitFtLib",         "InitFtUsbDeviceList", "GetFtUsbDeviceHandle", "GetFtLongNameStrg", "OpenFtUsbDevice",
    "StartFtTransferArea", "GetFtTransferAreaAddress", "StopFtTransferArea", "CloseFtDevice",
};

// The library writes the area from its own thread: each byte and each 16-bit word is one load
// or store, so a word is never half old and half new.
uint8_t roboByte(const uint8_t* area, int offset) { return __atomic_load_n(area + offset, __ATOMIC_RELAXED); }
// The offset must be even: SimStart accepts only an area aligned to two bytes, and an odd offset
// would break the single aligned load. The callers use 16 to 46 for the analog words and 48 to 58
// for the timers.
uint16_t roboWort(const uint8_t* area, int offset)
{
    return __atomic_load_n(reinterpret_cast<const uint16_t*>(area + offset), __ATOMIC_RELAXED);
}
void roboSchreiben(uint8_t* area, int offset, uint8_t b) { __atomic_store_n(area + offset, b, __ATOMIC_RELAXED); }

// Optional entries: one of two names, and two the driver never calls.
template <typename Fn>
Fn roboEintrag(const char* erster, const char* zweiter)
{
    // The first name wins; the result is null when neither can be had, so a caller has to test it
    // before calling.
    if (Fn f = FtLibBibliothek().optionalEntry<Fn>(erster))
        return f;
    return FtLibBibliothek().optionalEntry<Fn>(zweiter);
}

} // namespace

platform::VendorLibrary& FtLibBibliothek()
{
    static platform::VendorLibrary lib(FtLibName, roboNamen);
    // The comma expression runs setKeptToExit once, when the static is initialised on the first
    // call, and later calls skip it.
    static const bool bisEnde = (lib.setKeptToExit(true), true); // handles and the area outlive a run
    (void)bisEnde;
    return lib;
}

bool LoadFtLibLibrary() { return FtLibBibliothek().load(); }

// --- ports -------------------------------------------------------------------------------------

enum class RoboFunktion { dIn, dOut, analog, ir, pwm, timer };

// One row of the port table. A port keeps a reference to its row, so rows must live as long as the
// ports do.
struct TRoboInterfacePort::Art {
    RoboFunktion funktion;
    const char* klasse;
    const char* name;
    int base;       // byte offset of the port's first byte
    int pins;
    int ersteNr;    // number of the first pin ("E9", "O9"); 0: the names below
    const char* praefix;
    const char* const* lang; // long names (short names below), when ersteNr is 0
    const char* const* kurz;
    long double high;
};

namespace {

// The hex number in a name is the word's byte offset, 16 + 2 * i: entry 2 is at 20 (0x14), entry 8
// at 32 (0x20). Reordering the names would label the wrong words, and the short names and
// roboAnalogRoh share the same index.
const char* const roboAnalogLang[16] = {
    "AX (0x10)", "AY (0x12)", "A1 (0x14)", "A2 (0x16)", "AZ (0x18)", "AV (0x1A)", "D1 (0x1C)", "D2 (0x1E)",
    "AX (Ext1) (0x20)", "AX (Ext2) (0x22)", "AX (Ext3) (0x24)", "DS1 (0x26)", "DS2 (0x28)", "Res1 (0x2A)",
    "Res2 (0x2C)", "Res3 (0x2E)",
};
const char* const roboAnalogKurz[16] = {"AX",   "AY",   "A1",   "A2",  "AZ",  "AV",   "D1",   "D2",
                                        "AXE1", "AXE2", "AXE3", "DS1", "DS2", "Res1", "Res2", "Res3"};
// The analog pins whose value is the word itself; the others show 0..10.
constexpr bool roboAnalogRoh[16] = {true, true, false, false, false, false, false, false,
                                    true, true, true,  true,  true,  true,  true,  true};
const char* const roboIr[5] = {"T0", "T1", "T2", "T3", "C"};
const char* const roboTimerLang[6] = {"Timer 1ms inc.", "Timer 10ms inc.", "Timer 100ms inc.",
                                      "Timer 1s inc.",  "Timer 10s inc.",  "Timer 1min inc."};
const char* const roboTimerKurz[6] = {"1ms", "10ms", "100ms", "1s", "10s", "1m"};

constexpr int roboAnalogBase = 16, roboIrByte = 14, roboTimerBase = 48;

// Inputs, words and outputs occupy separate ranges of the area. The last row ends it: 80 + 32
// levels of one byte each gives 112, which is FtTransferGroesse. A row reaching further would
// write past the bytes the driver counts on.
const TRoboInterfacePort::Art roboPorts[] = {
    {RoboFunktion::dIn, "TRoboInterfaceDINPort1", "E1..E8", 0, 8, 1, "E", nullptr, nullptr, 5.0L},
    {RoboFunktion::dIn, "TRoboInterfaceDINPort2", "ROBO Ext.1: E9..E16", 1, 8, 9, "E", nullptr, nullptr, 5.0L},
    {RoboFunktion::dIn, "TRoboInterfaceDINPort3", "ROBO Ext.2: E17..E24", 2, 8, 17, "E", nullptr, nullptr, 5.0L},
    {RoboFunktion::dIn, "TRoboInterfaceDINPort4", "ROBO Ext.3: E25..E32", 3, 8, 25, "E", nullptr, nullptr, 5.0L},
    {RoboFunktion::dOut, "TRoboInterfaceDOUTPort1", "O1..O8 (M1-M4)", 64, 8, 1, "O", nullptr, nullptr, 5.0L},
    {RoboFunktion::dOut, "TRoboInterfaceDOUTPort2", "ROBO Ext.1: O9..O16 (M5-M8)", 65, 8, 9, "O", nullptr, nullptr, 5.0L},
    {RoboFunktion::dOut, "TRoboInterfaceDOUTPort3", "ROBO Ext.2: O17..O24 (M9-M12)", 66, 8, 17, "O", nullptr, nullptr,
     5.0L},
    {RoboFunktion::dOut, "TRoboInterfaceDOUTPort4", "ROBO Ext.3: O25..O32 (M13-M16)", 67, 8, 25, "O", nullptr, nullptr,
     5.0L},
    {RoboFunktion::analog, "TRoboInterfaceAINPort", "A1,A2, AY, AY, ...", roboAnalogBase, 16, 0, "", roboAnalogLang,
     roboAnalogKurz, 0},
    {RoboFunktion::ir, "TRoboInterfaceRFPort", "IR Control", roboIrByte, 5, 0, "", roboIr, roboIr, 5.0L},
    {RoboFunktion::pwm, "TRoboInterfacePWMPort1", "PWM", 80, 32, 1, "PW", nullptr, nullptr, 100.0L},
    {RoboFunktion::timer, "TRoboInterfaceTimerPort", "Timer", roboTimerBase, 6, 0, "", roboTimerLang, roboTimerKurz,
     5.0L},
};

// A PWM pin's value 0..100 as the level 0..7; anything not a number, or below 0, is 0.
uint8_t roboPwmStufe(long double wert)
{
    double v = double(wert);
    // Written as a negation because every comparison with NaN is false: this form catches NaN as
    // well, where v < 0 would let it through to the conversion.
    if (!(v >= 0))
        v = 0;
    if (v > 100)
        v = 100;
    // Examples: 7 gives 0.49 and so level 0, 50 gives 3.5 and so 4, 100 gives 7.
    return uint8_t(std::nearbyint(v * 7 / 100)); // halves to even
}

} // namespace

TRoboInterfacePort::TRoboInterfacePort(const Art& art) : fArt(art)
{
    Name = QString::fromUtf8(art.name);
    const bool eingang = art.funktion != RoboFunktion::dOut && art.funktion != RoboFunktion::pwm;
    // The PWM levels set the outputs' power and the remote control sends codes: no channels.
    switch (art.funktion) {
    case RoboFunktion::dIn:
    case RoboFunktion::dOut: KanalArt = TKanalArt::Digital; break;
    case RoboFunktion::analog: KanalArt = TKanalArt::Analog; break;
    case RoboFunktion::timer: KanalArt = TKanalArt::Zaehler; break;
    default: KanalArt = TKanalArt::Kein; break;
    }
    for (int i = 0; i < art.pins; ++i) {
        QString lang, kurz;
        if (art.ersteNr) {
            // Numbered pins use one text for both names: the second input row starts at 9, so its
            // pins run from E9 to E16.
            lang = kurz = QString::fromLatin1(art.praefix) + QString::number(art.ersteNr + i);
        } else {
            lang = QString::fromLatin1(art.lang[i]);
            kurz = QString::fromLatin1(art.kurz[i]);
        }
        const bool analog = art.funktion == RoboFunktion::analog;
        // Only the upper pin value differs between raw and scaled analog pins; the converter range
        // set below is 0 to 1023 for all sixteen.
        const long double high = analog ? (roboAnalogRoh[i] ? 1023.0L : 10.0L) : art.high;
        TPin* p = neuerPin(lang, kurz, 0, high, analog);
        p->Direction = eingang ? pdInput : pdOutput;
        if (analog) {
            p->ADLowValue = 0;
            p->ADHighValue = 1023;
        }
    }
    setIstEingang(eingang);
}

QString TRoboInterfacePort::ClassName() const { return QString::fromLatin1(fArt.klasse); }

void TRoboInterfacePort::SimStart()
{
    TIOPort::SimStart();
    fAlt.fill(0xFFFFFFFF); // no byte or word equals it: the first step takes every input
    // Each pin keeps the address of this port's flag, so the port must stay where it is in memory
    // while its pins exist. Input ports get the flag too but never look at it.
    for (auto& pin : PinListe)
        pin->Aenderungsmeldung = &fGeaendert;
    fGeaendert = true; // and writes every output
}

// Does nothing while no area is set, which is the state before a successful start and after a
// stop. Otherwise the row's function picks the direction and the width: whole bytes for digital
// pins and the remote control, words for analog and timers, one byte per pin for PWM.
void TRoboInterfacePort::MachEsJetzt()
{
    uint8_t* area = TransferData;
    if (!area)
        return;
    auto& pins = PinListe;
    switch (fArt.funktion) {
    case RoboFunktion::dIn:
    case RoboFunktion::ir: {
        // The remote control has five pins, so the upper three bits are cut off before the
        // comparison: 0xE3 becomes 0x03, and a change in those bits alone is no change.
        const uint8_t b = roboByte(area, fArt.base) & (fArt.funktion == RoboFunktion::ir ? 0x1F : 0xFF);
        if (b != fAlt[0]) {
            fAlt[0] = b;
            SetPortWord(b);
        }
        break;
    }
    case RoboFunktion::analog:
    case RoboFunktion::timer:
        for (size_t i = 0; i < pins.size(); ++i) {
            // Two bytes per pin: timer pin 3 reads at 48 + 6 = 54. fAlt has sixteen entries, just
            // enough for the analog port, so a longer word row needs a larger array.
            const uint16_t w = roboWort(area, fArt.base + 2 * int(i));
            if (w == fAlt[i])
                continue;
            fAlt[i] = w;
            if (fArt.funktion == RoboFunktion::analog)
                pins[i]->setWandlerWert(w);
            else
                pins[i]->SetStatus(w);
        }
        break;
    case RoboFunktion::dOut:
        if (!fGeaendert)
            break;
        // Cleared before the pins are read: a change reported after this point raises the flag
        // again and is written at the next step instead of being lost.
        fGeaendert = false;
        roboSchreiben(area, fArt.base, uint8_t(getPortWord() & 0xFF));
        break;
    case RoboFunktion::pwm:
        if (!fGeaendert)
            break;
        fGeaendert = false;
        // One changed pin rewrites the levels of the whole port, since the flag does not tell
        // which pin it was.
        for (size_t i = 0; i < pins.size(); ++i)
            roboSchreiben(area, fArt.base + int(i), roboPwmStufe(pins[i]->GetStatus()));
        break;
    }
}

// --- the driver --------------------------------------------------------------------------------

TRoboInterface::TRoboInterface()
{
    // The result is not needed here: the ports are built without the library too, and CheckDLL
    // asks again at the dialog and at a start.
    LoadFtLibLibrary();
    Name = QStringLiteral("ROBO Interface");
    Veraltet = true;
    for (const TRoboInterfacePort::Art& a : roboPorts)
        neuerPort(std::make_unique<TRoboInterfacePort>(a));
    OutputAnz = 0;
    getPinListe();
    // Zero means no device and matches the first item of the device list; the interfaces count
    // from 1.
    BasisAdresse = 0;
    SetBasisAdresse();
}

// Ends a run that is still open, so the device is closed and the ports let go of the area. Called
// from a destructor, SimStop is the one of this class, even for a derived object.
TRoboInterface::~TRoboInterface()
{
    if (fOffen)
        SimStop();
}

bool TRoboInterface::CheckDLL() { return BibliothekPruefen(FtLibBibliothek(), Name); }

void TRoboInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    const bool geladen = CheckDLL();
    platform::VendorLibrary& lib = FtLibBibliothek();
    if (geladen) {
        // Both calls come before the count and the handles are asked for, as SimStart does before
        // it takes a handle.
        lib.entry<ftlib::Init>(ftInitFtLib)();
        lib.entry<ftlib::Init>(ftInitFtUsbDeviceList)();
    }
    // The list stays for later openings of the dialog, so a device plugged in meanwhile is not
    // added. setKonfigData can drop it.
    if (!DevStrings) {
        DevStrings = std::make_unique<QStringList>(QStringList{Translate(QStringLiteral("Kein"))});
        auto anzahl = geladen ? roboEintrag<ftlib::Anzahl>("GetAnzFtUsbDevice", "GetNumFtUsbDevice") : nullptr;
        // A count beyond what a byte index reaches names devices that cannot be chosen.
        const uint32_t n = anzahl ? std::min<uint32_t>(anzahl(), 256) : 0;
        // Item 0 is the "none" entry, so interface k sits at item k and has the library's index k
        // - 1. With n at most 256 the largest index is 255, which still fits the byte.
        for (uint32_t k = 1; k <= n; ++k) {
            const char* name = lib.entry<ftlib::Name>(ftGetFtLongNameStrg)(
                lib.entry<ftlib::Handle>(ftGetFtUsbDeviceHandle)(uint8_t(k - 1)));
            *DevStrings << QStringLiteral("Interface #%1-%2").arg(k).arg(name ? QString::fromLocal8Bit(name) : QString());
        }
    }
    // A number beyond the list falls back to no device: with one interface found the list has two
    // items, and a 3 becomes 0.
    if (BasisInt < 0 || BasisInt >= DevStrings->size())
        BasisInt = 0;
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, *DevStrings, 250);
    // The dialog opens without the library too: its path is set here.
    BibliothekZeile.Hinzufuegen(s, lib);
}

void TRoboInterface::setKonfigData()
{
    BasisAdresse = BasisInt;
    TIOInterface::setKonfigData();
    // Uebernehmen comes first in the condition because it has to run every time; the load state is
    // then checked as it stands after it. A library that is still loaded keeps the list.
    if (BibliothekZeile.Uebernehmen(FtLibBibliothek(), Name, SimGestartet) && !FtLibBibliothek().isLoaded())
        DevStrings.reset(); // listed again from the library the next time
    getPinListe();
    SetBasisAdresse();
}

// Each port holds its own copy of the area's address, so this must follow every change of
// TransferData. The cast holds because the constructor adds no other kind of port.
void TRoboInterface::SetBasisAdresse()
{
    TIOInterface::SetBasisAdresse();
    for (auto& port : PortListe)
        static_cast<TRoboInterfacePort&>(*port).TransferData = TransferData;
}

void TRoboInterface::nichtGeoeffnet(const QString& warum)
{
    IOWarnung(Name, SprachText("Das Interface #%1 wurde nicht geöffnet (%2); die Eingänge behalten ihre Werte.",
                               "Interface #%1 was not opened (%2); the inputs keep their values.",
                               "L´interface #%1 n´a pas été ouvert (%2) ; les entrées gardent leurs valeurs.")
                        .arg(BasisAdresse)
                        .arg(warum));
}

void TRoboInterface::SimStart()
{
    // Every early return below leaves this state: not open and no port with an address, so the
    // steps do nothing and the inputs keep their values.
    fOffen = false;
    TransferData = nullptr;
    SetBasisAdresse();
    if (!CheckDLL())
        return;
    // No device chosen: nothing is opened and nothing is said.
    if (BasisAdresse <= 0)
        return;
    platform::VendorLibrary& lib = FtLibBibliothek();
    lib.entry<ftlib::Init>(ftInitFtLib)();
    lib.entry<ftlib::Init>(ftInitFtUsbDeviceList)();
    // The library takes the index as a byte: 256 becomes 255, the last one possible, while 257
    // would wrap to 0 and open the first interface instead.
    if (BasisAdresse > 256) {
        nichtGeoeffnet(QStringLiteral("index"));
        return;
    }
    DevHandle = lib.entry<ftlib::Handle>(ftGetFtUsbDeviceHandle)(uint8_t(BasisAdresse - 1));
    // On failure there is nothing to close yet; the later failures must close the device
    // themselves.
    if (const uint32_t r = lib.entry<ftlib::Aufruf>(ftOpenFtUsbDevice)(DevHandle); r != 0) {
        nichtGeoeffnet(QStringLiteral("OpenFtUsbDevice %1").arg(r));
        return;
    }
    // Set between opening and starting the transfer. The result is not looked at, so a refusal
    // does not end the start.
    if (auto abstand = roboEintrag<ftlib::Abstand>("SetDistanceSensorMode", "SetFtDistanceSensorMode"))
        abstand(DevHandle, 1, 20, 20, 500, 500, 2, 2);
    const uint32_t r = lib.entry<ftlib::Start>(ftStartFtTransferArea)(DevHandle, nullptr);
    void* area = r == 0 ? lib.entry<ftlib::Bereich>(ftGetFtTransferAreaAddress)(DevHandle) : nullptr;
    // The words are read in one load each: the area must hold them aligned.
    if (!area || reinterpret_cast<uintptr_t>(area) % alignof(uint16_t) != 0) {
        // Undoes only what succeeded: the transfer is stopped only if it was started, the device
        // is closed in either case because it was opened above.
        if (r == 0)
            lib.entry<ftlib::Aufruf>(ftStopFtTransferArea)(DevHandle);
        lib.entry<ftlib::Aufruf>(ftCloseFtDevice)(DevHandle);
        nichtGeoeffnet(r != 0 ? QStringLiteral("StartFtTransferArea %1").arg(r) : QStringLiteral("GetFtTransferAreaAddress"));
        return;
    }
    TransferData = static_cast<uint8_t*>(area);
    fOffen = true;
    TIOInterface::SimStart();
    // Only now do the ports get the address. Their own SimStart does not need it, it just resets
    // what they remember, so the first step takes over all inputs and writes all outputs.
    SetBasisAdresse();
}

void TRoboInterface::SimStop()
{
    TIOInterface::SimStop();
    // Remembered before the flag is cleared, so a second stop, or one after a failed start, makes
    // no library calls for a device that is not open.
    const bool warOffen = fOffen;
    fOffen = false;
    // No port may touch the area once the library stops exchanging it.
    TransferData = nullptr;
    SetBasisAdresse();
    if (!warOffen || !FtLibBibliothek().isLoaded())
        return;
    // Stop comes before close, the reverse of the start, and both need the handle that SimStart
    // stored.
    FtLibBibliothek().entry<ftlib::Aufruf>(ftStopFtTransferArea)(DevHandle);
    FtLibBibliothek().entry<ftlib::Aufruf>(ftCloseFtDevice)(DevHandle);
}

void TRoboInterface::MachEsJetzt()
{
    if (fOffen)
        TIOInterface::MachEsJetzt();
}

void TRoboInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    // Stores the position in the library's list, not the handle, which is fetched anew at each
    // start.
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TRoboInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    // A missing entry reads as 0000, which means no device, so a start then opens nothing.
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
    SetBasisAdresse();
}

void TRoboInterface::GetRequiredExtFiles(QStringList& FilesRequired) { BibliothekVerlangen(FilesRequired, FtLibBibliothek()); }
