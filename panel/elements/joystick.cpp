/*
 * A two-axis stick whose state is the pixel position of its knob, with y counted from the bottom
 * edge. Mouse, keys and wheel move it through SetStellung, which clamps to the track from
 * BerechneBahn and also places the cross lines; hotkeys, web page, settings and the default go
 * through SetWert with values from -100 to 100. With RestoreGrundstellung set, the stick returns
 * to Default when the mouse button or a direction hotkey is released. A web click has no release,
 * so GetWert ends it after a delay.
 */
#include "panel/elements/joystick.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/stellerskale.h"
#include "panel/storedcolor.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/virtualkeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

using steller::Runde;

namespace {

// A plain child widget filled with white serves as a cross line, so moving it needs no repaint by
// the element. Mouse events pass through to what lies below.
QWidget* joyLinie(QWidget* Eltern)
{
    auto* w = new QWidget(Eltern);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

} // namespace

TJoyKnopf::TJoyKnopf(TFPJoystick* Stick) : QWidget(Stick), Knopffarbe(qRgb(255, 0, 0)), fStick(Stick)
{
    setCursor(Qt::PointingHandCursor);
}

void TJoyKnopf::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor::fromRgb(Knopffarbe));
    p.setBrush(QColor::fromRgb(Knopffarbe));
    p.drawEllipse(QRectF(0.5, 0.5, width() - 1, height() - 1));
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    // A small white highlight in the upper left: 5 pixels across on a 15-pixel knob.
    p.drawEllipse(QRectF(2, 2, width() / 2 - 2, height() / 2 - 2));
}

void TJoyKnopf::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    fStick->KnopfDruck(event->button());
}

void TJoyKnopf::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // The knob moves under the mouse during a drag, so its own coordinates shift with it; the
    // stick needs the point in its own frame.
    fStick->KnopfBewegung(mapToParent(event->position().toPoint()));
}

void TJoyKnopf::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    fStick->KnopfLos(event->button());
}

