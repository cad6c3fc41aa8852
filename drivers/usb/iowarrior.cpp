/*
 * Exchanges pin values with IO-Warrior USB controllers through the IowKit library, as digital
 * ports or as one special function (ADC, DAC, PWM, I²C). All drivers share one opening of the
 * library; each fetches its own device handle from it with holen and compares opening counts to
 * notice when that handle is outdated. MachEsJetzt first deals with a lost device or a new opening
 * and then runs the step of the model's function. The steps send and receive through schreiben and
 * lesen, and a failed write leads to verloren, which starts the search for the device.
 */
#include "drivers/usb/iowarrior.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The order must be that of TIowEintrag, because iow and the direct calls look functions up by
// that index.
const char* const iowNamen[iowEintragAnzahl] = {
    "IowKitOpenDevice",      "IowKitCloseDevice",  "IowKitWrite",        "IowKitReadNonBlocking",
    "IowKitGetNumDevs",      "IowKitGetDeviceHandle", "IowKitGetProductId", "IowKitSetTimeout",
};

using Art = TWarriorArt;

// The handle of the library's opening (it opens every connected controller at once), and a count
// of openings: a driver whose handle is of an older opening fetches it again.
iowkit::Handle gIowOffen = nullptr;
// Starts at 0 and also counts openings that failed; only a difference to a driver's fOeffnung
// matters.
uint32_t gIowOeffnung = 0;

// An I²C transfer's answer report is waited for this long, over later steps.
constexpr uint64_t kI2CMs = 1000;

// Closes the opening for every driver at once. The count stays as it is and moves on only with the
// next iowOeffnen.
void iowSchliessen()
{
    if (gIowOffen)
        IowKitBibliothek().entry<iowkit::CloseDevice>(iowCloseDevice)(gIowOffen);
    gIowOffen = nullptr;
}

// Opens the library only if it is not open yet, so any number of drivers may call it.
bool iowOeffnen()
{
    if (!gIowOffen) {
        gIowOffen = IowKitBibliothek().entry<iowkit::OpenDevice>(iowOpenDevice)();
        ++gIowOeffnung;
    }
    return gIowOffen != nullptr;
}

// Fn must be the signature that belongs to entry e; the compiler cannot check that the two fit.
template <typename Fn>
Fn iow(TIowEintrag e)
{
    return IowKitBibliothek().entry<Fn>(e);
}

// A pin value limited to lo .. hi and rounded half to even; NaN gives lo.
long double begrenzt(long double v, long double lo, long double hi)
{
    // Written as a negation because every comparison with NaN is false, which sends NaN to lo as
    // well.
    if (!(v >= lo))
        return lo;
    return std::min(v, hi);
}
// Limits such as 65535.4 let the largest value round to 65535 while keeping the result inside 16
// bits.
uint16_t gerundet(long double v, long double lo, long double hi) { return uint16_t(std::nearbyint(begrenzt(v, lo, hi))); }

// Writes low byte first: 0x1234 at index 2 puts 0x34 in r[2] and 0x12 in r[3].
void wort(uint8_t* r, int i, uint16_t w)
{
    r[i] = uint8_t(w & 0xFF);
    r[i + 1] = uint8_t(w >> 8);
}

// A row describing one pin of a special function port.
struct TSpezialPin {
    const char* Name;
    const char* Kurz;
    bool Ausgang; // from the circuit to the device
};

} // namespace

// The first row also serves the default constructor. Rows with 0 ports make the constructor create
// a single special function port instead of digital ones.
const TWarriorModell WarriorModelle[8] = {
    {Art::Dio24, "CodeMercs\rIO-Warrior 24/40", 4, 4},
    {Art::Dio56, "CodeMercs\rIO-Warrior 56", 7, 7},
    {Art::Dio100, "IOW100 (GPIO)", 12, 12},
    {Art::Adc, "IOW100 (ADC)", 0, 0},
    {Art::Dac, "IOW100 (DAC)", 0, 0},
    {Art::Pwm, "IOW100 (PWM)", 0, 0},
    {Art::WriteI2C, "IOW100 (I²C write)", 0, 0},
    {Art::ReadI2C, "IOW100 (I²C read)", 0, 0},
};

