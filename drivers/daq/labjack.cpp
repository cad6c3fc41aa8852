/*
 * Drives LabJack UE9, U3 and U6 boxes through one library, with the differences between the kinds
 * held in TLJBoxArt and in the option words of the pins. The constructors build the ports and
 * pins; SimStart opens the box, sets up timers and counters and marks the lines they occupy, and
 * the ports then configure their own lines. In a pass, MachEsJetzt lets the ports add requests to
 * a common list, has GoOne carry it out and then collects the results. AltStatus of an output pin
 * holds the value last sent, and LJUnbekannt in it forces the value out again. Library errors run
 * through Bibliotheksfehler, which counts them and reports a new outage.
 */
#include "drivers/daq/labjack.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds a set of timer modes with bit i for mode i: {0, 1, 7} gives 1 + 2 + 128 = 131. The modes
// must lie in 0 .. 31 to fit the word.
constexpr uint32_t ljModi(std::initializer_list<int> modi)
{
    uint32_t m = 0;
    for (int i : modi)
        m |= 1u << i;
    return m;
}

// The analog input range codes of the UE9 (unipolar by range index, bipolar) and of the U6.
constexpr std::array<int32_t, 4> ljUE9Bereiche{103, 105, 107, 109};
constexpr int32_t ljUE9Bipolar = 3;
// Upper voltage limits under the same index as ljUE9Bereiche: index 2 is code 107 and 1.25 V. The
// range list in PinConfigClick follows this order too.
constexpr std::array<long double, 4> ljUE9Grenzen{5.0L, 2.5L, 1.25L, 0.625L};
// Indexed by the range choice of a U6 input in PinConfigClick: choice 1, "+/- 1.0 V", goes to the
// library as 8.
constexpr std::array<int32_t, 4> ljU6Bereiche{2, 8, 10, 11};
// The U3's negative channels 17 and 18 ("V ref", "0 - 3.6") as the library numbers them.
constexpr int32_t ljU3VRef = 30;
constexpr int32_t ljU3Bis36 = 32;

// The lower bound must not exceed the upper one, as std::clamp demands.
int32_t ljKlemme(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

const QStringList& ljUE9ClockStrings()
{
    static const QStringList items = {QStringLiteral("750 kHz"), QStringLiteral("48 MHz")};
    return items;
}

// The index is the value kept in the ljoNeg option: 0 single ended, 1 to 8 FIO0 to FIO7, 9 to 16
// EIO0 to EIO7, 17 and 18 the two special channels. Request relies on this order.
const QStringList& ljU3NegStrings()
{
    static const QStringList items = [] {
        QStringList l{QStringLiteral("Single ended")};
        for (int n = 0; n < 8; ++n)
            l << QStringLiteral("FIO%1").arg(n);
        for (int n = 0; n < 8; ++n)
            l << QStringLiteral("EIO%1").arg(n);
        l << QStringLiteral("V ref") << QStringLiteral("0 - 3.6");
        return l;
    }();
    return items;
}

} // namespace

// The values are given by position and must follow the member order of TLJBoxArt. The code below
// branches on members such as MitPinOffset and NegKanal, so a changed value here changes the
// behaviour of that kind of box.
const TLJBoxArt TLJBox::UE9{9, 6, 8, false, 0, ljModi({0, 1, 7}), false, false, false, false, false, 0, 0.3};
const TLJBoxArt TLJBox::U3{3, 2, 16, true, 20, ljModi({0, 1, 6, 7}), false, true, true, true, false, 1, 0.3};
const TLJBoxArt TLJBox::U6{6, 4, 16, true, 20, ljModi({0, 1, 6, 7}), true, false, true, true, true, 2, 5.0};

// --- ports ---------------------------------------------------------------------------------

TLJPort::TLJPort(TLJBox& b, QString klasse, Art a, QChar portChar, int basis)
    : box(b), art(a), PortChar(portChar), kanalbasis(basis), fKlasse(std::move(klasse))
{
}

bool TLJPort::RichtungWaehlbar(const TPin& p) const
{
    // The UE9's digital ports and the U3's and U6's digital lines choose a direction; the U3's
    // flexible lines choose theirs among their modes; the U6's analog inputs, the DACs and the
    // buzzer have none.
    if (art == ljDigital)
        return true;
    if (art != ljFlex || PortChar == u'B')
        return false;
    // Class 1 is a plain digital line, class 0 a flexible or analog one, class 2 a DAC. A U3 FIO
    // line has class 0 and may choose; a U6 AIN line has class 0 as well but a different NegKanal,
    // so it may not.
    const int32_t klasse = p.Options[ljoKlasse];
    return klasse == 1 || (klasse == 0 && box.art.NegKanal == 1);
}

// The kind of port fixes the mode, except on ljFlex ports, where the pin's option word holds it.
// On a ljDigital port Direction alone decides, so a change there needs no second entry.
int32_t TLJPort::modus(const TPin& p) const
{
    switch (art) {
    case ljAIn:
        return ljmAIn;
    case ljDac:
        return ljmDac;
    case ljDigital:
        return p.Direction == pdOutput ? ljmDigOut : ljmDigIn;
    case ljTimerCounter:
        return ljmTimerCounter;
    case ljFlex:
        break;
    }
    return p.Options[ljoModus];
}

// An index outside the pin list is ignored. The sign is tested first because the cast to size_t
// would turn -1 into a huge number.
void TLJPort::SetzeBelegt(int linie, bool belegt)
{
    if (linie >= 0 && size_t(linie) < PinListe.size())
        PinListe[size_t(linie)]->Options[ljoBelegt] = belegt ? 1 : 0;
}

