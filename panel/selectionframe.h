#pragma once
// The selection frame (TSizer) that a design surface puts around each selected element in edit
// mode: the element sits in it at (6, 6), the 6-pixel border carries eight sizing handles.
// Dragging the frame moves the whole selection; dragging a handle resizes the element with a
// rubber band, on the grid unless Ctrl is held, snapped to grid lines with Shift, and keeping
// the element's width-to-height ratio where it has one.

#include "core/rect.h"

#include <QPointer>
#include <QRgb>
#include <QWidget>
#include <functional>

struct TElement;
using PElement = TElement*;

// A dotted rectangle laid over a surface and everything on it; takes no mouse input. Shows the
// rubber bands of the surface and of the frames.
class TBandOverlay : public QWidget {
public:
    TBandOverlay(QWidget* parent, QRgb farbe);
    // r in the parent's coordinates, right and bottom outside (drawn up to right - 1, bottom - 1).
    void Zeige(const TRect& r);
    void Verberge() { hide(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb fFarbe;
};

class TSizer : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TSizer* Sender)>;

    explicit TSizer(QWidget* AOwner);
    ~TSizer() override;

    bool isSizeable() const { return fSizeable; }
    void setSizeable(bool aValue);
    // The handle rectangles for the current size.
    void GetSizeRectPos();
    // The highest-numbered handle under aPoint (frame coordinates); 0 when none or when the
    // element does not allow that handle.
    int GetSizeRect(QPoint aPoint);
    // Whether handle i (1..8) may be used for the framed element.
    bool HandleAktiv(int i) const;
    QPoint GetRasterOffset() const;
    // The rubber band for a handle drag with the mouse at cp (frame coordinates), in the
    // parent's coordinates.
    TRect getRect(QPoint cp) const;
    void Rect_ein(const TRect& r);
    void Rect_aus(const TRect& r);
    // Keeps the mouse positions taken from now on within the parent, 7 pixels from its edges.
    void ClipMaus();
    void DblClick();

    // The surface has let go of the frame: it takes no more input and is deleted soon.
    void Freigeben();
    bool Freigegeben() const { return fFreigegeben; }

    QRgb Farbe;                // the surface's background colour
    TRect SizeRect[9];         // handles 1..8, frame coordinates
    QPoint MausPos;            // where a move started
    TNotifyEvent OnChange;      // a move step (deltaX, deltaY) is to be applied
    TNotifyEvent OnSetMoving;
    TNotifyEvent OnResetMoving;
    TNotifyEvent MachTransparent; // after a resize
    bool fSizeable = true;
    TRect theRect;             // the rubber band shown, parent coordinates
    bool hasteRect = false;
    QPoint MausAlt;            // where sizing started, on the grid
    bool DlgFlag = false;      // the press that belongs to a double-click is ignored
    bool SnapToGrid = false;
    bool isMoving = false;
    bool MausAufChanger = false;
    int SizeMode = 0;          // handle being dragged, 0 when not sizing
    PElement Element = nullptr;
    int deltaX = 0;
    int deltaY = 0;

    // What the frame asks of its surface (surface coordinates). True when the surface selected
    // another element lying on top at p instead of this one.
    std::function<bool(TSizer* Sender, QPoint p)> OnAnderesElementMarkieren;
    std::function<void(TSizer* Sender)> OnDeselect;
    // Every mouse move over the frame, so the surface keeps its hint up to date.
    std::function<void(QPoint p)> OnMausBewegung;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPoint geklemmt(QPoint p) const;
    void starteBewegung();

    bool fFreigegeben = false;
    bool fClipAktiv = false;
    QPointer<TBandOverlay> fBand;
};