platform::VendorLibrary& IowKitBibliothek()
{
    static platform::VendorLibrary lib(IowKitLibName, iowNamen);
    // The static initialiser registers the hook exactly once. It closes the opening before the
    // library goes, while the close function can still be called.
    static const bool eingerichtet = (lib.setBeforeUnload(iowSchliessen), true);
    (void)eingerichtet;
    return lib;
}

bool LoadIowKitLibrary() { return IowKitBibliothek().load(); }
bool IowKitLoaded() { return IowKitBibliothek().isLoaded(); }
void UnloadIowKitLibrary() { IowKitBibliothek().unload(); }

TWarriorDIOPort::TWarriorDIOPort(const QString& c, bool lesen)
{
    Name = QStringLiteral("Port ") + c + (lesen ? QStringLiteral(" (Read)") : QStringLiteral(" (Write)"));
    // Only the read direction counts as a digital channel; the write port of the same pins counts
    // as none.
    KanalArt = lesen ? TKanalArt::Digital : TKanalArt::Kein;
    for (int i = 0; i < 8; ++i) {
        TPin* p = neuerDigitalPin(QStringLiteral("Port %1 Bit %2").arg(c).arg(i),
                                  (lesen ? QStringLiteral("R") : QStringLiteral("W")) + c + u'.' + QString::number(i),
                                  lesen ? pdInput : pdOutput);
        p->LowValue = 0;
        p->HighValue = 5.0L;
    }
}

// Builds the one port of a special function from a pin table. The step methods address these pins
// by index, so the order of the rows is fixed: the I²C clock, for instance, is pin 1 when writing
// and pin 2 when reading.
TWarriorSpezialPort::TWarriorSpezialPort(TWarriorArt art)
{
    static const TSpezialPin adc[] = {{"ADC0 value (0...100 %)", "AD0%", false}, {"ADC1 value (0...100 %)", "AD1%", false},
                                      {"ADC2 value (0...100 %)", "AD2%", false}, {"ADC3 value (0...100 %)", "AD3%", false}};
    static const TSpezialPin dac[] = {{"DAC0 value (0...100 %)", "DA0%", true}, {"DAC1 value (0...100 %)", "DA1%", true}};
    static const TSpezialPin pwm[] = {{"PWM0 value (0...100 %)", "PW0%", true},
                                      {"PWM1 value (0...100 %)", "PW1%", true},
                                      {"PWM2 value (0...100 %)", "PW2%", true},
                                      {"PWM3 value (0...100 %)", "PW3%", true},
                                      {"PWM PRESCALER (48MHz/(PRSCL+1))", "PRSCL", true},
                                      {"PWM CYCLE LEN (0...100 %)", "CYC%", true}};
    static const TSpezialPin wI2C[] = {{"Data (outgoing)", "$Tx", true},
                                       {"Clock", "|CLK", true},
                                       {"Flags (see IOW manual)", "FLGS", false},
                                       {"\u00b4Code (see IOW manual)", "CODE", false}};
    // The error pin follows the four pins a stored port holds, so older records still fit.
    static const TSpezialPin rI2C[] = {{"Chip address", "Adr", true},
                                       {"Read length", "Len", true},
                                       {"Clock", "|CLK", true},
                                       {"Data (incoming)", "$Tx", false},
                                       {"Error", "ERR", false}};
    // Only refers to one of the static tables above, which is why they must be static.
    std::span<const TSpezialPin> pins;
    const char* bereich = "";
    bool lesen = false;
    switch (art) {
    case Art::Adc: pins = adc; bereich = " [P0.0...P0.3}"; lesen = true; fKlasse = QStringLiteral("TWarrior100ADCPort"); break;
    case Art::Dac: pins = dac; bereich = " [P0.4...P0.5}"; fKlasse = QStringLiteral("TWarrior100DACPort"); break;
    case Art::Pwm: pins = pwm; bereich = " [P8.3...P8.6}"; fKlasse = QStringLiteral("TWarrior100PWMPort"); break;
    case Art::WriteI2C: pins = wI2C; bereich = " [P2.6...P2.7}"; fKlasse = QStringLiteral("TWarrior100writeI2CPort"); break;
    // Stands for ReadI2C, the one special function not named in a case of its own.
    default: pins = rI2C; bereich = " [P2.6...P2.7}"; lesen = true; fKlasse = QStringLiteral("TWarrior100readI2CPort"); break;
    }
    Name = QStringLiteral("Port 0") + QString::fromUtf8(bereich) + (lesen ? QStringLiteral(" (Read)") : QStringLiteral(" (Write)"));
    // The converters and the four PWM outputs are analogue; the PWM's prescaler and cycle and
    // the I2C transfers are none.
    KanalArt = art == Art::Adc || art == Art::Dac ? TKanalArt::Analog : TKanalArt::Kein;
    if (art == Art::Pwm)
        KanalFolge = {{4, TKanalArt::Analog}};
    for (const TSpezialPin& s : pins) {
        TPin* p = neuerPin(QString::fromUtf8(s.Name), QString::fromUtf8(s.Kurz), 0, 5.0L, false);
        p->Direction = s.Ausgang ? pdOutput : pdInput;
    }
}

