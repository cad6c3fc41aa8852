/*
 * Decodes fixed-position records of two instruments and puts the results on input pins.
 * LCR4080Record and AN80Record touch no driver state and return either a complete result or
 * nothing; the driver classes hold the buffers, the deadlines and the pins. TLCR4080 alternates
 * between two states, sending a request in one pass and collecting its answer in later ones. TAN80
 * sends nothing: it gathers whatever arrives and moves through the buffer until a record decodes.
 * In both, PortGeoeffnet puts this state back to its beginning.
 */
#include "drivers/serialdev/lcr4080.h"

#include "base/translate.h"

namespace {

struct TLCRPinArt {
    const char* Name;
    const char* Kurz;
    float Hoch;
};

// The row index is the pin index that LCR4080Record fills and that KanalFolge counts by, so rows
// cannot be moved alone. Hoch is the upper end of the pin's range.
constexpr TLCRPinArt lcrPins[LCR4080Pins] = {
    {"Main value", "MV", 10000}, {"Main value OL", "MOL", 5}, {"L  mode", "L", 5},   {"C  mode", "C", 5},
    {"R  mode", "R", 5},         {"Sub value", "SV", 1000},   {"Sub value OL", "SOL", 5}, {"Q  mode", "Q", 5},
    {"D  mode", "D", 5},         {"R  mode", "R", 5},         {"Q value", "QV", 1000}, {"Q value OL", "QOL", 5},
    {"D value", "DV", 1000},     {"D value OL", "DOL", 5},    {"A(1kHz)/B(120Hz)", "A/B", 5},
    {"PAL/SER", "P/S", 5},       {"AUTO/MENU", "A/M", 5},     {"SET", "SET", 5},       {"FUSE", "FUSE", 5},
    {"HOLD", "HOLD", 5},         {"VALUE TYPE", "VT", 5},     {"REL", "REL", 5},       {"LIMITS", "LIM", 5},
    {"TOL", "TOL", 5},           {"BACKLIGHT", "BKL", 5},     {"ADAPTER INSERT", "AI", 5}, {"LOW BAT", "BAT", 5},
};

// Positions 2 .. 36 that end the pin list: a flag (the character that sets it) or, with 0, the
// character's code.
struct TLCRZeichen {
    // Counted from 0, as an index into the record.
    int Position;
    char Zeichen;
};
// These 13 entries fill pins 14 to 26 in this order. An entry with 0 passes on the character code
// itself, so a '1' there shows as 49.
constexpr TLCRZeichen lcrZeichen[] = {{2, 'A'},  {3, 'P'},  {4, 'A'},  {27, 'S'}, {28, 'F'}, {29, 'H'}, {30, 0},
                                      {31, 0},   {32, 'L'}, {33, 0},   {34, 'B'}, {35, 'A'}, {36, 'B'}};

// The decimal point of the main display by range 0 .. 6, per row of frequency and function.
constexpr int8_t hauptPunkt[4][7] = {
    {5, 3, 4, 5, 3, 4, 5}, // A, C or L
    {3, 4, 5, 3, 4, 5, 3}, // A, R
    {3, 4, 5, 3, 4, 5, 3}, // B, C or R
    {3, 4, 5, 3, 4, 5, 6}, // B, L
};

// Gives the row of hauptPunkt, or -1 for a combination that is not listed. Such a record is still
// decoded, with the point before the first digit and a factor of 1.
int hauptZeile(char frequenz, char funktion)
{
    if (frequenz == 'A')
        return funktion == 'C' || funktion == 'L' ? 0 : funktion == 'R' ? 1 : -1;
    if (frequenz == 'B')
        return funktion == 'C' || funktion == 'R' ? 2 : funktion == 'L' ? 3 : -1;
    return -1;
}

// Scales the main display to the base unit. With A, C and range 0 the digits 12345 read 1234.5,
// and the factor 1e-12 makes that 1.2345e-9. Ranges that are not listed keep the factor 1.
long double hauptDekade(char frequenz, char funktion, int bereich)
{
    if (funktion == 'R' && (frequenz == 'A' || frequenz == 'B'))
        return bereich >= 3 && bereich <= 5 ? 1e3L : bereich == 6 ? 1e6L : 1;
    if (frequenz == 'A' && funktion == 'C')
        return bereich == 0 ? 1e-12L : bereich >= 1 && bereich <= 3 ? 1e-9L : bereich >= 4 && bereich <= 6 ? 1e-6L : 1;
    if (frequenz == 'A' && funktion == 'L')
        return bereich == 0 ? 1e-6L : bereich >= 1 && bereich <= 3 ? 1e-3L : 1;
    if (frequenz == 'B' && funktion == 'C')
        return bereich >= 0 && bereich <= 2 ? 1e-9L : bereich >= 3 && bereich <= 5 ? 1e-6L : bereich == 6 ? 1e-3L : 1;
    if (frequenz == 'B' && funktion == 'L')
        return bereich >= 0 && bereich <= 2 ? 1e-3L : 1;
    return 1;
}

// For four digits 1234: range 1 reads 123.4, range 2 reads 12.34, range 3 reads 1.234, and any
// other range 0.1234.
int qdPunkt(int bereich) { return bereich == 1 ? 4 : bereich == 2 ? 3 : bereich == 3 ? 2 : 1; }

int nebenPunkt(char funktion, int bereich)
{
    if (funktion == 'D' || funktion == 'Q')
        return qdPunkt(bereich);
    // For R, ranges 3 to 5 also get a factor of 1000 in LCR4080Record: range 5 with digits 1234
    // reads 123.4 and ends as 123400.
    if (funktion == 'R')
        return bereich == 1 || bereich == 4 ? 3 : bereich == 2 || bereich == 5 ? 4 : bereich == 3 ? 2 : 1;
    return 1;
}

// The digits (low four bits of each character) as a number with the point before digit p
// (from 1); no point when p is outside 1 .. n. Nothing when a digit is above 9.
std::optional<long double> anzeige(const uint8_t* r, int n, int p)
{
    long double v = 0;
    for (int i = 0; i < n; ++i) {
        const int ziffer = r[i] & 0x0F;
        // '7' is 0x37 and gives 7, whereas ':' is 0x3A, gives 10 and refuses the display.
        if (ziffer > 9)
            return std::nullopt;
        v = v * 10 + ziffer;
    }
    // Divides once for each digit from the point on: five digits 12345 with p = 3 are divided
    // three times and give 12.345.
    if (p > 0 && p <= n)
        for (int i = p; i <= n; ++i)
            v /= 10;
    return v;
}

long double flag(bool b) { return b ? 5.0L : 0.0L; }


} // namespace

