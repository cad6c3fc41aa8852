/*
 * Drives the RedLab temperature boxes and the PMD-31xx through the cbw32 library. A box is put
 * together from ports, the temperature boxes according to a row of a table, and its step runs the
 * ports in a fixed order. The dialogs opened by ConfigClick store their choices in the pins'
 * Options, and the ports take them from there at their next access. Temperatures and voltages are
 * read at a slow, timed pace, while analog outputs are written when they change. A failed call
 * leaves the pin or the remembered output value untouched, and the loop goes on with the next
 * channel.
 */
#include "drivers/daq/redlab.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/daq/cbw32.h"
#include "platform/clock.h"

#include <cmath>
#include <limits>

namespace {

// Temperatures and voltages are due once this many milliseconds have passed; the digital and
// counter ports do not use this timing.
constexpr uint64_t redLabTaktMs = 1000;
// The library channel of the first cold junction; further ones follow directly.
constexpr int32_t redLabCjcKanal = 128;
constexpr int32_t redLabFilter = 1024;

// The constructors pick their row by position, so the order must stay. A row holds the name, the
// number of sensors, the number of cold junctions, and whether the box also has voltage inputs and
// a counter: the first gives 8 + 2 = 10 temperature pins, the last 4 + 1 = 5.
const TRedLabArt redLabArten[] = {
    {"RedLab TEMP / TC", 8, 2, false},
    {"RedLab RL5201", 8, 2, false},
    {"RedLab RL5203", 8, 2, false},
    {"RL TEMP/TC-AI", 4, 1, true},
};

const TCbwBitArt redLabLinien{"TPMD_Temp_PortA", "Digital IO", "IO", false, false};
const TCbwBitArt redLab31xxLinien{"TPMD_DIOPort", "Digital IO", "DIO", false, false};

// The ports step in port-list order.
constexpr int redLabReihenfolge[] = {0, 1, 2, 3};

} // namespace

void TRedLabTakt::starten() { StartZeit = platform::passTickCount64(); }

bool TRedLabTakt::faellig() { return platform::passDue(StartZeit, redLabTaktMs); }

// --- temperature boxes ---------------------------------------------------------------------

TPMD_Temp_Temp::TPMD_Temp_Temp(TCbwBox& t, int kanaele, int numCJC)
    : TPMD1008Port(t, numCJC == 1 ? "TPMD_Temp_Temp4" : "TPMD_Temp_Temp"), NumCJC(numCJC)
{
    const QString temperatur = Translate(QStringLiteral("Temperatur"));
    Name = temperatur;
    KanalArt = TKanalArt::Analog; // the sensors and the cold junctions
    auto neu = [&](const QString& name, const QString& kurz) {
        TPin* p = neuerPin(name, kurz, -10000.0L, 10000.0L, true);
        p->Direction = pdInput;
        p->PinType = ptTemperature;
    };
    // Sensors first, cold junctions after them: MachEsJetzt works out the library channel from a
    // pin's position.
    for (int i = 0; i < kanaele; ++i)
        neu(temperatur + u' ' + QString::number(i), QStringLiteral("T%1").arg(i));
    if (numCJC == 1)
        neu(temperatur + QStringLiteral(" CJC"), QStringLiteral("CJC"));
    else
        for (int k = 0; k < numCJC; ++k)
            neu(temperatur + QStringLiteral(" CJC") + QString::number(k), QStringLiteral("CJC%1").arg(k));
    fIstEingang = true;
}

void TPMD_Temp_Temp::SimStart()
{
    TPMD1008Port::SimStart();
    Takt.starten();
}

void TPMD_Temp_Temp::readFromStream(TReader& r)
{
    TPMD1008Port::readFromStream(r);
    // Sets the type again after the base class has read the pins, because ConfigClick chooses the
    // unit and filter dialog by it.
    for (auto& p : PinListe)
        p->PinType = ptTemperature;
}

