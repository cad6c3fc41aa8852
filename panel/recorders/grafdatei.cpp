#include "panel/recorders/grafdatei.h"

#include "base/format.h"
#include "platform/ansicodepage.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

const QByteArray grafVersionMarke = QByteArrayLiteral("#FileVersion");

// The lines are taken one after the other from the text; only their number is counted ahead,
// so the counts in a file can be checked against the lines left. Neither the text nor a line
// list is copied: a file of a million samples would spend its time there.
class GrafZeilen {
public:
    explicit GrafZeilen(const QByteArray& Text) : fText(Text)
    {
        const char* p = Text.constData();
        const char* const ende = p + Text.size();
        while (p < ende) {
            const void* n = std::memchr(p, '\n', size_t(ende - p));
            ++fAnzahl;
            if (!n)
                break;
            p = static_cast<const char*>(n) + 1;
        }
    }

    qsizetype Rest() const { return fAnzahl - fPos; }
    int Nummer() const { return int(fPos); } // of the line read last

    QByteArrayView Roh()
    {
        if (fPos >= fAnzahl) {
            ++fPos;
            throw std::runtime_error("Unerwartetes Dateiende");
        }
        ++fPos;
        const char* const a = fText.constData() + fStart;
        const qsizetype rest = fText.size() - fStart;
        const void* n = std::memchr(a, '\n', size_t(rest));
        qsizetype e = n ? static_cast<const char*>(n) - a : rest;
        fStart += n ? e + 1 : e;
        if (e > 0 && a[e - 1] == '\r')
            --e;
        return QByteArrayView(a, e);
    }
    QString Text()
    {
        const QByteArrayView z = Roh();
        return platform::fromAnsi(z.data(), z.size());
    }

    int64_t Ganz()
    {
        const QByteArrayView z = Roh().trimmed();
        int64_t v = 0;
        const auto [p, ec] = std::from_chars(z.data(), z.data() + z.size(), v);
        if (z.isEmpty() || ec != std::errc() || p != z.data() + z.size())
            throw std::runtime_error("Keine ganze Zahl");
        return v;
    }

    double Reell()
    {
        QByteArrayView z = Roh().trimmed();
        QByteArray kopie;
        if (z.contains(',')) { // written with a decimal comma
            kopie = z.toByteArray().replace(',', '.');
            z = kopie;
        }
        if (!z.isEmpty() && z[0] == '+')
            z = z.sliced(1);
        double v = 0;
        const auto [p, ec] = std::from_chars(z.data(), z.data() + z.size(), v);
        if (z.isEmpty() || ec != std::errc() || p != z.data() + z.size() || !std::isfinite(v))
            throw std::runtime_error("Keine Zahl");
        return v;
    }

    // A count the rest of the file must be able to hold, at Zeilen lines per item.
    int64_t Anzahl(int Zeilen)
    {
        const int64_t n = Ganz();
        if (n < 0 || n > Rest() / Zeilen)
            throw std::runtime_error("Ungültige Anzahl");
        return n;
    }

private:
    const QByteArray& fText;
    qsizetype fAnzahl = 0;
    qsizetype fStart = 0; // of the next line
    qsizetype fPos = 0;
};

// The 23 characters of a real, without a terminating zero.
void grafZahl(double x, char* aus)
{
    if (!std::isfinite(x))
        x = 0;
    char puffer[48];
    const auto [p, ec] = std::to_chars(puffer, puffer + sizeof puffer, std::fabs(x), std::chars_format::scientific, 14);
    // p - puffer is 16 digits and point, then e, sign and at least two digits.
    int exponent = 0;
    if (ec == std::errc())
        std::from_chars(puffer + (puffer[17] == '+' ? 18 : 17), p, exponent); // to_chars writes no zero
    aus[0] = std::signbit(x) && x != 0 ? '-' : ' ';
    std::memcpy(aus + 1, puffer, 16);
    aus[17] = 'E';
    aus[18] = exponent < 0 ? '-' : '+';
    int rest = std::abs(exponent);
    for (int i = 22; i >= 19; --i, rest /= 10)
        aus[i] = char('0' + rest % 10);
}

constexpr qsizetype grafZahlZeile = 25; // the real and CR LF

void grafZeile(QByteArray& t, const QByteArray& z)
{
    t += z;
    t += "\r\n";
}

} // namespace

QByteArray GrafZahlText(double x)
{
    char aus[23];
    grafZahl(x, aus);
    return QByteArray(aus, 23);
}