void TLJPort::SimStart()
{
    TIOPort::SimStart();
    // Without an open box there is no valid handle, so no library call may follow.
    if (!box.Offen)
        return;
    auto ePut = LJEntry<lj::EPut>(ljEPut);
    if (art == ljAIn) {
        // The UE9's ranges: one call per line, at the start only.
        auto eGet = LJEntry<lj::EGet>(ljEGet);
        // The range travels in through code, the value argument of eGet. A bipolar line sends
        // ljUE9Bipolar whatever its range option says; a unipolar one with option 1 sends 105.
        for (size_t i = 0; i < PinListe.size(); ++i) {
            const TPin& p = *PinListe[i];
            double code = p.Polarity == ppBipolar ? ljUE9Bipolar
                                                  : ljUE9Bereiche[size_t(ljKlemme(p.Options[2], 0, 3))];
            const int32_t f = eGet(DeviceHandle, lj::AInRange, linie(i), &code, 0);
            if (f != lj::NoError)
                box.Bibliotheksfehler(f, "eGet");
        }
        return;
    }
    // The timer values follow two counter readings, two resets and the timer readings. With two
    // timers they are pins 6 and 7.
    if (art == ljTimerCounter) {
        // The start reset the box's timers: a timer value that only goes out on change is sent
        // again in the first list.
        for (int j = 0; j < box.MaxTimers(); ++j)
            PinListe[size_t(4 + box.MaxTimers() + j)]->AltStatus = LJUnbekannt;
        return;
    }
    if (PortChar == u'B')
        return; // the buzzer keeps what it last sent, across runs
    const bool digital = PortChar == u'C' || PortChar == u'E' || PortChar == u'F';
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& p = *PinListe[i];
        // The direction wins over the stored mode: a flexible line that was made an output is
        // driven as a digital output, since modus reads the option word.
        if (art == ljFlex && digital && p.Direction == pdOutput)
            p.Options[ljoModus] = ljmDigOut;
        // The start reset the box's lines: every output goes out in the first list.
        p.AltStatus = LJUnbekannt;
        // DAC and digital ports are done once their pins are marked. A line held by a timer or
        // counter is skipped, because configuring it here would work against the setup the box has
        // just made.
        if (art != ljFlex || p.Options[ljoBelegt] != 0)
            continue;
        int32_t f = lj::NoError;
        switch (modus(p)) {
        case ljmDigIn:
        case ljmDigOut:
            f = ePut(DeviceHandle, lj::AnalogEnable, linie(i), 0.0, 0);
            break;
        case ljmAIn:
            f = ePut(DeviceHandle, lj::AnalogEnable, linie(i), 1.0, 0);
            // A box with selectable analog ranges gets the range after the line has been made
            // analog. Index 3 sends 11, and an index outside the table sends 2, the same code as
            // index 0.
            if (f == lj::NoError && box.art.AnalogBereich) {
                const int32_t b = p.Options[ljoBereich];
                const int32_t code = b >= 0 && b < int32_t(ljU6Bereiche.size()) ? ljU6Bereiche[size_t(b)] : 2;
                f = ePut(DeviceHandle, lj::AInRange, linie(i), code, 0);
            }
            break;
        case ljmDac:
            // A disabled DAC is switched off here with 0; Request then leaves it out.
            f = ePut(DeviceHandle, lj::DacEnable, linie(i), p.Options[ljoAus] != 0 ? 0.0 : 1.0, 0);
            break;
        default:
            break;
        }
        // An error is reported and the loop goes on, so one failing line does not keep the others
        // from being set up.
        if (f != lj::NoError)
            box.Bibliotheksfehler(f, "ePut");
    }
}

void TLJPort::buzzer(TPin& p, lj::AddRequest add)
{
    const long double wert = p.GetStatus();
    if (wert == p.AltStatus)
        return;
    // Period 50 asks the box to stop the buzzer; any other period (0 counts as 50) sounds it.
    double periode = std::nearbyint(double(wert)) * 10.0;
    int32_t f;
    // A pin value of 5 gives 50 and stops the buzzer. A value of 0 comes here as 0, is raised to
    // 50 below and sounds, and 3.2 is rounded to 3 and gives 30.
    if (periode == 50.0) {
        f = add(DeviceHandle, lj::Buzzer, 0, 0.0, 0, 0.0);
    } else {
        if (periode == 0.0)
            periode = 50.0;
        f = add(DeviceHandle, lj::Buzzer, 1, periode, 0, 0.0);
    }
    // The value is remembered when the request was accepted; after a failure the next pass tries
    // again.
    if (f == lj::NoError)
        p.AltStatus = wert;
    else
        box.Bibliotheksfehler(f, "AddRequest");
}

// Only fills the library's list. The exchange with the box happens in the GoOne of
// TLJBox::MachEsJetzt, so values set here are not out yet when this returns.
void TLJPort::Request()
{
    if (art == ljTimerCounter)
        return;
    auto add = LJEntry<lj::AddRequest>(ljAddRequest);
    const int32_t h = DeviceHandle;
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& p = *PinListe[i];
        // Disabled lines and lines held by a timer or counter stay out of the list; MachEsJetzt
        // tests the same two options before it asks for results.
        if (p.Options[ljoAus] != 0 || p.Options[ljoBelegt] != 0)
            continue;
        const int32_t line = linie(i);
        int32_t f = lj::NoError;
        switch (modus(p)) {
        case ljmDigIn:
            f = add(h, lj::DigIn, line, 0.0, 0, 0.0);
            break;
        case ljmDigOut: {
            const long double v = p.getBoolStatus() ? 1.0L : 0.0L;
            // Depending on the kind of box, an output goes out on change or in each pass.
            // LJUnbekannt in AltStatus makes the comparison fail and so forces a send.
            if (box.art.AusgaengeBeiAenderung && v == p.AltStatus)
                break;
            f = add(h, lj::DigOut, line, double(v), 0, 0.0);
            // Noted as sent when the request enters the list, before GoOne. If GoOne fails,
            // Vergessen takes the note back.
            if (f == lj::NoError)
                p.AltStatus = v;
            break;
        }
        case ljmAIn: {
            const int32_t neg = p.Options[ljoNeg];
            if (box.art.NegKanal == 1 && neg >= 1 && neg <= 18)
                f = add(h, lj::AInDiff, line, 0.0, neg == 17 ? ljU3VRef : neg == 18 ? ljU3Bis36 : neg - 1, 0.0);
            else if (box.art.NegKanal == 2 && neg != 0)
                f = add(h, lj::AInDiff, line, 0.0, line + 1, 0.0);
            else
                f = add(h, lj::AIn, line, 0.0, 0, 0.0);
            break;
        }
        case ljmDac: {
            const long double v = p.GetStatus();
            // DAC values go out on change for all kinds of box, unlike the digital outputs.
            if (v == p.AltStatus)
                break;
            f = add(h, lj::DacOut, line, double(v), 0, 0.0);
            if (f == lj::NoError)
                p.AltStatus = v;
            break;
        }
        // The method reports its own errors, so f stays without error here and nothing is reported
        // twice.
        case ljmBuzzer:
            buzzer(p, add);
            break;
        default:
            break;
        }
        if (f != lj::NoError)
            box.Bibliotheksfehler(f, "AddRequest");
    }
}

