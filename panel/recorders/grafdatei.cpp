/*
 * Converts a chart between TGrafDatei and its line-based text. The lines carry no field names, so
 * writer and reader must go through the fields in exactly the same order, with a count ahead of
 * each list. The reader also accepts older layouts, told apart by the first line and by the
 * version behind the headline. Its errors are thrown as runtime_error, caught inside and returned
 * as a message.
 */
#include "panel/recorders/grafdatei.h"

#include "base/format.h"
#include "base/grafzeilen.h"
#include "platform/ansicodepage.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

const QByteArray grafVersionMarke = QByteArrayLiteral("#FileVersion");

void grafZeile(QByteArray& t, const QByteArray& z)
{
    t += z;
    t += "\r\n";
}

} // namespace

// MitIndex and Version are not consulted: an older file that is read and written again gains an
// index line and version 40.
QByteArray GrafDateiText(const TGrafDatei& d)
{
    // A size estimate to spare reallocations, with 50 bytes for the two lines of a point.
    size_t punkte = 0;
    for (const TGrafDateiKurve& k : d.Kurven)
        punkte += k.Punkte.size();
    QByteArray t;
    t.reserve(qsizetype(4096 + punkte * 50 + d.Labels.size() * 200));
    const auto ganz = [&t](int64_t v) { grafZeile(t, QByteArray::number(qlonglong(v))); };
    const auto reell = [&t](double v) { GrafZeileReell(t, v); };
    const auto text = [&t](const QString& s) { grafZeile(t, platform::toAnsi(s)); };
    ganz(d.TimeBaseIndex);
    text(d.xEinheit);
    text(d.yEinheit);
    for (double v : {d.xl, d.xr, d.yu, d.yo, d.xMin, d.XMax, d.yMin, d.yMax})
        reell(v);
    // Headline and version share one line, such as "Test#FileVersion40".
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
        char* o = GrafZeilenPlatz(t, qsizetype(k.Punkte.size()) * 2);
        // The inner call runs first, so the x line precedes the y line, as the reader expects.
        for (const TKurvenpunkt& p : k.Punkte)
            o = GrafZahlZeileIn(p.yValue, GrafZahlZeileIn(p.xValue, o));
    }
    ganz(qsizetype(d.Labels.size()));
    for (const TGrafDateiLabel& l : d.Labels) {
        text(l.Text);
        for (double v : {l.realLeft, l.realTop, l.PunktX, l.PunktY})
            reell(v);
    }
    return t;
}

// d is filled while reading, so after false it may hold part of the file and must be discarded.
bool GrafDateiLesen(const QByteArray& Text, TGrafDatei& d, QString& Fehler)
{
    TGrafZeilen z(Text);
    try {
        QString s = z.Text();
        const long double n = ParseNumberText(s);
        const bool zahl = std::isfinite(n) && std::fabs(n) < 32768;
        const int16_t index = zahl ? int16_t(std::lround(n)) : 0;
        // "5" is an index. A number that rounds to 0 without being written "0", or one of 32768
        // and above, counts as the time unit, and s is then kept as xEinheit instead of reading
        // another line.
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
        // Below 40, or without a marker, these two lines do not exist and d keeps its values. The
        // mode is checked before it is narrowed to 32 bits.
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
        // The argument of Anzahl matches the fewest lines an entry takes: unit, name, colour and
        // point count here, two for a point, five for a label. A changed layout must change it
        // too.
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
        // z is declared outside the try block so that its line number is still available here.
        Fehler = QStringLiteral("%1 in Zeile %2").arg(QString::fromUtf8(e.what())).arg(z.Nummer());
        return false;
    }
    return true;
}
