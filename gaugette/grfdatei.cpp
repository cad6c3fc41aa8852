/*
 * Turns a chart into text with one value per line and back. Both directions go through the fields
 * in the same fixed order, and each list is preceded by its count, so a change to one function
 * needs the same change in the other. Reading stops at the first error, which is reported with its
 * reason and line number.
 */
#include "gaugette/grfdatei.h"

#include "base/format.h"
#include "base/grafzeilen.h"
#include "base/translate.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace logger {

namespace {

// The reader's reasons are German; the message speaks the user's language.
QString grfGrund(const char* deutsch)
{
    // The German text is the key and is compared byte by byte. A reason that differs from its
    // entry here, or has none, is shown in German in each language.
    static const struct {
        const char *de, *en, *fr;
    } gruende[] = {
        {"Unerwartetes Dateiende", "Unexpected end of file", "Fin de fichier inattendue"},
        {"Keine ganze Zahl", "Not an integer", "Pas un nombre entier"},
        {"Keine Zahl", "Not a number", "Pas un nombre"},
        {"Ungültige Anzahl", "Invalid count", "Nombre invalide"},
        {"Mehr als vier Kurven", "More than four curves", "Plus de quatre courbes"},
    };
    for (const auto& g : gruende)
        if (std::strcmp(g.de, deutsch) == 0)
            return SprachText(g.de, g.en, g.fr);
    return QString::fromUtf8(deutsch);
}

} // namespace

QByteArray GrfText(const TGrfDatei& d)
{
    size_t punkte = 0;
    for (const TGrfKurve& k : d.Kurven)
        punkte += k.Punkte.size();
    QByteArray t;
    // Only an estimate to avoid repeated growth while appending; longer texts still fit.
    t.reserve(qsizetype(4096 + punkte * 2 * GrafZahlZeile + d.Labels.size() * 200));
    GrafZeileGanz(t, d.TBIndex);
    GrafZeileText(t, d.xEinheit);
    GrafZeileText(t, d.yEinheit);
    for (double v : {d.xl, d.xr, d.yu, d.yo, d.xMin, d.XMax, d.yMin, d.yMax})
        GrafZeileReell(t, v);
    GrafZeileText(t, d.Headline);
    GrafZeileGanz(t, d.Kommentar.size());
    for (const QString& z : d.Kommentar)
        GrafZeileText(t, z);
    GrafZeileGanz(t, qsizetype(d.Kurven.size()));
    for (const TGrfKurve& k : d.Kurven) {
        GrafZeileText(t, k.Einheit);
        GrafZeileText(t, k.Name);
        GrafZeileGanz(t, k.Farbe);
        GrafZeileGanz(t, qsizetype(k.Punkte.size()));
        // Reserves two lines per point and writes them directly. The inner call writes x and
        // returns the place where y goes. Nothing else may be appended to t meanwhile, as that
        // could move the buffer under o.
        char* o = GrafZeilenPlatz(t, qsizetype(k.Punkte.size()) * 2);
        for (const TKurvenpunkt& p : k.Punkte)
            o = GrafZahlZeileIn(p.y, GrafZahlZeileIn(p.x, o));
    }
    GrafZeileGanz(t, qsizetype(d.Labels.size()));
    for (const TGrfLabel& l : d.Labels) {
        GrafZeileText(t, l.Text);
        for (double v : {l.realLeft, l.realTop, l.PunktX, l.PunktY})
            GrafZeileReell(t, v);
    }
    return t;
}

// Fills d as it reads, so after false it holds a mix of new and old values and should not be used.
bool GrfLesen(const QByteArray& Text, TGrfDatei& d, QString& Fehler)
{
    // A number may be followed by other text on its line.
    TGrafZeilen z(Text, true);
    try {
        QString s = z.Text();
        const long double n = ParseNumberText(s);
        // Files without the index line begin with the x unit, which reads as no number or 0.
        const bool index = std::isfinite(n) && std::fabs(n) < 2147483647.0L && !(n == 0 && s != QStringLiteral("0"));
        // "3" gives index 3 and the next line is the x unit; "Sek" gives index 0 and is itself the
        // x unit. The limit keeps the rounded value within int32_t.
        d.TBIndex = index ? int32_t(std::nearbyint(double(n))) : 0;
        if (index)
            s = z.Text();
        d.xEinheit = s;
        d.yEinheit = z.Text();
        for (double* v : {&d.xl, &d.xr, &d.yu, &d.yo, &d.xMin, &d.XMax, &d.yMin, &d.yMax})
            *v = z.Reell();
        d.Headline = z.Text();
        d.Kommentar.clear();
        for (int64_t i = z.Anzahl(1); i > 0; --i)
            d.Kommentar.append(z.Text());
        // A curve takes at least four lines.
        const int64_t kurven = z.Anzahl(4);
        d.Kurven.clear();
        for (int64_t p = 0; p < kurven; ++p) {
            // Checked before a curve is added, so d.Kurven never exceeds GrfMaxKurven.
            if (p == GrfMaxKurven)
                throw std::runtime_error("Mehr als vier Kurven");
            TGrfKurve& k = d.Kurven.emplace_back();
            k.Einheit = z.Text();
            k.Name = z.Text();
            k.Farbe = int32_t(z.Ganz());
            const int64_t m = z.Anzahl(2);
            k.Punkte.resize(size_t(m));
            for (TKurvenpunkt& pt : k.Punkte) {
                pt.x = z.Reell();
                pt.y = z.Reell();
            }
        }
        // Five lines per label: its text and four numbers.
        d.Labels.assign(size_t(z.Anzahl(5)), {});
        for (TGrfLabel& l : d.Labels) {
            l.Text = z.Text();
            for (double* v : {&l.realLeft, &l.realTop, &l.PunktX, &l.PunktY})
                *v = z.Reell();
        }
    } catch (const std::runtime_error& e) {
        Fehler = SprachText("%1 in Zeile %2", "%1 in line %2", "%1 à la ligne %2").arg(grfGrund(e.what())).arg(z.Nummer());
        return false;
    }
    return true;
}

} // namespace logger
