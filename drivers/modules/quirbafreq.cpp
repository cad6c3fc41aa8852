/*
 * Packs pin values into the module's request, unpacks its reply and puts the result back on the
 * pins, for a serial and a network driver alike. The free functions do the packing and the
 * arithmetic without touching a pin; TQuirbaFreqKern reads and sets the pins around them.
 * PortsBauen has to run before the core's other methods, since they reach their pins by position
 * through the pointers it stores. Each driver's MachEsJetzt either looks for the reply to the
 * request that is out or, with none out, builds and sends the next, so one call never does both.
 */
#include "drivers/modules/quirbafreq.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/modules/pinnix.h"
#include "drivers/serial/driverhelpers.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace {

// 72000 ticks make one second, so a tick is about 13.9 microseconds.
constexpr long double kFreqTickS = 256.0L / 18432000.0L; // one tick of the edge stamps

// Counter port pins, generator pins: their places in the ports.
enum { kF, kT, kTE, kCNT, kGT, kRES };
enum { kSC1, kMD1, kCP1, kEC1, kF1, kPW1 };
enum { kTB2, kTH2, kTL2, kCT2, kTG2, kTH2s, kTL2s, kPW2 };

// Nearest integer, halves to even (the default rounding mode: rint, not nearbyint, which saves and
// restores the floating-point environment at every call); 0 for what is no number.
int64_t freqRund(long double v)
{
    // Clamping lets a NaN through, and converting a NaN or an out-of-range value to an integer is
    // undefined. Hence this test first, and then limits just inside the int64_t range.
    if (!std::isfinite(v))
        return 0;
    return int64_t(std::rint(std::clamp(v, -9.0e18L, 9.0e18L)));
}
// Keeps the low eight bits, so 256 becomes 0 and -1 becomes 255. freqBereich saturates instead:
// 300 with a highest value of 7 gives 7.
uint8_t freqNiedrigByte(long double v) { return uint8_t(freqRund(v)); }
uint8_t freqBereich(long double v, int hoechster) { return uint8_t(std::clamp<int64_t>(freqRund(v), 0, hoechster)); }

uint32_t freqLe32(const uint8_t* p)
{
    // Each byte is widened before its shift, lowest byte first, so the result depends neither on
    // the host's byte order nor on the alignment of p.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Rows of significant digits: f from 0.1 up by decades (the last row open-ended), columns the
// gate values the module offers.
constexpr std::array<int, 7> kFreqGates{3, 7, 15, 31, 63, 127, 255};
constexpr std::array<std::array<uint8_t, 7>, 8> kFreqStellen{{
    {5, 5, 5, 5, 5, 5, 5}, // 0.1 .. 1
    {4, 4, 4, 4, 4, 4, 4}, // 1 .. 10
    {3, 3, 3, 3, 3, 3, 3}, // 10 .. 100
    {2, 2, 2, 2, 3, 3, 3}, // 100 .. 1000
    {2, 2, 2, 2, 3, 3, 4}, // 1000 .. 10000
    {3, 3, 3, 4, 4, 4, 5}, // 10^4 .. 10^5
    {3, 3, 4, 4, 5, 5, 6}, // 10^5 .. 10^6
    {3, 3, 4, 4, 4, 5, 7}, // from 10^6
}};

TPin* freqPin(TIOPort& p, const char* lang, const char* kurz, long double hoch, TPinDirection d)
{
    TPin* pin = p.neuerPin(QString::fromUtf8(lang), QString::fromUtf8(kurz), 0, hoch, false);
    pin->Direction = d;
    return pin;
}

} // namespace

std::array<uint8_t, FreqAnfrageLaenge> quirbafreq::TRequest::Bytes() const
{
    // The order of this list is the order on the wire, 16-bit values low byte first. Copying the
    // struct's memory instead would bring in the host's byte order and padding.
    return {Control, Gen1_CMP, Gen3_CMP, Gen1_Mode_Source, uint8_t(Gen2_TH), uint8_t(Gen2_TH >> 8),
            uint8_t(Gen2_TL), uint8_t(Gen2_TL >> 8), Config, VREFsel};
}

