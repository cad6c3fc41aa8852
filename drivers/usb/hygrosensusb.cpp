/*
 * Drives three USB I/O boards with one interface class and one port class, whose differences sit
 * in constant tables rather than in subclasses. SimPrepare searches the library's slots for the
 * configured card, SimStart opens that slot again and SimStop ends the run. In between MachEsJetzt
 * lets the ports exchange data with the card, and after a library transfer Pruefen asks for the
 * error state. The ports share state through their board: DeviceNumber names the slot, InputByte
 * carries inputs from the output port's transfer to the input port, and fVerloren stops the
 * exchange until the next start.
 */
#include "drivers/usb/hygrosensusb.h"

#include "hardware/passrahmen.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "hardware/passrahmen.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <algorithm>
#include <array>

namespace {

// The position of a name is its THygroSensEintrag value, so PB_ReadByte must stay sixth to be
// found as hsTransfer1. A reordered table would call a function through the wrong signature.
const char* const usb8ioNamen[] = {"OpenDevice", "CloseDevice", "SetDeviceEnabled", "SetDeviceDisabled", "GetDeviceError",
                                   "PB_ReadByte"};
// Here hsTransfer1 is the block write and hsTransfer2 the block read.
const char* const usb32ioNamen[] = {"OpenDevice",     "CloseDevice",      "SetDeviceEnabled", "SetDeviceDisabled",
                                    "GetDeviceError", "PB_WriteBlockInc", "PB_ReadBlockInc"};
// Here hsTransfer1 is the byte exchange, hsTransfer2 the I2C read and hsTransfer3 the I2C write,
// an order that differs from the read and write of the 32-bit table.
const char* const usb8ioAddNamen[] = {"OpenDevice",     "CloseDevice", "SetDeviceEnabled", "SetDeviceDisabled",
                                      "GetDeviceError", "PB_ReadByte", "I2C_ReadBlock",    "I2C_WriteBlock"};

constexpr const char* hsGeraeteKlasse = "EZUSB";
constexpr int32_t hsI2cWandler = 0x90; // the PCF8591's bus address
// Shortest distance between two transfers of one port; each port keeps its own time in AltZeit.
constexpr uint64_t hsTaktMs = 100;

// The three texts of a table row stand in the order German, English, French.
QString hsSprache(const char* const (&t)[3]) { return SprachText(t[0], t[1], t[2]); }

} // namespace

// Selects the transfer in THygroSensPort::MachEsJetzt. The relais values also serve the 8841's
// digital ports, which use the same byte exchange.
enum class HygroSensFunktion { relaisAus, relaisEin, aus32, ein32, aEin, aAus };

// One row of a board's port table. A port keeps a reference to its row, so rows must outlive the
// ports, as the constant tables below do.
struct THygroSensPort::Art {
    HygroSensFunktion funktion;
    const char* klasse;
    const char* name[3];
    // 0 for the analog ports, whose pins are not numbered in a row but built separately in the
    // port's constructor.
    int pins;
    // A null pointer selects the translated word for relay instead.
    const char* lang; // the number follows
    const char* kurz;
    int nummerAb;     // first pin number (0 or 1)
    TKanalArt kanal;
};

// What distinguishes one board type from another. The driver holds a reference to it for its whole
// life.
struct THygroSensUsb::Modell {
    const char* klasse;
    const char* name[3];
    const char* praefix;
    const char* bibo;
    const char* beschriftung;
    // A function rather than an object, so the library object comes into being on first use and
    // not during static initialisation.
    platform::VendorLibrary& (*bibliothek)();
    // The card number is added to this: relay card number 5 answers 0x100 + 5 = 0x105.
    uint16_t idBasis;
    // Whether SimStop calls CloseDevice for the slot that SimStart opened.
    bool stopSchliesst;
    bool einPortJeSchritt; // serves one port per pass, in turn
    const THygroSensPort::Art* ports;
    // Must match the length of the array behind ports; the constructor trusts it as its loop
    // limit.
    int portAnzahl;
    int helpContext;
};