// Collects what Request asked for and therefore has to run after a successful GoOne. Outputs, DACs
// and timers are passed over, the timers because TimerCounterResults reads them.
void TLJPort::MachEsJetzt()
{
    if (art == ljTimerCounter || art == ljDac)
        return;
    auto get = LJEntry<lj::GetResult>(ljGetResult);
    // Read once, so the pins taken in this pass carry the same time.
    const int64_t zeit = platform::passCounter();
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& p = *PinListe[i];
        if (p.Direction != pdInput)
            continue;
        // Nothing was asked for these lines, so there is no result to fetch; the input shows 0
        // instead of an old value.
        if (p.Options[ljoAus] != 0 || p.Options[ljoBelegt] != 0) {
            p.SetStatus(0);
            continue;
        }
        const int32_t m = modus(p);
        if (m != ljmDigIn && m != ljmAIn)
            continue;
        // The result is looked up by request type and line, so the choice between single ended and
        // differential has to come out as it did in Request.
        const bool diff = m == ljmAIn && box.art.NegKanal != 0 && p.Options[ljoNeg] != 0;
        const int32_t typ = m == ljmDigIn ? lj::DigIn : diff ? lj::AInDiff : lj::AIn;
        double r = 0;
        const int32_t f = get(DeviceHandle, typ, linie(i), &r);
        if (f != lj::NoError) {
            box.Bibliotheksfehler(f, "GetResult");
            continue; // the pin keeps its value
        }
        TIOInterface::AufrufGelungen();
        if (m == ljmDigIn)
            p.setBoolStatus(r > 0.5);
        else
            p.SetStatus(r);
        p.TimeCount = zeit;
    }
}

// Called when a list did not reach the box. It covers the timer values, the DACs and the buzzer
// too, since their pins are outputs.
void TLJPort::Vergessen()
{
    for (auto& p : PinListe)
        if (p->Direction == pdOutput)
            p->AltStatus = LJUnbekannt;
}

// --- driver --------------------------------------------------------------------------------

TLJBox::TLJBox(const TLJBoxArt& a) : art(a)
{
    LoadLabJackUDLibrary(); // quietly: the dialog and the start report a missing library
    SetHelpContext(18820);
    // Defaults for the kinds with a movable timer block. Clock base 2 is undivided, so counter 0
    // stays usable; from 3 on SimStart switches it off.
    if (art.MitPinOffset) {
        TIMER_CLOCK_BASE = 2;
        TIMER_COUNTER_PIN_OFFSET = 4;
    }
}

// Gives back a handle that is still open; after a SimStop there is nothing left to do.
TLJBox::~TLJBox() { schliessen(); }

// The port list owns the new port. The reference lets the constructors add pins afterwards.
TLJPort& TLJBox::neuerLJPort(const QString& klasse, TLJPort::Art a, QChar c, int basis, const QString& name)
{
    auto* port = neuerPort(std::make_unique<TLJPort>(*this, klasse, a, c, basis));
    port->Name = name;
    return *port;
}

// Lays the pins out in a fixed order: two counter readings, two resets, MaxTimers readings,
// MaxTimers values. TLJPort::SimStart, TimerCounterRequests and TimerCounterResults address them
// by position, so this order must not change alone.
void TLJBox::neuerTimerCounterPort(bool vorne)
{
    const QString klasse = art.DeviceType == UE9.DeviceType ? QStringLiteral("TLabJack_UE9CounterTimerPort")
                           : art.DeviceType == U3.DeviceType ? QStringLiteral("TU3FlexiblePort")
                                                             : QStringLiteral("TU6FlexiblePort");
    auto port = std::make_unique<TLJPort>(*this, klasse, TLJPort::ljTimerCounter, u'T', 0);
    if (art.MitPinOffset)
        port->Name = QStringLiteral("Timer/Counter");
    // The counters' and the timers' readings; the resets and the timers' values set nothing up
    // that reads.
    port->KanalFolge = {{2, TKanalArt::Zaehler}, {2, TKanalArt::Kein}, {art.MaxTimers, TKanalArt::Zaehler}};
    port->KanalArt = TKanalArt::Kein;
    auto pin = [&](const QString& name, const QString& kurz, TPinDirection d, long double hi, bool digital) {
        TPin* p = port->neuerPin(name, kurz, 0, hi, false);
        p->Direction = d;
        p->PinType = digital ? ptDigital : ptAnalogue;
        p->Options[ljoModus] = ljmTimerCounter;
    };
    for (int k = 0; k < 2; ++k)
        pin(QStringLiteral("Counter %1 Read").arg(k), QStringLiteral("CNT%1").arg(k), pdInput, 5.0L, false);
    for (int k = 0; k < 2; ++k)
        pin(QStringLiteral("Counter %1 Reset").arg(k), QStringLiteral("|RST%1").arg(k), pdOutput, 5.0L, true);
    for (int j = 0; j < art.MaxTimers; ++j)
        pin(QStringLiteral("Timer %1 Read").arg(j), QStringLiteral("T%1R").arg(j), pdInput, 5.0L, false);
    for (int j = 0; j < art.MaxTimers; ++j)
        pin(QStringLiteral("Timer %1 Value").arg(j), QStringLiteral("T%1V").arg(j), pdOutput, 255.0L, false);
    // Taken before the pointer is moved away below; the port list owns the port and
    // CounterTimerPort merely points to it.
    CounterTimerPort = port.get();
    // The UE9 variant with timers adds this port after its base class has built the others, so it
    // must be inserted to come first. The caller then refreshes the pin list and the handles.
    if (vorne)
        PortListe.insert(PortListe.begin(), std::move(port));
    else
        neuerPort(std::move(port));
}

// Copies the box's handle into the ports, which pass it to the library themselves. It has to run
// again whenever the handle changes or a port is added.
void TLJBox::SetBasisAdresse()
{
    TIOInterface::SetBasisAdresse();
    for (auto& port : PortListe)
        static_cast<TLJPort&>(*port).DeviceHandle = DeviceHandle;
}

bool TLJBox::CheckDLL()
{
    if (LoadLabJackUDLibrary())
        return true;
    ShowDriverRequiredMessage(Name, LabJackUDBibliothek());
    return false;
}

void TLJBox::Bibliotheksfehler(int32_t code, const char* eintrag)
{
    TIOInterface::AufrufFehlgeschlagen();
    LibFehler = true;
    ++LibFehlerAnzahl;
    LibFehlerCode = code;
    // Errors are counted at any time, but a message needs a running simulation and a new outage.
    // SimStart therefore sets SimGestartet before it opens the box.
    if (!SimGestartet || !AusfallNeu())
        return;
    Ausfall(IPString, SprachText("Die LabJack-Bibliothek meldet bei %1 für die Adresse \"%2\" den Fehler %3. Die "
                               "Eingänge behalten ihre Werte.",
                               "The LabJack library reports error %3 in %1 for address \"%2\". The inputs keep "
                               "their values.",
                               "La bibliothèque LabJack signale l'erreur %3 dans %1 pour l'adresse \"%2\". Les "
                               "entrées gardent leurs valeurs.")
                        .arg(QString::fromLatin1(eintrag), IPString)
                        .arg(code));
}

// Offen is cleared first, which makes a second call harmless. The handle goes back to the library
// only while that is loaded, since its entries cannot be called otherwise.
void TLJBox::schliessen()
{
    if (!Offen)
        return;
    Offen = false;
    if (LabJackUDLoaded())
        LJSchliessen(DeviceHandle);
}