std::optional<std::array<long double, LCR4080Pins>> LCR4080Record(const uint8_t* r, int n)
{
    // Index 36 is the last one read without the line end, so 37 characters are the least that will
    // do.
    if (n < 37)
        return std::nullopt;
    const char funktion = char(r[0]), neben = char(r[1]), frequenz = char(r[2]);
    // The length is tested first, so a record of 37 or 38 characters is accepted without its line
    // end being read.
    if (n >= LCR4080RecordLaenge && (r[37] != '\r' || r[38] != '\n'))
        return std::nullopt;
    // A range character that is no digit gives a number outside 0 to 9. It is not refused: the
    // table access below is guarded, and the other helpers fall back to their defaults.
    const int mBereich = int(r[10]) - '0', sBereich = int(r[15]) - '0';
    const int dBereich = int(r[21]) - '0', qBereich = int(r[26]) - '0';
    const int zeile = hauptZeile(frequenz, funktion);
    const int mPunkt = zeile >= 0 && mBereich >= 0 && mBereich <= 6 ? hauptPunkt[zeile][mBereich] : 1;
    const auto haupt = anzeige(r + 5, 5, mPunkt);
    const auto sub = anzeige(r + 11, 4, nebenPunkt(neben, sBereich));
    const auto d = anzeige(r + 17, 4, qdPunkt(dBereich));
    const auto q = anzeige(r + 22, 4, qdPunkt(qBereich));
    // One unreadable display refuses the whole record, so the pins do not mix old and new
    // readings.
    if (!haupt || !sub || !d || !q)
        return std::nullopt;
    std::array<long double, LCR4080Pins> p{};
    p[0] = *haupt * hauptDekade(frequenz, funktion, mBereich);
    // The main display signals overload by a leading digit 9, the sub, D and Q displays by range
    // 9. The value pin is filled all the same.
    p[1] = flag((r[5] & 0x0F) == 9);
    p[2] = flag(funktion == 'L');
    p[3] = flag(funktion == 'C');
    p[4] = flag(funktion == 'R');
    // Only a resistance has a factor here; Q and D are plain numbers.
    p[5] = *sub * (neben == 'R' && sBereich >= 3 && sBereich <= 5 ? 1e3L : 1);
    p[6] = flag(sBereich == 9);
    p[7] = flag(neben == 'Q');
    p[8] = flag(neben == 'D');
    p[9] = flag(neben == 'R');
    p[10] = *q;
    p[11] = flag(qBereich == 9);
    p[12] = *d;
    p[13] = flag(dBereich == 9);
    int pin = 14;
    for (const TLCRZeichen& z : lcrZeichen)
        p[size_t(pin++)] = z.Zeichen ? flag(char(r[z.Position]) == z.Zeichen) : (long double)r[z.Position];
    return p;
}