bool FreqAntwortLesen(const uint8_t* d, int anzahl, TResponse& r)
{
    if (anzahl != FreqAntwortLaenge)
        return false;
    // Decoded into a local first: a reply rejected further down leaves the caller's r as it was.
    TResponse n;
    n.Flanke0 = freqLe32(d);
    n.Flanke1 = freqLe32(d + 4);
    n.Rampe = freqLe32(d + 8);
    n.FreqCount = freqLe32(d + 12);
    n.PinB = d[16];
    n.PinC = d[17];
    n.PinD = d[18];
    n.GateTime = d[19];
    for (size_t i = 0; i < n.ADC.size(); ++i) {
        // Low byte first: 0xFF followed by 0x03 gives 1023, the highest value accepted.
        n.ADC[i] = uint16_t(d[20 + 2 * i] | d[21 + 2 * i] << 8);
        if (n.ADC[i] > 1023)
            return false; // a 10-bit converter: a line error, not a reading
    }
    r = n;
    return true;
}

quirbafreq::TRequest FreqAnfrage(const TFreqEingaben& e)
{
    quirbafreq::TRequest r;
    // The module reads the gate from bits 0-2 only; a larger value would switch outputs.
    r.Control = freqBereich(e.GT, 7);
    // Outputs 0 to 4 land in bits 3 to 7 of Control. That fills the byte, so the sixth, D7,
    // travels as bit 7 of Config.
    for (int i = 0; i < 5; ++i)
        if (e.DOUT[size_t(i)])
            r.Control |= uint8_t(0x08 << i);
    r.Gen1_CMP = freqNiedrigByte(e.CP1);
    r.Gen3_CMP = freqNiedrigByte(e.CP3);
    // With SC1 = 2, MD1 = 1, TB2 = 3 and no reset edge this gives 0x02 | 0x10 | 0xC0 = 0xD2. Each
    // field is limited to its width before the shift, so an excessive pin value cannot spill into
    // its neighbour.
    r.Gen1_Mode_Source = uint8_t(freqBereich(e.SC1, 7) | (e.ResetKante ? 0x08 : 0) | freqBereich(e.MD1, 3) << 4 |
                                 freqBereich(e.TB2, 3) << 6);
    // Only the low 16 bits are kept: 65536 on the pin is sent as 0, and FreqGeneratoren then
    // reports no times for generator 2.
    r.Gen2_TH = uint16_t(freqRund(e.TH2));
    r.Gen2_TL = uint16_t(freqRund(e.TL2));
    // EC1 goes in inverted: its bit 0x20 is set while the pin is low. The other bits follow their
    // inputs directly.
    r.Config = uint8_t((e.B0Reset ? 0x01 : 0) | (e.B1Sync ? 0x02 : 0) | (e.B4Enable ? 0x04 : 0) | (e.CT2 ? 0x08 : 0) |
                       (e.TriggerKante ? 0x10 : 0) | (e.EC1 ? 0 : 0x20) | (e.D7Takt ? 0x40 : 0) |
                       (e.DOUT[5] ? 0x80 : 0));
    // The choices 0, 1 and 2 become the codes 0, 1 and 3; a choice outside that range is sent as 3
    // too.
    r.VREFsel = uint8_t((e.VRefSel == 0 ? 0 : e.VRefSel == 1 ? 1 : 3) | (e.NurLesen ? 0x80 : 0));
    return r;
}

long double OutFreq(long double takt, const quirbafreq::TRequest& r)
{
    // A compare value of 255 reports 0 Hz in all four modes, so this comes before the mode is
    // looked at.
    if (r.Gen1_CMP == 255)
        return 0;
    switch ((r.Gen1_Mode_Source >> 4) & 3) {
    case 0:
        return takt / 512;
    case 1:
        return takt / 2 / 255;
    case 2:
        // Only this mode's frequency depends on the compare value: 18432000 Hz with a compare
        // value of 99 gives 18432000 / 2 / 100 = 92160 Hz.
        return takt / 2 / (r.Gen1_CMP + 1);
    default:
        return takt / 256;
    }
}

