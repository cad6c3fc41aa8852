/*
 * Draws and operates a thumbwheel built from two widgets: the element, which paints the frame and
 * the shading, and a child laid inside that frame, which paints the moving lines and catches the
 * mouse. The child passes press, move and release to the element in its own coordinates. Mouse,
 * wheel, keys, hotkeys and web actions all end in schritt, which queues the step and shifts the
 * lines. Waagerecht picks the axis for painting, dragging and the web areas; code that changes the
 * size must also fit the child into the frame again.
 */
#include "panel/elements/raendel.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/gradient.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/stellerskale.h"
#include "panel/storedcolor.h"
#include "platform/virtualkeys.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

TRaendelKnopf::TRaendelKnopf(TFPRaendel* Rad) : QWidget(Rad), Knopffarbe(qRgb(0x80, 0x80, 0x80)), fRad(Rad)
{
    setCursor(Qt::PointingHandCursor);
}

void TRaendelKnopf::paintEvent(QPaintEvent*)
{
    Step = 4;
    QPainter p(this);
    p.setPen(QPen(QColor::fromRgb(Knopffarbe), 0));
    p.setBrush(QColor::fromRgb(Knopffarbe));
    if (fRad->Waagerecht) {
        // The count includes the last index, so the grid reaches the far edge at small offsets
        // too: at width 12 and offset 1 the lines stand at 1, 5, 9 and 13, and the widget clips
        // the last one.
        for (int k = 0; k <= width() / Step; ++k) {
            const int x = k * Step + AniOffset;
            p.drawLine(x, 0, x, height());
        }
    } else {
        for (int k = 0; k <= height() / Step; ++k) {
            const int y = k * Step + AniOffset;
            p.drawLine(0, y, width(), y);
        }
    }
}

void TRaendelKnopf::up()
{
    // Counts 3, 2, 1 and then wraps to Step, so the lines creep towards the left or the top.
    if (--AniOffset < 1)
        AniOffset = Step;
    update();
}

void TRaendelKnopf::down()
{
    if (++AniOffset >= Step)
        AniOffset = 0;
    update();
}

void TRaendelKnopf::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    fRad->KnopfDruck(event->button(), event->position().toPoint());
}

void TRaendelKnopf::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    fRad->KnopfBewegung(event->position().toPoint());
}

void TRaendelKnopf::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    fRad->KnopfLos(event->button());
}

void TRaendelKnopf::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        fRad->FPEDblClick();
}