TWarrior::TWarrior() : TWarrior(WarriorModelle[0]) {}

// Write ports come first and read ports after them, so read port i sits at index WritePorts + i.
// The step methods and the pin marking below count on this.
TWarrior::TWarrior(const TWarriorModell& M) : fModell(M)
{
    Name = QString::fromUtf8(M.Name);
    LoadIowKitLibrary(); // quietly: the dialog and the start report a missing library
    if (M.WritePorts > 0) {
        for (int i = 0; i < M.WritePorts; ++i)
            neuerPort(std::make_unique<TWarriorDIOPort>(QString::number(i), false));
        for (int i = 0; i < M.ReadPorts; ++i)
            neuerPort(std::make_unique<TWarriorDIOPort>(QString::number(i), true));
    } else {
        neuerPort(std::make_unique<TWarriorSpezialPort>(M.Art));
    }
    if (M.Art == Art::Dio100) {
        // Pins the 100-pin controller does not bring out.
        auto na = [&](int port, std::initializer_list<int> pins) {
            TIOPort& p = *PortListe[size_t(port)];
            // One entry per pin instead of one for the port, so that the loop can take out single
            // pins.
            p.KanalFolge.assign(p.PinListe.size(), {1, p.KanalArt});
            for (int pin : pins) {
                p.PinListe[size_t(pin)]->Name = QStringLiteral("internal use");
                p.PinListe[size_t(pin)]->KurzName = QStringLiteral("na");
                p.KanalFolge[size_t(pin)].art = TKanalArt::Kein;
            }
        };
        na(1, {3, 4, 5, 6, 7});
        // 12 is the number of write ports, so this is the read side of port 1.
        na(12 + 1, {3, 4, 5, 6, 7});
        na(11, {0, 3, 4, 5, 6, 7});
        na(12 + 11, {0, 3, 4, 5, 6, 7});
        // Only the read side is marked here. The runs set next cover its eight pins as 4 + 2 + 1 +
        // 1, which leaves pins 4, 5 and 7 of the write side as digital channels.
        na(12 + 10, {4, 5, 7});
        // So port 10's pins 4, 5 and 7 are outputs only.
        PortListe[10]->KanalFolge = {
            {4, TKanalArt::Kein}, {2, TKanalArt::Digital}, {1, TKanalArt::Kein}, {1, TKanalArt::Digital}};
    }
    getPinListe();
}

void TWarrior::GetRequiredExtFiles(QStringList& FilesRequired) { BibliothekVerlangen(FilesRequired, IowKitBibliothek()); }