void TLJBox::SimStart()
{
    // The resets are taken as low at the start, so a reset pin that is low in the first pass
    // clears nothing. It has to go high and then low.
    RST0Alt = false;
    RST1Alt = false;
    LibFehler = false;
    LibFehlerAnzahl = 0;
    LibFehlerCode = 0;
    // A handle left from an earlier run is given back before a new one is fetched.
    schliessen();
    // Settings from a file or the dialog, kept within what the box has.
    NUMBER_TIMERS_ENABLED = CounterTimerPort ? ljKlemme(NUMBER_TIMERS_ENABLED, 0, art.MaxTimers) : 0;
    TIMER_COUNTER_PIN_OFFSET = art.MitPinOffset ? ljKlemme(TIMER_COUNTER_PIN_OFFSET, 0, 15) : 0;
    TIMER_CLOCK_BASE =
        ljKlemme(TIMER_CLOCK_BASE, 0, int32_t((art.MitPinOffset ? LJClockBaseStrings() : ljUE9ClockStrings()).size()) - 1);
    // lesen stores clock base and divisor unchecked, so they are limited here: a divisor of 0
    // becomes 1 and 300 becomes 255.
    TIMER_CLOCK_DIVISOR = ljKlemme(TIMER_CLOCK_DIVISOR, 1, 255);
    if (!CounterTimerPort) {
        Counter0Enabled = false;
        Counter1Enabled = false;
    }
    // A divided clock takes counter 0's line on the U3 and U6.
    if (art.MitPinOffset && TIMER_CLOCK_BASE >= 3)
        Counter0Enabled = false;
    SimGestartet = true; // the messages below belong to this run
    // If the library or the box is missing, Offen stays false and the start goes on. The pins
    // exist and the run works, but MachEsJetzt then returns at once.
    if (CheckDLL()) {
        int32_t h = 0;
        const int32_t f = LJOeffnen(art.DeviceType, IPString, h);
        if (f == lj::NoError) {
            Offen = true;
            DeviceHandle = h;
        } else {
            IOWarnung(Name, SprachText("Der LabJack an der Adresse \"%1\" lässt sich nicht öffnen (Fehler %2). Der "
                                       "Treiber bleibt in diesem Lauf untätig.",
                                       "The LabJack at address \"%1\" cannot be opened (error %2). The driver "
                                       "stays inactive in this run.",
                                       "Le LabJack à l'adresse \"%1\" ne peut pas être ouvert (erreur %2). Le "
                                       "pilote reste inactif pendant cette exécution.")
                                .arg(IPString)
                                .arg(f));
        }
    }
    // The ports need the new handle before their own start uses it.
    SetBasisAdresse();
    if (Offen) {
        const int32_t h = DeviceHandle;
        auto ePut = LJEntry<lj::EPut>(ljEPut);
        auto add = LJEntry<lj::AddRequest>(ljAddRequest);
        // Reports a failed step and carries on, so the remaining settings are still sent.
        auto pruefe = [this](int32_t f, const char* e) {
            if (f != lj::NoError)
                Bibliotheksfehler(f, e);
        };
        // This reset runs at once and precedes the settings. Everything from here to GoOne that is
        // passed to add is collected and takes effect with that call.
        pruefe(ePut(h, lj::PinConfigReset, 0, 0.0, 0), "ePut");
        if (art.MitPinOffset)
            pruefe(add(h, lj::PutConfig, lj::PinOffset, TIMER_COUNTER_PIN_OFFSET, 0, 0.0), "AddRequest");
        for (int k = 0; k < 2; ++k)
            if (k == 0 ? Counter0Enabled : Counter1Enabled)
                pruefe(add(h, lj::CounterEnable, k, 1.0, 0, 0.0), "AddRequest");
        // The mode is limited again on its way out, because the dialog writes to TimerModes
        // directly.
        for (int j = 0; j < NUMBER_TIMERS_ENABLED; ++j)
            pruefe(add(h, lj::TimerMode, j, ljKlemme(TimerModes[size_t(j)], 0, 13), 0, 0.0), "AddRequest");
        pruefe(add(h, lj::PutConfig, lj::ClockDivisor, TIMER_CLOCK_DIVISOR, 0, 0.0), "AddRequest");
        // The setting is an index into the list of clocks, and TaktWertPlus shifts it to the
        // library's numbering. With a shift of 20, index 2 goes out as 22.
        pruefe(add(h, lj::PutConfig, lj::ClockBase, TIMER_CLOCK_BASE + art.TaktWertPlus, 0, 0.0), "AddRequest");
        pruefe(add(h, lj::PutConfig, lj::NumberTimers, NUMBER_TIMERS_ENABLED, 0, 0.0), "AddRequest");
        pruefe(add(h, lj::DacEnable, 1, 1.0, 0, 0.0), "AddRequest");
        pruefe(LJEntry<lj::GoOne>(ljGoOne)(h), "GoOne");
    }
    // Worked out from the limited settings above, so the marked lines agree with what was sent to
    // the box.
    Belegung = LJBelegung(TIMER_COUNTER_PIN_OFFSET, NUMBER_TIMERS_ENABLED, Counter0Enabled, Counter1Enabled,
                          art.BelegLinien);
    for (auto& port : PortListe) {
        auto& lp = static_cast<TLJPort&>(*port);
        // The marks are made for the F and E ports, looked up by linie and not by the pin's index,
        // since the E port starts at a higher line. Each run writes them anew, so a line freed by
        // changed settings loses its mark.
        if ((lp.PortChar == u'F' || lp.PortChar == u'E') && lp.art != TLJPort::ljAIn)
            for (size_t i = 0; i < lp.PinListe.size(); ++i)
                lp.SetzeBelegt(int(i), Belegung.belegt[size_t(lp.linie(i))]);
    }
    // Comes last, because TLJPort::SimStart reads both the occupied marks and the handle.
    TIOInterface::SimStart();
}

void TLJBox::SimStop()
{
    // Some kinds of box have their counters and timers switched off before the handle is closed.
    // The return codes are dropped, as the run is over anyway.
    if (Offen && LabJackUDLoaded() && art.StopAbschalten) {
        auto ePut = LJEntry<lj::EPut>(ljEPut);
        for (int k = 0; k < 2; ++k)
            if (k == 0 ? Counter0Enabled : Counter1Enabled)
                ePut(DeviceHandle, lj::CounterEnable, k, 0.0, 0);
        ePut(DeviceHandle, lj::PutConfig, lj::NumberTimers, 0.0, 0);
    }
    schliessen();
    TIOInterface::SimStop();
}