TFPRaendel::TFPRaendel(QWidget* AOwner) : TFP_Element(AOwner)
{
    BevelOuter = bvLowered;
    BevelInner = bvNone;
    BevelWidth = 1;
    BorderWidth = 1;
    RahmenWieFrontplatte = false;
    HintergrundWieFrontplatte = false;
    SetHintergrundfarbe(qRgb(0x80, 0x80, 0x80));
    Color = qRgb(0, 0, 0);
    // The child must exist before the size is set, as resizeEvent uses Knopf without a null test.
    // A hidden widget gets its resize event only when it is shown, so the child's geometry is also
    // set by hand below.
    Knopf = new TRaendelKnopf(this);
    TFP_Element::SetBounds(x(), y(), 16, 32);
    Knopf->setGeometry(Rand(), Rand(), width() - 2 * Rand(), height() - 2 * Rand());
    SetHint(SprachText("Einstellrad", "Thumbwheel", "Molette"));
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { HotKey(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The position in this list is the action number that HotKey compares: 0 does nothing, 1 steps
    // up, 2 steps down. The order must therefore stay as it is.
    HotKeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= INC"), QStringLiteral("= DEC")});
}

void TFPRaendel::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    Knopf->setGeometry(Rand(), Rand(), width() - 2 * Rand(), height() - 2 * Rand());
}

// Queue entry and picture both come from this one call. A step up on a vertical wheel calls up()
// and moves the lines towards the top; on a horizontal one it calls down() and moves them to the
// right.
void TFPRaendel::schritt(bool Auf)
{
    // A full queue returns before the knurl turns, so the lines move only for steps that were
    // really queued.
    if (WheelEvents.size() >= MaxWheelEvents)
        return;
    WheelEvents.push_back(TWheelEvent{Auf});
    // The lines run the other way on a horizontal wheel, so it turns the way it is pushed.
    if (Auf == Waagerecht)
        Knopf->down();
    else
        Knopf->up();
}

void TFPRaendel::StepUp() { schritt(true); }
void TFPRaendel::StepDown() { schritt(false); }

void TFPRaendel::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    if (!GetTransparent()) {
        // Two gradients meet in the middle, from the base colour at the edges to one scaled by 1.8
        // at the centre, which makes the flat area look round. At a height of 32 they meet at 16.
        // The child paints only its lines, so the shading shows between them.
        const int R = Rand();
        const QColor grund = QColor::fromRgb(fHintergrundfarbe);
        const QColor hell = ScaleColor(grund, 1.8);
        const int l = R, t = R, r = width() - R, b = height() - R;
        if (Waagerecht) {
            const int m = width() / 2;
            GradientFillRect(Canvas, TRect{l, t, m, b}, grund, hell, true, true);
            GradientFillRect(Canvas, TRect{m, t, r, b}, hell, grund, true, true);
        } else {
            const int m = height() / 2;
            GradientFillRect(Canvas, TRect{l, t, r, m}, grund, hell, false, true);
            GradientFillRect(Canvas, TRect{l, m, r, b}, hell, grund, false, true);
        }
    }
    if (hasFocus())
        DrawFocus(Canvas);
}

void TFPRaendel::KnopfDruck(Qt::MouseButton Button, QPoint P)
{
    if (Button == Qt::LeftButton)
        Knopf->setCursor(Qt::BlankCursor);
    // ShowDlg leaves DlgFlag set, so the first press after the dialog only clears the flag: it
    // starts no drag and takes no focus.
    if (DlgFlag) {
        DlgFlag = false;
        return;
    }
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (Button == Qt::LeftButton) {
        Ziehen = true;
        Moving = true;
        MPos = P;
        ClickPos = P;
    }
}

void TFPRaendel::KnopfBewegung(QPoint P)
{
    if (!Ziehen)
        return;
    // Only the direction since the previous move event counts, not the distance: on a vertical
    // wheel a move from y 10 to y 7 is one step up. Movement along the other axis makes no step.
    if (Waagerecht) {
        if (P.x() < MPos.x())
            StepDown();
        else if (P.x() > MPos.x())
            StepUp();
    } else {
        if (P.y() < MPos.y())
            StepUp();
        else if (P.y() > MPos.y())
            StepDown();
    }
    MPos = P;
}

void TFPRaendel::KnopfLos(Qt::MouseButton Button)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (Button != Qt::LeftButton)
        return;
    Ziehen = false;
    Moving = false;
    // ClickPos is in the child's coordinates. The child starts at (Rand(), Rand()) inside the
    // element, so adding R gives element coordinates, which mapToGlobal can turn into screen
    // coordinates.
    const int R = Rand();
    CursorZurueck = mapToGlobal(ClickPos + QPoint(R, R));
    // Only X11 lets a program move the pointer; elsewhere this does nothing.
    QCursor::setPos(CursorZurueck);
    Knopf->setCursor(Qt::PointingHandCursor);
}

void TFPRaendel::wheelEvent(QWheelEvent* event)
{
    // One step per event, however large the delta; purely sideways scrolling makes none.
    const int d = event->angleDelta().y();
    if (d > 0)
        StepUp();
    else if (d < 0)
        StepDown();
    event->accept();
}

