#include "drivers/dmm/lcdmeter.h"

#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/modelle.h"
#include "drivers/serial/cate.h"

#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace {

// One bit of a frame byte (1-based byte number) that sets a prefix or appends a unit.
struct TBitText {
    uint8_t Byte;
    uint8_t Bit;
    double Faktor; // prefixes only
    const char* Text;
};

struct TSegmentTafel {
    uint8_t PunktMaske; // point and sign bit
    const TBitText* Praefixe;
    int PraefixAnzahl;
    const TBitText* Einheiten;
    int EinheitAnzahl;
};

// Each prefix test replaces the one before; units append in order.
const TBitText dtPraefixe[] = {
    {11, 1, 1e6, "M"}, {10, 1, 1e3, "K"}, {11, 3, 1e-3, "m"}, {10, 3, 1e-6, "u"}, {10, 2, 1e-9, "n"},
};
const TBitText dtEinheiten[] = {
    {12, 2, 0, "Ohm"}, {12, 3, 0, "F"}, {13, 1, 0, "Hz"}, {13, 2, 0, "V"}, {13, 3, 0, "A"}, {14, 2, 0, "\xB0" "C"},
    {14, 1, 0, "hFE"}, // last: the VA18B's variant 1 has no hFE
};
const TBitText vaPraefixe[] = {
    {11, 2, 1e6, "M"}, {10, 2, 1e3, "K"}, {11, 0, 1e-3, "m"}, {10, 0, 1e-6, "u"}, {10, 1, 1e-9, "n"},
};
const TBitText vaEinheiten[] = {
    {12, 1, 0, "Ohm"}, {12, 0, 0, "F"}, {13, 2, 0, "Hz"}, {13, 1, 0, "V"},
    {13, 0, 0, "A"},   {14, 1, 0, "\xB0" "C"}, {14, 0, 0, "\xB0" "F"},
};

const TSegmentTafel segmentTafeln[] = {
    {0x08, dtPraefixe, int(std::size(dtPraefixe)), dtEinheiten, int(std::size(dtEinheiten))},
    {0x08, dtPraefixe, int(std::size(dtPraefixe)), dtEinheiten, int(std::size(dtEinheiten)) - 1},
    {0x01, vaPraefixe, int(std::size(vaPraefixe)), vaEinheiten, int(std::size(vaEinheiten))},
};

// Segment sums of the digits 0 .. 9; blank (no segment) reads 0 too.
constexpr uint8_t dtMuster[10] = {0x6F, 0x28, 0x5D, 0x79, 0x3A, 0x73, 0x77, 0x29, 0x7F, 0x7B};
constexpr uint8_t vaMuster[10] = {0xEB, 0x0A, 0xAD, 0x8F, 0x4E, 0xC7, 0xE7, 0x8A, 0xEF, 0xCF};
constexpr uint8_t hcMuster[10] = {63, 6, 91, 79, 102, 109, 125, 39, 127, 111};

int musterZiffer(const uint8_t (&muster)[10], uint8_t wert)
{
    if (wert == 0)
        return 0;
    for (int z = 0; z < 10; ++z)
        if (muster[z] == wert)
            return z;
    return -1;
}

bool bitGesetzt(QByteArrayView f, int byte1, int bit) { return (uint8_t(f[byte1 - 1]) >> bit) & 1; }

bool zahl(const QByteArray& text, double& wert) { return hidmulti::MesswertZahl(text, wert); }

} // namespace