bool TWarrior::CheckDLL() { return BibliothekPruefen(IowKitBibliothek(), Name); }

void TWarrior::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    // The list is kept once it is built and made anew only while it is empty or the library is not
    // loaded.
    if (DevStrings.isEmpty() || !IowKitLoaded()) {
        // The entry for "none" takes index 0, so that an entry's index equals the device number.
        DevStrings = QStringList{Translate(QStringLiteral("Kein"))};
        if (CheckDLL() && iowOeffnen()) {
            // At most 16 devices are offered, whatever number the library reports.
            const unsigned long n = std::min<unsigned long>(iow<iowkit::GetNumDevs>(iowGetNumDevs)(), 16);
            for (unsigned long i = 1; i <= n; ++i)
                DevStrings << QStringLiteral("IO-Warrior #") + QString::number(i);
        }
    }
    // With two devices the list has three entries, so a stored number 3 falls back to 0, no
    // device.
    if (BasisInt < 0 || BasisInt >= DevStrings.size())
        BasisInt = 0;
    if (dlg) {
        dlg->PinPortListe = &PortListe;
        dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, DevStrings, 130);
        BibliothekZeile.Hinzufuegen(dlg->PropScrollBox(), IowKitBibliothek());
    }
}

void TWarrior::setKonfigData()
{
    // Takes over the combo's index, which is the device number; 0 means that no device is used.
    BasisAdresse = BasisInt;
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(IowKitBibliothek(), Name, Simulieren);
    getPinListe();
    SetBasisAdresse();
}

void TWarrior::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    // The digital ports' pins stay digital whatever a record says; the special functions'
    // pins carry numbers.
    for (auto& port : PortListe)
        if (dynamic_cast<TWarriorDIOPort*>(port.get()))
            for (auto& pin : port->PinListe)
                pin->PinType = ptDigital;
    getPinListe();
}

void TWarrior::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TWarrior::readFromIni(platform::IniFile& f, const QString& s)
{
    // A missing entry reads as 0000, hence no device.
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
}

// Tells whether the device found fits the model chosen. After a failed holen ProductID is 0 and no
// model matches.
bool TWarrior::bedient() const
{
    switch (fModell.Art) {
    case Art::Dio24: return ProductID == 0x1500 || ProductID == 0x1501 || ProductID == 0x1511 || ProductID == 0x1512;
    case Art::Dio56: return ProductID == 0x1503;
    // All the functions of the 100-pin controller share one product id.
    default: return ProductID == 0x1506;
    }
}

// Fetches handle and product id for the configured device number. It does not judge the model, so
// callers have to ask bedient as well.
bool TWarrior::holen()
{
    // Cleared first, so that a failure on any path below leaves no old handle behind.
    HDevice = nullptr;
    ProductID = 0;
    if (BasisAdresse <= 0 || !iowOeffnen())
        return false;
    // Noted before the remaining checks: the driver has then seen this opening, whether or not its
    // device is part of it.
    fOeffnung = gIowOeffnung;
    // Device numbers count from 1, so the number of devices is itself still valid.
    if (static_cast<unsigned long>(BasisAdresse) > iow<iowkit::GetNumDevs>(iowGetNumDevs)())
        return false;
    HDevice = iow<iowkit::GetDeviceHandle>(iowGetDeviceHandle)(static_cast<unsigned long>(BasisAdresse));
    if (!HDevice)
        return false;
    ProductID = uint16_t(iow<iowkit::GetProductId>(iowGetProductId)(HDevice));
    iow<iowkit::SetTimeout>(iowSetTimeout)(HDevice, 1000);
    return true;
}