TFreqGeneratoren FreqGeneratoren(const quirbafreq::TRequest& r)
{
    // Clock in Hz for each value of the three source bits. Sources 0, 6 and 7 have no frequency
    // here, so F1 becomes 0 for them. Eight entries cover all that the mask below can yield.
    static constexpr std::array<long double, 8> takte{0, 18432000, 2304000, 288000, 72000, 18000, 0, 0};
    static constexpr std::array<long double, 4> basen{0.000125L, 0.0005L, 0.005L, 0.5L};
    TFreqGeneratoren g;
    g.F1 = OutFreq(takte[r.Gen1_Mode_Source & 7], r);
    const int modus = (r.Gen1_Mode_Source >> 4) & 3;
    // Modes 1 and 3 take the pulse width from the compare value, 64 giving 25 %; modes 0 and 2
    // have a fixed 50 %.
    g.PW1 = modus == 1 || modus == 3 ? std::rint(r.Gen1_CMP / 255.0L * 100) : 50;
    // With either time at 0 all three values stay 0, which also keeps the sum below from being a
    // zero divisor. Otherwise, for example, 200 high and 600 low on time base 1 (0.5 ms) give 0.1
    // s, 0.3 s and 25 %.
    if (r.Gen2_TH != 0 && r.Gen2_TL != 0) {
        const long double basis = basen[r.Gen1_Mode_Source >> 6];
        g.TH2 = r.Gen2_TH * basis;
        g.TL2 = r.Gen2_TL * basis;
        g.PW2 = std::rint((long double)r.Gen2_TH / (r.Gen2_TH + r.Gen2_TL) * 100);
    }
    g.PW3 = std::rint(r.Gen3_CMP / 255.0L * 100);
    return g;
}

long double FrequenzRunden(int gate, long double f)
{
    // The table has no row below 0.1, so seven digits apply there whatever the gate, even gate 0.
    if (f < 0.1L)
        return RoundToSignificant(7, f);
    if (gate == 0)
        return f;
    const auto spalte = std::find(kFreqGates.begin(), kFreqGates.end(), gate);
    // A gate time without a column in the table is rounded to seven digits instead of being read
    // past the end of a row.
    if (spalte == kFreqGates.end())
        return RoundToSignificant(7, f);
    // Steps down one row per decade and stops at the last. For f = 2537 and gate 63 the limits 1,
    // 10, 100 and 1000 are passed, giving row 4; column 4 there holds 3 digits, so the result is
    // 2540.
    size_t zeile = 0;
    for (long double grenze = 1; zeile + 1 < kFreqStellen.size() && f >= grenze; grenze *= 10)
        ++zeile;
    return RoundToSignificant(kFreqStellen[zeile][size_t(spalte - kFreqGates.begin())], f);
}

TFreqMessung FreqMessung(const TResponse& r)
{
    TFreqMessung m;
    // GateTime counts hundredths of a second: 500 counts at GateTime 50 are 1000 Hz. A GateTime of
    // 0 must not reach the division.
    long double f = r.GateTime == 0 ? 0 : r.FreqCount / (r.GateTime / 100.0L);
    // Widened before subtracting: as uint32_t a stamp smaller than its predecessor would wrap to a
    // huge time, whereas here it turns negative and a negative period is ignored below.
    const long double te = ((long double)r.Rampe - r.Flanke1) * kFreqTickS;
    const long double periode = ((long double)r.Flanke1 - r.Flanke0) * kFreqTickS;
    // A measured period takes precedence over the gate count. Stamps 7200 ticks apart are 0.1 s,
    // hence 10 Hz.
    if (periode > 0)
        f = 1 / periode;
    // No edge for ten periods: the signal stopped. Without a measured period the gate count holds.
    m.F = periode > 0 && te > 10 * periode ? 0 : FrequenzRunden(r.GateTime, f);
    // The raw count is shown only with gate 0. With a gate running it has already gone into f.
    m.CNT = r.GateTime == 0 ? r.FreqCount : 0;
    // Tests f, not m.F: after a signal has stopped F reads 0, yet T still gives the last measured
    // period and TE keeps growing. T also comes from the unrounded f.
    m.HatFrequenz = f != 0;
    m.T = m.HatFrequenz ? 1 / f : 0;
    m.TE = te;
    return m;
}