void TPMD_Temp_Temp::MachEsJetzt()
{
    // The library test comes first, so the timer is not asked while the library is missing.
    if (!Cbw32Loaded() || !Takt.faellig())
        return;
    auto tIn = CbwEntry<cbw::TIn>(cbwTIn);
    const int32_t kanaele = int32_t(PinListe.size()) - NumCJC;
    for (int32_t i = 0; i < int32_t(PinListe.size()); ++i) {
        TPin& p = *PinListe[size_t(i)];
        // With 8 sensors and 2 cold junctions, pins 0 to 7 use channels 0 to 7, pin 8 uses 128 and
        // pin 9 uses 129.
        const int32_t kanal = i < kanaele ? i : redLabCjcKanal + (i - kanaele);
        float wert = 0;
        // Options[1] is the unit and Options[2] the filter value, both as ConfigClick stored them,
        // so a new choice takes effect at the next reading.
        if (ok(tIn(BasisAdresse, kanal, p.Options[1], &wert, p.Options[2]), "cbTIn"))
            p.SetStatus(wert);
    }
}

TPMD_Temp_AIN::TPMD_Temp_AIN(TCbwBox& t) : TPMD1008Port(t, "TPMD_Temp_AIN")
{
    Name = Translate(QStringLiteral("Analog"));
    KanalArt = TKanalArt::Analog;
    const QString spannung = Translate(QStringLiteral("Spannung"));
    for (int i = 0; i < 4; ++i) {
        TPin* p = neuerPin(spannung + u' ' + QString::number(i), QStringLiteral("V%1").arg(i), -10.0L, 10.0L, true);
        p->Direction = pdInput;
        // The raw range of 0 to 65535 stands beside the pin's range of -10 to 10 V; the step
        // itself does not need it, as it receives the voltage as a float.
        p->ADLowValue = 0;
        p->ADHighValue = 65535;
    }
    fIstEingang = true;
}

void TPMD_Temp_AIN::SimStart()
{
    TPMD1008Port::SimStart();
    Takt.starten();
}

void TPMD_Temp_AIN::MachEsJetzt()
{
    if (!Cbw32Loaded() || !Takt.faellig())
        return;
    auto vIn = CbwEntry<cbw::VIn>(cbwVIn);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        float wert = 0;
        if (ok(vIn(BasisAdresse, int32_t(i), 0, &wert, 0), "cbVIn"))
            PinListe[i]->SetStatus(wert);
    }
}

TPMD_Temp_Counter::TPMD_Temp_Counter(TCbwBox& t) : TPMD1008Port(t, "TPMD_Temp_Counter")
{
    Name = QStringLiteral("Counter");
    KanalFolge = {{1, TKanalArt::Zaehler}};
    KanalArt = TKanalArt::Kein; // the count's reset
    // The upper limit is 2^32 - 1, the largest 32-bit count. The step expects the value at index 0
    // and the reset at index 1.
    neuerPin(QStringLiteral("Counter value"), QStringLiteral("CNT"), 0, 4294967295.0L, false)->Direction = pdInput;
    neuerPin(QStringLiteral("Counter reset"), QStringLiteral("|RST"), 0, 5.0L, false)->Direction = pdOutput;
}

void TPMD_Temp_Counter::SimStart()
{
    // The common start: without it the port's pause would end at once.
    TPMD1008Port::SimStart();
    RSTAlt = true;
}

void TPMD_Temp_Counter::MachEsJetzt()
{
    if (!Cbw32Loaded() || PinListe.size() < 2)
        return;
    // The reset is active low: a pin at 0 V passes true, one at 5 V false. It is handled before
    // the count is read in the same step.
    ZaehlerReset(PinListe[1]->GetStatus() <= 2.5L, RSTAlt);
    ZaehlerLesen(*PinListe[0]);
}

TPMD_Temp::TPMD_Temp() : TPMD_Temp(redLabArten[0]) {}

