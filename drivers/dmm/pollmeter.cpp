/*
 * Reads meters that are polled by a timer and turns their fixed-layout frames into channel values
 * and display text. Each tick moves waiting bytes into Empfang and lets RahmenDekodieren cut
 * frames out of it; CreateMesswert then hands DatenPuffer to the decoder function of its meter.
 * The decoders check a frame before they write to the meter, so a rejected one leaves the last
 * reading in place. The two PeakTech decoders also carry the range of the previous frame in
 * RangeAlt from call to call.
 */
#include "drivers/dmm/pollmeter.h"

#include "drivers/dmm/modelle.h"
#include "drivers/serial/cate.h"

#include <cmath>

namespace {

// Digits with blanks around them; at least one digit. With BlankNull a blank is a dark digit (0).
bool ganzeZahl(QByteArrayView s, int64_t& v, bool BlankNull = false)
{
    // Outer blanks are stripped only in the plain mode, where a blank between digits fails: " 123"
    // gives 123, "1 23" is rejected. With BlankNull every position counts, so " 12 3" gives 1203
    // and a field of blanks gives 0.
    if (!BlankNull) {
        while (!s.isEmpty() && s.front() == ' ')
            s = s.sliced(1);
        while (!s.isEmpty() && s.back() == ' ')
            s.chop(1);
    }
    if (s.isEmpty())
        return false;
    v = 0;
    for (const char c : s) {
        if (BlankNull && c == ' ') {
            v *= 10;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

double zehnHoch(int e) { return std::pow(10.0, e); }

// The factors of the DPM's ranges "0" .. "6" by function.
struct TDPMFunktion {
    char Funktion;
    const char* Einheit;
    double Faktor[7];
};
// A table rather than a power of ten, because the last step of '=' and '?' is a hundredfold, not
// tenfold.
constexpr TDPMFunktion dpmFunktionen[] = {
    {'9', "mA", {1e-5, 1e-4, 1e-3, 0.01, 0.1, 1, 10}},
    {';', "V", {1e-4, 1e-3, 0.01, 0.1, 1, 10, 100}},
    {'=', "mA", {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 0.01, 1}},
    {'?', "A", {0.01, 0.1, 1, 10, 100, 1000, 100000}},
};

struct TEinheit {
    // What one count is worth. The PeakTech units give it in the unit of Text, Benning gives it in
    // the base unit; each decoder converts with DekadeVon in its own direction.
    double Faktor = 1;
    const char* Text = "";
};

// The frequency rule of the PeakTech 3430.
TEinheit frequenz(int r)
{
    // The exponent restarts with each unit: 1234 counts are 1.234 KHz at r = 3 and 0.1234 MHz at r
    // = 5. Any r outside 3 to 7 falls through to Hz.
    if (r >= 3 && r <= 4)
        return {zehnHoch(r - 6), "KHz"};
    if (r >= 5 && r <= 7)
        return {zehnHoch(r - 9), "MHz"};
    return {zehnHoch(r - 2), "Hz"};
}

TEinheit peakTech3430Einheit(int h, int r)
{
    // h chooses the quantity and r the decimal point, at times the prefix too: for h = 3, 12345
    // counts read 1.2345 KOhm at r = 1 and 1.2345 MOhm at r = 4.
    switch (h) {
    case 0: return {zehnHoch(r - 3), "A"};
    case 1: return {1e-4, "V"};
    case 2: return frequenz(r);
    case 3:
        if (r == 0)
            return {zehnHoch(r - 2), "Ohm"};
        if (r >= 4 && r <= 6)
            return {zehnHoch(r - 8), "MOhm"};
        return {zehnHoch(r - 5), "KOhm"};
    case 5: return {0.01, "Ohm"};
    case 6:
        if (r <= 1 && r >= 0)
            return {zehnHoch(r - 3), "nF"};
        if (r >= 2 && r <= 4)
            return {zehnHoch(r - 6), "uF"};
        return {zehnHoch(r - 9), "mF"};
    case 11: return r == 4 ? TEinheit{0.01, "mV"} : TEinheit{zehnHoch(r - 4), "V"};
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // escape.
    case 13: return {zehnHoch(r - 2), "\xB5" "A"};
    case 15: return {zehnHoch(r - 3), "mA"};
    default: return {1, "?"};
    }
}

const char* peakTech2025AEinheit(uint8_t c, uint8_t d, uint8_t e, int b)
{
    // Whole bytes are compared, not single bits, so a function byte with two of these bits set
    // ends at "?".
    switch (c) {
    case 0x80: return d == 2 ? "%" : d == 0x40 ? "mV" : "V";
    case 0x01: return "\xB0" "F";
    case 0x02: return "\xB0" "C";
    case 0x20: return d == 0x10 ? "MOhm" : d == 0x20 ? "KOhm" : "Ohm";
    case 0x04: return d == 0x40 ? "mF" : d == 0x80 ? "uF" : (e & 2) ? "nF" : "uF";
    case 0x08: return d == 0x10 ? "MHz" : d == 0x20 ? "KHz" : "Hz";
    case 0x10: return "hFE";
    case 0x40: return d == 0x40 ? "mA" : d == 0x80 ? "uA" : b < 2 ? "uA" : "A";
    default: return "?";
    }
}

// Both PeakTech meters: an overload sets Overrange and the text and leaves the rest alone; a frame
// of the remembered range shows, one of another range is held back and remembered.
TFrameErgebnis peakTechZeigen(bool ueber, int64_t v, TEinheit e, int32_t code, int32_t& RangeAlt, TMultimeter& M)
{
    // An overload returns before RangeAlt is touched, so the next number is still compared with
    // the range seen before the overload.
    if (ueber) {
        M.SetMesswert(2, 5.0);
        M.SetMesswertString("O.L ");
        return TFrameErgebnis::Gezeigt;
    }
    TFrameErgebnis r = TFrameErgebnis::Gehalten;
    // After a change from range 1 to 2, the first frame of range 2 is only remembered and the
    // second one shows. x is in the displayed unit and DekadeVon brings channel 1 to the base
    // unit: 1234 counts at 0.01 mV show 12.34 mV and store 0.01234.
    if (code == RangeAlt) {
        const double x = double(v) * e.Faktor;
        M.SetMesswert(1, double(DekadeVon(e.Text)) * x);
        M.SetMesswert(2, 0.0);
        M.SetMesswertString(AnzeigeZahl(x, 4, false) + ' ' + e.Text);
        r = TFrameErgebnis::Gezeigt;
    }
    RangeAlt = code;
    return r;
}

} // namespace

TFrameErgebnis DPMDekodieren(QByteArrayView F, TMultimeter& M)
{
    if (F.size() < DPMLaenge || F[9] != '\r' || F[10] != '\n')
        return TFrameErgebnis::Verworfen;
    int64_t v;
    if (!ganzeZahl(F.sliced(1, 4), v))
        return TFrameErgebnis::Verworfen;
    const bool minus = (uint8_t(F[6]) >> 2) & 1;
    QByteArray text = (minus ? "-" : " ") + F.sliced(1, 4).toByteArray();
    if (minus)
        v = -v;
    // Range '1' with function ';' and digits "1234" stores 1.234, while the text keeps the four
    // characters as sent. An unknown function or a range outside 0 to 6 leaves the factor at 1.
    const int range = F[0] - '0';
    double faktor = 1;
    const char* einheit = "";
    for (const TDPMFunktion& f : dpmFunktionen)
        if (f.Funktion == F[5]) {
            einheit = f.Einheit;
            if (range >= 0 && range <= 6)
                faktor = f.Faktor[range];
        }
    M.SetMesswert(1, faktor * double(v));
    M.SetMesswertString(text + ' ' + einheit);
    return TFrameErgebnis::Gezeigt;
}

TFrameErgebnis BenningDekodieren(QByteArrayView F, TMultimeter& M)
{
    if (F.size() < BenningLaenge)
        return TFrameErgebnis::Verworfen;
    int64_t v;
    if (!ganzeZahl(F.sliced(1, 4), v))
        return TFrameErgebnis::Verworfen;
    if ((uint8_t(F[6]) >> 2) & 1)
        v = -v;
    // The low four bits turn the digit character into its value, '2' (0x32) into 2.
    const int c = F[0] & 0x0F;
    TEinheit e;
    switch (F[5]) {
    case '0': e = {zehnHoch(c - 3), "A"}; break;
    case '1': e = {0.001, "V"}; break;
    case '2': e = {zehnHoch(c), c >= 3 && c <= 5 ? "MHz" : "kHz"}; break;
    case '3': e = {zehnHoch(c - 1), c >= 1 && c <= 3 ? "KOhm" : c >= 4 && c <= 5 ? "MOhm" : "Ohm"}; break;
    case '5': e = {1, "Cont"}; break;
    case '6': e = {zehnHoch(c - 12), c >= 3 && c <= 5 ? "\xB5" "F" : c == 6 ? "mF" : "nF"}; break;
    case ';': e = c == 4 ? TEinheit{1e-4, "mV"} : TEinheit{zehnHoch(c - 3), "V"}; break;
    case '=': e = {zehnHoch(c - 7), "\xB5" "A"}; break;
    default: e = {1, "??"}; break;
    }
    // The factor already leads to the base unit, so the text divides the prefix out again:
    // function '3' with c = 2 and 1234 counts stores 12340 and shows 12.34 KOhm.
    const double wert = double(v) * e.Faktor;
    M.SetMesswert(1, wert);
    M.SetMesswertString(AnzeigeZahl(wert / double(DekadeVon(e.Text)), 3, true) + ' ' + e.Text);
    return TFrameErgebnis::Gezeigt;
}

TFrameErgebnis PeakTech3430Dekodieren(QByteArrayView F, int32_t& RangeAlt, TMultimeter& M)
{
    if (F.size() < PeakTechLaenge)
        return TFrameErgebnis::Verworfen;
    const int status = F[7] - '0';
    int64_t v = 0;
    const bool ueber = status & 1;
    // The digits are parsed only without overload, so an overload frame is accepted whatever its
    // digit field holds.
    if (!ueber && !ganzeZahl(F.sliced(1, 5), v))
        return TFrameErgebnis::Verworfen;
    if (status & 4)
        v = -v;
    const int r = F[0] - '0';
    const int h = F[6] & 0x0F;
    TEinheit e = peakTech3430Einheit(h, r);
    const uint8_t option = uint8_t(F[10]);
    // Option bit 0 overrides the unit found by function: with bit 1 the reading is a frequency,
    // without it a percentage, where 5000 counts at h = 2 make 50 %.
    if (option & 1)
        e = (option & 2) ? frequenz(r) : TEinheit{h == 2 ? 0.01 : 0.1, "%"};
    return peakTechZeigen(ueber, v, e, r, RangeAlt, M);
}

TFrameErgebnis PeakTech2025ADekodieren(QByteArrayView F, int32_t& RangeAlt, TMultimeter& M)
{
    if (F.size() < PeakTechLaenge)
        return TFrameErgebnis::Verworfen;
    const bool ueber = F[2] == ' ' || F[2] == 'O';
    int64_t v = 0;
    if (!ueber) {
        // The leading digit (character 5) first, then characters 1 .. 4.
        char ziffern[5] = {F[5], F[1], F[2], F[3], F[4]};
        // A dark leading digit counts as zero: a blank in character 5 and "1234" in 1 to 4 give
        // 1234.
        if (!ganzeZahl(QByteArrayView(ziffern, 5), v, true))
            return TFrameErgebnis::Verworfen;
    }
    if (F[0] == '-')
        v = -v;
    // b is the number of decimals, so 1234 with b = 2 reads 12.34; it also serves as the range
    // code that peakTechZeigen compares.
    const int b = F[6] - '0';
    const TEinheit e{zehnHoch(-b), peakTech2025AEinheit(uint8_t(F[10]), uint8_t(F[9]), uint8_t(F[8]), b)};
    return peakTechZeigen(ueber, v, e, b, RangeAlt, M);
}

// ---------------------------------------------------------------------------------------------

TPollMeter::TPollMeter(TModell Modell)
{
    const TProtokollZeile& z = ProtokollZeile(Modell);
    ZeileAnwenden(z);
    // The row's frame timer value is used as the poll period here, 300 ms for the DPM and 200 ms
    // for the 2025A.
    PollenStatt(z.FrameMs);
}

TPollMeter::~TPollMeter() { TimerStoppen(); }

bool TDPM8xx::CreateMesswert() { return Angenommen(DPMDekodieren(DatenPuffer, *this)); }

// The frames of the row's shape (length, CR LF) are cut out of what waits, each decoded in turn;
// a frame cut short or noise between frames is dropped and counted, never read.
void TDPM8xx::OnReceiveTimer()
{
    if (fAnschluss.load() == 0)
        return;
    // A poll that finds nothing new: the meter paused, and a tail is no frame's start.
    RahmenDekodieren(Empfang, true, WartendeLesen(Empfang) == 0);
    StilleZaehlen(15);
}

bool TBenningMM10::CreateMesswert()
{
    return Angenommen(BenningDekodieren(DatenPuffer, *this));
}

void TBenningMM10::OnReceiveTimer()
{
    if (fAnschluss.load() == 0)
        return;
    // The read is an argument of the call, so it has finished before any frame is cut; its result
    // 0 reports the pause.
    RahmenDekodieren(Empfang, true, WartendeLesen(Empfang, 0x7F) == 0);
    StilleZaehlen(20);
}

bool TPeakTech3430::CreateMesswert()
{
    return Angenommen(PeakTech3430Dekodieren(DatenPuffer, RangeAlt, *this));
}

void TPeakTech3430::OnReceiveTimer()
{
    if (fAnschluss.load() == 0)
        return;
    RahmenDekodieren(Empfang, true, WartendeLesen(Empfang, 0x7F) == 0);
    StilleZaehlen(20);
}

bool TPeakTech2025A::CreateMesswert()
{
    return Angenommen(PeakTech2025ADekodieren(DatenPuffer, RangeAlt, *this));
}

void TPeakTech2025A::OnReceiveTimer()
{
    if (fAnschluss.load() == 0)
        return;
    // A poll that finds nothing new: the meter paused, and a tail is no frame's start.
    RahmenDekodieren(Empfang, true, WartendeLesen(Empfang) == 0);
    // Setting the text also resets the overload flag, which SetMesswertString derives anew; the
    // channel values are not written here.
    if (StilleZaehlen(50))
        SetMesswertString({});
}