std::optional<TAN80Wert> AN80Record(const uint8_t* r)
{
    // Indexes are one below the positions named next. Only r[3] to r[5] and r[7] to r[14] can
    // refuse a record; the remaining bytes have no say in whether it lines up.
    auto ziffer = [](uint8_t b) { return b >= '0' && b <= '9'; };
    // Positions from 1: 4..5 unit, 6 sign, 7 decimal places, 8..15 the value.
    if (!ziffer(r[3]) || !ziffer(r[4]) || !ziffer(r[5]))
        return std::nullopt;
    long double x = 0;
    for (int i = 7; i <= 14; ++i) {
        if (!ziffer(r[i]))
            return std::nullopt;
        x = x * 10 + (r[i] - '0');
    }
    // Only '1' to '4' shift the point. Digits 00001234 with '2' give 12.34; with '0' or anything
    // above '4' the number stays whole.
    for (int i = 0; r[6] >= '1' && r[6] <= '4' && i < r[6] - '0'; ++i)
        x /= 10;
    if (r[5] == '1')
        x = -x;
    return TAN80Wert{(r[3] - '0') * 10 + (r[4] - '0'), x};
}

TLCR4080::TLCR4080()
{
    Name = QStringLiteral("Voltcraft LCR 4080");
    DataPort = neuerPort(std::make_unique<TSerialPort>());
    DataPort->Name = QStringLiteral("Data");
    // The main and sub values, Q and D; their overload and mode flags and the display's symbols
    // are none.
    DataPort->KanalFolge = {{1, TKanalArt::Analog}, {4, TKanalArt::Kein}, {1, TKanalArt::Analog},
                            {4, TKanalArt::Kein},   {1, TKanalArt::Analog}, {1, TKanalArt::Kein},
                            {1, TKanalArt::Analog}};
    // The runs above end at pin 12 and put the analog kind on pins 0, 5, 10 and 12.
    DataPort->KanalArt = TKanalArt::Kein;
    for (const TLCRPinArt& a : lcrPins)
        DataPort->neuerPin(QString::fromLatin1(a.Name), QString::fromLatin1(a.Kurz), 0, a.Hoch, false);
    DataPort->setIstEingang(true);
    OutputAnz = 0;
    Antworten.FristMs = AntwortFristMs;
    Ruhe.RuheMs = AntwortFristMs; // a record carries nothing of its request
    getPinListe();
    SetBasisAdresse();
}

void TLCR4080::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br1200);
    c->SetDatabits(TDataBits::db7);
    c->SetParity(TParity::Even);
    c->SetStopbits(TStopBits::sb1);
}

void TLCR4080::PortGeoeffnet(TCate&, uint64_t jetzt)
{
    fAnfrage.Erhalten();
    fAnzahl = 0;
    // Lets the first exchange after opening ask without a pause.
    fNaechste = jetzt;
    fEmpfang.Vergessen();
}

void TLCR4080::Austausch(TCate& c, uint64_t jetzt)
{
    if (fAnfrage.ErwartetWerte) {
        // Only the record's own bytes are read: what follows it stays queued and is judged below.
        const int32_t n = fEmpfang.Lies(c, fPuffer.data() + fAnzahl, LCR4080RecordLaenge - fAnzahl);
        if (n > 0) {
            fAnzahl += n;
            // Restarted by every arrival, so the deadline measures silence and not the length of
            // the record. At 1200 baud and ten bits a character, 39 characters take about 325 ms.
            fFrist.Start(jetzt);
        }
        if (fAnzahl >= LCR4080RecordLaenge) {
            const bool rest = RestVerwerfen(c); // a record has no start: bytes behind it make it none
            const auto pins = rest ? std::nullopt : LCR4080Record(fPuffer.data(), fAnzahl);
            // Cleared before the result is judged, so a refused record also leaves the driver
            // ready to ask again. The decoded values no longer depend on the buffer.
            fAnzahl = 0;
            fAnfrage.Erhalten();
            fNaechste = jetzt + PauseNachRecordMs;
            if (!pins) {
                AntwortVerworfen();
                return;
            }
            for (int i = 0; i < LCR4080Pins; ++i)
                DataPort->PinListe[size_t(i)]->SetStatus((*pins)[size_t(i)]);
            AntwortErhalten();
        } else if (fFrist.Abgelaufen(jetzt)) {
            // Without a single byte only the missing answer is reported; a fragment is counted as
            // discarded too.
            if (fAnzahl > 0)
                AntwortVerworfen(); // a record cut short is none
            fAnzahl = 0;
            fAnfrage.Erhalten();
            AntwortAusgeblieben();
        }
        return;
    }
    // The second condition bounds the wait if the tick runs backwards. With fNaechste at 5100, a
    // tick of 5040 waits, but a tick of 10 is 5090 away and asks at once.
    if (jetzt < fNaechste && fNaechste - jetzt <= PauseNachRecordMs)
        return;
    fAnzahl = 0;
    // Must precede the request: a leftover byte would be taken as the first of the 39 and shift
    // every position.
    UngefragtVerwerfen(c);
    c.Write("N\r\n", 3);
    fAnfrage.Fragen();
    fFrist.Start(jetzt);
}

