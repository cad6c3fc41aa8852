#include "drivers/dmm/textmeter.h"

#include "base/publics.h"
#include "base/translate.h"
#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/modelle.h"
#include "drivers/serial/cate.h"
#include "platform/clock.h"

#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

// Named, not anonymous: the helpers meet those of the other meter files in one unity batch.
namespace textzeile {

using V = QByteArrayView;

// Characters von .. bis (1-based, inclusive) of d; what lies beyond its end is left out.
V teil(V d, qsizetype von, qsizetype bis)
{
    von = std::max<qsizetype>(von, 1);
    bis = std::min(bis, d.size());
    return bis >= von ? d.sliced(von - 1, bis - von + 1) : V();
}

V trimmen(V s)
{
    while (!s.isEmpty() && s.front() == ' ')
        s = s.sliced(1);
    while (!s.isEmpty() && s.back() == ' ')
        s.chop(1);
    return s;
}

bool zahl(V s, double& w) { return hidmulti::MesswertZahl(s, w); }

// A whole number of digits alone (unit codes, points, probes).
bool ganzeZahl(V s, int& w)
{
    if (s.isEmpty() || s.size() > 9)
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    std::from_chars(s.data(), s.data() + s.size(), w);
    return true;
}

bool ueberlauf(V s) { return s.contains("OL") || s.contains("O.L"); }

double dekade(V u) { return double(DekadeVon(u)); }

// A small text on the stack: the decoders build their texts without allocating until the end.
struct Puffer {
    char z[48];
    int n = 0;
    void add(V s)
    {
        const int k = std::min<int>(int(s.size()), int(sizeof z) - n);
        if (k <= 0)
            return; // also an empty view, whose data may be null (memcpy from null is undefined)
        std::memcpy(z + n, s.data(), size_t(k));
        n += k;
    }
    void add(char c) { add(V(&c, 1)); }
    V view() const { return V(z, n); }
    QByteArray bytes() const { return QByteArray(z, n); }
    // "." at 1-based position p (before the character there; past the end appends).
    void punkt(int p)
    {
        p = std::clamp(p, 1, n + 1);
        if (n >= int(sizeof z))
            return;
        std::memmove(z + p, z + p - 1, size_t(n - (p - 1)));
        z[p - 1] = '.';
        ++n;
    }
};

// v as fixed-point with 3 decimals, in the program's number format.
void festkomma(Puffer& p, double v)
{
    char b[40];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 3);
    if (r.ec != std::errc())
        return;
    const char trenner = DecimalSeparator.toLatin1() ? DecimalSeparator.toLatin1() : '.';
    for (char* c = b; c < r.ptr; ++c)
        if (*c == '.')
            *c = trenner;
    p.add(V(b, r.ptr - b));
}

// The display text with the meter's 8-bit signs: 0xF8 becomes the degree sign, and the text from
// 0xEA (omega) on becomes "Ohm".
void zeichenText(Puffer& t)
{
    for (int i = 0; i < t.n; ++i)
        if (uint8_t(t.z[i]) == 0xF8) {
            t.z[i] = char(0xB0);
            break;
        }
    for (int i = 0; i < t.n; ++i)
        if (uint8_t(t.z[i]) == 0xEA) {
            t.n = i;
            t.add("Ohm");
            break;
        }
}