// Resets the run's state, fetches the device and sets up its function. A device of another model
// is reported and left alone, while an absent one is searched for during the run.
void TWarrior::SimStart()
{
    First = true;
    fSuche.start();
    fAuffrischung.start();
    fAusfall = false;
    fI2CWartet = false;
    fTakt = 0;
    if (!CheckDLL())
        return; // stays stopped: the steps do nothing
    const bool da = holen();
    // Never equals collected port bytes, which are not negative, so the first digital step writes.
    Altstatus = -1;
    // DAC and PWM reports begin with a nonzero id, so this makes the first comparison differ and
    // forces a write.
    Recent[0] = 0;
    TIOInterface::SimStart();
    SetBasisAdresse();
    // Device number 0 is a deliberate choice of none and brings no warning.
    if (BasisAdresse > 0 && !(da && bedient())) {
        fSuche.melden();
        IOWarnung(Name, da ? SprachText("Das gewählte Gerät (#%1) ist ein anderes Modell.",
                                        "The chosen device (#%1) is another model.",
                                        "L´appareil choisi (#%1) est un autre modèle.")
                                 .arg(BasisAdresse)
                           : GewaehltesGeraetFehlt(QStringLiteral("#%1").arg(BasisAdresse)));
        if (!da) {
            fSuche.verloren();
            fAusfall = true; // found later: said once its first write goes through
        }
        return;
    }
    // With a chosen device this point is reached only if its model fits.
    if (da)
        sonderfunktionEinrichten();
}

// Needed after each fresh start of the device, so both SimStart and the search in MachEsJetzt call
// it.
void TWarrior::sonderfunktionEinrichten()
{
    // Set-up reports of the special functions.
    uint8_t r[iowkit::ReportSize] = {};
    // Sends two reports that differ only in their second data byte, the second one only if the
    // first went through.
    auto zwei = [&](uint8_t id, uint8_t b1, uint8_t b1b) {
        r[0] = id;
        r[1] = b1;
        if (schreiben(1, r, sizeof r)) {
            r[1] = b1b;
            schreiben(1, r, sizeof r);
        }
    };
    switch (fModell.Art) {
    case Art::Adc:
        r[0] = 0x1C; r[1] = 1; r[2] = 4; r[5] = 1;
        schreiben(3, r, sizeof r);
        break;
    case Art::Dac: zwei(0x24, 0, 2); break;
    case Art::Pwm: zwei(0x20, 0, 4); break;
    case Art::WriteI2C: case Art::ReadI2C:
        r[0] = 0x01; r[1] = 0x01;
        schreiben(2, r, sizeof r);
        break;
    default: break;
    }
}

// Drops the handle, ends any wait for an I²C answer and starts the search. Later writes of the
// same step then fail at the handle test.
void TWarrior::verloren()
{
    HDevice = nullptr;
    fI2CWartet = false;
    fSuche.verloren();
    // Once per outage, in the log and the controller's notice: a controller that opens again but
    // whose writes still fail is the same outage.
    if (std::exchange(fAusfall, true))
        return;
    const QString geraet = QStringLiteral("#%1").arg(BasisAdresse);
    qWarning().noquote() << GeraetAusfallZeile(Name, geraet);
    IOZustand(Name, geraet, GeraetAntwortetNicht(geraet));
}

// Sends one report. On false the device has no handle any more, so a caller should end its step.
bool TWarrior::schreiben(unsigned long pipe, uint8_t* report, unsigned long laenge)
{
    if (!HDevice)
        return false;
    // A write that transferred fewer bytes than asked counts as a failure too.
    if (iow<iowkit::Transfer>(iowWrite)(HDevice, pipe, reinterpret_cast<char*>(report), laenge) != laenge) {
        verloren();
        return false;
    }
    // Only a completed write ends the outage; finding the device again is not enough.
    if (fAusfall) [[unlikely]] {
        // Back: a write on the controller opened again went through.
        fAusfall = false;
        const QString geraet = QStringLiteral("#%1").arg(BasisAdresse);
        qWarning().noquote() << GeraetWiederOffenZeile(Name, geraet);
        IOZustand(Name, geraet, GeraetAntwortetWieder(geraet));
    }
    return true;
}