TFPJoystick::TFPJoystick(QWidget* AOwner) : TFP_Element(AOwner)
{
    BevelOuter = bvRaised;
    BevelInner = bvLowered;
    BevelWidth = 1;
    BorderWidth = 6;
    HintergrundWieFrontplatte = false;
    SetHintergrundfarbe(qRgb(0, 0, 0));
    // Lines and knob have to exist before the first SetDefault, because placing the stick moves
    // all three.
    HShape = joyLinie(this);
    VShape = joyLinie(this);
    Knopf = new TJoyKnopf(this);
    Knopf->resize(15, 15);
    TFP_Element::SetBounds(x(), y(), 96, 96);
    // Qt delivers no resize event to a widget that is not yet shown, so the track is computed
    // here; SetDefault needs it to turn a value into a position.
    BerechneBahn();
    SetDefault();
    SetHint(QStringLiteral("Joystick"));
    // A new stick stands at the lower-left end until its first spring-back or reset.
    SetStellung(QPoint(0, 0));
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { HotKeyDown(k); };
        h->OnReleased = [this](THotkey* k) { HotKeyUp(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The position in this list is the action number that HotKeyDown and HotKeyUp test: 0 does
    // nothing, 1 centres, 2 goes to the default, 3..10 are the directions counter-clockwise from
    // N. A change of order has to be made in all three places.
    HotKeyActions = std::make_unique<QStringList>(QStringList{
        QStringLiteral(" ---"), QStringLiteral("= NUL"), QStringLiteral("= RST"), QStringLiteral("= N"),
        QStringLiteral("= NW"), QStringLiteral("= W"), QStringLiteral("= SW"), QStringLiteral("= S"),
        QStringLiteral("= SE"), QStringLiteral("= E"), QStringLiteral("= NE")});
}

// The knob's centre may travel to within 10 pixels of the border. As the inset is the same on all
// sides, the limits hold for y counted from the top as well as from the bottom.
void TFPJoystick::BerechneBahn()
{
    const int R = Rand();
    SlideRect = {R + 5, R + 5, width() - R - 5, height() - R - 5};
    SlideMin = QPoint(SlideRect.Left + 5, SlideRect.Top + 5);
    SlideMax = QPoint(SlideRect.Right - 5, SlideRect.Bottom - 5);
}

void TFPJoystick::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    BerechneBahn();
    // The knob's old pixel position would mean another value on the new track, so the stick goes
    // back to its default; a deflection held at that moment is lost.
    SetDefault();
}

// Maps -100..100 linearly onto the track: with limits 18 and 78, 0 gives 48 and 50 gives 63.
QPoint TFPJoystick::LinearWertToStellung(QPoint W) const
{
    const double dx = SlideMax.x() - SlideMin.x(), dy = SlideMax.y() - SlideMin.y();
    return {Runde((W.x() + 100) / 200.0 * dx + SlideMin.x()), Runde((W.y() + 100) / 200.0 * dy + SlideMin.y())};
}

QPoint TFPJoystick::Mitte() const
{
    const double dx = SlideMax.x() - SlideMin.x(), dy = SlideMax.y() - SlideMin.y();
    return {Runde(SlideMin.x() + dx / 2), Runde(SlideMin.y() + dy / 2)};
}

QPoint TFPJoystick::StellungToWert(QPoint P) const
{
    const int dx = SlideMax.x() - SlideMin.x(), dy = SlideMax.y() - SlideMin.y();
    const QPoint c = Mitte();
    // The centre is tested apart because rounding can miss it: on a track 61 pixels long the
    // middle pixel would read as 2 or -2 instead of 0. The test for 0 prevents a division by zero
    // on a track without length.
    const int x = (P.x() == c.x() || dx == 0) ? 0 : Runde(double(P.x() - SlideMin.x()) / dx * 200 - 100);
    const int y = (P.y() == c.y() || dy == 0) ? 0 : Runde(double(P.y() - SlideMin.y()) / dy * 200 - 100);
    return {x, y};
}

// The knob's centre with y turned to count upwards. It halves the knob size with the same integer
// division as SetStellung, so reading a position back gives exactly what was set.
QPoint TFPJoystick::GetStellung() const
{
    return {Knopf->x() + Knopf->width() / 2, height() - Knopf->y() - Knopf->height() / 2};
}

void TFPJoystick::SetStellung(QPoint P)
{
    // On a very small element the upper limit falls below the lower one, and std::clamp needs them
    // in order.
    const int y = std::clamp(P.y(), std::min(SlideMin.y(), SlideMax.y()), std::max(SlideMin.y(), SlideMax.y()));
    const int x = std::clamp(P.x(), std::min(SlideMin.x(), SlideMax.x()), std::max(SlideMin.x(), SlideMax.x()));
    Knopf->move(x - Knopf->width() / 2, height() - y - Knopf->height() / 2);
    const int dx = SlideMax.x() - SlideMin.x(), dy = SlideMax.y() - SlideMin.y();
    HShape->setGeometry(SlideMin.x(), height() - y, std::max(dx, 0), 1);
    VShape->setGeometry(x, SlideMin.y(), 1, std::max(dy, 0));
    Knopf->raise();
}

QPoint TFPJoystick::GetWert()
{
    const QPoint w = GetLinearWert();
    // Ends a web click at the first read more than 250 ticks later; that read still returns the
    // deflected value, the next one the default. The unsigned difference stays right when the tick
    // counter wraps. Nothing happens until someone asks for the value.
    if (WebReset != 0 && uint32_t(platform::tickCount() - WebReset) > 250) {
        if (RestoreGrundstellung)
            SetDefault();
        WebReset = 0;
    }
    return w;
}

void TFPJoystick::SetDefault() { SetWert(Default); }

void TFPJoystick::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    if (hasFocus())
        DrawFocus(Canvas);
}

void TFPJoystick::KnopfDruck(Qt::MouseButton Button)
{
    if (Button == Qt::LeftButton)
        Ziehen = true;
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // Set for any button, while Ziehen, which permits dragging, needs the left one.
    Moving = true;
}