// Ownership of each port passes to t; the core keeps plain pointers, which are usable only as long
// as t holds the ports. The order of the calls fixes the order of the ports and, within a port,
// the pin positions the enums above rely on.
void TQuirbaFreqKern::PortsBauen(TIOInterface& t)
{
    // The generators' settings and the values they report back are no channels.
    auto port = [&t](const QString& name) {
        auto p = std::make_unique<TIOPort>();
        p->Name = name;
        p->KanalArt = TKanalArt::Kein;
        return t.neuerPort(std::move(p));
    };
    CounterPort = port(Translate(QStringLiteral("Zähler")));
    // The frequency is the reading (period and elapsed time follow from it), then the count;
    // the gate and the reset set it up.
    CounterPort->KanalFolge = {{1, TKanalArt::Analog}, {2, TKanalArt::Kein}, {1, TKanalArt::Zaehler}};
    freqPin(*CounterPort, "Frequency value [Hz]", "F", 5, pdInput);
    freqPin(*CounterPort, "Period [s]", "T", 5, pdInput);
    freqPin(*CounterPort, "Time ellapsed [s]", "TE", 5, pdInput);
    freqPin(*CounterPort, "Counter value", "CNT", 5, pdInput);
    freqPin(*CounterPort, "Gate select", "GT", 5, pdOutput);
    freqPin(*CounterPort, "Counter Reset", "|RES", 5, pdOutput);

    ADPort = t.neuerPort(std::make_unique<TQUIRBA_MultiAInPort>());

    auto digital = [&t](char c) {
        auto p = std::make_unique<TQUIRBA_MultiDigitalPort>();
        p->setPortChar(QLatin1Char(c));
        return t.neuerPort(std::move(p));
    };
    PortBIn = digital('B');
    PortCIn = digital('C');
    PortDIn = digital('D');

    DOPort = port(QStringLiteral("Digital OUT"));
    DOPort->KanalArt = TKanalArt::Digital;
    // The order is that of DOUT in TFreqEingaben, and FreqAnfrage derives each output's bit from
    // its position.
    for (const char* n : {"B2", "B3", "B5", "D3", "D6", "D7"})
        DOPort->neuerDigitalPin(QStringLiteral("DOUT ") + QLatin1String(n), QLatin1String(n), pdOutput);
    DOPort->fIstEingang = false;

    Gen1Port = port(QStringLiteral("Generator 1 @D6"));
    freqPin(*Gen1Port, "Clock Source select", "SC1", 7, pdOutput);
    freqPin(*Gen1Port, "Mode select", "MD1", 3, pdOutput);
    freqPin(*Gen1Port, "Compare value", "CP1", 255, pdOutput);
    freqPin(*Gen1Port, "Ext. clock enable", "EC1", 255, pdOutput);
    freqPin(*Gen1Port, "Frequency {Hz]", "F1", 255, pdInput);
    freqPin(*Gen1Port, "Pulse width [%]", "PW1", 255, pdInput);

    Gen2Port = port(QStringLiteral("Generator 2 @D3 Pulse"));
    freqPin(*Gen2Port, "Timebase select", "TB2", 3, pdOutput);
    freqPin(*Gen2Port, "Time High", "TH2", 65535, pdOutput);
    freqPin(*Gen2Port, "Time Low", "TL2", 65535, pdOutput);
    freqPin(*Gen2Port, "Cont./Single shot", "CT2", 5, pdOutput);
    freqPin(*Gen2Port, "Trigger/ Sync", "|TG2", 5, pdOutput);
    // This pin and the next carry the same short names as the two settings above, but report
    // seconds. The code tells them apart by index (kTH2s, kTL2s), not by name.
    freqPin(*Gen2Port, "Time high [s]", "TH2", 255, pdInput);
    freqPin(*Gen2Port, "Time low [s]", "TL2", 255, pdInput);
    freqPin(*Gen2Port, "Pulse width [%]", "PW2", 255, pdInput);

    Gen3Port = port(QStringLiteral("Generator 3 @B3) 72KHz PWM"));
    freqPin(*Gen3Port, "Compare value", "CP3", 255, pdOutput);
    freqPin(*Gen3Port, "Pulse width [%]", "PW3", 255, pdInput);
}