// Reads without waiting. 0 means that no report was there or that there is no device, and neither
// case counts as a loss.
unsigned long TWarrior::lesen(unsigned long pipe, uint8_t* report, unsigned long laenge)
{
    if (!HDevice)
        return 0;
    const unsigned long n = iow<iowkit::Transfer>(iowReadNonBlocking)(HDevice, pipe, reinterpret_cast<char*>(report), laenge);
    // Keeps a larger return value from leading callers past their buffer.
    return std::min(n, laenge);
}

// True when the pin's status has changed and is now low, so a clock resting at low does not
// trigger again.
bool TWarrior::fallendeFlanke(TPin& clock)
{
    if (!clock.getStatusChanged())
        return false;
    return !clock.getBoolStatus();
}

void TWarrior::MachEsJetzt()
{
    if (!SimGestartet || isSleeping) [[unlikely]]
        return;
    if (fSuche.sucht()) [[unlikely]] {
        if (!fSuche.faellig())
            return;
        // The library sees new controllers only when it opens them anew.
        iowSchliessen();
        // The search goes on while the device is absent or another model has taken its number.
        if (!holen() || !bedient())
            return;
        fSuche.beenden();
        // The device may have lost its outputs, so the remembered values are invalidated as in
        // SimStart and everything is sent again.
        First = true;
        Altstatus = -1;
        Recent[0] = 0;
        // A controller plugged in anew has its special function off again; that it is back is
        // said with its first write that goes through.
        sonderfunktionEinrichten();
        return;
    }
    if (!HDevice || !bedient())
        return;
    // A handle from an earlier opening must not be used. If the device is missing from the new
    // one, it is treated as lost.
    if (fOeffnung != gIowOeffnung && (!holen() || !bedient())) { // another driver reopened the library
        verloren();
        return;
    }
    // The I²C rows act on a falling clock edge and wait for their answer by their own time.
    const bool i2c = fModell.Art == Art::WriteI2C || fModell.Art == Art::ReadI2C;
    if (!i2c) {
        const uint64_t jetzt = platform::passTickCount64();
        // Waits only if the due time lies at most TaktMs ahead. A greater distance means that the
        // clock went back, and the step runs.
        if (jetzt < fTakt && fTakt - jetzt <= TaktMs)
            return;
        fTakt = jetzt + TaktMs; // a clock that went back does not hold the exchanges
    }
    switch (fModell.Art) {
    case Art::Dio24: case Art::Dio56: case Art::Dio100: schrittDio(); break;
    case Art::Adc: schrittAdc(); break;
    case Art::Dac: case Art::Pwm: schrittDacPwm(); break;
    case Art::WriteI2C: case Art::ReadI2C: schrittI2C(); break;
    }
}

// Writes the output ports and reads the inputs. The 24/40 models write only on a change or a due
// refresh, the larger ones in every step.
void TWarrior::schrittDio()
{
    uint8_t r[iowkit::ReportSize] = {};
    const int w = fModell.WritePorts;
    if (fModell.Art == Art::Dio24) {
        // Of the accepted product ids only 0x1500 has four ports in use; with the others ports 2
        // and 3 stay untouched.
        const int n = ProductID == 0x1500 ? 4 : 2;
        // 64 bits wide, so that four bytes of 0xFF stay distinct from the -1 that marks "nothing
        // sent yet".
        int64_t bytes = 0;
        for (int i = 0; i < n; ++i) {
            r[1 + i] = uint8_t(PortListe[size_t(i)]->getPortWord());
            bytes |= int64_t(r[1 + i]) << (8 * i);
        }
        if (bytes != Altstatus || fAuffrischung.faellig()) {
            // Altstatus is updated only after success, so a failed write is repeated later.
            if (!schreiben(0, r, static_cast<unsigned long>(n + 1)))
                return;
            Altstatus = bytes;
        }
        // The first step only writes; reading begins with the following one.
        if (First) {
            First = false;
            return;
        }
        // The buffer still holds the outputs just sent, so it is passed to the read ports only if
        // a report has arrived.
        if (lesen(0, r, static_cast<unsigned long>(n + 1)) > 0)
            for (int i = 0; i < n; ++i)
                PortListe[size_t(w + i)]->SetPortWord(r[1 + i]);
        return;
    }
    // 56 and 100: all port bytes every step, then the request to report all pins on pipe 1.
    for (int i = 0; i < w; ++i)
        r[1 + i] = uint8_t(PortListe[size_t(i)]->getPortWord());
    if (!schreiben(0, r, static_cast<unsigned long>(w + 1)))
        return;
    std::memset(r, 0, sizeof r);
    r[0] = 0xFF;
    if (!schreiben(1, r, sizeof r))
        return;
    // Cleared so that the 0xFF of the request cannot remain in the buffer as data.
    std::memset(r, 0, sizeof r);
    if (lesen(1, r, sizeof r) > 0)
        for (int i = 0; i < fModell.ReadPorts; ++i)
            PortListe[size_t(w + i)]->SetPortWord(r[1 + i]);
}

