/*
 * Shows a sheet in a zoomable, scrollable control and feeds it the mouse. Handlers convert control
 * pixels to board units, let the sheet act, and then bring the rubber line, crosshair, selection
 * frame and cursor into line with the sheet's new state. Ooffset is the control's position within
 * its client area, normally zero or negative, and joins control pixels to client pixels. Zooming
 * about a point sets the zoom first and the offset second, because the offset is worked out at the
 * new scale. The sheet calls back into this object for repaints, so it must outlive the view,
 * whose destructor unhooks those calls.
 */
#include "core/ui/platinenansicht.h"

#include "core/bauteil.h"
#include "hardware/hardwaredienste.h"
#include "base/publics.h"
#include "core/ui/selector.h"
#include "core/ui/templine.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// The steps multiply, so one step in and one out return to the same zoom unless a limit cut one of
// them off.
constexpr double ansichtRadFaktor = 1.1;
constexpr double ansichtToolFaktor = 1.4;
constexpr int ansichtAutoScrollRand = 20;

int ansichtRunde(double x)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int>(std::nearbyint(x));
}

int ansichtPixelMass(int64_t n)
{
    // Caps the size before it is narrowed, so a large sheet at high zoom cannot overflow the int.
    return static_cast<int>(std::min<int64_t>(n, std::numeric_limits<int>::max() / 2));
}

QCursor ansichtStandardCursor(int32_t nummer)
{
    switch (nummer) {
    case -1: return QCursor(Qt::BlankCursor);
    case 1: return QCursor(Qt::CrossCursor);
    case 4: return QCursor(Qt::SizeAllCursor);
    case 14: return QCursor(Qt::PointingHandCursor);
    case 15: return QCursor(Qt::IBeamCursor);
    case 16: return QCursor(Qt::UpArrowCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

} // namespace

TPlatinenAnsicht::TPlatinenAnsicht(TPlatine& Platine, QWidget* parent)
    : QWidget(parent), fPlatine(Platine)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the sheet fills everything it paints
    // Without tracking, moves would arrive only with a button held, and cursor, hints and
    // crosshair would not follow a free mouse.
    setMouseTracking(true);
    ScrollTimer.setInterval(20);
    QObject::connect(&ScrollTimer, &QTimer::timeout, this, [this] { ScrollTimerTick(); });
    // Both callbacks capture this object; the destructor has to clear them, or the sheet would
    // call into a deleted view.
    fPlatine.OnNeuZeichnenBereich = [this](const TRect& r) { BereichNeuZeichnen(r); };
    fPlatine.OnNeuZeichnenAlles = [this] { update(); };
    SetZoom(fZoom);
}

TPlatinenAnsicht::~TPlatinenAnsicht()
{
    fPlatine.OnNeuZeichnenBereich = nullptr;
    fPlatine.OnNeuZeichnenAlles = nullptr;
}

// An exception must not leave through the event loop: it is shown and the drag let go.
template <class F>
void TPlatinenAnsicht::Geschuetzt(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        // The mouse grab has to go before the message box opens, because a grabbed mouse would
        // keep clicks from reaching it.
        ZiehenBeenden();
        IOWarnung(QStringLiteral("Tessel"), QString::fromLocal8Bit(e.what()));
    }
}

// --- mapping ---

QWidget* TPlatinenAnsicht::Klient() const
{
    return parentWidget() ? parentWidget() : const_cast<TPlatinenAnsicht*>(this);
}

QScrollArea* TPlatinenAnsicht::ScrollBox() const
{
    QWidget* p = parentWidget();
    if (!p)
        return nullptr;
    auto* box = qobject_cast<QScrollArea*>(p->parentWidget());
    // Being a grandchild is not enough: the parent must be the scroll area's own viewport,
    // otherwise SetOoffset moves the control itself.
    return box && box->viewport() == p ? box : nullptr;
}

QTransform TPlatinenAnsicht::Abbildung() const
{
    return PlatinenAbbildung(fZoom);
}

QPoint TPlatinenAnsicht::BoardPunkt(QPoint ControlPixel) const
{
    const double s = EinheitInPixel(fZoom);
    return QPoint(ansichtRunde(ControlPixel.x() / s), ansichtRunde(ControlPixel.y() / s));
}

TRect TPlatinenAnsicht::BoardRechteck(const TRect& r) const
{
    const QPoint a = BoardPunkt(QPoint(r.Left, r.Top));
    const QPoint b = BoardPunkt(QPoint(r.Right, r.Bottom));
    return {a.x(), a.y(), b.x(), b.y()};
}

