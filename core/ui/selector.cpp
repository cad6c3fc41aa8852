/*
 * Keeps a rectangle dragged open from a fixed start point and has its frame drawn over a widget.
 * BeginSelect notes the start, Update works out the new rectangle and asks the parent to repaint
 * around the old and the new frame, and EndSelect takes the frame away. Painting itself waits for
 * the parent's paint event, which has to call Zeichne. DrawRect outlives EndSelect, so the result
 * can still be read then.
 */
#include "core/ui/selector.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace {

// The frame's outline covers the pixels from (left - 1, top - 1) to (right + 1, bottom + 1);
// a one-pixel pen draws a QRect one pixel wider and higher than the QRect's size.
QRect selectorUmriss(const TRect& r)
{
    return QRect(r.Left - 1, r.Top - 1, r.Width() + 2, r.Height() + 2);
}

} // namespace

TSelector::TSelector(QWidget* aParent)
    : parent(aParent)
{
}

TSelector::~TSelector() = default;

void TSelector::RahmenNeuZeichnen(const TRect& r) const
{
    if (!parent || r.Left == -1)
        return;
    // One pixel of margin on both sides of the line: Left 10 and Right 50 put it on columns 9 and
    // 51, and the strips cover 8..10 and 50..52.
    const QRect aussen = selectorUmriss(r).adjusted(-1, -1, 2, 2);
    const QRect innen = selectorUmriss(r).adjusted(2, 2, -1, -1);
    QRegion streifen(aussen);
    if (innen.isValid())
        streifen -= QRegion(innen);
    parent->update(streifen);
}

void TSelector::BeginSelect(QPoint P)
{
    StartPunkt = P;
    DrawRect = {P.x(), P.y(), P.x(), P.y()};
    isSelecting = true;
}

void TSelector::Update(QPoint P)
{
    int dx = P.x() - StartPunkt.x();
    int dy = P.y() - StartPunkt.y();
    if (XYgleich) {
        // The longer side counts and each sign is kept, so the square follows the drag: (-30, 10)
        // becomes (-30, 30).
        const int seite = std::max(std::abs(dx), std::abs(dy));
        dx = dx < 0 ? -seite : seite;
        dy = dy < 0 ? -seite : seite;
    }
    const QPoint& s = StartPunkt;
    if (vomMittelPunkt)
        DrawRect = {s.x() - std::abs(dx), s.y() - std::abs(dy), s.x() + std::abs(dx), s.y() + std::abs(dy)};
    else
        DrawRect = {std::min(s.x(), s.x() + dx), std::min(s.y(), s.y() + dy), std::max(s.x(), s.x() + dx),
                    std::max(s.y(), s.y() + dy)};
    RahmenNeuZeichnen(altRect);
    altRect = DrawRect;
    RahmenNeuZeichnen(altRect);
}

void TSelector::EndSelect()
{
    RahmenNeuZeichnen(altRect);
    altRect = KeinRechteck;
    isSelecting = false;
}

void TSelector::Zeichne(QPainter& aCanvas) const
{
    if (!isSelecting || altRect.Left == -1)
        return;
    aCanvas.save();
    // Inverted against whatever lies below, so the dotted frame shows on any colour.
    aCanvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    aCanvas.setPen(QPen(QColor(255, 255, 246), 0, Qt::DotLine));
    aCanvas.setBrush(Qt::NoBrush);
    if (Style == selEllipse)
        aCanvas.drawEllipse(selectorUmriss(altRect));
    else
        aCanvas.drawRect(selectorUmriss(altRect));
    aCanvas.restore();
}