// Takes over a report with the four converter values if one is waiting; otherwise the pins keep
// their values.
void TWarrior::schrittAdc()
{
    uint8_t r[iowkit::ReportSize] = {};
    r[0] = 0x1D;
    if (lesen(3, r, sizeof r) == 0)
        return;
    auto& pins = PortListe[0]->PinListe;
    for (int i = 0; i < 4; ++i) {
        // Low byte first from byte 2 on: 0x00 0x08 gives 2048, which is about 50.01 percent of
        // 4095.
        const uint16_t v = uint16_t(r[2 + 2 * i] | (r[3 + 2 * i] << 8));
        pins[size_t(i)]->SetStatus(static_cast<long double>(v) / 4095.0L * 100.0L);
    }
}

// Builds the complete report from the pins in every step, but sends it only if it differs from the
// last one sent or a refresh is due.
void TWarrior::schrittDacPwm()
{
    uint8_t r[iowkit::ReportSize] = {};
    auto& pins = PortListe[0]->PinListe;
    if (fModell.Art == Art::Dac) {
        r[0] = 0x25;
        // 50 percent gives 2047.5, which rounds to the even 2048.
        for (int i = 0; i < 2; ++i)
            wort(r, 2 + 2 * i, gerundet(pins[size_t(i)]->GetStatus() / 100.0L * 4095.0L, 0, 4095.4L));
    } else {
        r[0] = 0x21;
        // The prescaler pin holds the number itself, not a percentage.
        wort(r, 2, gerundet(pins[4]->GetStatus(), 0, 65535.4L));
        // An unconnected cycle pin means the full length; otherwise its 0 would leave the outputs
        // no range.
        const uint16_t L = pins[5]->angeschlossen ? gerundet(pins[5]->GetStatus() / 100.0L * 65535.0L, 0, 65535.4L)
                                                  : uint16_t(0xFFFF);
        wort(r, 4, L);
        for (int i = 0; i < 4; ++i) {
            // The share refers to the cycle length L and is limited to it, so the subtraction
            // below cannot wrap. With L = 1000 and 25 percent an is 250 and 750 is written.
            const uint16_t an = gerundet(pins[size_t(i)]->GetStatus() / 100.0L * L, 0, static_cast<long double>(L) + 0.4L);
            wort(r, 6 + 2 * i, uint16_t(L - an));
        }
    }
    if (std::memcmp(r, Recent.data(), sizeof r) == 0 && !fAuffrischung.faellig())
        return;
    // Remembered only after success, so a failed report still counts as changed.
    if (schreiben(1, r, sizeof r))
        std::memcpy(Recent.data(), r, sizeof r);
}