void TFPJoystick::KnopfBewegung(QPoint P)
{
    if (!Ziehen)
        return;
    QPoint p(P.x(), height() - P.y());
    if (WillsteMittelRaste) {
        const QPoint c = Mitte();
        // Each axis snaps on its own within 4 pixels of the centre, so the stick can be held
        // exactly on one axis while the other moves.
        if (std::abs(p.y() - c.y()) < 5)
            p.setY(c.y());
        if (std::abs(p.x() - c.x()) < 5)
            p.setX(c.x());
    }
    // The detour through the value lets the knob rest only where a whole value lies. On a track of
    // 400 pixels it moves in steps of 2. Points outside the track are clamped in SetStellung.
    SetStellung(LinearWertToStellung(StellungToWert(p)));
}

void TFPJoystick::KnopfLos(Qt::MouseButton Button)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (Button == Qt::LeftButton) {
        Ziehen = false;
        if (RestoreGrundstellung)
            SetDefault();
    }
    Moving = false;
}

// Moves one axis and leaves the other. A negative Absolut means a relative step of Delta pixels,
// not value units: on a track of 60 pixels one step changes the value by about 3. SetStellung
// stops the move at the ends.
void TFPJoystick::achse(bool X, int32_t Delta, int32_t Absolut)
{
    QPoint p = GetStellung();
    int v = X ? p.x() : p.y();
    v = Absolut >= 0 ? Absolut : v + Delta;
    if (X)
        p.setX(v);
    else
        p.setY(v);
    SetStellung(p);
}

void TFPJoystick::keyPressEvent(QKeyEvent* event)
{
    namespace vk = platform::vk;
    // Shift selects the X axis; without it the keys act on Y. The wheel follows the same rule.
    const bool x = event->modifiers() & Qt::ShiftModifier;
    switch (steller::StellTaste(*event)) {
    case vk::Prior: achse(x, 1); break;
    case vk::Next: achse(x, -1); break;
    case vk::End: achse(x, 0, x ? SlideMax.x() : SlideMax.y()); break;
    case vk::Home: achse(x, 0, x ? SlideMin.x() : SlideMin.y()); break;
    default: TFP_Element::keyPressEvent(event); return;
    }
    event->accept();
}

void TFPJoystick::wheelEvent(QWheelEvent* event)
{
    // With a modifier held, some platforms report the wheel as horizontal movement, so that is
    // used when the vertical part is 0.
    const int d = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (d != 0)
        achse(event->modifiers() & Qt::ShiftModifier, d > 0 ? 1 : -1);
    event->accept();
}

void TFPJoystick::HotKeyDown(THotkey* Sender)
{
    // In the order of HotKeyActions from entry 3 on: action 5, "= W", takes index 2, which is
    // {-100, 0}.
    static const QPoint richtungen[8] = {{0, 100},    {-100, 100}, {-100, 0}, {-100, -100},
                                         {0, -100},   {100, -100}, {100, 0},  {100, 100}};
    const int32_t a = Sender->Action;
    if (a == 1)
        SetWert({0, 0});
    else if (a == 2)
        SetDefault();
    else if (a >= 3 && a <= 10)
        SetWert(richtungen[a - 3]);
}

void TFPJoystick::HotKeyUp(THotkey* Sender)
{
    const int32_t a = Sender->Action;
    // Action 2 is left out because it has already put the stick on its default.
    if ((a == 1 || (a >= 3 && a <= 10)) && RestoreGrundstellung)
        SetDefault();
}

int32_t TFPJoystick::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18175;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // Colours, default and hint are edited as copies and written back after the dialog, whatever
    // it returns. The check boxes and hotkeys work directly on the members.
    QRgb farbe = Knopf->Knopffarbe, grund = fHintergrundfarbe;
    int32_t dx = Default.x(), dy = Default.y();
    QString hinweis = Hint();
    s.AddColorProp(Translate(QStringLiteral("Farbe")), &farbe);
    if (!HintergrundWieFrontplatte)
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &grund);
    s.AddSpinProp(Translate(QStringLiteral("Vorgabe")) + QStringLiteral(" [X]"), &dx, -100, 100, 64);
    s.AddSpinProp(Translate(QStringLiteral("Vorgabe")) + QStringLiteral(" [Y]"), &dy, -100, 100, 64);
    s.AddCheckProp(Translate(QStringLiteral("Mittelstellung einrastend")), &WillsteMittelRaste);
    s.AddCheckProp(Translate(QStringLiteral("Automatische Rückstellung")), &RestoreGrundstellung);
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
    Knopf->update();
    SetHintergrundfarbe(grund);
    // Does not move the stick; the new default shows at the next reset or spring-back.
    Default = QPoint(dx, dy);
    SetHint(hinweis);
    update();
    return ergebnis;
}