QByteArray AnzeigeZahl(double Wert, int Nachkomma, bool Tausender)
{
    // The system's decimal point and thousands separator, taken once (8-bit; a separator beyond
    // Latin-1 shows as a blank).
    static const struct Zeichen {
        char Punkt, Gruppe;
    } z = [] {
        const QLocale l = QLocale::system();
        const auto latin1 = [](const QString& s, char sonst) {
            return s.size() == 1 && s[0].unicode() < 256 ? char(s[0].unicode()) : sonst;
        };
        const bool ohneGruppe = l.numberOptions() & QLocale::OmitGroupSeparator;
        return Zeichen{latin1(l.decimalPoint(), '.'), ohneGruppe ? '\0' : latin1(l.groupSeparator(), ' ')};
    }();
    char ziffern[400];
    const auto r = std::to_chars(ziffern, ziffern + sizeof ziffern, Wert, std::chars_format::fixed, Nachkomma);
    if (r.ec != std::errc())
        return QByteArray::number(Wert, 'g', 12);
    const std::string_view t(ziffern, size_t(r.ptr - ziffern));
    const size_t anfang = !t.empty() && t.front() == '-' ? 1 : 0;
    const size_t punkt = std::min(t.find('.'), t.size());
    QByteArray text;
    text.reserve(qsizetype(t.size() + t.size() / 3 + 1));
    text.append(t.data(), qsizetype(anfang));
    for (size_t i = anfang; i < punkt; ++i) {
        text += t[i];
        const size_t rest = punkt - i - 1;
        if (Tausender && z.Gruppe && rest > 0 && rest % 3 == 0)
            text += z.Gruppe;
    }
    if (punkt < t.size()) {
        text += z.Punkt;
        text.append(t.data() + punkt + 1, qsizetype(t.size() - punkt - 1));
    }
    return text;
}

int SegmentZiffer(TSegmentArt Art, uint8_t Byte1, uint8_t Byte2)
{
    if (Art == TSegmentArt::VA18B2)
        return musterZiffer(vaMuster, uint8_t(((Byte1 & 0x0E) << 4) | (Byte2 & 0x0F)));
    return musterZiffer(dtMuster, uint8_t(((Byte2 & 0x0F) << 3) | (Byte1 & 7)));
}

TFrameErgebnis SegmentDekodieren(TSegmentArt Art, QByteArrayView Frame, TMultimeter& M)
{
    constexpr int kLaenge = 14;
    if (Frame.size() < kLaenge)
        return TFrameErgebnis::Verworfen;
    for (int i = 0; i < kLaenge; ++i)
        if ((uint8_t(Frame[i]) >> 4) != i + 1)
            return TFrameErgebnis::Verworfen;
    const TSegmentTafel& t = segmentTafeln[int(Art)];
    int wert = 0;
    for (int byte = 2; byte <= 8; byte += 2) {
        const int z = SegmentZiffer(Art, uint8_t(Frame[byte - 1]), uint8_t(Frame[byte]));
        if (z < 0)
            return TFrameErgebnis::Verworfen;
        wert = wert * 10 + z;
    }
    const auto punkt = [&](int byte) { return (uint8_t(Frame[byte - 1]) & t.PunktMaske) != 0; };
    double anzeige = punkt(4) ? wert / 1000.0 : punkt(6) ? wert / 100.0 : punkt(8) ? wert / 10.0 : double(wert);
    if (punkt(2))
        anzeige = -anzeige;

    double faktor = 1;
    QByteArray einheit;
    for (int i = 0; i < t.PraefixAnzahl; ++i)
        if (bitGesetzt(Frame, t.Praefixe[i].Byte, t.Praefixe[i].Bit)) {
            faktor = t.Praefixe[i].Faktor;
            einheit = t.Praefixe[i].Text;
        }
    for (int i = 0; i < t.EinheitAnzahl; ++i)
        if (bitGesetzt(Frame, t.Einheiten[i].Byte, t.Einheiten[i].Bit))
            einheit += t.Einheiten[i].Text;
    einheit.truncate(4);
    M.SetMesswert(1, anzeige * faktor);
    M.SetMesswertString(AnzeigeZahl(anzeige, 3, true) + ' ' + einheit);
    return TFrameErgebnis::Gezeigt;
}

uint8_t HC608Segment(uint8_t Bits)
{
    const int z = musterZiffer(hcMuster, Bits);
    return z < 0 ? 255 : uint8_t(z);
}

QByteArray HC608Bytes(QByteArrayView Klammer)
{
    const qsizetype p = Klammer.indexOf(']') + 1; // 1-based; 0 without one
    if (p <= 0)
        return {};
    // From the character after the opening one, p characters long.
    const QByteArrayView s = Klammer.sliced(1, std::min(p, Klammer.size() - 1));
    QByteArray bytes(s.size() / 2, Qt::Uninitialized);
    for (qsizetype k = 0; k < bytes.size(); ++k)
        bytes[k] = char(uint8_t(s[2 * k + 1]) * 16 + uint8_t(s[2 * k]));
    return bytes;
}

