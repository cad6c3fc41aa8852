/*
 * Lets a circuit call single functions of the measuring library. A table gives each function its
 * pins and its call; a falling clock at the control port triggers it, and the function port turns
 * pin values into arguments and results back into pins. In each active step the driver runs the
 * control port first, then the triggered function, then passes the status to the error pins. The
 * two scans bypass the table's call. A background cbAInScan outlives its trigger: while that
 * function is selected, the steps poll the board, stream new samples and take the buffer over once
 * the board is idle.
 */
#include "drivers/daq/ulfunktion.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/daq/cbw32.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

// What a function pin holds and how its value is taken before the call.
enum class ulArt : uint8_t {
    // Clamped first and rounded afterwards; as the limits are whole numbers, rounding cannot leave
    // the range.
    Ganz,      // rounded to an integer within lo .. hi
    Gleit,     // a float within lo .. hi
    GleitFrei, // a float as it stands
    Logik,     // 1 when high, else 0
    // Text and list pins occur only as results of the two scans, which fill them themselves, so
    // they never pass through ulWert or the result loop.
    Text,      // "$": a text pin
    Liste,     // "~": a text pin with a list of lines
};

// One pin description, shared by the functions that name it: changing a limit here changes it for
// each of them. Where functions need different limits under the same label there are separate
// entries, such as ulOpt and ulOpt32.
struct ulPin {
    const char* name;
    // The text "val" has a meaning in code: setFunctionType compares against it to find the pin
    // that gets the function's channel kind.
    const char* kurz;
    bool ein; // set by the circuit (a parameter), else by the driver (a result)
    ulArt art;
    // The limits are read for Ganz and Gleit only; the other kinds carry 0, 0 as a filler.
    double lo;
    double hi;
};

// Kept as double because the pin values are clamped in double, which holds every 32-bit integer
// exactly.
constexpr double ulU8 = 255;
constexpr double ulU16 = 65535;
constexpr double ulU32 = 4294967295.0;

