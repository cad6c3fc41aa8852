/*
 * Collects HID reports into a frame and decodes three packed decimal readings from it.
 * Receive_DMM_Data appends reports to DatenPuffer, which may carry a partial frame from one call
 * to the next, until a report ends with kEnde. CreateMesswert then has MetexHIDDecodieren fill a
 * local TMetexHIDWerte and copies that to the channels, so a short frame leaves them as they were.
 * Units and scaling come from the mode byte through a table.
 */
#include "drivers/dmm/metexhid.h"

#include <iterator>

namespace {

struct TModusEinheiten {
    uint8_t Modus;
    const char* Einheit[3];
};

// One row per mode byte, with the units of readings 1 to 3; " " stands for a reading without a
// unit. The degree sign is a literal of its own because "\xB0C" would be read as one longer hex
// escape.
const TModusEinheiten modusEinheiten[] = {
    {0, {"mV", " ", "mV"}},       {1, {"V", " ", "V"}},           {32, {"Ohm", " ", "Ohm"}},
    {33, {"kOhm", " ", "kOhm"}},  {34, {"MOhm", " ", "MOhm"}},    {48, {"uA", " ", "uA"}},
    {49, {"mA", " ", "mA"}},      {64, {"mA", " ", "mA"}},        {80, {"A", " ", "A"}},
    {96, {"uA", "uA", "kHz"}},    {97, {"mA", "mA", "kHz"}},      {112, {"mA", "mA", "kHz"}},
    {128, {"A", "A", "kHz"}},     {144, {"kHz", "kHz", "V"}},     {145, {"MHz", "MHz", "V"}},
    {160, {"nF", " ", "nF"}},     {161, {"uF", " ", "uF"}},       {176, {"Hz", " ", "V"}},
    {225, {"mV", "mV", " "}},     {226, {"hFE", " ", "hFE"}},     {227, {"\xB0" "C", "\xB0" "C", "\xB0" "F"}},
    {228, {" ", " ", "V"}},       {246, {"V", "db", "kHz"}},
};

// Where a reading stands in the frame: sign and point bits, the two digit bytes.
struct TAblesung {
    int Vorzeichen, P1, P2, Ziffern;
};
// Bit numbers count from 1, the digit bytes from 0. For reading 1, sign bit 16 is bit 0 of byte 1,
// and point bits 14 and 15 are bits 2 and 1 of the same byte.
const TAblesung ablesungen[3] = {{16, 14, 15, 3}, {48, 46, 47, 7}, {88, 86, 87, 12}};
constexpr int kModusByte = 6;
constexpr uint8_t kEnde = 0xFA;
constexpr qsizetype kSammelMax = 20;

// Codes above 9 give the characters after '9', from ':' for 10 to '?' for 15. The decoder relies
// on this to find a blank digit.
char ziffer(uint8_t nibble) { return char('0' + nibble); }

} // namespace

bool TMetexHID::GetBit(const uint8_t* Frame, int n)
{
    return (Frame[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1;
}

const char* TMetexHID::Einheit(int Ablesung, uint8_t Modus)
{
    if (Ablesung < 1 || Ablesung > 3)
        return "";
    for (const TModusEinheiten& m : modusEinheiten)
        if (m.Modus == Modus)
            return m.Einheit[Ablesung - 1];
    return "";
}

bool MetexHIDDekodieren(const uint8_t* F, int Laenge, TMetexHIDWerte& W)
{
    if (Laenge < MetexHIDFrame)
        return false;
    const uint8_t modus = F[kModusByte];
    for (int r = 0; r < 3; ++r) {
        const TAblesung& a = ablesungen[r];
        // The two bits together place the point: both set after digit 1, P1 alone after digit 2,
        // P2 alone after digit 3, none for no point. Digit bytes 0x12 0x34 with P1 alone give
        // "12.34".
        const bool p1 = TMetexHID::GetBit(F, a.P1), p2 = TMetexHID::GetBit(F, a.P2);
        const uint8_t b1 = F[a.Ziffern], b2 = F[a.Ziffern + 1];
        char t[9];
        int n = 0;
        if (TMetexHID::GetBit(F, a.Vorzeichen))
            t[n++] = '-';
        t[n++] = ziffer(b1 >> 4);
        if (p1 && p2)
            t[n++] = '.';
        t[n++] = ziffer(b1 & 0x0F);
        if (p1 && !p2)
            t[n++] = '.';
        t[n++] = ziffer(b2 >> 4);
        if (!p1 && p2)
            t[n++] = '.';
        t[n++] = ziffer(b2 & 0x0F);
        const QByteArrayView text(t, n);
        const bool keineZahl = (b1 >> 4) > 9 || (b1 & 0x0F) > 9 || (b2 >> 4) > 9 || (b2 & 0x0F) > 9;
        const char* u = TMetexHID::Einheit(r + 1, modus);
        double zahl = 0;
        W.Wert[r] = !keineZahl && hidmulti::MesswertZahl(text, zahl) ? zahl * double(DekadeVon(u)) : 0.0;
        // The display follows reading 1 alone. A digit code of 15 sets both flags, codes 10 to 14
        // just Anzeigefehler. The text is copied because it points into the local t.
        if (r == 0) {
            W.Text = text.toByteArray() + ' ' + u;
            W.Ueberlauf = text.contains('?');
            W.Anzeigefehler = keineZahl;
        }
    }
    return true;
}

TMetexHID::TMetexHID(hidmulti::TModell Modell) : THIDMultimeter(Modell) {}

void TMetexHID::Request_DMM_Data()
{
    static constexpr uint8_t anfrage[3] = {0x00, 0x41, 0x41}; // report 0, "AA"
    // A failed write sets the values to 0 and the meter not ready.
    BerichtSchreiben(anfrage, int(sizeof anfrage));
}

void TMetexHID::Receive_DMM_Data()
{
    // Every report that has arrived, each as one answer report: the meter answers a request
    // with two, so taking one a tick would let them pile up.
    for (int i = 0; i < 100; ++i) {
        uint8_t bericht[65];
        const int n = BerichtLesen(bericht, int(sizeof bericht));
        if (n <= 0)
            return;
        DatenPuffer.append(reinterpret_cast<const char*>(bericht), n);
        // Two reports make 18 bytes; a third without an end byte makes 27, which is over the
        // limit, and all of it is dropped.
        if (DatenPuffer.size() > kSammelMax) {
            DatenPuffer.clear();
            Verwerfen();
        }
        // The buffer is empty here when the limit above has just cleared it, and the test keeps
        // that loss from being passed to Verwerfen twice.
        if (bericht[n - 1] == kEnde) {
            if (!DatenPuffer.isEmpty() && !CreateMesswert())
                Verwerfen(); // a frame that ends early
            DatenPuffer.clear();
        }
    }
}

bool TMetexHID::CreateMesswert()
{
    TMetexHIDWerte w;
    if (!MetexHIDDekodieren(reinterpret_cast<const uint8_t*>(DatenPuffer.constData()), int(DatenPuffer.size()), w))
        return false;
    SetMesswertString(w.Text);
    SetMesswert(4, w.Ueberlauf ? 5.0 : 0.0);
    for (int k = 0; k < 3; ++k)
        SetMesswert(k + 1, w.Wert[k]);
    // A bad digit in reading 2 or 3 doesn't get here; it shows just as a value of 0.
    SetAnzeigefehler(w.Anzeigefehler);
    Ready = true;
    return true;
}