// Call it once per request: taking the edges changes the pins' remembered level, so a second call
// would no longer see them.
quirbafreq::TRequest TQuirbaFreqKern::AnfrageBauen(bool nurLesen)
{
    auto wert = [](TIOPort* p, int i) { return p->PinListe[size_t(i)]->GetStatus(); };
    auto hoch = [](TIOPort* p, int i) { return p->PinListe[size_t(i)]->getBoolStatus(); };
    // A falling edge since the last request, remembered in the pin: sent once.
    auto gefallen = [](TIOPort* p, int i) {
        TPin& pin = *p->PinListe[size_t(i)];
        const bool b = pin.getBoolStatus();
        // A pin that stays low yields true just once, at the first request after its fall. A low
        // pulse that begins and ends between two requests goes unnoticed.
        const bool kante = pin.AltBoolStatus && !b;
        pin.AltBoolStatus = b;
        return kante;
    };
    TFreqEingaben e;
    e.GT = wert(CounterPort, kGT);
    e.ResetKante = gefallen(CounterPort, kRES);
    for (size_t i = 0; i < e.DOUT.size(); ++i)
        e.DOUT[i] = hoch(DOPort, int(i));
    e.SC1 = wert(Gen1Port, kSC1);
    e.MD1 = wert(Gen1Port, kMD1);
    e.CP1 = wert(Gen1Port, kCP1);
    e.EC1 = hoch(Gen1Port, kEC1);
    e.TB2 = wert(Gen2Port, kTB2);
    e.TH2 = wert(Gen2Port, kTH2);
    e.TL2 = wert(Gen2Port, kTL2);
    e.CT2 = hoch(Gen2Port, kCT2);
    e.TriggerKante = gefallen(Gen2Port, kTG2);
    e.CP3 = wert(Gen3Port, 0);
    e.B0Reset = B0ResetcounterInput;
    e.B4Enable = B4CounterEnableInput;
    e.B1Sync = B1Gen2SyncTrgInput;
    e.D7Takt = D7GasteClkOOutput;
    e.VRefSel = ADPort->VRefSel;
    e.NurLesen = nurLesen;
    Request = FreqAnfrage(e);
    // Taken from the packed byte, so it holds the limited value: 12 on the gate pin gives 7.
    Gate = Request.Control & 7;

    // Computed from the packed request and not from the pins, so the reported values include the
    // rounding and limiting. A 9 on SC1, for instance, is reported as source 7, that is 0 Hz.
    const TFreqGeneratoren g = FreqGeneratoren(Request);
    Gen1Port->PinListe[kF1]->SetStatus(g.F1);
    Gen1Port->PinListe[kPW1]->SetStatus(g.PW1);
    Gen2Port->PinListe[kTH2s]->SetStatus(g.TH2);
    Gen2Port->PinListe[kTL2s]->SetStatus(g.TL2);
    Gen2Port->PinListe[kPW2]->SetStatus(g.PW2);
    Gen3Port->PinListe[1]->SetStatus(g.PW3);
    return Request;
}

void TQuirbaFreqKern::Anwenden(const TResponse& r)
{
    const TFreqMessung m = FreqMessung(r);
    auto& z = CounterPort->PinListe;
    z[kF]->SetStatus(m.F);
    z[kCNT]->SetStatus(m.CNT);
    z[kT]->SetStatus(m.T);
    if (m.HatFrequenz)
        z[kTE]->SetStatus(m.TE);
    for (size_t i = 0; i < r.ADC.size(); ++i) {
        TPin& p = *ADPort->PinListe[i];
        // VREF is in thousandths: 5000 makes a high value of 5. It is set anew with each reply, so
        // a reference changed in the dialog takes effect with the next reading.
        p.HighValue = ADPort->VREF / 1000.0L;
        p.setWandlerWert(r.ADC[i]);
    }
    PortBIn->SetPortWord(r.PinB);
    PortCIn->SetPortWord(r.PinC);
    // The two lowest bits of the byte are dropped; bit 2 becomes bit 0 of the port, so 0x0C
    // arrives as 0x03.
    PortDIn->SetPortWord(uint16_t(r.PinD >> 2));
}