// Protek 506: mode, value and unit words separated by blanks.
bool pr506(V d, double* w, QByteArray& text)
{
    if (d.size() <= 5)
        return false;
    qsizetype b = d.indexOf(' ');
    if (b < 0)
        return false;
    d = d.sliced(b + 1);
    b = d.indexOf(' ');
    if (b < 0)
        return false;
    Puffer wert;
    if (!d.startsWith('-'))
        wert.add(' ');
    wert.add(d.first(std::min<qsizetype>(b, 8 - wert.n)));
    d = d.sliced(b + 1);
    // The unit: the last word and what follows it (the line end); a single word is all of it.
    qsizetype p = d.size() - 1;
    while (p > 0 && d[p] == ' ')
        --p;
    while (p > 0 && d[p] != ' ')
        --p;
    const V einheit = p > 0 ? d.sliced(p) : d;
    Puffer t;
    t.add(wert.view());
    t.add(' ');
    t.add(einheit);
    if (const qsizetype g = t.view().indexOf('^'); g >= 0)
        t.z[g] = char(0xB0);
    if (const qsizetype o = t.view().indexOf("ohm"); o >= 0)
        t.z[o] = 'O';
    if (ueberlauf(t.view())) {
        w[1] = 5.0;
    } else {
        double v;
        if (!zahl(wert.view(), v))
            return false;
        w[0] = v * dekade(einheit);
        w[1] = 0.0;
    }
    text = t.bytes();
    return true;
}

// VC 635/655/675: one line up to CR, the unit behind the last digit.
bool vc6x5(V d, double* w, QByteArray& text)
{
    const qsizetype a = d.indexOf('\r');
    if (a < 1 || a > 14)
        return false;
    const V zeile = d.first(a);
    Puffer t;
    t.add(zeile);
    zeichenText(t);
    if (ueberlauf(zeile)) {
        text = t.bytes(); // the channel holds; the text shows the overload
        return true;
    }
    qsizetype p = a;
    while (p > 0 && (zeile[p - 1] < '0' || zeile[p - 1] > '9'))
        --p;
    const V einheit = trimmen(teil(zeile, p + 1, a));
    Puffer wert;
    for (const char c : trimmen(teil(zeile, 3, p)))
        if (c != ' ')
            wert.add(c == '+' ? ' ' : c);
    double v;
    if (!zahl(wert.view(), v))
        return false;
    w[0] = v * dekade(einheit.first(std::min<qsizetype>(einheit.size(), 5)));
    text = t.bytes();
    return true;
}

// VC 350: an 11-character line, value in 1-8, unit in 9-11.
bool vc350(V d, double* w, QByteArray& text)
{
    Puffer t;
    t.add(teil(d, 1, 11));
    zeichenText(t);
    if (ueberlauf(d)) {
        w[1] = 5.0;
        text = t.bytes();
        return true;
    }
    if (d.size() < 12 || (d[10] != ' ' && d[10] != 'z'))
        return false;
    const V einheit = trimmen(teil(d, 9, 11));
    const V wert = trimmen(teil(d, 1, 8));
    for (const char c : wert)
        if ((c < '0' || c > '9') && c != '.' && c != '-')
            return false;
    for (const char c : einheit) {
        const uint8_t u = uint8_t(c);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || u == 0xEA || u == 0xF8))
            return false;
    }
    double v;
    if (!zahl(wert, v))
        return false;
    w[0] = v * (einheit.isEmpty() ? 1.0 : dekade(einheit.first(std::min<qsizetype>(einheit.size(), 4))));
    w[1] = 0.0;
    text = t.bytes();
    return true;
}

// GDM 703/704/705, DMM 750: the text after STX, two readings of 12 characters by position. A
// second reading left blank leaves channel 2 alone; one in overload holds its channel. A frame
// whose fields are not all there (cut short: the next frame's STX came in it) is refused.
bool gdm(V d, double* w, QByteArray& text)
{
    if (d.startsWith('\x02'))
        d = d.sliced(1);
    if (d.size() < 24)
        return false;
    double neu[2] = {w[0], w[1]};
    const V einheiten[2] = {trimmen(teil(d, 9, 12)), trimmen(teil(d, 21, 24))};
    const V werte[2] = {trimmen(teil(d, 3, 8)), trimmen(teil(d, 15, 20))};
    for (int k = 0; k < 2; ++k) {
        if ((k == 1 && werte[k].isEmpty()) || ueberlauf(werte[k]))
            continue;
        double v;
        if (!zahl(werte[k], v))
            return false;
        neu[k] = v * dekade(einheiten[k].first(std::min<qsizetype>(einheiten[k].size(), 5)));
    }
    Puffer t;
    t.add(werte[0]);
    t.add(' ');
    // The meter writes ohms in capitals, also behind a prefix ("kOHM", "MOHM").
    if (einheiten[0].endsWith("OHM")) {
        t.add(einheiten[0].chopped(3));
        t.add(V("Ohm"));
    } else {
        t.add(einheiten[0]);
    }
    w[0] = neu[0];
    w[1] = neu[1];
    text = t.bytes();
    return true;
}

