/*
 * Stores, orders, words and paints for the programs of a time switch. A switching time goes to a
 * stream as nine raw bytes and comes back through a temporary that is checked before assign takes
 * it over. The list functions work in place on the caller's vector. The text functions build on
 * each other: SchaltzeitText joins the weekday, the clock time and the action. UhrGrundMalen
 * stands apart and prepares the painter for a clock face.
 */
#include "panel/elements/schaltzeit.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "core/gradient.h"
#include "core/timetext.h"
#include "panel/fp_element.h"

#include <QPainter>

#include <QtEndian>
#include <utility>

void TSchaltZeit::assign(const TSchaltZeit& Other)
{
    H = Other.H;
    M = Other.M;
    S = Other.S;
    Day = Other.Day;
    Einschalten = Other.Einschalten;
}

void TSchaltZeit::WriteToStream(TWriter& w) const
{
    uint8_t b[9];
    qToLittleEndian<uint16_t>(H, b);
    qToLittleEndian<uint16_t>(M, b + 2);
    qToLittleEndian<uint16_t>(S, b + 4);
    qToLittleEndian<uint16_t>(Day, b + 6);
    b[8] = Einschalten ? 1 : 0;
    w.Write(b, 9);
}

void TSchaltZeit::ReadFromStream(TReader& r)
{
    uint8_t b[9];
    r.Read(b, 9);
    // Decoded into a temporary, so a refused record leaves this entry as it was.
    TSchaltZeit z;
    z.H = qFromLittleEndian<uint16_t>(b);
    z.M = qFromLittleEndian<uint16_t>(b + 2);
    z.S = qFromLittleEndian<uint16_t>(b + 4);
    z.Day = qFromLittleEndian<uint16_t>(b + 6);
    z.Einschalten = b[8] != 0;
    if (!z.gueltig())
        throw EReadError(QStringLiteral("Ungültige Schaltzeit (%1:%2:%3)").arg(z.H).arg(z.M).arg(z.S));
    assign(z);
}

void LoescheSchaltzeit(TSchaltzeitListe& Liste, int32_t Index)
{
    if (Index >= 0 && size_t(Index) < Liste.size())
        Liste.erase(Liste.begin() + Index);
}

void SortiereSchaltzeiten(TSchaltzeitListe& Liste)
{
    // frueher says yes both ways for two equal OFF entries, so it is no strict weak ordering and
    // must not be handed to std::sort; these index-bound loops end regardless.
    const size_t n = Liste.size();
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (Liste[j].frueher(Liste[i]))
                std::swap(Liste[i], Liste[j]);
}

QString SchaltText(const TSchaltZeit& Z)
{
    return Z.Einschalten ? SprachText("einschalten", "ON", "ON") : SprachText("ausschalten", "OFF", "OFF");
}

QString TagText(int32_t Day)
{
    static const char* const tage[7][3] = {{"So", "Su", "Di"}, {"Mo", "Mo", "Lu"}, {"Di", "Tu", "Ma"}, {"Mi", "We", "Me"},
                                           {"Do", "Th", "Je"}, {"Fr", "Fr", "Ve"}, {"Sa", "Sa", "Sa"}};
    if (Day < 1 || Day > 7)
        return QString();
    const auto& t = tage[Day - 1];
    return SprachText(t[0], t[1], t[2]);
}

QString SchaltzeitText(const TSchaltZeit& Z, bool MitTag)
{
    // The remainders bring any stored number into clock range: hour 25 is passed on as 1.
    const QString zeit = UhrzeitText(Z.H % 24, Z.M % 60, Z.S % 60) + QLatin1Char(' ') + SchaltText(Z);
    return MitTag ? TagText(Z.Day) + QLatin1String(". ") + zeit : zeit;
}

QRect UhrGrundMalen(TFP_Element& E, QPainter& P)
{
    // The qualified call bypasses virtual dispatch, so an element's own Paint can call this
    // function without ending up in itself again.
    E.TFP_Element::Paint(P);
    const int r = E.Rand();
    const QRect innen(r, r, std::max(0, E.width() - 2 * r), std::max(0, E.height() - 2 * r));
    if (!E.GetTransparent() && !E.HintergrundWieFrontplatte) {
        const QColor grund = QColor::fromRgb(E.HintergrundFarbe());
        GradientFillRect(P, TRect{innen.left(), innen.top(), innen.left() + innen.width(), innen.top() + innen.height()},
                         grund, ScaleColor(grund, 0.92), true, true);
    }
    // The clip outlives this call and holds for what the caller draws next.
    P.setClipRect(innen, Qt::IntersectClip);
    P.setBackgroundMode(Qt::TransparentMode);
    return innen;
}
