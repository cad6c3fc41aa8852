#pragma once
// The selection rectangle dragged open over a widget: the circuit sheet's rubber rectangle and
// the zoom frame of the chart grid. The widget draws it last in its paint event (Zeichne);
// showing, moving and hiding it repaint only the strips under its frame.

#include "core/rect.h"

#include <QPoint>

class QPainter;
class QRegion;
class QWidget;

enum TSelectorStyle { selRectangle, selEllipse };

class TSelector {
public:
    explicit TSelector(QWidget* aParent);
    ~TSelector();
    TSelector(const TSelector&) = delete;
    TSelector& operator=(const TSelector&) = delete;

    void BeginSelect(QPoint P);
    // The rectangle from the start point to P (a square with XYgleich, around the start point
    // with vomMittelPunkt); the old frame is taken away and the new one shown.
    void Update(QPoint P);
    void EndSelect();
    void Zeichne(QPainter& aCanvas) const;

    static constexpr TRect KeinRechteck{-1, -1, -1, -1};

    bool isSelecting = false;
    TRect altRect = KeinRechteck; // the frame shown now
    QPoint StartPunkt;
    TRect DrawRect;
    QWidget* parent;
    TSelectorStyle Style = selRectangle;
    bool XYgleich = false;
    bool vomMittelPunkt = false;

private:
    void RahmenNeuZeichnen(const TRect& r) const;
};
