/*
 * Turns mouse input on the frame around a panel element into moves of the selection or a new size
 * for the element. The press decides which: on a usable handle it sets SizeMode and shows a rubber
 * band, elsewhere it normally starts a move. Until the release, mouse moves either hand steps to
 * the surface through OnChange or recompute the band with getRect; the element gets its new size
 * at the release, from the band kept in theRect. Mouse positions are in frame coordinates, the
 * band in the parent's. After Freigeben the mouse handlers just accept their events.
 */
#include "panel/selectionframe.h"

#include "base/publics.h"
#include "panel/fp_element.h"
#include "panel/fpshared.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The grid step as a divisor; the window never sets 0, but a division must not trust that.
int sizerRaster() { return std::max(RasterWeite, 1); }

// Cuts towards zero, not downwards: with a step of 8, 19 becomes 16 and -19 becomes -16.
int sizerAufRaster(int v) { return v / sizerRaster() * sizerRaster(); }

// Nearest integer, halves to the even neighbour.
int sizerRund(double x) { return int(std::nearbyint(x)); }

// Handles 1 to 3 run down the left side, 4 and 5 are the middle of the top and bottom, 6 is the
// middle of the right side, 7 and 8 its upper and lower corner. The default case thus serves 4 and
// 5.
Qt::CursorShape sizerCursor(int handle)
{
    switch (handle) {
    case 1:
    case 8:
        return Qt::SizeFDiagCursor;
    case 3:
    case 7:
        return Qt::SizeBDiagCursor;
    case 2:
    case 6:
        return Qt::SizeHorCursor;
    default:
        return Qt::SizeVerCursor;
    }
}

} // namespace

TBandOverlay::TBandOverlay(QWidget* parent, QRgb farbe) : QWidget(parent), fFarbe(farbe)
{
    // The band lies above the frame that is being dragged; without this it would take the mouse
    // events meant for the frame.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void TBandOverlay::Zeige(const TRect& r)
{
    // A handle dragged past the opposite edge gives a rectangle with left and right, or top and
    // bottom, exchanged; normalized() puts them in order before they become a widget geometry.
    const QRect q = QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)).normalized();
    setGeometry(q.adjusted(0, 0, 1, 1));
    raise();
    show();
    update();
}

void TBandOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(QColor::fromRgb(fFarbe), 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // drawRect outlines one pixel more than the given width and height, so the last column and row
    // need the minus 1 to stay inside the widget.
    p.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

TSizer::TSizer(QWidget* AOwner) : QWidget(AOwner), Farbe(FrontplattenFarbe)
{
    setGeometry(0, 0, 0, 0);
    // Moves must arrive without a pressed button too, for the handle cursors and for
    // OnMausBewegung.
    setMouseTracking(true);
}

TSizer::~TSizer()
{
    // The surface is the band's parent and may have deleted it already; the QPointer is null then
    // and the delete does nothing.
    delete fBand; // lives on the surface, not in the frame
}

void TSizer::setSizeable(bool aValue)
{
    if (aValue == fSizeable)
        return;
    fSizeable = aValue;
    update();
}

void TSizer::GetSizeRectPos()
{
    // Right and Bottom are the last pixels of a handle, so each is 6 pixels wide and fills the
    // border: with W = 100, handle 8 spans 94 to 99 and handle 4 spans 47 to 52. Entry 0 stays
    // unused, as 0 means no handle.
    const int W = width(), H = height(), w2 = W / 2, h2 = H / 2;
    SizeRect[1] = {0, 0, 5, 5};
    SizeRect[2] = {0, h2 - 3, 5, h2 + 2};
    SizeRect[3] = {0, H - 6, 5, H - 1};
    SizeRect[4] = {w2 - 3, 0, w2 + 2, 5};
    SizeRect[5] = {w2 - 3, H - 6, w2 + 2, H - 1};
    SizeRect[6] = {W - 6, h2 - 3, W - 1, h2 + 2};
    SizeRect[7] = {W - 6, 0, W - 1, 5};
    SizeRect[8] = {W - 6, H - 6, W - 1, H - 1};
}

// getVSkalierbar() governs the side handles that change the width, getHSkalierbar() the top and
// bottom ones that change the height; a corner needs both. Without an element no handle is active.
bool TSizer::HandleAktiv(int i) const
{
    if (!Element || !Element->Komponente || i < 1 || i > 8)
        return false;
    const bool breite = Element->Komponente->getVSkalierbar();
    const bool hoehe = Element->Komponente->getHSkalierbar();
    switch (i) {
    case 2:
    case 6:
        return breite;
    case 4:
    case 5:
        return hoehe;
    default:
        return breite && hoehe;
    }
}

int TSizer::GetSizeRect(QPoint aPoint)
{
    GetSizeRectPos();
    // On a small frame the handles overlap, and counting down lets the lower right corner win. A
    // hit on a handle that is not allowed ends the search with 0; a lower-numbered one beneath it
    // is not tried.
    for (int i = 8; i >= 1; --i)
        if (SizeRect[i].Contains(aPoint))
            return HandleAktiv(i) ? i : 0;
    return 0;
}

QPoint TSizer::GetRasterOffset() const
{
    if (RasterWeite == 0)
        return {};
    // Shifts the grid drawn in the frame so that it continues the surface's: at x() = 19 with a
    // step of 8 the offset is -3, and the lines at -3, 5 and 13 lie at 16, 24 and 32 on the
    // surface.
    return {-(x() % RasterWeite), -(y() % RasterWeite)};
}

TRect TSizer::getRect(QPoint cp) const
{
    if (SizeMode == 0 || !Element || !Element->Komponente)
        return {};
    const TFP_Element& el = *Element->Komponente;
    const int W = width(), H = height();
    const int dx = cp.x() - MausAlt.x(), dy = cp.y() - MausAlt.y();
    // The ratio holds for the element without its border, so the border of both sides is taken off
    // before scaling and added again: width 110, c = 10 and rho = 2 give a height of 10 + 100 / 2
    // = 60.
    const int c = 2 * el.Rand();
    const double rho = el.WidthHeightRatio();
    // At a corner with a fixed ratio, the direction in which the mouse has gone further leads and
    // the other size follows.
    const bool quer = std::abs(dx) > std::abs(dy);
    // The band starts one pixel outside the element, which sits 6 pixels inside the frame. The two
    // lambdas below read r by reference, so the dragged edge must be set before they are called.
    TRect r{5, 5, W - 5, H - 5};
    const auto hoeheAusBreite = [&] { return c + sizerRund((r.Right - r.Left - c) / rho); };
    const auto breiteAusHoehe = [&] { return c + sizerRund((r.Bottom - r.Top - c) * rho); };

    // Without a ratio the dragged edges simply follow the mouse, and a corner moves two of them.
    if (rho <= 0) {
        if (SizeMode == 1 || SizeMode == 2 || SizeMode == 3)
            r.Left = dx + 5;
        if (SizeMode == 6 || SizeMode == 7 || SizeMode == 8)
            r.Right = W + dx - 5;
        if (SizeMode == 1 || SizeMode == 4 || SizeMode == 7)
            r.Top = dy + 5;
        if (SizeMode == 3 || SizeMode == 5 || SizeMode == 8)
            r.Bottom = H + dy - 5;
    } else {
        switch (SizeMode) {
        // The corner opposite the dragged one stays put, so the dependent edge is measured from
        // there: from H - 5 or W - 5 when it lies at the top or left, otherwise from r.Top or
        // r.Left. Side handles leave the upper left corner of the dependent direction in place.
        case 1:
            if (quer) {
                r.Left = dx + 5;
                r.Top = H - 5 - hoeheAusBreite();
            } else {
                r.Top = dy + 5;
                r.Left = W - 5 - breiteAusHoehe();
            }
            break;
        case 2:
            r.Left = dx + 5;
            r.Bottom = r.Top + hoeheAusBreite();
            break;
        case 3:
            if (quer) {
                r.Left = dx + 5;
                r.Bottom = r.Top + hoeheAusBreite();
            } else {
                r.Bottom = H + dy - 5;
                r.Left = W - 5 - breiteAusHoehe();
            }
            break;
        case 4:
            r.Top = dy + 5;
            r.Right = r.Left + breiteAusHoehe();
            break;
        case 5:
            r.Bottom = H + dy - 5;
            r.Right = r.Left + breiteAusHoehe();
            break;
        case 6:
            r.Right = W + dx - 5;
            r.Bottom = r.Top + hoeheAusBreite();
            break;
        case 7:
            if (quer) {
                r.Right = W + dx - 5;
                r.Top = H - 5 - hoeheAusBreite();
            } else {
                r.Top = dy + 5;
                r.Right = r.Left + breiteAusHoehe();
            }
            break;
        case 8:
            if (quer) {
                r.Right = W + dx - 5;
                r.Bottom = r.Top + hoeheAusBreite();
            } else {
                r.Bottom = H + dy - 5;
                r.Right = r.Left + breiteAusHoehe();
            }
            break;
        }
    }

    // Grid lines belong to the surface, so the band goes into the parent's coordinates before it
    // is snapped.
    r = {r.Left + x(), r.Top + y(), r.Right + x(), r.Bottom + y()};
    if (!SnapToGrid)
        return r;

    // Dragged edges onto the grid lines, one pixel outside them, so the element's edges land on
    // the lines; then the edge that depends on the ratio follows.
    const int h = SizeMode;
    // With a step of 8, a left edge at 37 goes to 31 and a right edge at 61 to 57, which puts the
    // element between 32 and 56.
    if (h == 1 || h == 2 || h == 3)
        r.Left = sizerAufRaster(r.Left) - 1;
    if (h == 1 || h == 4 || h == 7)
        r.Top = sizerAufRaster(r.Top) - 1;
    if (h == 6 || h == 7 || h == 8)
        r.Right = sizerAufRaster(r.Right) + 1;
    if (h == 3 || h == 5 || h == 8)
        r.Bottom = sizerAufRaster(r.Bottom) + 1;
    // Snapping has changed the leading size, so the dependent edge is computed again from it and
    // may itself end up off the grid. The same quer as above keeps the same direction in the lead.
    if (rho > 0) {
        const int ausBreite = sizerRund((r.Right - r.Left) / rho);
        const int ausHoehe = sizerRund((r.Bottom - r.Top) * rho);
        switch (h) {
        case 2:
        case 6:
            r.Bottom = r.Top + ausBreite;
            break;
        case 4:
        case 5:
            r.Right = r.Left + ausHoehe;
            break;
        case 1:
            if (quer)
                r.Top = r.Bottom - ausBreite;
            else
                r.Left = r.Right - ausHoehe;
            break;
        case 3:
            if (quer)
                r.Bottom = r.Top + ausBreite;
            else
                r.Left = r.Right - ausHoehe;
            break;
        case 7:
            if (quer)
                r.Top = r.Bottom - ausBreite;
            else
                r.Right = r.Left + ausHoehe;
            break;
        case 8:
            if (quer)
                r.Bottom = r.Top + ausBreite;
            else
                r.Right = r.Left + ausHoehe;
            break;
        }
    }
    return r;
}

void TSizer::Rect_ein(const TRect& r)
{
    // The band is made on first use, as a child of the surface rather than of the frame, because
    // it must be able to reach beyond the frame.
    if (hasteRect)
        Rect_aus(theRect);
    if (!fBand && parentWidget())
        fBand = new TBandOverlay(parentWidget(), qRgb(0x78, 0x7F, 0x7B));
    if (fBand)
        fBand->Zeige(r);
    theRect = r;
    hasteRect = true;
}

// Hides the band but leaves theRect as it is: mouseReleaseEvent calls this first and takes the new
// size from theRect afterwards. The argument is not used.
void TSizer::Rect_aus(const TRect&)
{
    if (!hasteRect)
        return;
    hasteRect = false;
    if (fBand)
        fBand->Verberge();
}

// Sets a flag and leaves the pointer itself free; geklemmt does the limiting on the positions it
// is given.
void TSizer::ClipMaus() { fClipAktiv = parentWidget() != nullptr; }

QPoint TSizer::geklemmt(QPoint p) const
{
    if (!fClipAktiv || !parentWidget())
        return p;
    const QWidget* pw = parentWidget();
    QPoint q = mapToParent(p);
    // In a parent 400 pixels wide x is held between 7 and 392. The inner max keeps the upper limit
    // from falling below 7 in a tiny parent, which std::clamp does not allow.
    q.rx() = std::clamp(q.x(), 7, std::max(7, pw->width() - 8));
    q.ry() = std::clamp(q.y(), 7, std::max(7, pw->height() - 8));
    return mapFromParent(q);
}

void TSizer::DblClick()
{
    // Set before the dialog and before the early return, because mouseDoubleClickEvent passes the
    // same event on to mousePressEvent, which would otherwise start a move.
    DlgFlag = true;
    if (!Element || !Element->Komponente)
        return;
    TFP_Element* el = Element->Komponente;
    el->ShowDlg();
    // The dialog may have changed the size or the ratio, so the width is derived anew from the
    // height: height 60, border 5 and rho 2 give (60 - 10) * 2 + 10 = 110.
    const double rho = el->WidthHeightRatio();
    if (rho > 0) {
        const int rand2 = 2 * el->Rand();
        el->SetBounds(el->x(), el->y(), sizerRund((el->height() - rand2) * rho) + rand2, el->height());
    }
    resize(el->width() + 12, el->height() + 12);
}

void TSizer::Freigeben()
{
    // Besides shutting out further input, this ends a drag that is under way, so no band stays on
    // the surface.
    fFreigegeben = true;
    fClipAktiv = false;
    isMoving = false;
    SizeMode = 0;
    if (fBand)
        fBand->Verberge();
    hasteRect = false;
}

void TSizer::starteBewegung()
{
    isMoving = true;
    if (OnSetMoving)
        OnSetMoving(this);
    // The repaint removes the handles, which paintEvent leaves out while isMoving is set.
    update();
}

void TSizer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(Farbe));
    const int W = width(), H = height();
    // The test for a step above 1 also protects the modulo and the divisions below from a step of
    // 0.
    if (RasterSichtbar && RasterWeite > 1 && !CompiledFlag && !SimLaeuft) {
        p.setPen(QPen(QColor::fromRgb(RasterFarbe), 0));
        const QPoint o = GetRasterOffset();
        // The offset can shift the lines left by almost a full step, hence the extra line at the
        // end.
        for (int k = 0; k <= W / RasterWeite + 1; ++k)
            p.drawLine(o.x() + k * RasterWeite, 0, o.x() + k * RasterWeite, H);
        for (int k = 0; k <= H / RasterWeite + 1; ++k)
            p.drawLine(0, o.y() + k * RasterWeite, W, o.y() + k * RasterWeite);
    }
    if (isMoving)
        return;
    GetSizeRectPos();
    for (int i = 1; i <= 8; ++i) {
        // Handles that cannot be used are still drawn, in grey.
        const QColor farbe = HandleAktiv(i) && fSizeable ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80);
        const TRect& r = SizeRect[i];
        p.fillRect(QRect(r.Left, r.Top, r.Right + 1 - r.Left, r.Bottom + 1 - r.Top), farbe);
    }
}