TFrameErgebnis HC608Dekodieren(QByteArrayView Bytes, int32_t& PAlt, TMultimeter& M)
{
    constexpr int kBits = 120;
    if (Bytes.size() * 8 < kBits)
        return TFrameErgebnis::Verworfen;
    const auto bit = [&](int n) { return (uint8_t(Bytes[(n - 1) / 8]) >> ((n - 1) % 8)) & 1; };
    static constexpr int basen[5] = {45, 53, 61, 89, 97};
    static constexpr int punkte[4] = {52, 60, 68, 96};
    QByteArray text;
    if (bit(43))
        text += '-';
    int32_t p = 0;
    for (int i = 0; i < 5; ++i) {
        const int b = basen[i];
        const uint8_t segmente = uint8_t(bit(b) * 1 + bit(b + 4) * 2 + bit(b + 6) * 4 + bit(b + 3) * 8 +
                                         bit(b + 2) * 16 + bit(b + 1) * 32 + bit(b + 5) * 64);
        const uint8_t z = HC608Segment(segmente);
        text += z == 255 ? '/' : char('0' + z);
        if (i < 4 && bit(punkte[i])) {
            text += '.';
            p = i + 1;
        }
    }
    text.truncate(8);
    const bool ueber = text.contains('/');
    if (ueber)
        text = " O.L";
    double wert = 0;
    if (!ueber && !zahl(text, wert))
        return TFrameErgebnis::Verworfen;
    if (p != PAlt) {
        PAlt = p; // one frame of settling after a range change
        return TFrameErgebnis::Gehalten;
    }
    static constexpr struct {
        int Bit;
        const char* Text;
    } praefixe[] = {{118, "u"}, {119, "m"}, {113, "K"}, {117, "M"}, {120, "n"}},
      einheiten[] = {{111, "A"}, {114, "V"}, {106, "Hz"}, {110, "Ohm"}, {112, "F"}, {115, "S"}, {116, "\xB0" "C"}, {107, "\xB0" "F"}};
    QByteArray einheit;
    for (const auto& e : praefixe)
        if (bit(e.Bit))
            einheit = e.Text;
    for (const auto& e : einheiten)
        if (bit(e.Bit))
            einheit += e.Text;
    M.SetMesswert(1, wert * double(DekadeVon(einheit)));
    M.SetMesswertString(text + ' ' + einheit);
    return TFrameErgebnis::Gezeigt;
}

QByteArray MS1280Einheit(uint8_t Code, int Anzeige)
{
    static constexpr struct {
        uint8_t Code;
        const char* Haupt;
        const char* Neben;
    } tafel[] = {
        {0, "mV", "mV"},     {1, "V", "V"},          {17, "V", "KHz"},     {32, "Ohm", "Ohm"},
        {33, "KOhm", "KOhm"}, {34, "MOhm", "MOhm"},  {48, "uA", "uA"},      {65, "mA", "mA"},
        {96, "uA", "KHz"},   {113, "mA", "KHz"},     {144, "MHz", "V"},     {145, "MHz", "V"},
        {146, "KHz", "V"},   {147, "KHz", "V"},      {148, "KHz", "V"},     {160, "nF", "nF"},
        {176, "Hz", "V"},    {225, "mV", ""},        {227, "\xB0" "C", "\xB0" "F"},
    };
    for (const auto& z : tafel)
        if (z.Code == Code)
            return Anzeige == 0 ? z.Haupt : z.Neben;
    return {};
}