// B+B anemometer 8903: speed in 9-16, the second reading in 1-7 with its prefix in 7.
bool h8903(V d, double* w, QByteArray&)
{
    double v1, v2;
    if (!zahl(ZahlTextVon(teil(d, 9, 16)), v1))
        return false;
    const V t2 = teil(d, 1, 7);
    const V einheit = trimmen(teil(t2, 7, 7));
    if (!zahl(ZahlTextVon(t2), v2))
        return false;
    w[0] = v1;
    w[1] = v2 * (einheit.isEmpty() ? 1.0 : dekade(einheit));
    return true;
}

// B+B hygrometer 8711: humidity before "%" in 8-15, temperature before "C" or "F" in 1-9.
bool h8711(V d, double* w, QByteArray&)
{
    const V t1 = teil(d, 8, 15);
    const qsizetype p1 = t1.indexOf('%');
    if (p1 < 0)
        return false;
    const V t2 = teil(d, 1, 9);
    qsizetype p2 = t2.indexOf('C');
    if (p2 < 0)
        p2 = t2.indexOf('F');
    if (p2 < 0)
        return false;
    double v1, v2;
    if (!zahl(trimmen(teil(t1, 2, p1)), v1) || !zahl(trimmen(teil(t2, 2, p2)), v2))
        return false;
    w[0] = v1;
    w[1] = v2;
    return true;
}

// B+B thermometers 8851 (one probe in 1-9) and 8856 (a second in 10-23).
bool thermometer(V d, double* w, int kanaele)
{
    double neu[2];
    const V texte[2] = {teil(d, 1, 9), teil(d, 10, 23)};
    for (int k = 0; k < kanaele; ++k) {
        if (!texte[k].contains('C') && !texte[k].contains('F'))
            return false;
        if (!zahl(ZahlTextVon(texte[k]), neu[k]))
            return false;
    }
    std::copy(neu, neu + kanaele, w);
    return true;
}
bool h8851(V d, double* w, QByteArray&) { return thermometer(d, w, 1); }
bool h8856(V d, double* w, QByteArray&) { return thermometer(d, w, 2); }

// B+B manometers, sound level and pH meters 82xxx: the first number of the text.
bool h82xxx(V d, double* w, QByteArray&)
{
    const V z = ZahlTextVon(d);
    return zahl(z.first(std::min<qsizetype>(z.size(), 8)), w[0]);
}

// Sartorius balance: sign in 1, value in 3-10, unit in 12-13 (blank while not settled).
bool sartorius(V d, double* w, QByteArray& text)
{
    double v;
    if (!zahl(trimmen(teil(d, 3, 10)), v))
        return false;
    if (d.startsWith('-'))
        v = -v;
    w[0] = v;
    w[1] = trimmen(teil(d, 12, 13)).isEmpty() ? 0.0 : 5.0;
    text = teil(d, 1, 13).toByteArray();
    return true;
}

// The value of a PCE frame: digits in 8-15, the point count in 7, the sign in 6 ("1" negative).
// The T390's blocks follow each other with nothing between them: there the sign must read "0"
// or "1", else the bytes are no block but a cut one and the next (`Block`).
bool pceWert(V d, double& v, bool Block = false)
{
    Puffer wert;
    wert.add(teil(d, 8, 15));
    int punkt;
    if (!ganzeZahl(teil(d, 7, 7), punkt))
        return false;
    if (punkt > 0)
        wert.punkt(9 - punkt);
    const V vorzeichen = teil(d, 6, 6);
    if (!zahl(wert.view(), v) || (Block && vorzeichen != V("0") && vorzeichen != V("1")))
        return false;
    if (vorzeichen == V("1"))
        v = -v;
    return true;
}