TPMD_Temp::TPMD_Temp(const TRedLabArt& art)
{
    Name = QString::fromLatin1(art.name);
    fPinDialog = true;
    // The order in which the ports are added is the order in which they step: temperatures,
    // voltages if present, digital lines, counter if present.
    neuerPort(std::make_unique<TPMD_Temp_Temp>(*this, art.kanaele, art.numCJC));
    if (art.spannungenUndZaehler)
        neuerPort(std::make_unique<TPMD_Temp_AIN>(*this));
    DigitalPort = neuerPort(std::make_unique<TCbwBitPort>(*this, redLabLinien));
    DigitalPort->Name = QStringLiteral("Digital IO");
    if (art.spannungenUndZaehler)
        CounterPort = neuerPort(std::make_unique<TPMD_Temp_Counter>(*this));
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

TPMD_RL5201::TPMD_RL5201() : TPMD_Temp(redLabArten[1]) {}
TPMD_RL5203::TPMD_RL5203() : TPMD_Temp(redLabArten[2]) {}
TPMD_RLTempAI::TPMD_RLTempAI() : TPMD_Temp(redLabArten[3]) {}

// Not every box has all four ports, so the port count is passed along with the order: the boxes
// without voltages and counter have two.
void TPMD_Temp::MachEsJetzt() { Schritt(redLabReihenfolge, PortListe.size()); }

void TPMD_Temp::SetConfig()
{
    SetBasisAdresse();
    // Only the digital port needs the library here; the addresses and the pin list are brought up
    // to date without it too.
    if (Cbw32Loaded())
        DigitalPort->SetConfig();
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TPMD_Temp::ConfigClick(TPin* pin)
{
    if (!pin)
        return;
    switch (pin->PinType) {
    case ptDigital:
        RichtungsDialog(*pin, 120);
        return;
    case ptTemperature: {
        TPropDialog& dlg = PinDialog(*pin);
        static const QStringList einheiten{QStringLiteral("Celsius"), QStringLiteral("Fahrenheit"),
                                           QStringLiteral("Kelvin")};
        // The dialog edits copies, and the pin is changed only when it closes with 1; any other
        // result leaves the options alone.
        int32_t einheit = pin->Options[1];
        bool filter = pin->Options[2] == redLabFilter;
        dlg.PropScrollBox().AddComboProp(Translate(QStringLiteral("Einheit")), &einheit, einheiten, 120);
        dlg.PropScrollBox().AddCheckProp(Translate(QStringLiteral("Filter")), &filter);
        if (dlg.ShowModal() == 1) {
            pin->Options[1] = einheit;
            // Stored as the very value that is passed to cbTIn, not as a flag. Anything other than
            // redLabFilter shows as unticked when the dialog opens.
            pin->Options[2] = filter ? redLabFilter : 0;
        }
        return;
    }
    case ptAnalogue: {
        TPropDialog& dlg = PinDialog(*pin);
        dlg.PropScrollBox().AddCaptionProp(QStringLiteral("To be configured with InstaCal!"));
        dlg.ShowModal();
        return;
    }
    default:
        return;
    }
}

// --- PMD-31xx ------------------------------------------------------------------------------

TPMD_UOutPort::TPMD_UOutPort(TCbwBox& t) : TPMD1008Port(t, "TPMD_UOutPort")
{
    Name = Translate(QStringLiteral("Analog"));
    KanalArt = TKanalArt::Analog;
    // A first set of pins only; TPMD_31xx asks for 16 channels right after creating the port.
    SetNumChannels(8);
}

void TPMD_UOutPort::SetNumChannels(int n)
{
    loeschePinListe();
    const QString kanal = Translate(QStringLiteral("Kanal"));
    for (int i = 0; i < n; ++i)
        neuerPin(kanal + u' ' + QString::number(i), QStringLiteral("CH%1").arg(i), 0, 10.0L, true)->Direction =
            pdOutput;
    // One remembered value per pin, NaN meaning not yet written. It is resized together with the
    // pins, because both are used with the same index.
    fAlt.assign(size_t(n), std::numeric_limits<long double>::quiet_NaN());
}

void TPMD_UOutPort::SimStart()
{
    TPMD1008Port::SimStart();
    // Forgets the values of the previous run, so the first step treats each channel as changed.
    fAlt.assign(PinListe.size(), std::numeric_limits<long double>::quiet_NaN());
}

void TPMD_UOutPort::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    auto fromEng = CbwEntry<cbw::FromEngUnits>(cbwFromEngUnits);
    auto aOut = CbwEntry<cbw::AOut>(cbwAOut);
    for (size_t i = 0; i < PinListe.size() && i < fAlt.size(); ++i) {
        const TPin& p = *PinListe[i];
        const long double wert = p.GetStatus();
        if (wert == fAlt[i]) // NaN, unwritten, never equals
            continue;
        // An index into BereichsCodes, not the library's range code itself.
        const int32_t wahl = p.Options[2];
        if (wahl < 0 || size_t(wahl) >= BereichsCodes.size()) {
            fAlt[i] = wert; // a range the box does not know is not written
            pause();
            continue;
        }
        // The same code serves the conversion and the output, so that the raw value fits the range
        // it is written with. If the conversion fails, the && skips the output and raw is not
        // sent.
        const int32_t code = BereichsCodes[size_t(wahl)];
        uint16_t raw = 0;
        // A write that failed is tried again in the next step.
        if (ok(fromEng(BasisAdresse, code, float(wert), &raw), "cbFromEngUnits") &&
            ok(aOut(BasisAdresse, int32_t(i), code, raw), "cbAOut"))
            fAlt[i] = wert;
        // One pause for each channel handled; unchanged channels left the loop body earlier and
        // cost none.
        pause();
    }
}

const QStringList& TPMD_31xx::BereichStrings()
{
    // The position is what Options[2] stores, so the order must agree with the limits in
    // ConfigClick and with the range codes the output port looks up.
    static const QStringList items{QStringLiteral("0...10V"), QStringLiteral("+/- 10V"), QStringLiteral("0...20 mA")};
    return items;
}

TPMD_31xx::TPMD_31xx()
{
    Name = QStringLiteral("RedLab PMD 31xx");
    fPinDialog = true;
    neuerPort(std::make_unique<TPMD1008_Control>(*this, "TPMDCounterControlPort"));
    neuerPort(std::make_unique<TPMD1008_Counter>(*this, "TPMDCounterPort"));
    neuerPort(std::make_unique<TPMD_UOutPort>(*this))->SetNumChannels(16);
    neuerPort(std::make_unique<TCbwBitPort>(*this, redLab31xxLinien))->Name = Translate(QStringLiteral("Digital"));
    BasisAdresse = 0;
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

// No port count is needed here: the constructor always adds four ports, as many as the order
// names.
void TPMD_31xx::MachEsJetzt() { Schritt(redLabReihenfolge); }

void TPMD_31xx::SetConfig()
{
    // The cast is unchecked, so the port at index DIO must remain the TCbwBitPort added in the
    // constructor.
    if (Cbw32Loaded())
        static_cast<TCbwBitPort*>(PortListe[DIO].get())->SetConfig();
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TPMD_31xx::ConfigClick(TPin* pin)
{
    if (!pin)
        return;
    if (pin->PinType == ptDigital) {
        RichtungsDialog(*pin, 120);
        return;
    }
    TPropDialog& dlg = PinDialog(*pin);
    int32_t wahl = pin->Options[2];
    dlg.PropScrollBox().AddComboProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" ( InstaCal )"), &wahl,
                                     BereichStrings(), 120);
    if (dlg.ShowModal() == 1)
        pin->Options[2] = wahl;
    // Lower and upper limits by range choice: choice 1 gives -10 to 10 for the voltage range,
    // choice 2 gives 0 to 20 for the current range in mA.
    static constexpr long double tief[] = {0, -10.0L, 0};
    static constexpr long double hoch[] = {10.0L, 10.0L, 20.0L};
    const int32_t w = pin->Options[2];
    // Also runs after a cancelled dialog and then just applies the stored choice again. A stored
    // value outside the three ranges leaves the pin's limits unchanged and keeps the table access
    // in bounds.
    if (w >= 0 && w < 3) {
        pin->LowValue = tief[w];
        pin->HighValue = hoch[w];
    }
}