namespace {

// Four BCD digits from two bytes, the point after digit 1, 2 or 3 by bits 8, 4, 2 of the flags'
// low nibble, "-" by bit 4, "O.L" by bit 5. False for a nibble that is no digit.
bool ms1280Text(uint8_t flags, uint8_t hoch, uint8_t tief, QByteArray& text)
{
    if (flags & 0x20) {
        text = "O.L";
        return true;
    }
    const uint8_t ziffern[4] = {uint8_t(hoch >> 4), uint8_t(hoch & 15), uint8_t(tief >> 4), uint8_t(tief & 15)};
    text.clear();
    if (flags & 0x10)
        text += '-';
    for (int i = 0; i < 4; ++i) {
        if (ziffern[i] > 9)
            return false;
        text += char('0' + ziffern[i]);
        if (i < 3 && (flags & (8 >> i)))
            text += '.';
    }
    return true;
}

} // namespace

TFrameErgebnis MS1280Dekodieren(QByteArrayView Frame, TMultimeter& M)
{
    if (Frame.size() != MS1280Laenge)
        return TFrameErgebnis::Verworfen;
    const auto b = [&](int i) { return uint8_t(Frame[i]); };
    QByteArray haupt;
    if (!(b(2) & 0x20) && (b(1) & 0xB0) == 0xB0) {
        // A fixed reading (the meter's range steps), named by byte 4.
        static constexpr const char* fest[] = {"1",    "5",    "10",   "50",   "60",   "100",  "400",
                                               "500",  "1000", "2000", "4000", "5000", "10000"};
        const uint8_t c = b(4);
        if ((c >> 4) != (c & 15) || (c >> 4) < 1 || (c >> 4) > 13)
            return TFrameErgebnis::Verworfen;
        haupt = fest[(c >> 4) - 1];
    } else if (!ms1280Text(b(2), b(3), b(4), haupt)) {
        return TFrameErgebnis::Verworfen;
    }
    QByteArray neben;
    if (!ms1280Text(b(5), b(6), b(7), neben))
        return TFrameErgebnis::Verworfen;
    const QByteArray einheit = MS1280Einheit(b(1), 0);
    const QByteArray nebenEinheit = MS1280Einheit(b(1), 1);
    const bool ueber = haupt.contains("O.L");
    double h = 0, n = 0;
    if ((!ueber && !zahl(haupt, h)) || (!neben.contains("O.L") && !zahl(neben, n)))
        return TFrameErgebnis::Verworfen;
    if (!ueber)
        M.SetMesswert(1, h * double(DekadeVon(einheit)));
    if (!neben.contains("O.L"))
        M.SetMesswert(2, n * double(DekadeVon(nebenEinheit)));
    M.SetMesswert(3, ueber ? 5.0 : 0.0);
    M.SetMesswertString(haupt + ' ' + einheit);
    return TFrameErgebnis::Gezeigt;
}

// ---------------------------------------------------------------------------------------------

TDT_4000ZC::TDT_4000ZC(TModell Modell)
{
    ZeileAnwenden(ProtokollZeile(Modell));
    ReceiveTimer->setInterval(3000);
}

void TDT_4000ZC::CommRXChar(int32_t)
{
    // Frames are 14 bytes whose high nibbles count 1 .. 14: each whole one is decoded in turn.
    WartendeLesen(Empfang);
    RahmenDekodieren(Empfang, true);
}

bool TDT_4000ZC::CreateMesswert()
{
    return Angenommen(SegmentDekodieren(TSegmentArt::DT4000ZC, DatenPuffer, *this));
}

TVA18B::TVA18B(TModell Modell)
{
    ZeileAnwenden(ProtokollZeile(Modell));
    PollenStatt(300);
}

TVA18B::~TVA18B() { TimerStoppen(); }

bool TVA18B::CreateMesswert()
{
    const TSegmentArt art = Variante == 2 ? TSegmentArt::VA18B2 : TSegmentArt::VA18B1;
    return Angenommen(SegmentDekodieren(art, DatenPuffer, *this));
}