QByteArray GrafDateiText(const TGrafDatei& d)
{
    size_t punkte = 0;
    for (const TGrafDateiKurve& k : d.Kurven)
        punkte += k.Punkte.size();
    QByteArray t;
    t.reserve(qsizetype(4096 + punkte * 50 + d.Labels.size() * 200));
    const auto ganz = [&t](int64_t v) { grafZeile(t, QByteArray::number(qlonglong(v))); };
    const auto reell = [&t](double v) {
        char aus[25];
        grafZahl(v, aus);
        aus[23] = '\r';
        aus[24] = '\n';
        t.append(aus, 25);
    };
    const auto text = [&t](const QString& s) { grafZeile(t, platform::toAnsi(s)); };
    ganz(d.TimeBaseIndex);
    text(d.xEinheit);
    text(d.yEinheit);
    for (double v : {d.xl, d.xr, d.yu, d.yo, d.xMin, d.XMax, d.yMin, d.yMax})
        reell(v);
    grafZeile(t, platform::toAnsi(d.Headline) + grafVersionMarke + "40");
    ganz(d.TimeMode);
    reell(d.StartZeit);
    ganz(d.Kommentar.size());
    for (const QString& z : d.Kommentar)
        text(z);
    ganz(qsizetype(d.Kurven.size()));
    for (const TGrafDateiKurve& k : d.Kurven) {
        text(k.Einheit);
        text(k.Name);
        ganz(k.Farbe);
        ganz(qsizetype(k.Punkte.size()));
        // Written in place: appending line by line costs more than the numbers themselves.
        const qsizetype a = t.size();
        t.resize(a + qsizetype(k.Punkte.size()) * 2 * grafZahlZeile);
        char* o = t.data() + a;
        for (const TKurvenpunkt& p : k.Punkte)
            for (double v : {p.xValue, p.yValue}) {
                grafZahl(v, o);
                o[23] = '\r';
                o[24] = '\n';
                o += grafZahlZeile;
            }
    }
    ganz(qsizetype(d.Labels.size()));
    for (const TGrafDateiLabel& l : d.Labels) {
        text(l.Text);
        for (double v : {l.realLeft, l.realTop, l.PunktX, l.PunktY})
            reell(v);
    }
    return t;
}

bool GrafDateiLesen(const QByteArray& Text, TGrafDatei& d, QString& Fehler)
{
    GrafZeilen z(Text);
    try {
        QString s = z.Text();
        const long double n = ParseNumberText(s);
        const bool zahl = std::isfinite(n) && std::fabs(n) < 32768;
        const int16_t index = zahl ? int16_t(std::lround(n)) : 0;
        d.MitIndex = zahl && !(index == 0 && s != QStringLiteral("0"));
        d.TimeBaseIndex = d.MitIndex ? index : 6;
        if (d.MitIndex)
            s = z.Text();
        d.xEinheit = s;
        d.yEinheit = z.Text();
        for (double* v : {&d.xl, &d.xr, &d.yu, &d.yo, &d.xMin, &d.XMax, &d.yMin, &d.yMax})
            *v = z.Reell();
        const QByteArray kopf = z.Roh().toByteArray();
        const qsizetype p = kopf.indexOf(grafVersionMarke);
        d.Version = 0;
        if (p >= 0) {
            d.Headline = platform::fromAnsi(kopf.left(p));
            bool ok = false;
            // A headline that holds the marker itself would hide the version behind it.
            qsizetype q = p;
            for (qsizetype n = p; (n = kopf.indexOf(grafVersionMarke, n + 1)) >= 0;)
                q = n;
            d.Version = kopf.mid(q + grafVersionMarke.size(), 10).trimmed().toInt(&ok);
            if (!ok)
                throw std::runtime_error("Ungültige Version");
        } else {
            d.Headline = platform::fromAnsi(kopf);
        }
        if (d.Version >= 40) {
            const int64_t modus = z.Ganz();
            if (modus < tmNone || modus > tmUhrzeit)
                throw std::runtime_error("Ungültige Zeitdarstellung");
            d.TimeMode = int32_t(modus);
            d.StartZeit = z.Reell();
        }
        d.Kommentar.clear();
        for (int64_t i = z.Anzahl(1); i > 0; --i)
            d.Kommentar.append(z.Text());
        const int64_t kurven = z.Anzahl(4);
        if (kurven > GrafDateiMaxKurven)
            throw std::runtime_error("Mehr als vier Kurven");
        d.Kurven.assign(size_t(kurven), {});
        for (TGrafDateiKurve& k : d.Kurven) {
            k.Einheit = z.Text();
            k.Name = z.Text();
            k.Farbe = int32_t(z.Ganz());
            const int64_t m = z.Anzahl(2);
            k.Punkte.resize(size_t(m));
            for (TKurvenpunkt& p : k.Punkte) {
                p.xValue = z.Reell();
                p.yValue = z.Reell();
            }
        }
        d.Labels.assign(size_t(z.Anzahl(5)), {});
        for (TGrafDateiLabel& l : d.Labels) {
            l.Text = z.Text();
            for (double* v : {&l.realLeft, &l.realTop, &l.PunktX, &l.PunktY})
                *v = z.Reell();
        }
    } catch (const std::runtime_error& e) {
        Fehler = QStringLiteral("%1 in Zeile %2").arg(QString::fromUtf8(e.what())).arg(z.Nummer());
        return false;
    }
    return true;
}