QPoint TPlatinenAnsicht::PlatinenPos(QPoint KlientPixel) const
{
    // With the control scrolled 100 pixels to the left, Ooffset.x is -100 and client pixel 50 is
    // control pixel 150.
    return BoardPunkt(KlientPixel - Ooffset);
}

QPoint TPlatinenAnsicht::BildSchirmPos(QPoint P) const
{
    const double s = EinheitInPixel(fZoom);
    return QPoint(ansichtRunde(P.x() * s), ansichtRunde(P.y() * s));
}

QPoint TPlatinenAnsicht::PixelPos(QPoint P) const
{
    return BildSchirmPos(P) + Ooffset;
}

// --- zoom and scrolling ---

void TPlatinenAnsicht::SetZoom(double z)
{
    // The limited zoom is stored first, and the control's size follows from it, not from the value
    // asked for.
    fZoom = ZoomBegrenzen(z);
    resize(ansichtPixelMass(ControlAusdehnung(fPlatine.Breite, fZoom)),
           ansichtPixelMass(ControlAusdehnung(fPlatine.Hoehe, fZoom)));
}

void TPlatinenAnsicht::SetOoffset(QPoint P)
{
    if (QScrollArea* box = ScrollBox()) {
        // The scroll box moves this control; moveEvent reads back where it went.
        box->horizontalScrollBar()->setValue(-P.x());
        box->verticalScrollBar()->setValue(-P.y());
        Ooffset = pos();
    } else if (parentWidget()) {
        const QSize k = Klient()->size();
        // With a client 500 wide and a control 800 wide, x may run from -300 to 0; a control
        // narrower than its client is pinned to 0.
        P.setX(std::clamp(P.x(), std::min(0, k.width() - width()), 0));
        P.setY(std::clamp(P.y(), std::min(0, k.height() - height()), 0));
        move(P);
        Ooffset = P;
    } else {
        Ooffset = QPoint(); // on its own the control is its own client area
    }
    if (fPlatine.OnChanged)
        fPlatine.OnChanged(&fPlatine);
}

void TPlatinenAnsicht::moveEvent(QMoveEvent*)
{
    // Scrolling by the bars moves the control without passing through SetOoffset; this keeps the
    // offset right in that case.
    if (parentWidget())
        Ooffset = pos();
}

// Zooms to z and brings the board point P to the centre of the client area.
void TPlatinenAnsicht::ZoomUm(QPoint P, double z)
{
    SetZoom(z);
    const QSize k = Klient()->size();
    const QPoint c = PlatinenPos(QPoint(k.width() / 2, k.height() / 2));
    const double s = EinheitInPixel(fZoom);
    // If the centre shows x 100, P lies at 130 and a unit is 2 pixels, the control moves 60 pixels
    // to the left. Near the sheet's edge SetOoffset may hold it back, and P then stays off centre.
    const QPoint d = P - c;
    SetOoffset(Ooffset - QPoint(ansichtRunde(d.x() * s), ansichtRunde(d.y() * s)));
    update();
}

void TPlatinenAnsicht::ZoomToolPlus(QPoint P)
{
    ZoomUm(P, fZoom * ansichtToolFaktor);
}

void TPlatinenAnsicht::ZoomToolMinus(QPoint P)
{
    ZoomUm(P, fZoom / ansichtToolFaktor);
}