// Looks for the answer to an earlier transfer and then starts a new one on a falling clock edge.
// An edge during a wait starts the next transfer and restarts the waiting time.
void TWarrior::schrittI2C()
{
    auto& pins = PortListe[0]->PinListe;
    // Handled before the clock, so that an answer already there is not attributed to the transfer
    // started below.
    if (fI2CWartet)
        i2cAntwort();
    TPin& clock = *pins[fModell.Art == Art::WriteI2C ? 1 : 2];
    if (!fallendeFlanke(clock) || !HDevice)
        return;
    uint8_t r[iowkit::ReportSize] = {};
    if (fModell.Art == Art::WriteI2C) {
        // Converted to single bytes first, because the lengths below count bytes and not
        // characters.
        const QByteArray text = platform::toAnsi(pins[0]->StringStatus);
        const int L = int(text.size());
        if (L == 0)
            return;
        // A report carries up to 62 data bytes: 130 bytes make reports of 62, 62 and 6, while 124
        // make exactly two.
        const int voll = L / 62, rest = L % 62;
        for (int k = 0; k < voll + (rest ? 1 : 0); ++k) {
            const int n = k < voll ? 62 : rest;
            std::memset(r, 0, sizeof r);
            r[0] = 0x02;
            r[1] = uint8_t(n);
            // The first report gets bit 7 and the last one bit 6, above the length, which needs
            // only six bits. A text of 5 bytes is both first and last and gives 0xC5.
            if (k == 0)
                r[1] |= 0x80;
            if (k == voll + (rest ? 1 : 0) - 1)
                r[1] |= 0x40;
            std::memcpy(r + 2, text.constData() + 62 * k, size_t(n));
            // Later parts are not sent after a failure, and no answer is awaited.
            if (!schreiben(2, r, sizeof r))
                return;
        }
    } else {
        r[0] = 0x03;
        const uint16_t len = gerundet(pins[1]->GetStatus(), 0, 65535.4L);
        // The length is split around the address in byte 2: 300, or 0x012C, puts 0x2C in byte 1
        // and 0x01 in byte 3.
        r[1] = uint8_t(len & 0xFF);
        r[3] = uint8_t(len >> 8);
        r[2] = uint8_t(gerundet(pins[0]->GetStatus(), 0, 255.4L));
        if (!schreiben(2, r, sizeof r))
            return;
    }
    // The answer comes in a later step; the step does not wait for it.
    fI2CWartet = true;
    fI2CZeit = platform::passTickCount64();
}

// Checks once for the answer without blocking, so the step method calls it again while fI2CWartet
// is set.
void TWarrior::i2cAntwort()
{
    auto& pins = PortListe[0]->PinListe;
    uint8_t r[iowkit::ReportSize] = {};
    r[0] = fModell.Art == Art::WriteI2C ? 0x02 : 0x03;
    const unsigned long n = lesen(2, r, sizeof r);
    if (n == 0) {
        const uint64_t jetzt = platform::passTickCount64();
        // If the clock went back, the wait starts anew; the unsigned difference below would
        // otherwise become huge and end it at once.
        if (jetzt < fI2CZeit)
            fI2CZeit = jetzt;
        if (jetzt - fI2CZeit >= kI2CMs) {
            fI2CWartet = false;
            // Only the read function has an error pin; a write that gets no answer leaves its pins
            // as they were.
            if (fModell.Art == Art::ReadI2C)
                pins[4]->setBoolStatus(true);
        }
        return;
    }
    fI2CWartet = false;
    if (fModell.Art == Art::WriteI2C) {
        pins[2]->SetStatus(r[1]);
        pins[3]->SetStatus(r[2]);
        return;
    }
    // Byte 1: bit 7 an error, the low six bits how many data bytes follow from byte 2.
    const bool fehler = (r[1] & 0x80) != 0;
    // Set on every answer, so a good one also clears an earlier error.
    pins[4]->setBoolStatus(fehler);
    if (fehler)
        return;
    // Takes no more bytes than really arrived after the two header bytes: with n = 10 at most 8. A
    // report shorter than 3 bytes gives 0 or less, and the data pin keeps its text.
    const int anzahl = std::min<int>(r[1] & 0x3F, int(std::min<unsigned long>(n, 64)) - 2);
    if (anzahl > 0)
        pins[3]->StringStatus = platform::fromAnsi(reinterpret_cast<const char*>(r + 2), anzahl);
}