// Adds the requests of counters and timers to the list. TimerCounterResults fetches the answers
// after GoOne under the same conditions, an enabled counter or a timer number below
// NUMBER_TIMERS_ENABLED.
void TLJBox::TimerCounterRequests()
{
    if (!CounterTimerPort)
        return;
    auto add = LJEntry<lj::AddRequest>(ljAddRequest);
    auto& pins = CounterTimerPort->PinListe;
    const int32_t h = DeviceHandle;
    auto pruefe = [this](int32_t f) {
        if (f != lj::NoError)
            Bibliotheksfehler(f, "AddRequest");
    };
    for (int k = 0; k < 2; ++k) {
        if (!(k == 0 ? Counter0Enabled : Counter1Enabled))
            continue;
        pruefe(add(h, lj::CounterIn, k, 0.0, 0, 0.0));
        const bool hoch = pins[size_t(2 + k)]->getBoolStatus();
        bool& alt = k == 0 ? RST0Alt : RST1Alt;
        // Without an edge there is nothing to do. For the levels high, high, low, low the counter
        // is cleared once, in the third pass.
        if (hoch == alt)
            continue;
        if (!hoch) { // the reset is active low: a falling edge clears the counter
            pruefe(add(h, lj::CounterReset, k, 1.0, 0, 0.0));
            // On a box with QuadraturReset, timer k in mode 8 is set to 0 together with counter k,
            // so one reset pin serves both.
            if (art.QuadraturReset && TimerModes[size_t(k)] == 8)
                pruefe(add(h, lj::TimerValue, k, 0.0, 0, 0.0));
        }
        alt = hoch;
    }
    for (int j = 0; j < NUMBER_TIMERS_ENABLED; ++j) {
        const int32_t m = TimerModes[size_t(j)];
        // Tests whether this mode takes a value. The range check comes first because a shift by 32
        // or more is undefined. With the mask 131, mode 7 passes and mode 6 does not.
        if (m >= 0 && m < 32 && (art.TimerWertModi >> m) & 1u) {
            TPin& v = *pins[size_t(4 + art.MaxTimers + j)];
            const long double wert = v.GetStatus();
            // With TimerWertBeiAenderung the value goes out on change, otherwise in each pass.
            // AltStatus is updated after an accepted request, so a failed one is repeated.
            if (!art.TimerWertBeiAenderung || wert != v.AltStatus) {
                const int32_t f = add(h, lj::TimerValue, j, double(wert), 0, 0.0);
                pruefe(f);
                if (f == lj::NoError)
                    v.AltStatus = wert;
            }
        }
        // The reading is requested for each enabled timer, whether or not its mode takes a value.
        pruefe(add(h, lj::TimerIn, j, 0.0, 0, 0.0));
    }
}

void TLJBox::TimerCounterResults()
{
    if (!CounterTimerPort)
        return;
    auto get = LJEntry<lj::GetResult>(ljGetResult);
    auto& pins = CounterTimerPort->PinListe;
    const int64_t zeit = platform::passCounter();
    auto lies = [&](TPin& p, bool aktiv, int32_t typ, int32_t kanal) {
        // A counter or timer that is off was not requested and shows 0. A failed reading, in
        // contrast, leaves the pin as it was.
        if (!aktiv) {
            p.SetStatus(0);
            return;
        }
        double r = 0;
        const int32_t f = get(DeviceHandle, typ, kanal, &r);
        if (f != lj::NoError) {
            Bibliotheksfehler(f, "GetResult");
            return;
        }
        AufrufGelungen();
        // Rounds and keeps the low 32 bits as an unsigned number: -1 shows as 4294967295, and
        // 4294967297 shows as 1.
        p.SetStatus(uint32_t(int64_t(std::llround(r))));
        p.TimeCount = zeit;
    };
    for (int j = 0; j < art.MaxTimers; ++j)
        lies(*pins[size_t(4 + j)], j < NUMBER_TIMERS_ENABLED, lj::TimerIn, j);
    lies(*pins[0], Counter0Enabled, lj::CounterIn, 0);
    lies(*pins[1], Counter1Enabled, lj::CounterIn, 1);
}

void TLJBox::MachEsJetzt()
{
    if (!Offen || isSleeping)
        return;
    // One sleeping port holds the whole box, since the ports share a single exchange.
    for (auto& port : PortListe)
        if (port->isSleeping)
            return;
    // Each port is a function of its own: one whose request or result failed rests, its
    // requests stay out of the list meanwhile, and the others keep their pace. The exchange
    // itself is the whole box's. The timers' and counters' requests go last, their results first.
    const auto fragen = [this](TIOPort& port) {
        auto& p = static_cast<TLJPort&>(port);
        const TFunktion funktion{p.AufrufTakt};
        // Remembers that the port was allowed to fill the list in this pass. Results are fetched
        // just for such ports, as the others have nothing waiting.
        p.Gefragt = bool(funktion);
        if (funktion && &p == CounterTimerPort)
            TimerCounterRequests();
        else if (funktion)
            p.Request();
    };
    const auto nehmen = [this](TIOPort& port) {
        auto& p = static_cast<TLJPort&>(port);
        // A request that failed rests its port: no results are taken for it.
        const TFunktion funktion{p.AufrufTakt};
        if (p.Gefragt && funktion && &p == CounterTimerPort)
            TimerCounterResults();
        else if (p.Gefragt && funktion)
            p.MachEsJetzt();
    };
    for (auto& port : PortListe)
        if (port.get() != CounterTimerPort)
            fragen(*port);
    if (CounterTimerPort)
        fragen(*CounterTimerPort);
    // Carries out the whole list in one exchange. Its success says nothing about single requests;
    // their errors come from GetResult.
    const int32_t f = LJEntry<lj::GoOne>(ljGoOne)(DeviceHandle);
    if (f != lj::NoError) {
        // Nothing of the list reached the box: the inputs keep their values, the outputs go
        // out again with the next list.
        Bibliotheksfehler(f, "GoOne");
        for (auto& port : PortListe)
            static_cast<TLJPort&>(*port).Vergessen();
    } else {
        AufrufGelungen();
        if (CounterTimerPort)
            nehmen(*CounterTimerPort);
        for (auto& port : PortListe)
            if (port.get() != CounterTimerPort)
                nehmen(*port);
    }
    mySleep(art.PauseMs);
}

// Without the library the dialog is not opened, and 2 is returned after the message.
int TLJBox::DoKonfigDlg()
{
    if (!CheckDLL())
        return 2;
    return TIOInterface::DoKonfigDlg();
}