void TSizer::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // a press on the frame is the frame's, whatever happens to it
    if (fFreigegeben || event->button() == Qt::RightButton)
        return;
    // This press came with a double-click that DblClick has already dealt with; the flag is good
    // for one press.
    if (DlgFlag) {
        DlgFlag = false;
        return;
    }
    QPoint p = event->position().toPoint();
    // Asked before any drag state is set, so that a press which selects another element leaves
    // this frame idle.
    if (OnAnderesElementMarkieren && OnAnderesElementMarkieren(this, mapToParent(p)))
        return;
    ClipMaus();
    p = geklemmt(p);
    const Qt::KeyboardModifiers mod = event->modifiers();
    const int handle = fSizeable ? GetSizeRect(p) : 0;
    if (handle != 0) {
        SizeMode = handle;
        update();
        // Start and later positions are cut to the grid in the same way, so the size changes in
        // whole steps: with a step of 8, a start at 3 counts as 0 and a mouse at 21 as 16, which
        // moves the edge by 16. Ctrl keeps single pixels.
        if (!(mod & Qt::ControlModifier))
            p = QPoint(sizerAufRaster(p.x()), sizerAufRaster(p.y()));
        MausAlt = p;
        // getRect reads SizeMode, MausAlt and SnapToGrid, so all three must be set before the
        // first band is shown.
        SnapToGrid = mod & Qt::ShiftModifier;
        Rect_ein(getRect(p));
        return;
    }
    MausPos = p;
    if (mod & Qt::ShiftModifier) {
        if (OnDeselect)
            OnDeselect(this);
        return;
    }
    starteBewegung();
}