struct Druckeinheit {
    int Code;
    const char* Text;
    double Pa;
};
const Druckeinheit druckeinheiten[] = {
    {23, "psi", 6894.757293178},     {25, "inch(H2O)", 249.08891}, {26, "Atm", 101325},
    {77, "Kg/cm\xB2", 98066.5},      {78, "mm(Hg)", 133.3223684211}, {79, "m(H2O)", 9806.65},
    {80, "inch(Hg)", 3386.388157896448}, {86, "mbar", 100},
};

// PCE-910 manometer: a 16-character frame, unit code in 4-5.
bool pce910(V d, double* w, QByteArray& text)
{
    if (d.size() < 16)
        return false;
    d = d.first(16);
    int code;
    if (!ganzeZahl(teil(d, 4, 5), code))
        return false;
    const Druckeinheit* e = nullptr;
    for (const Druckeinheit& x : druckeinheiten)
        if (x.Code == code)
            e = &x;
    double v;
    if (!e || !pceWert(d, v))
        return false;
    w[0] = v * e->Pa;
    w[1] = v;
    Puffer t;
    festkomma(t, v);
    t.add(' ');
    t.add(V(e->Text));
    text = t.bytes();
    return true;
}

// LX 1108 light meter: a 16-character frame, digits in 12-15 (0x18 over, 0x19 under range),
// Lux or Fc by 5, range in 7.
bool lx1108(V d, double* w, QByteArray& text)
{
    if (d.size() != 16)
        return false;
    Puffer ziffern;
    ziffern.add(teil(d, 12, 15));
    double neu[4] = {w[0], 0, 0, 0};
    if (ziffern.view().contains(char(0x19))) {
        neu[2] = 5.0;
        ziffern = Puffer();
        ziffern.add("0000");
    }
    if (ziffern.view().contains(char(0x18))) {
        neu[1] = 5.0;
        ziffern = Puffer();
        ziffern.add("0000");
    }
    int v;
    if (!ganzeZahl(ziffern.view(), v))
        return false;
    const bool lux = d[4] == '5';
    neu[3] = lux ? 5.0 : 0.0;
    double faktor = 1;
    switch (d[6]) {
    case '1':
        faktor = 0.1;
        ziffern.punkt(4);
        break;
    case '2':
        faktor = 0.01;
        ziffern.punkt(3);
        break;
    case '3':
        faktor = 0.001;
        ziffern.punkt(2);
        break;
    case '7':
        faktor = 10;
        ziffern.add('0');
        break;
    case '8':
        faktor = 100;
        ziffern.add("00");
        break;
    default:
        break;
    }
    neu[0] = v * faktor;
    ziffern.add(lux ? V(" Lux") : V(" Fc"));
    std::copy(neu, neu + 4, w);
    text = ziffern.bytes();
    return true;
}

using Dekoder = bool (*)(V, double*, QByteArray&);

struct Kanalname {
    int Kanal; // 1-based
    const char* De;
    const char* En;
    const char* Fr;
    const char* Kurz;
};
const Kanalname sartoriusNamen[] = {{1, "Wert", "Value", "Valeur", "Z"}, {2, "Ready", "Ready", "Ready", "RDY"}};
const Kanalname lxNamen[] = {{2, "Overrange", "Overrange", "Overrange", "O"},
                             {3, "Underrange", "Underrange", "Underrange", "U"},
                             {4, "Lux/Fc", "Lux/Fc", "Lux/Fc", "Lux"}};

// What a text protocol adds to its row of the meter table.
struct TextProtokoll {
    TModell Modell;
    Dekoder Dekodieren;
    const char* Anfrage = nullptr; // sent by Request_DMM_Data; nullptr: the meter sends alone
    int AnfrageLaenge = 0;
    uint8_t UeberKanal = 0;        // the channel that reads 5.0 in overload (1-based), 0: none
    bool ZweiteAnfrage = false;    // one more request after the port opened
    uint16_t ReceiveMs = 0;        // 0: the framework's
    int32_t PortPuffer = 0;        // 0: the framework's
    const Kanalname* Namen = nullptr;
    int NamenAnz = 0;
};