void TVA18B::OnReceiveTimer()
{
    if (fAnschluss.load() == 0)
        return;
    QByteArray neu;
    WartendeLesen(neu);
    const auto dekodieren = [&] {
        // A frame is 14 or 15 bytes whose indices ran 1, 2, 3 ... without a gap; the frame
        // before the wrap of the index is whole, and its length tells the variant.
        numTXbytes = ByteNoAlt;
        Variante = numTXbytes == 15 ? 2 : 1;
        const uint32_t poll = Variante == 2 ? 100 : 300;
        if (MyTimer.Interval() != poll)
            MyTimer.SetInterval(poll);
        DatenPuffer = QByteArray(reinterpret_cast<const char*>(rxBytes), numTXbytes);
        CreateMesswert();
    };
    for (const char c : std::as_const(neu)) {
        const int k = uint8_t(c) >> 4;
        if (k == 1) {
            if (fLauf && !fGelesen && (ByteNoAlt == 14 || ByteNoAlt == 15))
                dekodieren();
            else if (ByteNoAlt > 0 && !fGelesen)
                StueckVerwerfen(); // the frame before was cut short or mixed with noise: a piece
            fLauf = true;
            fGelesen = false;
            rxBytes[0] = uint8_t(c);
            ByteNoAlt = 1;
            continue;
        }
        if (fLauf && k == ByteNoAlt + 1 && k <= 15) {
            rxBytes[k - 1] = uint8_t(c);
            ByteNoAlt = k;
            continue;
        }
        if (fLauf)
            StueckVerwerfen(); // a byte out of turn: noise, or a frame cut short
        fLauf = false;
        fGelesen = false;
        ByteNoAlt = 0;
    }
    // A frame of the length the meter sends is whole at the end of a tick already.
    if (fLauf && !fGelesen && numTXbytes > 0 && ByteNoAlt == numTXbytes) {
        dekodieren();
        fGelesen = true;
    }
    StilleZaehlen(10);
}

THC608::THC608(TModell Modell)
{
    // The framework's receive timer stays: a meter that falls silent is cleared like any other.
    ZeileAnwenden(ProtokollZeile(Modell));
}

void THC608::CommRXChar(int32_t)
{
    constexpr qsizetype kHoechstens = 512; // far more than a frame: noise without "]"
    WartendeLesen(StreamedData);
    for (qsizetype q = StreamedData.indexOf(']'); q >= 0; q = StreamedData.indexOf(']')) {
        // The frame starts at the last "[" before its "]"; what lies before is noise or a frame
        // whose end was lost.
        const qsizetype a = StreamedData.lastIndexOf('[', q);
        if (a != 0)
            StueckVerwerfen(); // a piece: it holds no frame's "[" and "]"
        if (a >= 0) {
            DatenPuffer = HC608Bytes(QByteArrayView(StreamedData).sliced(a));
            CreateMesswert();
        }
        StreamedData.remove(0, q + 1);
    }
    if (StreamedData.size() > kHoechstens) {
        StreamedData.clear();
        StueckVerwerfen();
    }
}

bool THC608::CreateMesswert()
{
    return Angenommen(HC608Dekodieren(DatenPuffer, PAlt, *this));
}

TMetexMS1280::TMetexMS1280(TModell Modell) { ZeileAnwenden(ProtokollZeile(Modell)); }

void TMetexMS1280::CommRXChar(int32_t)
{
    if (MyTimer.Enabled())
        return;
    try {
        MyTimer.SetEnabled(true);
    } catch (const EMMTimer&) {
        // Without a frame timer nothing is read; the receive timer reports the silence.
    }
}

bool TMetexMS1280::CreateMesswert()
{
    const qsizetype n = DatenPuffer.size();
    bool ok = false;
    int32_t wartend = 0;
    try {
        wartend = Comm->InQueLen();
    } catch (...) {
    }
    if (n > 0 && n % MS1280Laenge == 0 && wartend <= 0) {
        // Frames back to back (a late frame timer): each decoded in turn, the newest shows.
        for (qsizetype p = 0; p < n; p += MS1280Laenge) {
            if (MS1280Dekodieren(QByteArrayView(DatenPuffer).sliced(p, MS1280Laenge), *this) != TFrameErgebnis::Verworfen)
                ok = true;
            else if (p + MS1280Laenge < n)
                Verwerfen();
        }
    } else if (n > MS1280Laenge) {
        // A burst that is no run of frames: what follows belongs to no frame either.
        try {
            Comm->FlushInQue();
        } catch (...) {
        }
        SetMesswertString("----");
        Ready.store(false);
    }
    if (!ok && n > 0)
        Verwerfen();
    DatenPuffer.clear();
    return ok;
}