void TSizer::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (fFreigegeben)
        return;
    QPoint p = geklemmt(event->position().toPoint());
    const Qt::KeyboardModifiers mod = event->modifiers();
    const bool ctrl = mod & Qt::ControlModifier;
    const bool shift = mod & Qt::ShiftModifier;
    const int handle = GetSizeRect(p);
    MausAufChanger = handle != 0;
    if (OnMausBewegung)
        OnMausBewegung(mapToParent(p));

    // MausPos stays fixed because p is relative to the frame, which follows the mouse. With a step
    // of 8 and the mouse 21 pixels on, 16 is handed over; once the frame has moved by that, the
    // next event sees the remaining 5, which gives no step.
    if (isMoving) {
        unsetCursor();
        deltaX = p.x() - MausPos.x();
        deltaY = p.y() - MausPos.y();
        if (!ctrl) {
            deltaX = sizerAufRaster(deltaX);
            deltaY = sizerAufRaster(deltaY);
            if (shift) {
                deltaX += (x() + 6) % sizerRaster();
                deltaY += (y() + 6) % sizerRaster();
            }
        }
        if (OnChange)
            OnChange(this);
        // The frame has moved under the mouse: the step is spent.
        deltaX = deltaY = 0;
        // A step that is not a whole grid step changes GetRasterOffset, so the grid inside the
        // frame has to be drawn again.
        if (ctrl || shift)
            update();
        return;
    }
    if (SizeMode == 0) {
        if (handle != 0 && fSizeable) {
            setCursor(sizerCursor(handle));
            return;
        }
        unsetCursor();
        MausPos = p;
        // The button can be down with neither a move nor a sizing started, for example after the
        // press that DlgFlag swallowed; the move then begins here, from the current position.
        if (event->buttons() & Qt::LeftButton) {
            starteBewegung();
            ClipMaus();
        }
        return;
    }
    if (!fSizeable) {
        unsetCursor();
        return;
    }
    setCursor(sizerCursor(SizeMode));
    if (!ctrl)
        p = QPoint(sizerAufRaster(p.x()), sizerAufRaster(p.y()));
    SnapToGrid = shift;
    const TRect r = getRect(p);
    if (!hasteRect || !(r == theRect))
        Rect_ein(r);
}