TAN80::TAN80()
{
    Veraltet = true;
    Name = QStringLiteral("Voltcraft AN-80");
    DataPort = neuerPort(std::make_unique<TSerialPort>());
    DataPort->Name = QStringLiteral("Data");
    DataPort->KanalFolge = {{2, TKanalArt::Analog}}; // speed and temperature; their units are none
    DataPort->KanalArt = TKanalArt::Kein;
    DataPort->neuerPin(QStringLiteral("Speed"), QStringLiteral("V"), 0, 10000, false);
    DataPort->neuerPin(QStringLiteral("Temp."), QStringLiteral("T"), 0, 10000, false);
    DataPort->neuerPin(QStringLiteral("Unit"), QStringLiteral("U"), 0, 10000, false);
    DataPort->neuerPin(QStringLiteral("°C/F"), QStringLiteral("°C/F"), 0, 10000, false);
    DataPort->setIstEingang(true);
    OutputAnz = 0;
    getPinListe();
    SetBasisAdresse();
}

void TAN80::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TAN80::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    // Bytes received before the opening are dropped, and the silence is counted from here.
    c.FlushInQue();
    fAnzahl = 0;
    fVersetzt = false;
    fStille.Start(jetzt);
    fEmpfang.Vergessen();
}

void TAN80::anwenden(const TAN80Wert& w)
{
    auto& pins = DataPort->PinListe;
    // Unit codes of speed in the order of the Unit pin's values.
    constexpr int geschwindigkeit[] = {8, 12, 11, 9, 10};
    // Codes 1 and 2 are temperatures: 1 sets the °C/F pin to 5, 2 sets it to 0. The speed pins
    // keep their values.
    if (w.Einheit == 1 || w.Einheit == 2) {
        pins[1]->SetStatus(w.Wert);
        pins[3]->SetStatus(w.Einheit == 1 ? 5.0L : 0.0L);
        return;
    }
    // The Unit pin gets the index, not the code: code 11 shows as 2. A code that is not listed
    // changes no pin.
    for (int u = 0; u < 5; ++u)
        if (w.Einheit == geschwindigkeit[u]) {
            pins[0]->SetStatus(w.Wert);
            pins[2]->SetStatus(u);
        }
}

void TAN80::Austausch(TCate& c, uint64_t jetzt)
{
    // At most 15 bytes remain from the last pass, so with 101 more the buffer is filled to 116 of
    // its 160 bytes.
    const int32_t n = fEmpfang.Lies(c, fPuffer.data() + fAnzahl, std::min<int32_t>(101, int32_t(fPuffer.size()) - fAnzahl));
    // Nothing is missed by leaving here, since the loop below never leaves a full record behind.
    // Only a decoded record or an opening restarts fStille, so a stream of unusable bytes does not
    // count as an answer.
    if (n <= 0) {
        if (fStille.Abgelaufen(jetzt))
            AntwortAusgeblieben();
        return;
    }
    fAnzahl += n;
    int anfang = 0;
    // Takes records of 16 and otherwise moves on by one byte. Three stray bytes before two records
    // in 40 bytes cost three single steps and leave 5 bytes for the next pass.
    while (fAnzahl - anfang >= 16) {
        if (const auto w = AN80Record(fPuffer.data() + anfang)) {
            anwenden(*w);
            anfang += 16;
            fVersetzt = false;
            fStille.Start(jetzt);
            AntwortErhalten();
            continue;
        }
        // The flag outlasts the pass, so a run of stray bytes spread over several reads is still
        // counted once.
        if (!fVersetzt)
            AntwortVerworfen();
        fVersetzt = true;
        ++anfang;
    }
    // Source and target may overlap, which memcpy would not allow.
    std::memmove(fPuffer.data(), fPuffer.data() + anfang, size_t(fAnzahl - anfang));
    fAnzahl -= anfang;
}