constexpr ulPin ulChn{"UL Channel no.", "chn", true, ulArt::Ganz, 0, ulU8};
constexpr ulPin ulRng{"UL Gain/Range code", "rng", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulOpt{"UL Options (reserved)", "opt", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulOpt32{"UL Options (reserved)", "opt", true, ulArt::Ganz, 0, ulU32};
constexpr ulPin ulValIn16{"UL Data Value", "val", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulValIn32{"UL Data Value", "val", true, ulArt::Ganz, 0, ulU32};
// Not clamped, so a negative voltage reaches cbVOut as it was set.
constexpr ulPin ulValInF{"UL Data Value", "val", true, ulArt::GleitFrei, 0, 0};
constexpr ulPin ulValInL{"UL Data Value", "val", true, ulArt::Logik, 0, 0};
constexpr ulPin ulValOut{"UL Data Value", "val", false, ulArt::Ganz, 0, 0};
constexpr ulPin ulValOutL{"UL Data Value", "val", false, ulArt::Logik, 0, 0};
constexpr ulPin ulScl{"UL Scale code", "scl", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulIm{"UL Input Mode", "im", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulPort{"UL Port no.", "port", true, ulArt::Ganz, 0, ulU8};
constexpr ulPin ulBit{"UL Bit no.", "bit", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulCtr{"UL Counter no.", "ctr", true, ulArt::Ganz, 0, ulU8};
constexpr ulPin ulChl{"Low Channel", "chl", true, ulArt::Ganz, 0, ulU8};
constexpr ulPin ulChh{"High Channel", "chh", true, ulArt::Ganz, 0, ulU8};
constexpr ulPin ulGain{"Gain", "gain", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulScanOpt{"Options", "opt", true, ulArt::Ganz, 0, ulU32};
constexpr ulPin ulCnt{"Count", "cnt", true, ulArt::Ganz, 0, ulU32};
// The lower limit of 1 keeps a rate of 0 from the library; an unconnected or NaN value counts as 0
// and so becomes 1 as well.
constexpr ulPin ulRate{"Rate", "rate", true, ulArt::Ganz, 1, ulU32};
constexpr ulPin ulFt{"UL Function Type", "ft", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulSta{"UL Status", "sta", false, ulArt::Ganz, 0, 0};
constexpr ulPin ulCurCnt{"UL CurCount", "cnt", false, ulArt::Ganz, 0, 0};
constexpr ulPin ulCdx{"UL CurIndex", "cdx", false, ulArt::Ganz, 0, 0};
constexpr ulPin ulTt{"UL Trigger Type", "tt", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulLt{"UL Low Threshold", "lt", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulHt{"UL High Threshold", "ht", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulOut{"Data Output Byte", "out", true, ulArt::Ganz, 0, ulU8};
constexpr ulPin ulDir{"Port Direction Byte", "dir", true, ulArt::Ganz, 0, ulU8};
// The helper addresses eight bits from here on, so the highest start 65527 leads to bit 65534 at
// most, still within 16 bits.
constexpr ulPin ulSb{"Start Bit", "sb", true, ulArt::Ganz, 0, 65527};
constexpr ulPin ulIn{"Data Input Byte", "in", false, ulArt::Ganz, 0, 0};
constexpr ulPin ulTin{"Timer Num.", "tin", true, ulArt::Ganz, 0, ulU8};
// The upper limit turns an infinite input into a finite number; NaN becomes 0 in ulWert.
constexpr ulPin ulF{"Frequency", "f", true, ulArt::Gleit, 0, 1e18};
constexpr ulPin ulDc{"Duty Cycle", "dc", true, ulArt::Gleit, 0, 100};
constexpr ulPin ulPc{"Pulse Count", "pc", true, ulArt::Ganz, 0, ulU32};
constexpr ulPin ulId{"Initial Delay", "id", true, ulArt::Gleit, 0, 1e18};
constexpr ulPin ulIs{"Idle State", "is", true, ulArt::Logik, 0, 0};
constexpr ulPin ulFo{"Output Freq.", "fo", false, ulArt::GleitFrei, 0, 0};
constexpr ulPin ulMde{"Mode", "mde", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulDbt{"Debounce Time", "dbt", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulDbm{"Debounce Mode", "dbm", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulEdg{"Edge Detection", "edg", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulTks{"Tick Size", "tks", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulMch{"Mapped Channel", "mch", true, ulArt::Ganz, 0, ulU16};
constexpr ulPin ulScanD{"Scan Data", "$D", false, ulArt::Text, 0, 0};
constexpr ulPin ulStreamD{"Stream Data", "$D", false, ulArt::Text, 0, 0};
constexpr ulPin ulListeD{"Sample Data List", "~D", false, ulArt::Liste, 0, 0};

// One library call: e holds the parameter pins' values in pin order, a takes the results in
// pin order; the library's status comes back. Null for the scans, which the port runs itself.
using ulRuf = int32_t (*)(int32_t b, const double* e, double* a);

// Fn must be the signature that belongs to the entry e: nothing checks the pairing, and a wrong
// one would call the library with the wrong arguments.
template <typename Fn>
Fn ulE(TCbwEintrag e)
{
    return CbwEntry<Fn>(e);
}
// Converting a double outside the target's range is undefined, so both helpers rely on ulWert
// having clamped the value. Parameters that may reach 4294967295 must go through ulU, since ulI
// ends at 2147483647.
int32_t ulI(double v) { return int32_t(v); }
uint32_t ulU(double v) { return uint32_t(v); }

// A call that reads one value after one parameter (port or counter number).
template <typename Fn, typename Wert, TCbwEintrag eintrag>
int32_t ulEinWert(int32_t b, const double* e, double* a)
{
    // The entry is a template argument, not a parameter, so that each instance is a plain function
    // that fits ulRuf. The double result holds 16-bit and 32-bit counts without loss.
    Wert v = 0;
    const int32_t r = ulE<Fn>(eintrag)(b, ulI(e[0]), &v);
    a[0] = v;
    return r;
}

// Also the size of the value arrays in MachEsJetzt. cbPulseOutStart and cbAInScan already use all
// eight places, so a function with more pins needs a larger number here.
constexpr size_t ulMaxPins = 8;

// A function: its list entry, the library entry whose absence marks it, its pins in order.
struct ulFunktion {
    // Shown in the selection list and also passed as the name of the call when a failure is
    // reported.
    const char* liste;
    int eintrag; // -1: made of several entries, never marked
    // For cbAIn, for example, "val" becomes an analog channel while "chn" and "rng" stay without a
    // channel kind.
    TKanalArt kanal; // what its data value ("val") is; its other pins are parameters
    std::array<const ulPin*, ulMaxPins> pins;
    ulRuf ruf;
};

// Indexed by TULFunctionType, and the position is also the combo index and the number stored in
// the file. The order must therefore match the enumeration, and moving a row would change what
// stored circuits call. In each call e counts parameter pins only and a counts result pins only,
// so reordering a row's pins means renumbering the indices in its lambda.
const ulFunktion ulTabelle[ftULAnzahl] = {
    {"cbFlashLED", cbwFlashLED, TKanalArt::Kein, {}, [](int32_t b, const double*, double*) { return ulE<cbw::FlashLED>(cbwFlashLED)(b); }},
    {"cbAIn", cbwAIn, TKanalArt::Analog, {&ulChn, &ulRng, &ulValOut},
     [](int32_t b, const double* e, double* a) {
         uint16_t v = 0;
         const int32_t r = ulE<cbw::AIn>(cbwAIn)(b, ulI(e[0]), ulI(e[1]), &v);
         a[0] = v;
         return r;
     }},
    {"cbAOut", cbwAOut, TKanalArt::Analog, {&ulChn, &ulRng, &ulValIn16},
     [](int32_t b, const double* e, double*) { return ulE<cbw::AOut>(cbwAOut)(b, ulI(e[0]), ulI(e[1]), ulI(e[2])); }},
    {"cbVIn", cbwVIn, TKanalArt::Analog, {&ulChn, &ulRng, &ulOpt, &ulValOut},
     [](int32_t b, const double* e, double* a) {
         float v = 0;
         const int32_t r = ulE<cbw::VIn>(cbwVIn)(b, ulI(e[0]), ulI(e[1]), &v, ulI(e[2]));
         a[0] = v;
         return r;
     }},
    {"cbVOut", cbwVOut, TKanalArt::Analog, {&ulChn, &ulRng, &ulOpt, &ulValInF},
     [](int32_t b, const double* e, double*) {
         // The pins run channel, range, options, value, while the library wants the value before
         // the options, hence e[3] before e[2].
         return ulE<cbw::VOut>(cbwVOut)(b, ulI(e[0]), ulI(e[1]), float(e[3]), ulI(e[2]));
     }},
    {"cbTIn", cbwTIn, TKanalArt::Analog, {&ulChn, &ulScl, &ulOpt, &ulValOut},
     [](int32_t b, const double* e, double* a) {
         float v = 0;
         const int32_t r = ulE<cbw::TIn>(cbwTIn)(b, ulI(e[0]), ulI(e[1]), &v, ulI(e[2]));
         a[0] = v;
         return r;
     }},
    {"cbTInScan", cbwTInScan, TKanalArt::Kein, {&ulChl, &ulChh, &ulGain, &ulOpt32, &ulScanD}, nullptr},
    {"cbAInputMode", cbwAInputMode, TKanalArt::Kein, {&ulIm},
     [](int32_t b, const double* e, double*) { return ulE<cbw::AInputMode>(cbwAInputMode)(b, ulI(e[0])); }},
    {"cbAChanInputMode", cbwAChanInputMode, TKanalArt::Kein, {&ulChn, &ulIm},
     [](int32_t b, const double* e, double*) {
         return ulE<cbw::AChanInputMode>(cbwAChanInputMode)(b, ulI(e[0]), ulI(e[1]));
     }},
    {"cbDConfigBit", cbwDConfigBit, TKanalArt::Kein, {&ulPort, &ulBit, &ulValInL},
     [](int32_t b, const double* e, double*) {
         return ulE<cbw::DConfigBit>(cbwDConfigBit)(b, ulI(e[0]), ulI(e[1]), e[2] != 0 ? cbw::DigitalOut : cbw::DigitalIn);
     }},
    {"cbDBitIn", cbwDBitIn, TKanalArt::Digital, {&ulPort, &ulBit, &ulValOutL},
     [](int32_t b, const double* e, double* a) {
         uint16_t v = 0;
         const int32_t r = ulE<cbw::DBitIn>(cbwDBitIn)(b, ulI(e[0]), ulI(e[1]), &v);
         a[0] = v != 0 ? 1 : 0;
         return r;
     }},
    {"cbDBitOut", cbwDBitOut, TKanalArt::Digital, {&ulPort, &ulBit, &ulValInL},
     [](int32_t b, const double* e, double*) {
         return ulE<cbw::DBitOut>(cbwDBitOut)(b, ulI(e[0]), ulI(e[1]), e[2] != 0 ? 1 : 0);
     }},
    {"cbDConfigPort", cbwDConfigPort, TKanalArt::Kein, {&ulPort, &ulValInL},
     [](int32_t b, const double* e, double*) {
         return ulE<cbw::DConfigPort>(cbwDConfigPort)(b, ulI(e[0]), e[1] != 0 ? cbw::DigitalOut : cbw::DigitalIn);
     }},
    {"cbDIn", cbwDIn, TKanalArt::Digital, {&ulPort, &ulValOut}, &ulEinWert<cbw::DIn, uint16_t, cbwDIn>},
    {"cbDOut", cbwDOut, TKanalArt::Digital, {&ulPort, &ulValIn16},
     [](int32_t b, const double* e, double*) { return ulE<cbw::DOut>(cbwDOut)(b, ulI(e[0]), ulI(e[1])); }},
    {"cbDIn32", cbwDIn32, TKanalArt::Digital, {&ulPort, &ulValOut}, &ulEinWert<cbw::DIn32, uint32_t, cbwDIn32>},
    {"cbDOut32", cbwDOut32, TKanalArt::Digital, {&ulPort, &ulValIn32},
     [](int32_t b, const double* e, double*) { return ulE<cbw::DOut32>(cbwDOut32)(b, ulI(e[0]), ulU(e[1])); }},
    {"cbCIn", cbwCIn, TKanalArt::Zaehler, {&ulCtr, &ulValOut}, &ulEinWert<cbw::CIn, uint16_t, cbwCIn>},
    {"cbCIn32", cbwCIn32, TKanalArt::Zaehler, {&ulCtr, &ulValOut}, &ulEinWert<cbw::CIn32, uint32_t, cbwCIn32>},
    {"cbCLoad", cbwCLoad, TKanalArt::Kein, {&ulCtr, &ulValIn16},
     [](int32_t b, const double* e, double*) { return ulE<cbw::CLoad>(cbwCLoad)(b, ulI(e[0]), ulI(e[1])); }},
    {"cbCLoad32", cbwCLoad32, TKanalArt::Kein, {&ulCtr, &ulValIn32},
     [](int32_t b, const double* e, double*) { return ulE<cbw::CLoad32>(cbwCLoad32)(b, ulI(e[0]), ulU(e[1])); }},
    {"Digital Port", -1, TKanalArt::Kein, {&ulPort, &ulOut, &ulDir, &ulSb, &ulIn},
     [](int32_t b, const double* e, double* a) {
         // The pin order is port, out, dir, start bit, but the helper takes start bit, direction,
         // output: e[3], e[2], e[1].
         uint8_t in = 0;
         const int32_t r =
             TUL_FunctionPort::DigitalPortHelper(b, ulI(e[0]), in, ulI(e[3]), uint8_t(ulI(e[2])), uint8_t(ulI(e[1])));
         a[0] = in;
         return r;
     }},
    {"cbPulseOutStart", cbwPulseOutStart, TKanalArt::Kein, {&ulTin, &ulF, &ulDc, &ulPc, &ulId, &ulIs, &ulOpt32, &ulFo},
     [](int32_t b, const double* e, double* a) {
         // Frequency, duty cycle and delay go by address because the library writes back what it
         // really set. Local copies keep the parameters untouched, and only the frequency is
         // shown, on the "fo" pin.
         double f = e[1];
         double dc = e[2];
         double id = e[4];
         const int32_t r = ulE<cbw::PulseOutStart>(cbwPulseOutStart)(b, ulI(e[0]), &f, &dc, ulU(e[3]), &id,
                                                                    e[5] != 0 ? 1 : 0, int32_t(ulU(e[6])));
         a[0] = f;
         return r;
     }},
    {"cbPulseOutStop", cbwPulseOutStop, TKanalArt::Kein, {&ulTin},
     [](int32_t b, const double* e, double*) { return ulE<cbw::PulseOutStop>(cbwPulseOutStop)(b, ulI(e[0])); }},
    {"cbCConfigScan", cbwCConfigScan, TKanalArt::Kein, {&ulCtr, &ulMde, &ulDbt, &ulDbm, &ulEdg, &ulTks, &ulMch},
     [](int32_t b, const double* e, double*) {
         return ulE<cbw::CConfigScan>(cbwCConfigScan)(b, ulI(e[0]), ulI(e[1]), ulI(e[2]), ulI(e[3]), ulI(e[4]),
                                                      ulI(e[5]), ulI(e[6]));
     }},
    {"cbStopBackground", cbwStopBackground, TKanalArt::Kein, {&ulFt},
     [](int32_t b, const double* e, double*) {
         return ulE<cbw::StopBackground>(cbwStopBackground)(b, ulI(e[0]));
     }},
    {"cbGetStatus", cbwGetStatus, TKanalArt::Kein, {&ulSta, &ulCurCnt, &ulCdx, &ulFt},
     [](int32_t b, const double* e, double* a) {
         // The function type is the fourth pin but the only parameter, so it arrives as e[0]; the
         // three results before it fill a[0] to a[2].
         int16_t sta = 0;
         int32_t cnt = 0;
         int32_t cdx = 0;
         const int32_t r = ulE<cbw::GetStatus>(cbwGetStatus)(b, &sta, &cnt, &cdx, ulI(e[0]));
         a[0] = sta;
         a[1] = cnt;
         a[2] = cdx;
         return r;
     }},
    {"cbSetTrigger", cbwSetTrigger, TKanalArt::Kein, {&ulTt, &ulLt, &ulHt},
     [](int32_t b, const double* e, double*) {
         return ulE<cbw::SetTrigger>(cbwSetTrigger)(b, ulI(e[0]), ulI(e[1]), ulI(e[2]));
     }},
    {"cbAInScan", cbwAInScan, TKanalArt::Kein, {&ulChl, &ulChh, &ulCnt, &ulRate, &ulGain, &ulScanOpt, &ulListeD, &ulStreamD}, nullptr},
};

// The value a parameter pin gives the call.
double ulWert(const TPin& p, const ulPin& z)
{
    // NaN is replaced by 0 before clamping, because clamp would let it through and its conversion
    // to an integer is undefined. With the limits 0 and 255, an input of 300 gives 255 and -3
    // gives 0; 2.5 gives 2 in the default rounding mode, which rounds halves to even.
    const double v = double(p.GetStatus());
    switch (z.art) {
    case ulArt::Ganz:
        return std::nearbyint(std::clamp(std::isnan(v) ? 0.0 : v, z.lo, z.hi));
    case ulArt::Gleit:
        return std::clamp(std::isnan(v) ? 0.0 : v, z.lo, z.hi);
    case ulArt::Logik:
        // Exactly 2.5 counts as low, the same threshold the control port uses; NaN compares false
        // and is low too.
        return p.GetStatus() > 2.5L ? 1 : 0;
    default:
        return v;
    }
}

size_t ulPinAnzahl(const ulFunktion& f)
{
    // The list ends at the first null pointer or, when all eight places are taken, at the array's
    // end, so the bound has to be tested before the element.
    size_t n = 0;
    while (n < ulMaxPins && f.pins[n])
        ++n;
    return n;
}

QString ulFehlerText(int32_t status)
{
    // One place longer than the library's longest message and filled with zeros, so the text stays
    // terminated. If the library has no text for the status, the bare number is shown, such as
    // "Error 12".
    std::array<char, cbw::ErrMsgLaenge + 1> text{};
    if (CbwEntry<cbw::GetErrMsg>(cbwGetErrMsg)(status, text.data()) != cbw::NoErrors)
        return QStringLiteral("Error %1").arg(status);
    return platform::fromAnsi(text.data(), qsizetype(strnlen(text.data(), cbw::ErrMsgLaenge)));
}

// The library's values of a range: what the pins show, in the system's number format.
void ulWerteAnhaengen(QString& zeile, int32_t board, int32_t gain, const uint16_t* roh, int32_t n)
{
    // Appends to zeile, so the caller clears it first. The semicolon stands between values only:
    // three channels give two semicolons, and a decimal comma cannot be mistaken for a separator.
    auto toEng = CbwEntry<cbw::ToEngUnits>(cbwToEngUnits);
    for (int32_t i = 0; i < n; ++i) {
        float v = 0;
        toEng(board, gain, roh[i], &v);
        if (i > 0)
            zeile += u';';
        zeile += NumberToText(v);
    }
}

} // namespace

// --- control port --------------------------------------------------------------------------

TUL_ControlPort::TUL_ControlPort() : TUL_Port("TUL_ControlPort")
{
    Name = QStringLiteral("Control");
    KanalArt = TKanalArt::Kein;
    const struct {
        const char* name;
        const char* kurz;
        TPinDirection richtung;
    } pins[] = {{"Clock", "|clk", pdOutput}, {"Busy", "bsy", pdInput}, {"Error No.", "err", pdInput},
                {"Error", "$err", pdInput}};
    for (const auto& z : pins) {
        TPin* p = neuerPin(QString::fromLatin1(z.name), QString::fromLatin1(z.kurz), 0, 5.0L, false);
        p->PinType = ptDigital;
        // As with the function pins, pdOutput marks what the circuit sets and pdInput what the
        // driver sets: the clock is the one pin here that the circuit drives.
        p->Direction = z.richtung;
    }
}

// Busy goes high in the step of the falling clock. The driver runs the function in that same step
// and clears Triggered afterwards, so the next pass finds it false and lowers Busy again. A clock
// that falls while Busy is still high starts nothing and is not remembered.
void TUL_ControlPort::MachEsJetzt()
{
    TPin& clk = pin(Clk);
    TPin& bsy = pin(Bsy);
    if (clk.getStatusChanged() && bsy.GetStatus() <= 2.5L && clk.GetStatus() <= 2.5L) {
        bsy.SetStatus(5.0L);
        Triggered = true;
        // The old error is cleared at the trigger, so that the pins cannot show the previous
        // call's result for the new one.
        pin(ErrText).StringStatus.clear();
        pin(Err).SetStatus(0);
    }
    if (!Triggered)
        bsy.SetStatus(0);
}

// --- function port -------------------------------------------------------------------------

TUL_FunctionPort::TUL_FunctionPort(TULInterface& treiber) : TUL_Port("TUL_FunctionPort"), fTreiber(treiber)
{
    Name = QStringLiteral("UL API function params");
    KanalArt = TKanalArt::Kein;
}

TUL_FunctionPort::~TUL_FunctionPort() { pufferFreigeben(); }

// Rebuilds the port for function t. The pins are created in table order because MachEsJetzt pairs
// PinListe[i] with pins[i] by index. A number outside the table, for instance from a stored file,
// selects cbFlashLED, so FunctionType can index the table elsewhere without a check.
void TUL_FunctionPort::setFunctionType(int32_t t)
{
    FunctionType = t >= 0 && t < ftULAnzahl ? TULFunctionType(t) : ftFlashLED;
    loeschePinListe();
    const ulFunktion& f = ulTabelle[FunctionType];
    KanalFolge.clear();
    KanalArt = TKanalArt::Kein;
    for (size_t i = 0; i < ulPinAnzahl(f); ++i) {
        const ulPin& z = *f.pins[i];
        // One entry of length 1 per pin keeps the channel kinds in step with the pin list.
        KanalFolge.push_back({1, qstrcmp(z.kurz, "val") == 0 ? f.kanal : TKanalArt::Kein});
        TPin* p = neuerPin(QString::fromLatin1(z.name), QString::fromLatin1(z.kurz), 0, 0, false);
        p->Direction = z.ein ? pdOutput : pdInput;
        // The pin refers to the port's own list and does not own it; the scans clear and refill
        // that same object.
        if (z.art == ulArt::Liste)
            p->DataList = &SampleDataList;
    }
}

void TUL_FunctionPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 0;
    maxAnzahl = int(ulMaxPins);
}

// Forgets the stream of the previous run, so that the first samples of this run are not mixed with
// old ones and reading starts at the buffer's beginning.
void TUL_FunctionPort::SimStart()
{
    StreamBuf.clear();
    StreamLesen = 0;
    ScanIndexAlt = 0;
    SamplesToRead = 0;
    ULresult = 0;
    DevIdle = true;
    TUL_Port::SimStart();
}

// Runs the selected function once. Parameters and results are packed separately in pin order: for
// cbGetStatus ein[0] is the fourth pin and aus[0] to aus[2] are the first three. The outcome is
// left in ULresult for the driver to report.
void TUL_FunctionPort::MachEsJetzt()
{
    const ulFunktion& f = ulTabelle[FunctionType];
    const size_t n = ulPinAnzahl(f);
    std::array<double, ulMaxPins> ein{};
    std::array<double, ulMaxPins> aus{};
    size_t e = 0;
    for (size_t i = 0; i < n; ++i)
        if (f.pins[i]->ein)
            ein[e++] = ulWert(*PinListe[i], *f.pins[i]);
    // The scans have a null call in the table, so they must branch off before f.ruf is used.
    if (FunctionType == ftTInScan) {
        tempScan(ein.data());
        return;
    }
    if (FunctionType == ftAInScan) {
        analogScan(ein.data());
        return;
    }
    ULresult = f.ruf(BasisAdresse, ein.data(), aus.data());
    // The result pins keep the values of the last successful call.
    if (ULresult != cbw::NoErrors)
        return; // a failed call returns nothing worth showing
    size_t a = 0;
    for (size_t i = 0; i < n; ++i)
        if (!f.pins[i]->ein) {
            if (f.pins[i]->art == ulArt::Logik)
                PinListe[i]->setBoolStatus(aus[a++] != 0);
            else
                PinListe[i]->SetStatus(aus[a++]);
        }
}

// Scans the channels once and shows them as one line of text on the data pin. On a failure the
// line from the scan before stays.
void TUL_FunctionPort::tempScan(const double* ein)
{
    scLowChan = int32_t(ein[0]);
    // A high channel below the low one is raised to it: low 5 and high 2 scan channel 5 alone, so
    // there is at least one channel.
    scHighChan = std::max(int32_t(ein[1]), scLowChan);
    scGain = int32_t(ein[2]);
    // Through unsigned first, because the pin allows values above the signed range: 2147483648
    // keeps its bit pattern and becomes -2147483648.
    scOptions = int32_t(uint32_t(ein[3]));
    scCount = kanaele(); // at most 256 of the 1000 places
    ULresult = CbwEntry<cbw::TInScan>(cbwTInScan)(BasisAdresse, scLowChan, scHighChan, scGain, scTempValues.data(),
                                                 scOptions);
    if (ULresult != cbw::NoErrors)
        return;
    QString text;
    for (int32_t i = 0; i < scCount; ++i) {
        if (i > 0)
            text += u';';
        text += NumberToText(scTempValues[size_t(i)]);
    }
    DPin()->StringStatus = text;
}

// Starts a scan and returns at once if it runs in the background; otherwise the library comes back
// when all samples are there and they are taken over here. The failure exits leave no buffer
// behind, since one is allocated only after the checks and released if the start fails.
void TUL_FunctionPort::analogScan(const double* ein)
{
    scLowChan = int32_t(ein[0]);
    scHighChan = std::max(int32_t(ein[1]), scLowChan);
    scGain = int32_t(ein[4]);
    scOptions = int32_t(uint32_t(ein[5]));
    // The library counts and paces in 32-bit signed numbers.
    const double anzahl = ein[2];
    // A rate above the signed range is cut to 2147483647, unlike the count, which is refused below
    // with BadCount.
    scRate = int32_t(std::min(ein[3], double(std::numeric_limits<int32_t>::max())));
    SampleDataList.clear();
    SampleZeiten.clear();
    if (ScanLaeuft()) {
        // A scan of this port still fills its buffer: it ends on its own, or at the stop.
        ULresult = cbw::NoErrors;
        return;
    }
    int16_t status = -1; // 65535
    int32_t count = 0;
    int32_t index = 0;
    ULresult = CbwEntry<cbw::GetStatus>(cbwGetStatus)(BasisAdresse, &status, &count, &index, cbw::AiFunction);
    // If the query fails, status normally keeps its -1 and the board does not count as idle. A
    // board that is busy with another scan is left alone, without an error.
    DevIdle = status == 0;
    if (ULresult != cbw::NoErrors || !DevIdle)
        return;
    if (anzahl < 1 || anzahl > double(std::numeric_limits<int32_t>::max())) {
        ULresult = cbw::BadCount;
        return;
    }
    // Set only past the check for a running scan, because streaming and takeover use it as the
    // size of the allocated buffer.
    scCount = int32_t(anzahl);
    scMemHandle = CbwEntry<cbw::WinBufAlloc>(cbwWinBufAlloc)(scCount);
    if (!scMemHandle) {
        ULresult = cbw::NoMemory;
        return;
    }
    StreamBuf.clear();
    StreamLesen = 0;
    ScanIndexAlt = 0;
    SamplesToRead = 0;
    // The rate goes by address: the library replaces it with the rate it really uses, and
    // SetStreamDataPin paces the display by that value.
    ULresult = CbwEntry<cbw::AInScan>(cbwAInScan)(BasisAdresse, scLowChan, scHighChan, scCount, &scRate, scGain,
                                                 scMemHandle, scOptions);
    if (ULresult != cbw::NoErrors) {
        pufferFreigeben();
        return;
    }
    // Without this option the call has already waited for the last sample, so the buffer is
    // complete and can be taken over directly.
    if (scOptions & cbw::Background) {
        // The board fills the buffer over time: the steps stream it, and take it over whole
        // once the board reports the scan ended.
        DevIdle = false;
        T_Alt = platform::passCounter();
        return;
    }
    scanUebernehmen();
}

// Copies the whole buffer out, releases it and turns it into one text line per set of channels. It
// needs a buffer of scCount samples that is no longer being filled.
void TUL_FunctionPort::scanUebernehmen()
{
    const int32_t chans = kanaele();
    fRoh.resize(size_t(scCount));
    const int32_t r = CbwEntry<cbw::WinBufToArray>(cbwWinBufToArray)(scMemHandle, fRoh.data(), 0, scCount);
    // Released before the copy's result is looked at, so that a failed copy frees the buffer too.
    pufferFreigeben();
    if (r != cbw::NoErrors) {
        ULresult = r;
        return;
    }
    // Ten samples of three channels give three lines; the tenth sample is dropped.
    const int32_t zeilen = scCount / chans; // an incomplete last set is not shown
    SampleDataList.reserve(zeilen);
    SampleZeiten.reserve(size_t(zeilen));
    // Taken once, so all lines carry the time of the takeover, not of their own sampling.
    const TTimeStampObject jetzt;
    QString zeile;
    for (int32_t z = 0; z < zeilen; ++z) {
        zeile.clear();
        ulWerteAnhaengen(zeile, BasisAdresse, scGain, fRoh.data() + size_t(z) * size_t(chans), chans);
        SampleDataList.append(zeile);
        SampleZeiten.push_back(jetzt);
    }
    // The raw copy can be as large as the whole scan, so its memory is given back and not kept
    // until the next one.
    fRoh.clear();
    fRoh.shrink_to_fit();
}

// May be called repeatedly: the handle is cleared after the release, and a second call finds
// nothing to do. Without the loaded library there is no entry to call, so the method returns
// first.
void TUL_FunctionPort::pufferFreigeben()
{
    if (!scMemHandle || !Cbw32Loaded())
        return;
    CbwEntry<cbw::WinBufFree>(cbwWinBufFree)(scMemHandle);
    scMemHandle = nullptr;
}

void TUL_FunctionPort::streamZeile(const uint16_t* roh)
{
    fZeile.clear();
    ulWerteAnhaengen(fZeile, BasisAdresse, scGain, roh, kanaele());
    DPin()->StringStatus = fZeile;
}

// Polls a background scan, once per driver step. It fetches what the board has added to the buffer
// into StreamBuf, then shows sets from there at the scan's rate, so bursts from the board appear
// evenly on the pin. The return value is an error the driver should report, or NoErrors.
int32_t TUL_FunctionPort::SetStreamDataPin()
{
    const int64_t f = platform::perfFrequency();
    // Both values are divisors or factors of the pacing below, so neither may be 0.
    if (scRate <= 0 || f <= 0)
        return cbw::NoErrors;
    const int64_t jetzt = platform::passCounter();
    // A counter that went back gives no usable time difference; the pacing starts again from the
    // new value.
    if (jetzt < T_Alt) {
        T_Alt = jetzt;
        return cbw::NoErrors;
    }
    if (jetzt == T_Alt)
        return cbw::NoErrors;
    int16_t status = 0;
    int32_t count = 0;
    int32_t index = -1;
    const int32_t r = CbwEntry<cbw::GetStatus>(cbwGetStatus)(BasisAdresse, &status, &count, &index, cbw::AiFunction);
    if (r != cbw::NoErrors) {
        // The board is gone: what the buffer holds is not trusted, the scan ends and says so.
        // Without a scan the next call reports it.
        const bool lief = ScanLaeuft();
        if (lief)
            CbwEntry<cbw::StopBackground>(cbwStopBackground)(BasisAdresse, cbw::AiFunction);
        pufferFreigeben();
        StreamBuf.clear();
        StreamLesen = 0;
        DevIdle = true;
        DPin()->StringStatus = QStringLiteral("IDLE");
        T_Alt = jetzt;
        // Only a failure that ended a running scan is returned. The buffer is gone by then, so
        // later steps return NoErrors and the message is not repeated.
        return lief ? r : cbw::NoErrors;
    }
    DevIdle = status == 0;
    if (DevIdle) {
        // The buffer is taken over only in the first idle step, as the takeover releases it; later
        // idle steps just show IDLE.
        if (ScanLaeuft())
            scanUebernehmen();
        DPin()->StringStatus = QStringLiteral("IDLE");
        T_Alt = jetzt;
        return cbw::NoErrors;
    }
    const int32_t chans = kanaele();
    // A negative index means that there is no data yet, and an unchanged one that nothing was
    // added.
    if (ScanLaeuft() && index >= 0 && index < scCount && index != ScanIndexAlt) {
        // An index below the last one means the board has wrapped round. With 1000 places, a last
        // index of 900 and a new one of 100, bis is 1100: the loop reads 100 samples from place
        // 900 and then 100 from place 0.
        const int32_t bis = index < ScanIndexAlt ? index + scCount : index;
        // The new samples, in at most two pieces: to the buffer's end, then from its start.
        if (StreamLesen > 0 && StreamLesen * 2 >= StreamBuf.size()) {
            // The part already shown is removed only when it makes up at least half of the buffer.
            // With 400 of 1000 samples read nothing moves, with 600 the other 400 move to the
            // front, which keeps the copying small relative to the samples handled.
            StreamBuf.erase(StreamBuf.begin(), StreamBuf.begin() + ptrdiff_t(StreamLesen));
            StreamLesen = 0;
        }
        auto toArray = CbwEntry<cbw::WinBufToArray>(cbwWinBufToArray);
        int32_t von = ScanIndexAlt;
        while (von < bis) {
            const int32_t pos = von % scCount;
            const int32_t n = std::min(bis - von, scCount - pos);
            const size_t alt = StreamBuf.size();
            StreamBuf.resize(alt + size_t(n));
            if (toArray(scMemHandle, StreamBuf.data() + alt, pos, n) != cbw::NoErrors) {
                // Takes back the places added for samples that did not arrive, which would
                // otherwise be streamed as zeros.
                StreamBuf.resize(alt);
                break;
            }
            von += n;
        }
        T_Alt = jetzt;
        ScanIndexAlt = index;
        // A board faster than the stream shows: only the newest buffer's worth is kept.
        const size_t behalten = size_t(scCount) + 10 * size_t(chans);
        if (StreamBuf.size() - StreamLesen > behalten)
            StreamLesen = StreamBuf.size() - behalten;
    }
    if (jetzt > T_Resample) {
        const int64_t periode = std::llround(double(f) / double(scRate));
        // T_Resample lies one period after the last pass, so adding the period gives the time
        // since that pass. At 10 MHz and 1000 sets per second the period is 10000 ticks; a pass
        // 5000 ticks after T_Resample adds 15000 ticks, or 1.5 sets.
        SamplesToRead += double(periode + jetzt - T_Resample) / double(f) * double(scRate);
        T_Resample = jetzt + periode;
        // One set per due sample while more than ten sets wait; what is due beyond them is
        // dropped, as the catch-up after a pause would be. Counted, not looped: a long pause
        // makes many samples due at once.
        if (SamplesToRead > 1.0) {
            // Leaves a rest above 0 and at most 1 for the next pass: 2.5 makes two sets due and
            // keeps 0.5.
            const double faellig = std::ceil(SamplesToRead - 1.0);
            SamplesToRead -= faellig;
            const size_t zehn = 10 * size_t(chans);
            const size_t wartend = StreamBuf.size() - StreamLesen;
            // Rounded up, as one set is due as long as more than ten wait. With 4 channels and 100
            // samples waiting, 60 lie above the reserve of 40 and allow 15 sets; 41 waiting allow
            // one. The reserve also keeps the read position within the buffer.
            const size_t moeglich = wartend > zehn ? (wartend - zehn + size_t(chans) - 1) / size_t(chans) : 0;
            // Capped before the conversion, because a double too large for size_t would be
            // undefined to convert.
            const size_t saetze = std::min(moeglich, size_t(std::min(faellig, 1e15)));
            if (saetze > 0) {
                // Skips all due sets but the last: for three sets of 4 channels it moves on by 8
                // samples, shows the next 4 and then counts those as read.
                StreamLesen += (saetze - 1) * size_t(chans);
                const uint16_t* letzte = StreamBuf.data() + StreamLesen;
                StreamLesen += size_t(chans);
                streamZeile(letzte); // only the newest of the sets due in one step is seen
            }
        }
    }
    return cbw::NoErrors;
}

// Stops the board's analog input and waits, blocking the caller, until it reports idle or the
// limit has passed. False means that no standstill was reported in time, which SimStop turns into
// a warning; without the loaded library there is nothing to stop.
bool TUL_FunctionPort::ScanBeenden()
{
    if (!Cbw32Loaded())
        return true;
    const int32_t board = BasisAdresse;
    CbwEntry<cbw::StopBackground>(cbwStopBackground)(board, cbw::AiFunction);
    auto getStatus = CbwEntry<cbw::GetStatus>(cbwGetStatus);
    const uint64_t ende = platform::tickCount64() + uint64_t(StopGrenzeMs);
    int16_t status = 0;
    int32_t count = 0;
    int32_t index = -1;
    bool idle = false;
    // The clock bounds the wait; the count of queries too, should the clock stand still.
    for (int abfrage = 0; abfrage < 2 * StopGrenzeMs / 10; ++abfrage) {
        status = 0;
        const int32_t r = getStatus(board, &status, &count, &index, cbw::AiFunction);
        // A board that is gone fills nothing any more.
        idle = r != cbw::NoErrors || status == 0;
        if (idle || platform::tickCount64() >= ende)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DevIdle = idle;
    pufferFreigeben();
    return idle;
}

int32_t TUL_FunctionPort::DigitalPortHelper(int32_t board, int32_t port, uint8_t& in, int32_t sb, uint8_t dir,
                                            uint8_t out)
{
    auto configBit = CbwEntry<cbw::DConfigBit>(cbwDConfigBit);
    auto bitOut = CbwEntry<cbw::DBitOut>(cbwDBitOut);
    auto bitIn = CbwEntry<cbw::DBitIn>(cbwDBitIn);
    in = 0;
    int32_t ergebnis = cbw::NoErrors;
    // Keeps the first error only, while the loop still handles the remaining lines; later
    // successes do not hide it.
    auto merke = [&ergebnis](int32_t r) {
        if (ergebnis == cbw::NoErrors)
            ergebnis = r;
    };
    for (int b = 0; b < 8; ++b) {
        const int32_t bit = sb + b;
        if (dir & (1u << b)) {
            // The direction is set before the value is written, since a line has to be an output
            // to accept one.
            merke(configBit(board, port, bit, cbw::DigitalOut));
            merke(bitOut(board, port, bit, (out >> b) & 1));
        } else {
            merke(configBit(board, port, bit, cbw::DigitalIn));
        }
        uint16_t v = 0;
        const int32_t r = bitIn(board, port, bit, &v);
        merke(r);
        if (r == cbw::NoErrors && v != 0)
            in |= uint8_t(1u << b);
    }
    return ergebnis;
}

// --- driver --------------------------------------------------------------------------------

TULInterface::TULInterface()
{
    Veraltet = false;
    Name = QStringLiteral("Redlab Universal Library");
    ControlPort = neuerPort(std::make_unique<TUL_ControlPort>());
    FunctionPort = neuerPort(std::make_unique<TUL_FunctionPort>(*this));
    FunctionPort->setFunctionType(ftFlashLED);
    SetHelpContext(18832);
    BasisAdresse = 0;
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

// The entries stand in table order, so a position in the list is a function number. The missing
// functions can be marked only once the library is loaded, which may be after the first call;
// geprueft ensures that the suffix is added a single time.
const QStringList& TULInterface::FunktionsListe()
{
    static QStringList liste;
    static bool geprueft = false;
    if (liste.isEmpty())
        for (const ulFunktion& f : ulTabelle)
            liste << QString::fromLatin1(f.liste);
    if (!geprueft && Cbw32Loaded()) {
        geprueft = true;
        for (int i = 0; i < ftULAnzahl; ++i)
            if (ulTabelle[i].eintrag >= 0 && !Cbw32Bibliothek().entry(ulTabelle[i].eintrag))
                liste[i] += QStringLiteral(" - not found!");
    }
    return liste;
}

void TULInterface::SetConfig()
{
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

// The dialog works on the copy FunctionInt, so the port keeps its function and pins until
// EigeneZeilenUebernehmen takes the choice over and rebuilds them.
void TULInterface::EigeneZeilen(TPropSheet& s)
{
    FunctionInt = FunctionPort->FunctionType;
    s.AddComboProp(QStringLiteral("UL-") + Translate(QStringLiteral("Funktion")), &FunctionInt, FunktionsListe(), 285);
}

void TULInterface::EigeneZeilenUebernehmen() { FunctionPort->setFunctionType(FunctionInt); }

void TULInterface::SimStart()
{
    FunctionPort->T_Alt = platform::passCounter();
    ControlPort->Triggered = false;
    // Cleared before the library check, so that a run without the library stays inactive:
    // MachEsJetzt then does nothing and SimStop stops no scan.
    Aktiv = false;
    SetBasisAdresse();
    SetConfig();
    if (!CheckDLL())
        return; // inactive for this run; the message said why
    TCbwBox::SimStart();
    Aktiv = true;
}

// ScanBeenden does its work inside the condition and is called for an active run whichever
// function is selected. It comes before the base class's stop and may block for the length of its
// limit.
void TULInterface::SimStop()
{
    if (Aktiv && Cbw32Loaded() && !FunctionPort->ScanBeenden())
        IOWarnung(Name, SprachText("Board #%1 meldet nach dem Anhalten der Messung nach %2 s noch keinen Stillstand; "
                                   "der Messpuffer wurde freigegeben.",
                                   "Board #%1 did not report idle %2 s after its scan was stopped; the scan buffer "
                                   "was freed.",
                                   "La carte #%1 ne signale pas l'arrêt %2 s après l'arrêt de la mesure ; le tampon "
                                   "a été libéré.")
                            .arg(BasisAdresse)
                            .arg(TUL_FunctionPort::StopGrenzeMs / 1000));
    Aktiv = false;
    TCbwBox::SimStop();
}

// Called for a triggered function and for a failed poll of the stream. The error pins are written
// on success too, with 0 and "OK", and hold that until the next result or trigger.
void TULInterface::Ergebnis(int32_t status, const char* eintrag)
{
    // A failure paces the next step and is told once per change, as for every box; a call that
    // went through ends it.
    if (status != cbw::NoErrors)
        Bibliotheksfehler(status, eintrag);
    else
        AufrufGelungen();
    ControlPort->pin(TUL_ControlPort::Err).SetStatus(status);
    ControlPort->pin(TUL_ControlPort::ErrText).StringStatus =
        status != cbw::NoErrors ? ulFehlerText(status) : QStringLiteral("OK");
}

// The control port has to run first, so that a falling clock is served in the same step. Triggered
// is cleared only after the function has run, which lets the control port lower Busy in its next
// pass. While the function port sleeps, the clock is not looked at either.
void TULInterface::MachEsJetzt()
{
    if (!Aktiv || !SimGestartet || FunctionPort->isSleeping)
        return;
    ControlPort->MachEsJetzt();
    if (ControlPort->Triggered) {
        FunctionPort->MachEsJetzt();
        Ergebnis(FunctionPort->ULresult, ulTabelle[FunctionPort->FunctionType].liste);
        ControlPort->Triggered = false;
    }
    // Polled regardless of the trigger, because a background scan delivers its samples in the
    // steps after the one that started it.
    if (FunctionPort->FunctionType == ftAInScan)
        if (const int32_t r = FunctionPort->SetStreamDataPin())
            Ergebnis(r, "cbGetStatus");
}

// The function number follows the base class's data, and readFromStream must read in the same
// order.
void TULInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(FunctionPort->FunctionType);
}

void TULInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    // Rebuilds the pins for the stored function, so the pin list has to be collected again
    // afterwards through SetConfig.
    FunctionPort->setFunctionType(r.ReadInteger());
    SetConfig();
}