// The rows point to the box's own fields. The lists store the index chosen, which is also what
// goes into the saved record, so reordering a list would change the meaning of saved settings.
void TLJBox::timerCounterZeilen(TPropSheet& s)
{
    s.AddCaptionProp(QStringLiteral("Timers"));
    s.AddSpinProp(QStringLiteral("Number of timers enabled"), &NUMBER_TIMERS_ENABLED, 0, art.MaxTimers, 60);
    if (art.MitPinOffset)
        s.AddComboProp(QStringLiteral("Pin offset"), &TIMER_COUNTER_PIN_OFFSET, LJPinOffsetStrings(), 60);
    s.AddCaptionProp(QStringLiteral("Timer clock"));
    s.AddComboProp(QStringLiteral("Base"), &TIMER_CLOCK_BASE,
                   art.MitPinOffset ? LJClockBaseStrings() : ljUE9ClockStrings(), 120);
    s.AddSpinProp(QStringLiteral("Divisor"), &TIMER_CLOCK_DIVISOR, 1, 255, 60);
    s.AddCaptionProp(QStringLiteral("Timer mode"));
    for (int j = 0; j < art.MaxTimers; ++j)
        s.AddComboProp(QStringLiteral("Timer %1").arg(j), &TimerModes[size_t(j)], LJTimerModeStrings(), 285);
    s.AddCaptionProp(QStringLiteral("Counter"));
    s.AddCheckProp(QStringLiteral("Counter 0 enabled"), &Counter0Enabled);
    s.AddCheckProp(QStringLiteral("Counter 1 enabled"), &Counter1Enabled);
}

void TLJBox::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(art.MitPinOffset ? QStringLiteral("Local ID") : QStringLiteral("(@USB: Local ID)   (@Ethernet: IP)"));
    s.AddEditProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" (->LJControlPanel)"), &IPString, 15, 120);
    if (CounterTimerPort)
        timerCounterZeilen(s);
    BibliothekZeile.Hinzufuegen(s, LabJackUDBibliothek());
    // The handler keeps a pointer to this box, which must therefore outlive the dialog.
    dlg->OnPinConfigClick = [this](TPin* pin) { PinConfigClick(pin); };
}

void TLJBox::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(LabJackUDBibliothek(), Name, Simulieren);
    getPinListe();
    SetBasisAdresse();
}

// Finds the port that owns the pin, works out which choices this kind of line offers, and lets the
// user edit copies of the settings. The pin itself changes after the dialog is confirmed.
void TLJBox::PinConfigClick(TPin* pin)
{
    TLJPort* port = nullptr;
    for (auto& p : PortListe)
        for (auto& q : p->PinListe)
            if (q.get() == pin)
                port = static_cast<TLJPort*>(p.get());
    // A pin that belongs to none of the ports leaves port null and ends here. Timer and counter
    // pins have no settings of their own.
    if (!pin || !port || port->art == TLJPort::ljTimerCounter)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    TPropSheet& s = dlg.PropScrollBox();
    const QStringList richtungen{Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    const QString aus = Translate(QStringLiteral("Kanal deaktivieren"));
    int32_t richtung = pin->Direction == pdOutput ? 1 : 0;
    int32_t polaritaet = pin->Polarity == ppBipolar ? 1 : 0;
    // The range is kept in different option words: ljoBereich for a box with NegKanal 2, word 2
    // for the others. The write-back below uses the same places.
    int32_t bereich = pin->Options[art.NegKanal == 2 ? ljoBereich : 2];
    int32_t modus = pin->Options[ljoModus];
    int32_t neg = pin->Options[ljoNeg];
    bool deaktiviert = pin->Options[ljoAus] != 0;
    // The kind of line: UE9 ports by their kind, U3 and U6 pins by their class word.
    enum { Digital, AnalogUE9, FlexU3, AnalogU6, NurAus } form = NurAus;
    const int32_t klasse = pin->Options[ljoKlasse];
    if (port->art == TLJPort::ljDigital)
        form = Digital;
    else if (port->art == TLJPort::ljAIn)
        form = AnalogUE9;
    else if (port->art == TLJPort::ljFlex && port->PortChar != u'B')
        form = art.NegKanal == 1 ? (klasse == 0 ? FlexU3 : klasse == 1 ? Digital : NurAus)
                                 : (klasse == 0 ? AnalogU6 : klasse == 1 ? Digital : NurAus);
    // Where both exist, the first choice controls whether the second may be used. They stay null
    // for lines that lack the row.
    TComboProp* erste = nullptr;
    TComboProp* zweite = nullptr;
    // A differential input pairs a line with the one after it, so an odd line is not offered the
    // choice.
    const bool ungerade = (port->linie(size_t(pin->PinIndex)) & 1) != 0;
    switch (form) {
    case Digital:
        s.AddComboProp(Translate(QStringLiteral("Richtung")), &richtung, richtungen, 150);
        break;
    case AnalogUE9:
        erste = s.AddComboProp(Translate(QStringLiteral("Polarität")), &polaritaet,
                               {Translate(QStringLiteral("Unipolar")), Translate(QStringLiteral("Bipolar"))}, 150);
        zweite = s.AddComboProp(Translate(QStringLiteral("Bereich")), &bereich,
                                {QStringLiteral("5,000 V"), QStringLiteral("2,500 V"), QStringLiteral("1,250 V"),
                                 QStringLiteral("0,625 V")},
                                150);
        break;
    case FlexU3:
        // The entries stand in the order of the mode codes, so the chosen index is the mode
        // itself.
        erste = s.AddComboProp(QStringLiteral("Flexible mode"), &modus,
                               {QStringLiteral("Digital IN"), QStringLiteral("Digital OUT"), QStringLiteral("Analog. IN")},
                               150);
        zweite = s.AddComboProp(QStringLiteral("Neg. Channel"), &neg, ljU3NegStrings(), 150);
        break;
    case AnalogU6:
        if (!ungerade)
            erste = s.AddComboProp(Translate(QStringLiteral("Modus")), &neg,
                                   {QStringLiteral("Single ended"), QStringLiteral("Differential")}, 180);
        s.AddComboProp(Translate(QStringLiteral("Bereich")), &bereich,
                       {QStringLiteral("+/- 10.0 V"), QStringLiteral("+/- 1.0 V"), QStringLiteral("+/- 100 mV"),
                        QStringLiteral("+/- 10 mV ")},
                       180);
        break;
    case NurAus:
        break;
    }
    TCheckProp* check = s.AddCheckProp(aus, &deaktiviert);
    // What the rows allow: a disabled channel greys its choices; the second choice only where
    // the first allows it.
    auto aendern = [&, form] {
        const bool an = !check->Checked();
        if (erste)
            erste->SetEnabled(an);
        if (!zweite)
            return;
        const int32_t wahl = erste ? erste->ItemIndex() : 0;
        // A UE9 range can be chosen for unipolar inputs, the first entry; a U3 negative channel
        // for an analog input.
        const bool zweiteAn = an && (form == AnalogUE9 ? wahl == 0 : wahl == ljmAIn);
        zweite->SetEnabled(zweiteAn);
        // A second choice ruled out by the first falls back to its first entry. If the channel is
        // merely disabled the choice stays, so it is still there when the channel is enabled
        // again.
        if (an && !zweiteAn)
            zweite->SetItemIndex(0);
    };
    if (erste)
        erste->OnChange = [&](TProp&) { aendern(); };
    check->OnChange = [&](TProp&) { aendern(); };
    // Run once by hand, since the handlers fire on changes and the rows must show the right state
    // from the start.
    aendern();
    // A dialog closed in another way leaves the pin as it was; the choices were held in local
    // copies.
    if (dlg.ShowModal() != 1)
        return;
    pin->Options[ljoAus] = deaktiviert ? 1 : 0;
    switch (form) {
    case Digital:
        pin->Direction = richtung == 1 ? pdOutput : pdInput;
        // On a flexible port modus reads the option word, so it has to follow the direction. On a
        // ljDigital port the direction is enough.
        if (port->art == TLJPort::ljFlex)
            pin->Options[ljoModus] = richtung == 1 ? ljmDigOut : ljmDigIn;
        break;
    case AnalogUE9: {
        pin->Polarity = polaritaet == 1 ? ppBipolar : ppUnipolar;
        // Bipolar forces index 0 and gives -5 to 5 V. Unipolar with index 2 gives 0 to 1.25 V.
        const int32_t b = ljKlemme(polaritaet == 1 ? 0 : bereich, 0, 3);
        pin->Options[2] = b;
        pin->HighValue = ljUE9Grenzen[size_t(b)];
        pin->LowValue = polaritaet == 1 ? -5.0L : 0.0L;
        break;
    }
    case FlexU3:
        // The mode is limited first, because the negative channel, direction and pin type below
        // are derived from it. The negative channel is kept for an analog input and is 0
        // otherwise.
        modus = ljKlemme(modus, ljmDigIn, ljmAIn);
        pin->Options[ljoModus] = modus;
        pin->Options[ljoNeg] = modus == ljmAIn ? ljKlemme(neg, 0, 18) : 0;
        pin->Direction = modus == ljmDigOut ? pdOutput : pdInput;
        pin->PinType = modus == ljmAIn ? ptAnalogue : ptDigital;
        break;
    case AnalogU6:
        // An odd line is set back to single ended even if an older setting said otherwise.
        pin->Options[ljoNeg] = ungerade ? 0 : (neg != 0 ? 1 : 0);
        pin->Options[ljoBereich] = ljKlemme(bereich, 0, 3);
        break;
    case NurAus:
        break;
    }
}

// The record carries no count or tag for these fields. Its length follows from the kind of box,
// MaxTimers modes and a pin offset only with MitPinOffset, and lesen must take the same steps.
void TLJBox::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteString(IPString);
    if (!CounterTimerPort)
        return;
    w.WriteInteger(NUMBER_TIMERS_ENABLED);
    if (art.MitPinOffset)
        w.WriteInteger(TIMER_COUNTER_PIN_OFFSET);
    w.WriteInteger(TIMER_CLOCK_BASE);
    w.WriteInteger(TIMER_CLOCK_DIVISOR);
    for (int j = 0; j < art.MaxTimers; ++j)
        w.WriteInteger(TimerModes[size_t(j)]);
    w.WriteBoolean(Counter0Enabled);
    w.WriteBoolean(Counter1Enabled);
}