void TQuirbaFreqKern::Begrenzen()
{
    ADPort->VRefSel = std::clamp(ADPort->VRefSel, 0, 2);
    ADPort->VREF = std::clamp(ADPort->VREF, 0, 5300);
}

// The values carry no names in the stream, so this order is the format. Lesen must take them in
// the same order, and a change here makes records already saved unreadable.
void TQuirbaFreqKern::Schreiben(TWriter& w, int32_t requestDelay) const
{
    w.WriteBoolean(B0ResetcounterInput);
    w.WriteBoolean(B4CounterEnableInput);
    w.WriteBoolean(B1Gen2SyncTrgInput);
    w.WriteBoolean(D7GasteClkOOutput);
    w.WriteInteger(requestDelay);
    w.WriteInteger(ADPort->VRefSel);
    w.WriteInteger(ADPort->VREF);
}

void TQuirbaFreqKern::Lesen(TReader& r, int32_t& requestDelay)
{
    B0ResetcounterInput = r.ReadBoolean();
    B4CounterEnableInput = r.ReadBoolean();
    B1Gen2SyncTrgInput = r.ReadBoolean();
    D7GasteClkOOutput = r.ReadBoolean();
    // Limited here because the delay belongs to the driver and Begrenzen does not reach it. A
    // negative stored value becomes 0.
    requestDelay = std::max(r.ReadInteger(), 0);
    ADPort->VRefSel = r.ReadInteger();
    ADPort->VREF = r.ReadInteger();
    Begrenzen();
}

void TQuirbaFreqKern::KonfigZeilen(TIOInterface& t, int32_t* requestDelay)
{
    auto* dlg = dynamic_cast<TPropDialog*>(t.KonfigDlg.get());
    if (!dlg)
        return;
    // A short-lived carrier for the analog port alone, used to get the reference rows from the
    // Pinnix code.
    TPinnixPorts referenz;
    referenz.AIN = ADPort;
    referenz.ReferenzZeilen(t);
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(Translate(QStringLiteral("Konfiguration")));
    // The rows are given the addresses of the options, and the delay's comes from the caller, so
    // both must outlive the dialog's use of them.
    s.AddCheckProp(QStringLiteral("B0 = RESET input (Counter)"), &B0ResetcounterInput);
    s.AddCheckProp(QStringLiteral("B4 = ENABLE input (Counter) "), &B4CounterEnableInput);
    s.AddCheckProp(QStringLiteral("B1 = SYNC/TRG input (Generator 2)"), &B1Gen2SyncTrgInput);
    s.AddCheckProp(QStringLiteral("D7 = CLOCK output (Gate)"), &D7GasteClkOOutput);
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddSpinProp(QStringLiteral("Request Delay [ms] "), requestDelay, 0, 5300, 90);
}

TQuirbaFreq::TQuirbaFreq()
{
    Name = QStringLiteral("QUIRBA Vexo / FREQ");
    Kern.PortsBauen(*this);
    OutputAnz = 8;
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

void TQuirbaFreq::SimStart()
{
    TVexoSerial::SimStart();
    // Keeps a time from an earlier run from delaying the first look at a reply in this one.
    Vorher = 0;
}

void TQuirbaFreq::MachEsJetzt()
{
    TCate* c = OffenerPort();
    if (!c)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    // A return inside the lambda leaves only the lambda, so nothing that must be skipped may be
    // placed after it.
    Geschuetzt([&] {
        if (Ausstehend()) {
            // Should the clock have gone back, the unsigned difference below would be huge and end
            // the wait at once. Resetting Vorher starts the wait again instead.
            if (jetzt < Vorher)
                Vorher = jetzt;
            if (jetzt - Vorher < PruefAbstandMs)
                return;
            Vorher = jetzt;
            if (Abholen(*c, jetzt) != TAntwort::Da)
                return;
            if (FreqAntwortLesen(Daten(), FreqAntwortLaenge, fResponse)) {
                AntwortErhalten();
                Kern.Anwenden(fResponse);
            } else {
                // fResponse and the pins keep the previous reading, since a rejected reply is not
                // copied out.
                AntwortVerworfen();
            }
            return;
        }
        if (!Bereit(jetzt) || Verzoegert(jetzt))
            return;
        RequestTime = jetzt;
        const auto bytes = Kern.AnfrageBauen(false).Bytes();
        Anfragen(*c, bytes.data(), FreqAnfrageLaenge, FreqAntwortLaenge, jetzt);
        // The first look at the reply thus comes 15 ms after sending at the earliest: sent at
        // 1000, looked for from 1015 on.
        Vorher = jetzt;
    });
}

void TQuirbaFreq::getKonfigData()
{
    TSerialInterface::getKonfigData();
    Kern.KonfigZeilen(*this, &RequestDelay);
}

void TQuirbaFreq::setKonfigData()
{
    TSerialInterface::setKonfigData();
    // Comes after the base class has finished with the dialog, so that the limits apply to the
    // values as entered.
    Kern.Begrenzen();
    RequestDelay = std::max(RequestDelay, 0);
}

void TQuirbaFreq::writeToStream(TWriter& w)
{
    // Goes straight to TIOInterface and writes the COM index itself; readFromStream mirrors both
    // steps.
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
    Kern.Schreiben(w, RequestDelay);
}

void TQuirbaFreq::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    setComIndex(r.ReadInteger());
    Kern.Lesen(r, RequestDelay);
    SetBasisAdresse();
}