namespace {

using HsF = HygroSensFunktion;

const char* const hsDigitalAus[3] = {"Digitalausgänge", "Digital outputs", "Sorties digitales"};
const char* const hsDigitalEin[3] = {"Digitaleingänge", "Digital inputs", "Entrées digitales"};

// Outputs are numbered from 1 and inputs from 0, so the relays are R1 to R8 and the inputs DI0 to
// DI7.
const THygroSensPort::Art relPorts[] = {
    {HsF::relaisAus, "THT_USB_RELDOutPort", {"Relais", "Relays", "Relais"}, 8, nullptr, "R", 1, TKanalArt::Relais},
    {HsF::relaisEin, "THT_USB_RELDInPort", {hsDigitalEin[0], hsDigitalEin[1], hsDigitalEin[2]}, 8, "Digital IN ", "DI", 0, TKanalArt::Digital},
};
const THygroSensPort::Art io32Ports[] = {
    {HsF::aus32, "THT_USB_32In32OutDOutPort", {hsDigitalAus[0], hsDigitalAus[1], hsDigitalAus[2]}, 32, "OUT ", "DO", 1, TKanalArt::Digital},
    {HsF::ein32, "THT_USB_32In32OutDInPort", {hsDigitalEin[0], hsDigitalEin[1], hsDigitalEin[2]}, 32, "IN ", "DI", 0, TKanalArt::Digital},
};
// The output row also fetches the digital inputs, and the analog output row also sends the analog
// inputs' mode. Both depend on the partner row being present.
const THygroSensPort::Art adda8841Ports[] = {
    {HsF::relaisAus, "THT_USB_8841DOutPort", {hsDigitalAus[0], hsDigitalAus[1], hsDigitalAus[2]}, 8, "DO ", "DO", 1, TKanalArt::Digital},
    {HsF::relaisEin, "THT_USB_8841DInPort", {hsDigitalEin[0], hsDigitalEin[1], hsDigitalEin[2]}, 8, "DI ", "DI", 0, TKanalArt::Digital},
    {HsF::aEin, "THT_USB_8841AInPort", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 0, nullptr, nullptr, 0, TKanalArt::Analog},
    {HsF::aAus, "THT_USB_8841AOutPort", {"Analogausgänge", "Analogue outputs", "Sorties analogiques"}, 0, nullptr, nullptr, 0, TKanalArt::Analog},
};

const THygroSensUsb::Modell relModell{"THT_USB_REL",
                                      {"USB-Relaiskarte", "USB relay card", "Carte relais USB"},
                                      "USBREL-",
                                      "B+B\rREL8HC-IN8-USB",
                                      "REL8HC-IN8-USB",
                                      &Usb8ioBibliothek,
                                      0x100,
                                      true,
                                      false,
                                      relPorts,
                                      2,
                                      37000};
const THygroSensUsb::Modell io32Modell{"THT_USB_32In32Out",
                                       {"USB IN32-OUT32", "USB IN32-OUT32", "USB IN32-OUT32"},
                                       "USB32-",
                                       "B+B\rIN32-OUT32",
                                       "B+B USB IN32-OUT32",
                                       &Usb32ioBibliothek,
                                       0x200,
                                       true,
                                       true,
                                       io32Ports,
                                       2,
                                       0};
const THygroSensUsb::Modell adda8841Modell{"THT_USB_8841",
                                           {"OUT8-IN8-AD4-DA", "OUT8-IN8-AD4-DA", "OUT8-IN8-AD4-DA"},
                                           "HSADDA-",
                                           "B+B\rOUT8-IN8-AD4-DA",
                                           "B+B OUT8-IN8-AD4-DA",
                                           &Usb8ioAddBibliothek,
                                           0x400,
                                           false,
                                           false,
                                           adda8841Ports,
                                           4,
                                           0};

// Analog input pins by mode: name, short name, differential.
struct HsAnalogPin {
    const char* name;
    const char* kurz;
    bool diff;
};
// Mode 0 measures each input by itself, which gives four pins.
const HsAnalogPin hsModus0[] = {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2", "AD2", false}, {"AD3", "AD3", false}};
// Mode 1 gives three pins, each the difference to AD3.
const HsAnalogPin hsModus1[] = {{"AD0-AD3", "AD03", true}, {"AD1-AD3", "AD13", true}, {"AD2-AD3", "AD23", true}};
const HsAnalogPin hsModus2[] = {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2-AD3", "AD23", true}};
const HsAnalogPin hsModus3[] = {{"AD0-AD1", "AD01", true}, {"AD2-AD3", "AD23", true}};
// Indexed by the mode number, so the order must stay that of TADInputMode and of the combo entries
// in the 8841's dialog.
const std::span<const HsAnalogPin> hsModi[] = {hsModus0, hsModus1, hsModus2, hsModus3};

} // namespace

platform::VendorLibrary& Usb8ioBibliothek()
{
    // Built at the first call and then shared by all drivers of this board type.
    static platform::VendorLibrary lib(Usb8ioLibName, usb8ioNamen);
    return lib;
}
platform::VendorLibrary& Usb32ioBibliothek()
{
    static platform::VendorLibrary lib(Usb32ioLibName, usb32ioNamen);
    return lib;
}
platform::VendorLibrary& Usb8ioAddBibliothek()
{
    static platform::VendorLibrary lib(Usb8ioAddLibName, usb8ioAddNamen);
    return lib;
}
bool LoadUsb8ioLibrary() { return Usb8ioBibliothek().load(); }
bool LoadUsb32ioLibrary() { return Usb32ioBibliothek().load(); }
bool LoadUsb8ioAddLibrary() { return Usb8ioAddBibliothek().load(); }
void UnloadUsb8ioLibrary() { Usb8ioBibliothek().unload(); }
void UnloadUsb32ioLibrary() { Usb32ioBibliothek().unload(); }

uint8_t HygroSensKarteSuchen(const platform::VendorLibrary& lib, uint8_t karte, uint16_t idBasis)
{
    // 255 is no valid slot and means "no card" throughout the driver.
    if (!lib.isLoaded())
        return 255;
    auto open = lib.entry<hygrosens::OpenDevice>(hsOpenDevice);
    auto fehler = lib.entry<hygrosens::Slot>(hsGetDeviceError);
    auto close = lib.entry<hygrosens::Slot>(hsCloseDevice);
    // Slots are tried upwards and the first match wins, so two cards set to the same number
    // resolve to the lower slot.
    for (int32_t slot = 0; slot < 32; ++slot) {
        // Two calls a slot: a run's start that the operator stops ends the search.
        if (slot > 0 && !TPassRahmen::StartGehtWeiter())
            return 255;
        // Only the low 16 bits hold the card's id; the cast drops whatever the library returns
        // above them.
        const uint16_t id = uint16_t(open(slot, hsGeraeteKlasse, 0, 0));
        // Asked before the close, because the error state has to describe the opening just made.
        const bool gut = fehler(slot) == 0;
        // Closed on every path: a slot left open would stay claimed by this program.
        close(slot);
        // For example idBasis 0x200 and card 3 match only a slot that answers 0x203.
        if (gut && id == idBasis + karte)
            return uint8_t(slot);
    }
    return 255;
}

// --- ports -----------------------------------------------------------------------------------

THygroSensPort::THygroSensPort(THygroSensUsb& treiber, const Art& art) : fTreiber(treiber), fArt(art)
{
    Name = hsSprache(art.name);
    KanalArt = art.kanal;
    const bool eingang = art.funktion == HsF::relaisEin || art.funktion == HsF::ein32 || art.funktion == HsF::aEin;
    // Runs zero times for the analog ports, whose null kurz is therefore not touched.
    for (int i = 0; i < art.pins; ++i) {
        const QString nr = QString::number(i + art.nummerAb);
        const QString lang = art.lang ? QString::fromUtf8(art.lang) : SprachText("Relais ", "Relay ", "Relais ");
        TPin* p = neuerPin(lang + nr, QString::fromLatin1(art.kurz) + nr, 0, 5.0L, false);
        p->Direction = eingang ? pdInput : pdOutput;
    }
    // The single analog output pin covers 0 to 2.5, mapped onto converter values 0 to 255.
    if (art.funktion == HsF::aAus) {
        TPin* p = neuerPin(QStringLiteral("DA"), QStringLiteral("DA"), 0, 2.5L, true);
        p->Direction = pdOutput;
        p->ADLowValue = 0;
        p->ADHighValue = 255;
    }
    setIstEingang(eingang);
    // The inputs' pins depend on the mode, so the port starts with the four single-ended ones.
    if (art.funktion == HsF::aEin)
        setADInputMode(AD4SE);
}

QString THygroSensPort::ClassName() const { return QString::fromLatin1(fArt.klasse); }

// Replaces all pins of the port by those of mode m. A caller must then run the board's
// getPinListe, as the 8841's methods do, so that its list does not keep the old pins.
void THygroSensPort::setADInputMode(int32_t m)
{
    fADInputMode = TADInputMode(m);
    loeschePinListe();
    // The mode is stored even when out of range, but the port then stays without pins.
    if (m >= 0 && m < 4) {
        for (const HsAnalogPin& a : hsModi[m]) {
            // Differential pins show -128 to 127, single-ended ones 0 to 255.
            TPin* p = a.diff ? neuerPin(QLatin1String(a.name), QLatin1String(a.kurz), -128, 127, true)
                             : neuerPin(QLatin1String(a.name), QLatin1String(a.kurz), 0, 255, true);
            p->InputMode = a.diff ? imDifferential : imSingleEnded;
        }
    }
    setIstEingang(true);
    // The converter range is 0 to 255 for differential pins too, which is why MachEsJetzt shifts
    // their signed bytes before handing them over.
    for (auto& p : PinListe) {
        p->ADLowValue = 0;
        p->ADHighValue = 255;
    }
}

void THygroSensPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // The analog inputs' pins follow the stored mode: 2 to 4 of them.
    if (fArt.funktion == HsF::aEin) {
        // The lower limit 0 also admits the pinless port that an out-of-range mode leaves.
        minAnzahl = 0;
        maxAnzahl = 4;
        return;
    }
    TIOPort::PinAnzahlBereich(minAnzahl, maxAnzahl);
}

// Tells whether this port may transfer now and, if so, takes the current time as the start of the
// next wait. Call it once per intended transfer, since a true answer uses up the turn.
bool THygroSensPort::faellig()
{
    const uint64_t jetzt = platform::passTickCount64();
    // After the clock went back, the wait starts anew from the present time instead of lasting
    // until the old time is reached.
    if (AltZeit > jetzt)
        AltZeit = jetzt;
    // Equality still waits: with AltZeit 1000 the port is held at 1100 and due at 1101.
    if (AltZeit + hsTaktMs >= jetzt)
        return false;
    AltZeit = jetzt;
    return true;
}

// One step of this port. The fTreiber.Aktiv test comes first, so once one port's transfer has
// failed the board's other ports stop as well, even within the same pass.
void THygroSensPort::MachEsJetzt()
{
    if (!fTreiber.Aktiv())
        return;
    // The input ports of the relay card and the 8841 show what the output port's transfer
    // brought, in every pass.
    if (fArt.funktion == HsF::relaisEin) {
        SetPortWord(fTreiber.InputByte);
        return;
    }
    if (!faellig())
        return;
    const platform::VendorLibrary& lib = fTreiber.Bibliothek();
    const int32_t slot = fTreiber.DeviceNumber;
    switch (fArt.funktion) {
    case HsF::relaisAus: {
        // One call sends the eight outputs and returns the eight inputs, so the inputs are only as
        // fresh as the last output transfer.
        const int32_t ein = lib.entry<hygrosens::ReadByte>(hsTransfer1)(slot, getPortWord() & 0xFF);
        // After a failure the returned byte is discarded and the input port goes on showing the
        // previous one.
        if (fTreiber.Pruefen())
            fTreiber.InputByte = uint8_t(ein);
        break;
    }
    case HsF::aus32: {
        // Bytes 4 and 5 carry nothing; they go out as 0.
        std::array<uint8_t, 6> block{};
        const uint32_t w = getPortDWord();
        // Lowest byte first: 0x00000102 goes out as 02 01 00 00.
        for (size_t i = 0; i < 4; ++i)
            block[i] = uint8_t(w >> (8 * i));
        lib.entry<hygrosens::Block>(hsTransfer1)(slot, 0, block.data(), 6);
        fTreiber.Pruefen();
        break;
    }
    case HsF::ein32: {
        std::array<uint8_t, 4> puffer{};
        lib.entry<hygrosens::Block>(hsTransfer2)(slot, 0, puffer.data(), 4);
        // Assembled lowest byte first. The casts to uint32_t keep the shift by 24 from reaching
        // the sign bit of an int.
        if (fTreiber.Pruefen())
            SetPortDWord(uint32_t(puffer[0]) | uint32_t(puffer[1]) << 8 | uint32_t(puffer[2]) << 16 |
                         uint32_t(puffer[3]) << 24);
        break;
    }
    case HsF::aEin: {
        // The first byte is the converter's previous result.
        std::array<uint8_t, 5> puffer{};
        // Limited to 4 because the buffer holds four values plus the leading old result.
        const int32_t n = int32_t(std::min<size_t>(PinListe.size(), 4));
        lib.entry<hygrosens::Block>(hsTransfer2)(slot, hsI2cWandler, puffer.data(), n + 1);
        if (!fTreiber.Pruefen())
            break;
        for (size_t i = 0; i < size_t(n); ++i) {
            uint8_t b = puffer[i + 1];
            // The byte arrives signed: 0x80 (-128) becomes 0, 0 becomes 128 and 0x7F (127) becomes
            // 255.
            if (PinListe[i]->InputMode == imDifferential)
                b = uint8_t(b - 128); // two's complement -128..127 onto 0..255
            PinListe[i]->setWandlerWert(b);
        }
        break;
    }
    case HsF::aAus: {
        // The control byte precedes the output value, and it is sent nowhere else. A chosen analog
        // input mode therefore reaches the converter only through this port's transfer.
        std::array<uint8_t, 2> block{fTreiber.AnalogEingang()->ConfigByte, uint8_t(PinListe[0]->getWandlerWert())};
        lib.entry<hygrosens::Block>(hsTransfer3)(slot, hsI2cWandler, block.data(), 2);
        fTreiber.Pruefen();
        break;
    }
    // Already served above, before the time check.
    case HsF::relaisEin:
        break;
    }
}

// --- the boards ----------------------------------------------------------------------------------

THygroSensUsb::THygroSensUsb(const Modell& m) : fModell(m)
{
    Name = hsSprache(m.name);
    Veraltet = true;
    if (m.helpContext)
        SetHelpContext(m.helpContext);
    // Ports are created in table order. fAnalogEin stays null for boards without an analog input
    // row, so users of AnalogEingang need that row in the table.
    for (int i = 0; i < m.portAnzahl; ++i) {
        THygroSensPort* p = neuerPort(std::make_unique<THygroSensPort>(*this, m.ports[i]));
        if (m.ports[i].funktion == HsF::aEin)
            fAnalogEin = p;
    }
    getPinListe();
}

QString THygroSensUsb::Praefix() { return QString::fromLatin1(fModell.praefix); }
QString THygroSensUsb::BiboName() { return QString::fromLatin1(fModell.bibo); }
QString THygroSensUsb::Beschriftung() { return QString::fromLatin1(fModell.beschriftung); }
platform::VendorLibrary& THygroSensUsb::Bibliothek() const { return fModell.bibliothek(); }

void THygroSensUsb::GetRequiredExtFiles(QStringList& FilesRequired) { BibliothekVerlangen(FilesRequired, Bibliothek()); }

void THygroSensUsb::getKonfigData()
{
    // The base call comes first because the rows below are added to the dialog held in KonfigDlg.
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    // The row edits BasisInt; BasisAdresse changes only when setKonfigData takes the value over.
    s.AddSpinProp(Translate(QStringLiteral("Karte")) + QStringLiteral(" # [0..31]"), &BasisInt, 0, 31, 60);
    BibliothekZeile.Hinzufuegen(s, Bibliothek());
}

void THygroSensUsb::setKonfigData()
{
    TIOInterface::setKonfigData();
    BasisAdresse = BasisInt;
    BibliothekZeile.Uebernehmen(Bibliothek(), Name, SimGestartet);
}

void THygroSensUsb::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    // The card number is kept as hexadecimal text. On reading, a missing entry counts as 0000,
    // which is card 0.
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void THygroSensUsb::readFromIni(platform::IniFile& f, const QString& s)
{
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
    SetBasisAdresse();
}

// Finds the card ahead of SimStart, which relies on DeviceNumber and fBibliothekFehlt being set
// here.
void THygroSensUsb::SimPrepare()
{
    TIOInterface::SimPrepare();
    // Reset first, so that a slot found in an earlier run is not used when this search fails.
    DeviceNumber = 255;
    // Remembered so that SimStart does not also report a missing card when the library itself is
    // absent.
    fBibliothekFehlt = !BibliothekPruefen(Bibliothek(), Name);
    if (!fBibliothekFehlt)
        DeviceNumber = HygroSensKarteSuchen(Bibliothek(), uint8_t(BasisAdresse & 0xFF), fModell.idBasis);
}

void THygroSensUsb::SimStart()
{
    fVerloren = false;
    fAktiverPort = 0;
    // The mode goes into bits 4 and 5: mode 0 gives 0x44, mode 1 gives 0x54, mode 3 gives 0x74.
    if (fAnalogEin)
        fAnalogEin->ConfigByte = uint8_t(0x44 | (fAnalogEin->fADInputMode & 3) << 4);
    SetBasisAdresse();
    const uint64_t jetzt = platform::passTickCount64();
    for (auto& p : PortListe) {
        // The IN32-OUT32 waits its first 100 ms; the others transfer in their first step.
        static_cast<THygroSensPort&>(*p).AltZeit = fModell.einPortJeSchritt ? jetzt : 0;
    }
    if (DeviceNumber != 255) {
        const platform::VendorLibrary& lib = Bibliothek();
        // The search closed every slot again, so the card has to be opened once more for the run.
        lib.entry<hygrosens::OpenDevice>(hsOpenDevice)(DeviceNumber, hsGeraeteKlasse, 0, 0);
        lib.entry<hygrosens::SetDeviceEnabled>(hsSetDeviceEnabled)(DeviceNumber, 1);
    } else if (!fBibliothekFehlt) {
        IOWarnung(Name, SprachText("Die Karte #%1 wurde nicht gefunden.", "Card #%1 was not found.",
                                   "La carte #%1 est introuvable.")
                            .arg(BasisAdresse));
    }
    TIOInterface::SimStart();
}

void THygroSensUsb::SimStop()
{
    TIOInterface::SimStop();
    // The library may have been unloaded meanwhile, and its entries can be called only while it is
    // loaded.
    if (fModell.stopSchliesst && DeviceNumber != 255 && Bibliothek().isLoaded())
        Bibliothek().entry<hygrosens::Slot>(hsCloseDevice)(DeviceNumber);
}

void THygroSensUsb::MachEsJetzt()
{
    if (!Aktiv())
        return;
    // The other boards leave the pass to the base class.
    if (!fModell.einPortJeSchritt) {
        TIOInterface::MachEsJetzt();
        return;
    }
    PortListe[fAktiverPort]->MachEsJetzt();
    // With two ports the index goes 0, 1, 0, and so on. The turn passes on even when the port was
    // not yet due.
    fAktiverPort = (fAktiverPort + 1) % PortListe.size();
}

// Must directly follow a transfer, whose result is valid only if this returns true.
bool THygroSensUsb::Pruefen()
{
    if (Bibliothek().entry<hygrosens::Slot>(hsGetDeviceError)(DeviceNumber) == 0)
        return true;
    if (!fVerloren)
        IOWarnung(Name, SprachText("Die Karte #%1 antwortet nicht mehr; die Eingänge behalten ihre Werte bis zum nächsten Start.",
                                   "Card #%1 stopped responding; the inputs keep their values until the next start.",
                                   "La carte #%1 ne répond plus ; les entrées gardent leurs valeurs jusqu´au prochain démarrage.")
                            .arg(BasisAdresse));
    // Makes Aktiv false, which blocks further transfers until SimStart clears the flag.
    fVerloren = true;
    return false;
}

THT_USB_REL::THT_USB_REL() : THygroSensUsb(relModell) {}
THT_USB_32In32Out::THT_USB_32In32Out() : THygroSensUsb(io32Modell) {}

// --- OUT8-IN8-AD4-DA -----------------------------------------------------------------------------

THT_USB_8841::THT_USB_8841() : THygroSensUsb(adda8841Modell) {}

void THT_USB_8841::getKonfigData()
{
    THygroSensUsb::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    // Loads the port's present mode, so that the combo opens on it.
    ModeInt = fAnalogEin->fADInputMode;
    // The entry's position is the mode number, so the order of the texts must follow TADInputMode.
    TComboProp* combo = dlg->PropScrollBox().AddComboProp(
        Translate(QStringLiteral("Modus")), &ModeInt,
        {QStringLiteral("4 SINGLE ENDED"), QStringLiteral("3 DIFFERENTIAL"), QStringLiteral("2 SE / 1 DIFF"),
         QStringLiteral("2 DIFFERENTIAL")},
        180);
    combo->OnChange = [this](TProp& row) { InputModeChange(static_cast<TComboProp&>(row).ItemIndex()); };
}

// Acts at once on the port while the dialog is still open, without waiting for setKonfigData.
void THT_USB_8841::InputModeChange(int32_t m)
{
    fAnalogEin->setADInputMode(m);
    getPinListe();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PinPortListe = &PortListe;
}

void THT_USB_8841::setKonfigData()
{
    THygroSensUsb::setKonfigData();
    // Rebuilds the pins even if the mode is unchanged, and the pin list must be gathered again
    // afterwards.
    fAnalogEin->setADInputMode(ModeInt);
    getPinListe();
}

void THT_USB_8841::writeToStream(TWriter& w)
{
    THygroSensUsb::writeToStream(w);
    // Follows the base record; readFromStream must read in the same order.
    w.WriteInteger(int32_t(fAnalogEin->fADInputMode));
}

void THT_USB_8841::readFromStream(TReader& r)
{
    THygroSensUsb::readFromStream(r);
    // The pins came back with the port records; the mode only names them.
    const int32_t m = r.ReadInteger();
    // Sets the field directly, because setADInputMode would throw away the pins just read. A
    // stored value outside 0 to 3 becomes mode 0.
    fAnalogEin->fADInputMode = TADInputMode(m >= 0 && m <= 3 ? m : 0);
}