void TPlatinenAnsicht::ZoomPlus(QPoint P)
{
    // A frame under 5 pixels in either direction counts as a plain click, which zooms by the fixed
    // step about P.
    if (fSelektor && fSelektor->altRect.Left != -1 && fSelektor->DrawRect.Width() >= 5 &&
        fSelektor->DrawRect.Height() >= 5) {
        const TRect r = fSelektor->DrawRect;
        // The centre is worked out at the old zoom, and from a copy of the frame, because
        // SelektorWeg destroys the selector.
        const QPoint mitte = BoardPunkt(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        const QSize k = Klient()->size();
        // The smaller ratio keeps the whole frame visible: 100 by 100 pixels in a client of 600 by
        // 400 gives a factor of 4, not 6.
        const double faktor = std::min(double(k.width()) / r.Width(), double(k.height()) / r.Height());
        SelektorWeg();
        ZoomUm(mitte, faktor * fZoom);
        return;
    }
    SelektorWeg();
    ZoomUm(P, fZoom * ansichtToolFaktor);
}

void TPlatinenAnsicht::WheelZoom(bool Plus, QPoint ControlPixel)
{
    ZoomUm(BoardPunkt(ControlPixel), Plus ? fZoom * ansichtRadFaktor : fZoom / ansichtRadFaktor);
    // The point that was under the mouse is in the centre now; the mouse goes there too.
    const QSize k = Klient()->size();
    QCursor::setPos(Klient()->mapToGlobal(QPoint(k.width() / 2, k.height() / 2)));
}

void TPlatinenAnsicht::ZoomAll()
{
    const QSize k = Klient()->size();
    // The direction with the smaller ratio decides; SetZoom still applies its limits to the
    // result.
    SetZoom(std::min(15.0 * k.width() / fPlatine.Breite, 15.0 * k.height() / fPlatine.Hoehe));
    SetOoffset(QPoint(0, 0));
    update();
}

void TPlatinenAnsicht::ZoomObjects(bool nurMarkierte)
{
    if (!fPlatine.HatObjekte(nurMarkierte))
        return;
    const TRect r = fPlatine.MaxRect(nurMarkierte);
    // An empty extent would make the division below fail to give a usable factor.
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    const double s = EinheitInPixel(fZoom);
    const QSize k = Klient()->size();
    // Leaves 30 pixels free in each direction: objects 200 pixels wide in a client 630 wide give a
    // factor of 3, if the height allows it.
    const double faktor = std::min((k.width() - 30) / (r.Width() * s), (k.height() - 30) / (r.Height() * s));
    ZoomUm(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), faktor * fZoom);
}

void TPlatinenAnsicht::ScrollTimerTick()
{
    if (!WillsteAutoScroll || AutoScrollDirection == sdNone)
        return;
    // The step grows with the zoom, 10 pixels a tick at zoom 5, so the speed over the sheet stays
    // about even.
    const int schritt = ansichtRunde(2 * fZoom);
    QPoint o = Ooffset;
    switch (AutoScrollDirection) {
    // The offset is the control's position, so looking further right means moving the control
    // left; SetOoffset stops it at the edge.
    case sdRechts: o.rx() -= schritt; break;
    case sdLinks: o.rx() += schritt; break;
    case sdUnten: o.ry() -= schritt; break;
    case sdOben: o.ry() += schritt; break;
    case sdNone: break;
    }
    SetOoffset(o);
}

void TPlatinenAnsicht::SetzeAutoScrollRichtung(QPoint GlobalPixel)
{
    const QWidget* k = Klient();
    const QPoint p = k->mapFromGlobal(GlobalPixel);
    // Tested in this order; the last that applies wins.
    TScrollDirection r = sdNone;
    // In a client of 500 by 400, the point (490, 390) first gives right and then down, so a corner
    // scrolls vertically.
    if (p.x() >= k->width() - ansichtAutoScrollRand)
        r = sdRechts;
    if (p.x() < ansichtAutoScrollRand)
        r = sdLinks;
    if (p.y() >= k->height() - ansichtAutoScrollRand)
        r = sdUnten;
    if (p.y() < ansichtAutoScrollRand)
        r = sdOben;
    AutoScrollDirection = r;
}

// --- dragging ---

// Qt cannot confine the pointer; a grab keeps the moves coming to this control instead, and the
// auto-scroll direction counts a pointer beyond an edge as at that edge.
void TPlatinenAnsicht::ZiehenStarten(bool AutoScroll)
{
    WillsteAutoScroll = AutoScroll;
    AutoScrollDirection = sdNone;
    // The timer keeps scrolling while the mouse rests at an edge and no move events arrive.
    if (AutoScroll)
        ScrollTimer.start();
    if (isVisible() && !QWidget::mouseGrabber())
        grabMouse();
}