TQuirbaFreqNet::TQuirbaFreqNet()
{
    Name = QStringLiteral("Lanbox / FREQ");
    Kern.PortsBauen(*this);
    OutputAnz = 8;
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

void TQuirbaFreqNet::SimStart()
{
    TLanboxInterface::SimStart();
    Vorher = 0;
}

void TQuirbaFreqNet::MachEsJetzt()
{
    if (!SimGestartet || isSleeping)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (Requested) {
        if (jetzt < Vorher)
            Vorher = jetzt;
        if (jetzt - Vorher < TQuirbaFreq::PruefAbstandMs)
            return;
        uint8_t antwort[FreqAntwortLaenge];
        const TAntwort a = Antwort(antwort, FreqAntwortLaenge, jetzt);
        // Vorher stays as it is here, so once the first 15 ms are over each further call looks
        // again. The serial driver waits another 15 ms between looks.
        if (a == TAntwort::Wartet)
            return;
        Vorher = jetzt;
        if (a != TAntwort::Da)
            return; // the counter pins keep their values
        if (FreqAntwortLesen(antwort, FreqAntwortLaenge, fResponse)) {
            AntwortAngenommen();
            Kern.Anwenden(fResponse);
        } else {
            AntwortVerworfen(jetzt);
        }
        return;
    }
    if (!AnfrageFaellig(jetzt))
        return;
    // The generator pins follow the request also when it cannot go out.
    const auto bytes = Kern.AnfrageBauen(NurLesen).Bytes();
    // The read-only wish travels inside the request, as bit 7 of VREFsel; the request is sent
    // either way.
    Tunneln(bytes.data(), FreqAnfrageLaenge, FreqAntwortLaenge, jetzt);
    Vorher = jetzt;
}

void TQuirbaFreqNet::getKonfigData()
{
    TLanboxInterface::getKonfigData();
    Kern.KonfigZeilen(*this, &RequestDelay);
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PropScrollBox().AddCheckProp(SprachIndex == 0 ? QStringLiteral("Schreibzugriff verbieten")
                                                           : QStringLiteral("Prohibit Write Access"),
                                          &NurLesen);
}

void TQuirbaFreqNet::setKonfigData()
{
    TLanboxInterface::setKonfigData();
    Kern.Begrenzen();
    RequestDelay = std::max(RequestDelay, 0);
}

void TQuirbaFreqNet::writeToStream(TWriter& w)
{
    TLanboxInterface::writeToStream(w);
    Kern.Schreiben(w, RequestDelay);
    // Follows the part shared with the serial driver, so Kern.Lesen can read that part unchanged
    // before NurLesen is fetched.
    w.WriteBoolean(NurLesen);
}

void TQuirbaFreqNet::readFromStream(TReader& r)
{
    TLanboxInterface::readFromStream(r);
    Kern.Lesen(r, RequestDelay);
    NurLesen = r.ReadBoolean();
    SetBasisAdresse();
}