const TextProtokoll textProtokolle[] = {
    {Protek506, &pr506, "D", 1, 2},
    {VC6x5Standard, &vc6x5},
    {VC350alt, &vc350, "\xE0\xFF", 2, 2, false, 300},
    {VC350neu, &vc350, "\xE0\x0D", 2, 2, false, 300},
    {GDM7xx, &gdm, nullptr, 0, 0, false, 10, 2048},
    {Scope_DMM750, &gdm, nullptr, 0, 0, false, 10, 2048},
    {HyTec8903, &h8903, nullptr, 0, 0, false, 3000},
    {HyTec8711, &h8711, nullptr, 0, 0, false, 3000},
    {HyTec8851, &h8851},
    {HyTec8856, &h8856},
    {HyTec82xxx, &h82xxx},
    {SartoriusWaage, &sartorius, "\x1BP\r\n", 4, 0, true, 0, 0, sartoriusNamen, int(std::size(sartoriusNamen))},
    {PCE910, &pce910},
    {PCET390, nullptr},
    {LX1108, &lx1108, nullptr, 0, 2, false, 0, 2048, lxNamen, int(std::size(lxNamen))},
};

const TextProtokoll* textProtokoll(TModell m)
{
    for (const TextProtokoll& p : textProtokolle)
        if (p.Modell == m)
            return &p;
    return nullptr;
}

} // namespace textzeile

bool TextDekodieren(TModell Modell, QByteArrayView Daten, double* Werte, QByteArray& Text)
{
    using namespace textzeile;
    const TextProtokoll* p = textProtokoll(Modell);
    return p && p->Dekodieren && p->Dekodieren(Daten, Werte, Text);
}