void TPlatinenAnsicht::ZiehenBeenden()
{
    WillsteAutoScroll = false;
    AutoScrollDirection = sdNone;
    ScrollTimer.stop();
    // Only this control's own grab is released, so the call does no harm to another widget's grab
    // or when no drag runs.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void TPlatinenAnsicht::SelektorWeg()
{
    if (!fSelektor)
        return;
    // The frame's rectangle is gone after this; callers that need it copy it first.
    fSelektor->EndSelect();
    fSelektor.reset();
}

void TPlatinenAnsicht::EinfuegenBeginnen()
{
    fPlatine.EinfuegenBeginnen();
    // The sheet decides whether there is anything to paste; without paste mode neither grab nor
    // pointer is touched.
    if (fPlatine.EditMode != emPaste)
        return;
    DoCursor(fPlatine.TempVonPunkt);
    // While BiboPaste is set the drag begins without auto-scroll, but the mouse is grabbed either
    // way.
    ZiehenStarten(!fPlatine.BiboPaste);
    const QSize k = Klient()->size();
    QCursor::setPos(Klient()->mapToGlobal(QPoint(k.width() / 2, k.height() / 2)));
}

// --- painting ---

void TPlatinenAnsicht::BereichNeuZeichnen(const TRect& R)
{
    // Pens reach a little beyond MaxRect. The pending area grows as one rectangle: selecting
    // thousands of objects must not build an update region of thousands of pieces.
    const QRect r = Abbildung().mapRect(R.toQRect()).adjusted(-3, -3, 3, 3);
    // The pending rectangle has already been passed to update, so an area inside it needs no
    // further request.
    if (fAusstehend.contains(r))
        return;
    fAusstehend |= r;
    update(fAusstehend);
}

void TPlatinenAnsicht::paintEvent(QPaintEvent* e)
{
    // Cleared before painting, so that later requests for the same area are not taken for pending
    // ones and dropped.
    fAusstehend = QRect();
    QPainter p(this);
    // The crosshair's strips span the view; painted piece by piece, a strip only paints what
    // lies under it instead of everything between the strips.
    const QRegion& region = e->region();
    // Between two and eight pieces are painted singly, each under its own clip; beyond that one
    // pass over the bounding rectangle takes their place.
    if (region.rectCount() > 1 && region.rectCount() <= 8) {
        for (const QRect& r : region) {
            p.save();
            p.setClipRect(r);
            fPlatine.Paint(p, fZoom, r);
            p.restore();
        }
    } else {
        fPlatine.Paint(p, fZoom, e->rect());
    }
    // The helpers from here on are drawn after the sheet and thus lie over it.
    if (fPlatine.GummibandAktiv) {
        p.save();
        p.setTransform(Abbildung());
        p.setPen(QPen(QColor(255, 0, 0), 3));
        for (const TGummibandPoint& g : fPlatine.GummibandPoints)
            if (g.Gueltig())
                p.drawLine(g.Pos, g.NewPos);
        p.restore();
    }
    if (fTempLine) {
        // The zoom can have changed since the line was last set, so the mapping is renewed at each
        // paint.
        fTempLine->Abbildung = Abbildung();
        fTempLine->Zeichne(p);
    }
    if (fFadenKreuz && fPlatine.EditMode == emLine) {
        fFadenKreuz->Abbildung = Abbildung();
        fFadenKreuz->Zeichne(p, e->rect());
    }
    if (fSelektor)
        fSelektor->Zeichne(p);
}

// The rubber line exists while a wire is drawn and runs from its start to the straightened
// mouse point.
void TPlatinenAnsicht::GummiLinieNachfuehren()
{
    if (!fPlatine.LeitungLaeuft()) {
        // Callers need not know whether a wire was finished or cancelled; they call this after
        // each action and the line goes once the sheet has none running.
        fTempLine.reset();
        return;
    }
    if (!fTempLine)
        fTempLine = std::make_unique<TTempline>(this);
    fTempLine->Abbildung = Abbildung();
    fTempLine->Setze(fPlatine.TempVonPunkt, fPlatine.TempNachPunkt);
}

// In wire mode the crosshair stands on the grid point nearest the mouse.
void TPlatinenAnsicht::FadenKreuzNachfuehren(QPoint P, bool Zeigen)
{
    if (!Zeigen || fPlatine.EditMode != emLine) {
        if (fFadenKreuz)
            fFadenKreuz->Aus();
        return;
    }
    if (!fFadenKreuz)
        fFadenKreuz = std::make_unique<TFadenKreuz>(this);
    fFadenKreuz->Abbildung = Abbildung();
    const QPoint k = VPunktAufRaster(P, fPlatine.RasterMass);
    // Moves within the same grid cell leave the crosshair alone and cause no repaint.
    if (fFadenKreuz->isVisible && k == fFadenKreuz->AltPos)
        return;
    fFadenKreuz->Pos = k;
    fFadenKreuz->Update();
}

void TPlatinenAnsicht::DoCursor(QPoint P)
{
    const int32_t n = fPlatine.CursorNummer(P);
    // The last number is remembered, so the cursor is set only when it changes and not at each
    // mouse move.
    if (n == fCursorNummer)
        return;
    fCursorNummer = n;
    setCursor(CursorFuerNummer ? CursorFuerNummer(n) : ansichtStandardCursor(n));
}

// --- mouse ---

void TPlatinenAnsicht::mousePressEvent(QMouseEvent* e)
{
    const QPoint px = e->position().toPoint();
    const QPoint P = BoardPunkt(px);
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    Geschuetzt([&] {
        if (e->button() == Qt::RightButton) {
            // A right click drops a frame in progress before the sheet, or the zoom tool, reacts
            // to it.
            SelektorWeg();
            if (fPlatine.EditMode == emZoom)
                ZoomToolMinus(P);
            else
                fPlatine.RechtsRunter(px, Abbildung(), shift);
            // The sheet may have given up its drag on this click; timer and grab must then end
            // with it.
            if (!fPlatine.ZiehenFlag)
                ZiehenBeenden();
            GummiLinieNachfuehren();
            FadenKreuzNachfuehren(P, false);
        } else if (e->button() == Qt::LeftButton) {
            switch (fPlatine.LinksRunter(P, px, Abbildung(), shift)) {
            case TPlatine::maZiehen:
                ZiehenStarten(true);
                break;
            case TPlatine::maRechteck:
                // A frame left over from an earlier press is ended properly before a new one
                // replaces it.
                SelektorWeg();
                fSelektor = std::make_unique<TSelector>(this);
                fSelektor->BeginSelect(px);
                break;
            case TPlatine::maLeitung:
                // A click in wire mode can leave no wire running, and then there is nothing to
                // drag.
                if (fPlatine.LeitungLaeuft())
                    ZiehenStarten(true);
                break;
            case TPlatine::maNichts:
                break;
            }
            GummiLinieNachfuehren();
            FadenKreuzNachfuehren(P, true);
        }
        // Comes last because the action above may have changed the mode on which the cursor
        // depends.
        DoCursor(P);
    });
}

void TPlatinenAnsicht::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint px = e->position().toPoint();
    const QPoint P = BoardPunkt(px);
    Geschuetzt([&] {
        DoCursor(P);
        if (fSelektor) {
            // Read again at each move, so pressing or letting go of a key takes effect during the
            // drag.
            fSelektor->XYgleich = e->modifiers().testFlag(Qt::ShiftModifier);
            fSelektor->vomMittelPunkt = e->modifiers().testFlag(Qt::ControlModifier);
            fSelektor->Update(px);
        }
        fPlatine.MausBewegt(P);
        GummiLinieNachfuehren();
        FadenKreuzNachfuehren(P, true);
        // In a run too: a hardware component's hint then says what its device does.
        if ((fPlatine.EditMode == emStandard || SimLaeuft) && fPlatine.OnHinweisText)
            fPlatine.OnHinweisText(BauteilHinweise ? fPlatine.HinweisBei(px, Abbildung()) : QString());
        // This only sets the direction; the timer does the scrolling.
        if (WillsteAutoScroll)
            SetzeAutoScrollRichtung(e->globalPosition().toPoint());
    });
}