void TFPJoystick::SaveSetting(platform::IniFile& f, const QString& S)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    const QPoint w = GetWert();
    f.writeInteger(abschnitt, QStringLiteral("ValueX"), w.x());
    f.writeInteger(abschnitt, QStringLiteral("ValueY"), w.y());
}

bool TFPJoystick::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    // Asks only whether both values are present and changes nothing.
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("ValueX")) && f.valueExists(abschnitt, QStringLiteral("ValueY"));
    const int x = f.readInteger(abschnitt, QStringLiteral("ValueX"), Default.x());
    const int y = f.readInteger(abschnitt, QStringLiteral("ValueY"), Default.y());
    // Settings files can be edited by hand, so the values are limited to the stick's range; a
    // missing one has already been replaced by its default.
    SetWert({std::clamp(x, -100, 100), std::clamp(y, -100, 100)});
    return true;
}

void TFPJoystick::GetDetailedContent(QStringList& WebContent) { steller::DetailSeite(*this, WebContent); }

void TFPJoystick::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

void TFPJoystick::GetWebActions(QStringList& WebContent)
{
    steller::KarteAnfang(*this, WebContent);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // Both edges are rounded from the same products, so neighbouring cells meet without
            // gap or overlap: a width of 96 is split at 19, 38, 58 and 77.
            const TRect r{Runde(j * width() / 5.0), Runde(i * height() / 5.0), Runde((j + 1) * width() / 5.0),
                          Runde((i + 1) * height() / 5.0)};
            WebContent << GetWebAreaRect(100 + 5 * i + j, r, QString());
        }
    steller::KarteEnde(WebContent);
}

void TFPJoystick::OnWebAction(int32_t Action)
{
    if (Action < 100 || Action > 124) {
        TFP_Element::OnWebAction(Action);
        return;
    }
    const uint32_t jetzt = platform::tickCount();
    WebReset = jetzt ? jetzt : 1; // 0 means nothing pending
    const int k = Action - 100;
    // The cells count row by row from the top left, in steps of 50. Action 107 is column 2, row 1,
    // and gives {0, 50}; the minus makes the top row positive.
    SetWert({Runde((k % 5 - 2) / 2.0 * 100), -Runde((k / 5 - 2) / 2.0 * 100)});
}

void TFPJoystick::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    // Height comes before width, and ReadFromStream takes the fields in exactly this order; a
    // change here needs the same change there.
    RohInt16Schreiben(w, int16_t(height()));
    RohInt16Schreiben(w, int16_t(width()));
    w.WriteInteger(int32_t(Default.x()));
    w.WriteInteger(int32_t(Default.y()));
    w.WriteBoolean(WillsteMittelRaste);
    w.WriteBoolean(RestoreGrundstellung);
    w.WriteInteger(ColorToStored(Knopf->Knopffarbe));
}

void TFPJoystick::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const QString klasse = QStringLiteral("TFPJoystick");
    const int hoehe = RohGroesseLesen(r, klasse);
    const int breite = RohGroesseLesen(r, klasse);
    const int32_t dx = r.ReadInteger();
    const int32_t dy = r.ReadInteger();
    WillsteMittelRaste = r.ReadBoolean();
    RestoreGrundstellung = r.ReadBoolean();
    Knopf->Knopffarbe = ColorFromStored(r.ReadInteger());
    Default = QPoint(dx, dy);
    // Size, track and default depend on each other in this order. The track is recomputed
    // explicitly because a hidden element gets no resize event yet.
    TFP_Element::SetBounds(x(), y(), breite, hoehe);
    BerechneBahn();
    SetDefault();
}