bool T390Block(QByteArrayView b, TT390Zustand& Z, double* Werte, QByteArray& Text, bool& Fertig)
{
    using namespace textzeile;
    Fertig = false;
    // Characters 1, 2 and 16 are open: the fields decide.
    if (b.size() != 16)
        return false;
    int n, code;
    if (!ganzeZahl(teil(b, 3, 3), n) || n < 1 || n > 4 || !ganzeZahl(teil(b, 4, 5), code) || (code != 1 && code != 2))
        return false;
    Puffer stueck;
    double v = 0;
    if (teil(b, 12, 15) == V("\x18\x18\x18\x18")) {
        stueck.add("-----");
    } else {
        if (!pceWert(b, v, true))
            return false;
        festkomma(stueck, v);
    }
    stueck.add(';');
    if (n == 1)
        Z.Laenge = 0; // probe 1 begins a cycle: nothing of a cut cycle before it stays in the text
    const int platz = int(sizeof Z.Text) - Z.Laenge - 3;
    if (stueck.n > platz)
        Z.Laenge = 0; // a cycle without probe 4 never grows the text without end
    std::memcpy(Z.Text + Z.Laenge, stueck.z, size_t(stueck.n));
    Z.Laenge += stueck.n;
    Werte[n - 1] = v;
    if (n == 4) {
        std::memcpy(Z.Text + Z.Laenge, code == 1 ? "\xB0" "C" : "\xB0" "F", 2);
        Text = QByteArray(Z.Text, Z.Laenge + 2);
        Z.Laenge = 0;
        Fertig = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

TTextMeter::TTextMeter(TModell Modell) : fModell(Modell)
{
    using namespace textzeile;
    ZeileAnwenden(ProtokollZeile(Modell));
    if (const TextProtokoll* p = textProtokoll(Modell)) {
        if (p->ReceiveMs)
            ReceiveTimer->setInterval(p->ReceiveMs);
        if (p->PortPuffer) {
            Comm->SetReadBufferSize(p->PortPuffer);
            Comm->SetWriteBufferSize(p->PortPuffer);
        }
        for (int i = 0; i < p->NamenAnz; ++i) {
            const Kanalname& k = p->Namen[i];
            if (k.Kanal > KanalAnz())
                continue;
            KanalNamen[k.Kanal - 1] = SprachText(k.De, k.En, k.Fr);
            KanalKurzNamen[k.Kanal - 1] = QString::fromLatin1(k.Kurz);
        }
    }
    Comm->SetPort(NoPort);
}

void TTextMeter::Request_DMM_Data()
{
    using namespace textzeile;
    const TextProtokoll* p = textProtokoll(fModell);
    if (p && p->Anfrage)
        Comm->Write(p->Anfrage, p->AnfrageLaenge);
}

void TTextMeter::ErsteAnfrage()
{
    using namespace textzeile;
    TSerialMultimeter::ErsteAnfrage();
    const TextProtokoll* p = textProtokoll(fModell);
    if (p && p->ZweiteAnfrage)
        TSerialMultimeter::ErsteAnfrage();
}

bool TTextMeter::Anwenden(QByteArrayView Daten)
{
    using namespace textzeile;
    double werte[TextMaxKanaele] = {};
    const int n = std::min(KanalAnz(), TextMaxKanaele);
    for (int i = 0; i < n; ++i)
        werte[i] = double(GetMesswert(i + 1));
    QByteArray text = MesswertString();
    if (!TextDekodieren(fModell, Daten, werte, text))
        return false;
    for (int i = 0; i < n; ++i)
        SetMesswert(i + 1, werte[i]);
    const TextProtokoll* p = textProtokoll(fModell);
    const int ueber = p ? p->UeberKanal : 0;
    SetMesswertString(text, ueber > 0 && ueber <= n && werte[ueber - 1] >= 2.5);
    return true;
}

bool TTextMeter::CreateMesswert() { return Anwenden(DatenPuffer); }

// ---------------------------------------------------------------------------------------------

TVC6x5::TVC6x5(TModell Modell) : TTextMeter(Modell) {}

void TVC6x5::CommRXChar(int32_t)
{
    char puffer[99];
    int32_t gelesen = 0;
    try {
        const int32_t n = std::min(Comm->InQueLen(), 99);
        if (n > 0)
            gelesen = std::max(Comm->Read(puffer, n), 0);
    } catch (...) {
        return; // the port is gone; the driver's recovery opens it again
    }
    // Bytes that waited through a pause longer than a frame are a line cut short: they never
    // head the next line, and that line's tail, when it comes, is no line of its own.
    const uint64_t jetzt = platform::tickCount64();
    if (!DatenPuffer.isEmpty() && jetzt - fLetzteBytes > ProtokollZeile(fModell).FrameMs) {
        fKopf = DatenPuffer;
        DatenPuffer.clear();
        StueckVerwerfen();
    }
    if (gelesen > 0)
        fLetzteBytes = jetzt;
    // The count read, not the length up to a zero byte: a zero in a line makes it fail its
    // check, it must not cut the line and glue its rest to the next one.
    DatenPuffer.append(puffer, qsizetype(gelesen));
    for (qsizetype lf = DatenPuffer.indexOf('\n'); lf >= 0; lf = DatenPuffer.indexOf('\n')) {
        // A CR before the one that ends the line: a line cut short with the next glued to it.
        const QByteArrayView zeile = QByteArrayView(DatenPuffer).first(lf + 1);
        const qsizetype cr = zeile.indexOf('\r');
        if (IstRest(zeile)) {
            StueckVerwerfen(); // the rest of the line the pause cut: read alone it would lie
        } else if (cr >= 0 && cr + 1 < lf) {
            Verwerfen();
        } else if (Anwenden(zeile)) {
            Genommen();
        } else {
            Verwerfen();
        }
        fKopf.clear();
        DatenPuffer.remove(0, lf + 1);
    }
    if (DatenPuffer.size() > MaxPuffer) {
        DatenPuffer.remove(0, DatenPuffer.size() - MaxPuffer);
        StueckVerwerfen();
    }
}

bool TVC6x5::IstRest(QByteArrayView Zeile) const
{
    // A head that holds a line end of its own was a line that lost its LF: no rest follows.
    if (fKopf.isEmpty() || fKopf.contains('\r'))
        return false;
    double mitKopf[TextMaxKanaele] = {}, allein[TextMaxKanaele] = {};
    QByteArray t;
    if (!TextDekodieren(fModell, fKopf + Zeile.toByteArray(), mitKopf, t))
        return false; // the head was noise
    return !TextDekodieren(fModell, Zeile, allein, t) || !std::equal(mitKopf, mitKopf + TextMaxKanaele, allein);
}

// ---------------------------------------------------------------------------------------------

TGDM70x::TGDM70x(TModell Modell) : TTextMeter(Modell)
{
    // Read from the receive timer alone: the character event would race it for the bytes.
    Comm->OnRxChar = nullptr;
    const bool gdm = Modell == GDM7xx;
    Comm->BisteGDM = gdm;
    Comm->Multimeter = !gdm;
}

void TGDM70x::OnReceiveTimer()
{
    if (TimeOutCount >= 100)
        Ready.store(false);
    else
        ++TimeOutCount;
    char puffer[2000];
    int32_t gelesen = 0;
    try {
        const int32_t n = Comm->InQueLen();
        if (n > 0) {
            TimeOutCount = 0;
            gelesen = std::max(Comm->Read(puffer, std::min(n, 2000)), 0);
        }
    } catch (const ECommError&) {
        // Closed, so the driver's step opens it again (every 2 s) and asks the meter anew.
        Comm->Close();
        return;
    }
    ReceiveString.append(puffer, qsizetype(gelesen));
    RahmenDekodieren(ReceiveString, false);
}

// ---------------------------------------------------------------------------------------------

TPCE_T390::TPCE_T390(TModell Modell) : TTextMeter(Modell) {}

void TPCE_T390::setAnschluss(uint8_t Port)
{
    MyTimer.SetEnabled(false); // no frame tick works on the blocks while they are emptied
    TTextMeter::setAnschluss(Port);
    Puffer.clear();
    MWS = TT390Zustand();
    Uebersprungen = 0;
}

bool TPCE_T390::CreateMesswert()
{
    // The meter streams its blocks; a block's rest follows within a frame tick or two. After a
    // longer pause what waits is a block cut short: dropped, never the head of a later one.
    const uint64_t jetzt = platform::tickCount64();
    if (!DatenPuffer.isEmpty()) {
        if (!Puffer.isEmpty() && jetzt - LetzteBytesMs > 2u * ProtokollZeile(fModell).FrameMs) {
            Puffer.clear();
            Uebersprungen = 0;
            StueckVerwerfen();
        }
        LetzteBytesMs = jetzt;
    }
    Puffer += DatenPuffer;
    DatenPuffer.clear();
    bool genommen = false;
    qsizetype pos = 0;
    while (Puffer.size() - pos >= 16) {
        double werte[TextMaxKanaele];
        for (int i = 0; i < TextMaxKanaele; ++i)
            werte[i] = double(GetMesswert(i + 1));
        QByteArray text;
        bool fertig = false;
        if (!T390Block(QByteArrayView(Puffer).sliced(pos, 16), MWS, werte, text, fertig)) {
            // Out of step (a port opened in mid-block, a byte lost) or a bad block: the next
            // block is looked for byte by byte; every 16 bytes passed over count as one drop.
            if (Uebersprungen % 16 == 0)
                Verwerfen();
            ++Uebersprungen;
            ++pos;
            continue;
        }
        Uebersprungen = 0;
        genommen = true;
        for (int i = 0; i < std::min(KanalAnz(), TextMaxKanaele); ++i)
            SetMesswert(i + 1, werte[i]);
        if (fertig)
            SetMesswertString(text);
        pos += 16;
    }
    Puffer.remove(0, pos);
    return genommen;
}