void TPlatinenAnsicht::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint P = BoardPunkt(e->position().toPoint());
    Geschuetzt([&] {
        if (e->button() == Qt::LeftButton) {
            if (fPlatine.EditMode == emZoom) {
                ZoomPlus(P);
            } else {
                // The frame is turned into board units before SelektorWeg destroys it. The sheet
                // gets a null pointer when no frame was drawn, which it can tell apart from an
                // empty one.
                TRect r;
                const bool mitRechteck = fSelektor != nullptr;
                if (mitRechteck)
                    r = BoardRechteck(fSelektor->DrawRect);
                SelektorWeg();
                fPlatine.LinksHoch(mitRechteck ? &r : nullptr);
            }
            // A drag can outlast the release, so timer and grab end only when the sheet says it is
            // over.
            if (!fPlatine.ZiehenFlag)
                ZiehenBeenden();
        }
        fPlatine.MeldeAktTools();
    });
}

void TPlatinenAnsicht::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The double click stands in for the second press; it opens the properties instead.
    if (e->button() == Qt::LeftButton && fPlatine.EditMode == emStandard && fPlatine.kannsteEigenschaften()) {
        Geschuetzt([&] { fPlatine.OnEigenschaften(); });
        return;
    }
    // Qt sends this event in place of a second press, so without the call quick clicks in the
    // other modes would be lost.
    mousePressEvent(e);
}

void TPlatinenAnsicht::wheelEvent(QWheelEvent* e)
{
    const int d = e->angleDelta().y();
    // Purely sideways wheel movement has no vertical part and does not zoom.
    if (d == 0)
        return;
    // Only the sign counts: an event of 120 and one of 15 both zoom by one step.
    WheelZoom(d > 0, e->position().toPoint());
    // An accepted event does not travel on to the scroll area, which would otherwise scroll as
    // well.
    e->accept();
}