void TLJBox::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    // Comes after the base class has read its part, since lesen looks at FilePortVersion and
    // BasisAdresse.
    lesen(r);
    getPinListe();
    SetBasisAdresse();
}

void TLJBox::lesen(TReader& r)
{
    // A UE9 record of version 1 held no address text: the base address names the box.
    if (!art.MitPinOffset && FilePortVersion < 2)
        IPString = QString::number(BasisAdresse);
    else
        IPString = r.ReadString();
    if (!CounterTimerPort)
        return;
    // Limited on reading, because the number serves as an upper bound for indexes into the timer
    // pins.
    NUMBER_TIMERS_ENABLED = ljKlemme(r.ReadInteger(), 0, art.MaxTimers);
    if (art.MitPinOffset)
        TIMER_COUNTER_PIN_OFFSET = ljKlemme(r.ReadInteger(), 0, 15);
    // Clock base and divisor are still taken from the record as they are; SimStart limits them
    // before use.
    TIMER_CLOCK_BASE = r.ReadInteger();
    TIMER_CLOCK_DIVISOR = r.ReadInteger();
    for (int j = 0; j < art.MaxTimers; ++j)
        TimerModes[size_t(j)] = ljKlemme(r.ReadInteger(), 0, 13);
    Counter0Enabled = r.ReadBoolean();
    Counter1Enabled = r.ReadBoolean();
}

void TLJBox::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("ADDRESS"), IPString);
}

void TLJBox::readFromIni(platform::IniFile& f, const QString& s)
{
    // A missing entry sets the address to "0" and does not keep the present one.
    IPString = f.readString(s, QStringLiteral("ADDRESS"), QStringLiteral("0"));
}

// --- the boxes -----------------------------------------------------------------------------

namespace {

// A UE9 digital port: c + "IO " + n, adjustable, 0 .. 5.0, input, digital.
void ljUE9Digital(TLJPort& port, int anzahl)
{
    port.KanalArt = TKanalArt::Digital;
    for (int n = 0; n < anzahl; ++n) {
        TPin* p = port.neuerPin(QString(port.PortChar) + QStringLiteral("IO %1").arg(n),
                                QString(port.PortChar) + QStringLiteral("IO%1").arg(n), 0, 5.0L, true);
        p->PinType = ptDigital;
    }
}

} // namespace

TLabJack_UE9::TLabJack_UE9() : TLJBox(UE9)
{
    // Records from version 2 on hold the address as text; lesen compares against this number.
    CurrentPortVersion = 2;
    Name = QStringLiteral("LabJack UE9");
    auto& ain = neuerLJPort(QStringLiteral("TLabJack_UE9AINPort"), TLJPort::ljAIn, u'A', 0, QStringLiteral("AIN 0..13"));
    ain.setIstEingang(true);
    ain.KanalArt = TKanalArt::Analog;
    for (int n = 0; n < 14; ++n)
        ain.neuerPin(QStringLiteral("AIN %1").arg(n), QStringLiteral("AI%1").arg(n), 0, 5.0L, true);
    auto& dac = neuerLJPort(QStringLiteral("TLabJack_UE9AOutPort"), TLJPort::ljDac, u'D', 0, QStringLiteral("DAC 0..1"));
    dac.KanalArt = TKanalArt::Analog;
    for (int n = 0; n < 2; ++n)
        dac.neuerPin(QStringLiteral("DAC %1").arg(n), QStringLiteral("DA%1").arg(n), 0.01L, 4.86L, false)->Direction =
            pdOutput;
    // Letter, first line and number of lines of each digital port. The ports join without gaps: F
    // has 0 to 7, E 8 to 15, C 16 to 19 and M 20 to 22.
    const struct {
        char16_t c;
        int basis, anzahl;
    } digital[] = {{u'F', 0, 8}, {u'E', 8, 8}, {u'C', 16, 4}, {u'M', 20, 3}};
    for (const auto& d : digital)
        ljUE9Digital(neuerLJPort(QStringLiteral("TLJDigitalPort"), TLJPort::ljDigital, d.c, d.basis,
                                 QStringLiteral("Port ") + QChar(d.c)),
                     d.anzahl);
    IPString = QStringLiteral("0");
    // Run after the last port was added, so that the pin list and the handles cover the whole box.
    getPinListe();
    SetBasisAdresse();
}