void TFPRaendel::keyPressEvent(QKeyEvent* event)
{
    namespace vk = platform::vk;
    switch (steller::StellTaste(*event)) {
    case vk::Prior:
    case vk::Home: StepUp(); break;
    case vk::Next:
    case vk::End: StepDown(); break;
    default: TFP_Element::keyPressEvent(event); return;
    }
    event->accept();
}

void TFPRaendel::HotKey(THotkey* Sender)
{
    if (Sender->Action == 1)
        StepUp();
    else if (Sender->Action == 2)
        StepDown();
}

int32_t TFPRaendel::ShowDlg()
{
    DlgFlag = true;
    const bool vorher = Waagerecht;
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18135;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The rows keep pointers to these locals, which must live until ShowModal returns; their
    // values are set afterwards. Waagerecht is edited in place, so vorher holds its old value to
    // notice a change, upon which width and height are swapped: 16 by 32 becomes 32 by 16.
    QRgb farbe = Knopf->Knopffarbe, grund = fHintergrundfarbe;
    QString hinweis = Hint();
    s.AddColorProp(Translate(QStringLiteral("Rändelung")), &farbe);
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(Translate(QStringLiteral("Rad")), &grund);
    s.AddCheckProp(Translate(QStringLiteral("Waagerecht")), &Waagerecht);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    const QString name = Translate(QStringLiteral("Hotkey"));
    for (size_t n = 0; n < HotKeyList.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(), HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    Knopf->Knopffarbe = farbe;
    SetHintergrundfarbe(grund);
    SetHint(hinweis);
    if (Waagerecht != vorher) {
        TFP_Element::SetBounds(x(), y(), height(), width());
        Knopf->setGeometry(Rand(), Rand(), width() - 2 * Rand(), height() - 2 * Rand());
    }
    Knopf->update();
    update();
    return ergebnis;
}

void TFPRaendel::GetDetailedContent(QStringList& WebContent) { steller::DetailSeite(*this, WebContent); }

void TFPRaendel::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

void TFPRaendel::GetWebActions(QStringList& WebContent)
{
    steller::KarteAnfang(*this, WebContent);
    // The halves share the edge at w / 2 or h / 2, so an odd size leaves no gap: a width of 33
    // splits at 16. The numbers 4 and 5 are those OnWebAction takes.
    const int w = width(), h = height();
    if (Waagerecht) {
        WebContent << GetWebAreaRect(4, TRect{w / 2, 0, w, h}, QStringLiteral("UP"));
        WebContent << GetWebAreaRect(5, TRect{0, 0, w / 2, h}, QStringLiteral("DOWN"));
    } else {
        WebContent << GetWebAreaRect(4, TRect{0, 0, w, h / 2}, QStringLiteral("UP"));
        WebContent << GetWebAreaRect(5, TRect{0, h / 2, w, h}, QStringLiteral("DOWN"));
    }
    steller::KarteEnde(WebContent);
}

void TFPRaendel::OnWebAction(int32_t Action)
{
    if (Action == 4)
        StepUp();
    else if (Action == 5)
        StepDown();
    else
        TFP_Element::OnWebAction(Action);
}

void TFPRaendel::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(height()));
    RohInt16Schreiben(w, int16_t(width()));
    w.WriteInteger(ColorToStored(Knopf->Knopffarbe));
    w.WriteBoolean(Waagerecht);
}

void TFPRaendel::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const QString klasse = QStringLiteral("TFPRaendel");
    // Height comes before width, as written. A negative one raises EReadError here, before the
    // colour, the axis or the bounds are changed.
    const int hoehe = RohGroesseLesen(r, klasse);
    const int breite = RohGroesseLesen(r, klasse);
    Knopf->Knopffarbe = ColorFromStored(r.ReadInteger());
    Waagerecht = r.ReadBoolean();
    TFP_Element::SetBounds(x(), y(), breite, hoehe);
    Knopf->setGeometry(Rand(), Rand(), width() - 2 * Rand(), height() - 2 * Rand());
}
