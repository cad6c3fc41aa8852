/*
 * Draws the rubber line and the crosshair by inverting the pixels below, so nothing of the sheet
 * has to be saved. Showing and hiding set a flag and ask the parent to repaint the strips
 * concerned; the lines appear when its paint event calls Zeichne. Strips are worked out with the
 * current Abbildung, so hide a line before changing that, or its old place is not repainted.
 */
#include "core/ui/templine.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Inverted against the sheet: the colours are those of the old palette entries, which give a
// near-black line on the sheet's light background.
const QColor templineFarbe(230, 230, 230);
const QColor fadenkreuzFarbe(255, 255, 246);

} // namespace

TTempline::TTempline(QWidget* aParent) : parent(aParent) {}

// Hiding calls the parent once more, so a parent that was given must still exist here.
TTempline::~TTempline()
{
    aus();
}

QRect TTempline::Streifen() const
{
    const QPoint a = Abbildung.map(fvon), b = Abbildung.map(fnach);
    // The pen's width in pixels plus 2: width 5 at scale 2 gives 12, enough for the round caps.
    const int rand = int(std::ceil(StiftBreite * Abbildung.m11())) + 2;
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
        .adjusted(-rand, -rand, rand, rand);
}

void TTempline::ein()
{
    if (isVisible)
        return;
    isVisible = true;
    if (parent)
        parent->update(Streifen());
}

void TTempline::aus()
{
    if (!isVisible)
        return;
    isVisible = false;
    if (parent)
        parent->update(Streifen());
}

void TTempline::Setze(QPoint von, QPoint nach)
{
    if (von == fvon && nach == fnach && isVisible)
        return;
    // Must come before the new ends are stored, because Streifen reads fvon and fnach.
    aus();
    fvon = von;
    fnach = nach;
    ein();
}

void TTempline::Zeichne(QPainter& aCanvas) const
{
    if (!isVisible)
        return;
    aCanvas.save();
    aCanvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    aCanvas.setTransform(Abbildung);
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.setPen(QPen(templineFarbe, StiftBreite, Qt::SolidLine, Qt::RoundCap));
    aCanvas.drawLine(fvon, fnach);
    aCanvas.restore();
}

TFadenKreuz::TFadenKreuz(QWidget* aParent) : Parent(aParent) {}

TFadenKreuz::~TFadenKreuz()
{
    Aus();
}

// The strips under the lines through P, within what the parent shows of itself.
void TFadenKreuz::Streifen(QPoint P) const
{
    if (!Parent)
        return;
    const QRect sichtbar = Parent->visibleRegion().boundingRect();
    const QRect ganz = sichtbar.isEmpty() ? Parent->rect() : sichtbar;
    const QPoint p = Abbildung.map(P);
    QRegion r(QRect(ganz.left(), p.y() - 1, ganz.width(), 3));
    r += QRect(p.x() - 1, ganz.top(), 3, ganz.height());
    Parent->update(r);
}

void TFadenKreuz::Ein()
{
    if (isVisible)
        return;
    isVisible = true;
    // Pos may move on while the cross is shown; AltPos remembers the place that Aus has to
    // repaint.
    AltPos = Pos;
    Streifen(AltPos);
}

void TFadenKreuz::Aus()
{
    if (!isVisible)
        return;
    isVisible = false;
    Streifen(AltPos);
}

void TFadenKreuz::Update()
{
    Aus();
    Ein();
}

void TFadenKreuz::Zeichne(QPainter& aCanvas, const QRect& Bereich) const
{
    if (!isVisible)
        return;
    const QPoint p = Abbildung.map(AltPos);
    aCanvas.save();
    aCanvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    aCanvas.setPen(QPen(fadenkreuzFarbe, 0));
    aCanvas.drawLine(Bereich.left(), p.y(), Bereich.right(), p.y());
    aCanvas.drawLine(p.x(), Bereich.top(), p.x(), Bereich.bottom());
    aCanvas.restore();
}