void TSizer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (fFreigegeben || event->button() == Qt::RightButton)
        return;
    fClipAktiv = false;
    if (fSizeable)
        Rect_aus(theRect);
    isMoving = false;
    if (OnResetMoving)
        OnResetMoving(this);
    unsetCursor();
    GetSizeRectPos();
    update();
    deltaX = deltaY = 0;
    if (OnChange)
        OnChange(this);
    // SizeMode tells whether the drag was a sizing, so it is cleared after this test. The
    // callbacks above may have released the frame, and then the element is left alone.
    if (SizeMode == 0 || fFreigegeben)
        return;
    SizeMode = 0;
    if (!Element || !Element->Komponente)
        return;
    TFP_Element* el = Element->Komponente;
    // The band may have been dragged past its opposite edge: left 80 and right 50 become 50 to 80.
    const TRect b{std::min(theRect.Left, theRect.Right), std::min(theRect.Top, theRect.Bottom),
                  std::max(theRect.Left, theRect.Right), std::max(theRect.Top, theRect.Bottom)};
    const int bx = b.Left - x(), by = b.Top - y();
    // The frame starts 5 pixels outside the band and the element 1 pixel inside it. A band 90 wide
    // gives a frame of 98 and an element of 88; if the element takes that size, the frame ends at
    // 100.
    setGeometry(x() + bx - 5, y() + by - 5, b.Width() + 8, b.Height() + 8);
    el->SetBounds(el->x(), el->y(), width() - 10, height() - 10);
    // The element keeps its 6-pixel border on every side, whatever size it took.
    resize(el->width() + 12, el->height() + 12);
    if (MachTransparent)
        MachTransparent(this);
}

void TSizer::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (fFreigegeben)
        return;
    // DlgFlag is set for the left button alone; a double-click of another button reaches
    // mousePressEvent as an ordinary press.
    if (event->button() == Qt::LeftButton)
        DblClick();
    mousePressEvent(event); // the press of the double-click, which DlgFlag swallows
}