TLabJack_UE9_Timer_Counter::TLabJack_UE9_Timer_Counter()
{
    neuerTimerCounterPort(true);
    // The base constructor made these ports inputs; here E, C and M start as outputs while F stays
    // an input. On these ports Direction alone sets the mode.
    for (auto& port : PortListe) {
        auto& lp = static_cast<TLJPort&>(*port);
        if (lp.PortChar == u'E' || lp.PortChar == u'C' || lp.PortChar == u'M')
            for (auto& p : lp.PinListe)
                p->Direction = pdOutput;
    }
    getPinListe();
    SetBasisAdresse();
}

namespace {

// The U3's and U6's lines: Direction input, digital; then as their kind says.
void ljLinien(TLJPort& port, int anzahl, const QString& lang, int32_t klasse, int32_t modus)
{
    port.KanalArt = klasse == 0 ? TKanalArt::Analog : TKanalArt::Digital; // a flexible line reads analogue too
    for (int n = 0; n < anzahl; ++n) {
        TPin* p = port.neuerPin(lang + QString(port.PortChar) + QStringLiteral("IO %1").arg(n),
                                QString(port.PortChar) + QStringLiteral("IO%1").arg(n), 0, 5.0L, true);
        // The starting mode decides the pin type, while the class says which modes the user may
        // choose later.
        p->PinType = modus == ljmAIn ? ptAnalogue : ptDigital;
        p->Options[ljoKlasse] = klasse;
        p->Options[ljoModus] = modus;
    }
}

void ljDacs(TLJPort& port, const QString& kurz, bool einstellbar, int32_t klasse)
{
    port.KanalArt = TKanalArt::Analog;
    for (int n = 0; n < 2; ++n) {
        TPin* p = port.neuerPin(QStringLiteral("DAC %1").arg(n), kurz + QString::number(n), 0.01L, 4.86L, einstellbar);
        p->Direction = pdOutput;
        // The callers pass class 2, which gives a pin no choice of direction and leaves its dialog
        // with the check box for disabling.
        p->Options[ljoKlasse] = klasse;
        p->Options[ljoModus] = ljmDac;
    }
}

} // namespace

TLabJack_U3::TLabJack_U3() : TLJBox(U3)
{
    Name = QStringLiteral("LabJack U3");
    IPString = QStringLiteral("1");
    const QString klasse = QStringLiteral("TU3FlexiblePort");
    neuerTimerCounterPort(false);
    auto& buz = neuerLJPort(klasse, TLJPort::ljFlex, u'B', 0, QStringLiteral("Buzzer"));
    TPin* b = buz.neuerPin(QStringLiteral("Buzzer noise (0..10)"), QStringLiteral("/BUZ"), 0, 100.0L, false);
    b->Direction = pdOutput;
    // The mode sends the pin through TLJPort::buzzer. The letter B keeps it out of the direction
    // choice, the analog setup and the settings rows.
    b->Options[ljoModus] = ljmBuzzer;
    buz.KanalArt = TKanalArt::Kein;
    ljDacs(neuerLJPort(klasse, TLJPort::ljFlex, u'D', 0, QStringLiteral("DAC")), QStringLiteral("DAC"), true, 2);
    ljLinien(neuerLJPort(klasse, TLJPort::ljFlex, u'C', 16, QStringLiteral("CIO")), 4, QStringLiteral("Digital "), 1,
             ljmDigIn);
    // Class 0 makes FIO and EIO flexible; they start as analog inputs and can be turned into
    // digital ones in the pin dialog. CIO above has class 1 and stays digital.
    ljLinien(neuerLJPort(klasse, TLJPort::ljFlex, u'F', 0, QStringLiteral("FIO")), 8, QStringLiteral("Flexible "), 0,
             ljmAIn);
    ljLinien(neuerLJPort(klasse, TLJPort::ljFlex, u'E', 8, QStringLiteral("EIO")), 8, QStringLiteral("Flexible "), 0,
             ljmAIn);
    BasisAdresse = 1;
    getPinListe();
    SetBasisAdresse();
}

TLabJack_U6::TLabJack_U6() : TLJBox(U6)
{
    Name = QStringLiteral("LabJack U6");
    IPString = QStringLiteral("1");
    const QString klasse = QStringLiteral("TU6FlexiblePort");
    neuerTimerCounterPort(false);
    ljDacs(neuerLJPort(klasse, TLJPort::ljFlex, u'D', 0, QStringLiteral("DAC")), QStringLiteral("DAC"), true, 2);
    auto& ain = neuerLJPort(klasse, TLJPort::ljFlex, u'A', 0, QStringLiteral("AIN"));
    ain.KanalArt = TKanalArt::Analog; // the fourteen inputs and the box's temperature
    // The fifteenth pin, n = 14, is the temperature. It is requested like the analog inputs before
    // it but has its own name and a scale of 0 to 300.
    for (int n = 0; n < 15; ++n) {
        TPin* p = n < 14 ? ain.neuerPin(QStringLiteral("AIN %1").arg(n), QStringLiteral("AIN%1").arg(n), 0, 10.0L, true)
                         : ain.neuerPin(QStringLiteral("Temperature [K]"), QStringLiteral("TK"), 0, 300.0L, false);
        p->Options[ljoKlasse] = 0;
        p->Options[ljoModus] = ljmAIn;
    }
    // Unlike on the U3, the lines of C, F and E all have class 1 here, so they offer a direction
    // but no analog mode.
    ljLinien(neuerLJPort(klasse, TLJPort::ljFlex, u'C', 16, QStringLiteral("CIO")), 4, QStringLiteral("Digital "), 1,
             ljmDigIn);
    ljLinien(neuerLJPort(klasse, TLJPort::ljFlex, u'F', 0, QStringLiteral("FIO")), 8, QStringLiteral("Digital "), 1,
             ljmDigIn);
    ljLinien(neuerLJPort(klasse, TLJPort::ljFlex, u'E', 8, QStringLiteral("EIO")), 8, QStringLiteral("Digital "), 1,
             ljmDigIn);
    BasisAdresse = 1;
    getPinListe();
    SetBasisAdresse();
}
