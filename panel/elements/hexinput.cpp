/*
 * Lets the user set a single digit, 0 to 9 or 0 to F, with two buttons, the wheel, keys, hotkeys
 * or web actions. These ways all end in SetStand, which wraps the value at the ends of the range,
 * picks the character and asks for a repaint. Anordnen places the buttons at the bottom, and Paint
 * draws the digit in the room above them, going by the height of a button. The current value goes
 * to the settings file, while the stream holds the colours, the default and the range.
 */
#include "panel/elements/hexinput.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/stellerskale.h"
#include "panel/storedcolor.h"
#include "platform/inifile.h"
#include "platform/virtualkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QToolButton>
#include <QWheelEvent>

namespace {

QToolButton* hexKnopf(THexInput* e, const QString& Text)
{
    auto* b = new QToolButton(e);
    b->setText(Text);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    // The buttons do not take the focus themselves; PlusClick and MinusClick give it to the
    // element, so its keys work after a click.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    return b;
}

} // namespace

THexInput::THexInput(QWidget* AOwner) : TFP_Element(AOwner), FZeichenFarbe(qRgb(0, 0xFF, 0))
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    BorderWidth = 0;
    // Made before SetBounds, because a resize leads to Anordnen, which uses both buttons
    // unchecked.
    BMinus = hexKnopf(this, QStringLiteral("-"));
    BPlus = hexKnopf(this, QStringLiteral("+"));
    connect(BPlus, &QToolButton::clicked, this, &THexInput::PlusClick);
    connect(BMinus, &QToolButton::clicked, this, &THexInput::MinusClick);
    TFP_Element::SetBounds(x(), y(), 27, 41);
    SetHintergrundfarbe(qRgb(0, 0, 0));
    SetHint(SprachText("Einsteller (HEX)", "HEX selector", "Sélecteur HEX"));
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { HotKey(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The position, counted from 0, is the Action that HotKey switches on: "= INC" is 4. Entries
    // and cases have to keep the same order.
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= MIN"),
                                                              QStringLiteral("= MAX"), QStringLiteral("= RST"),
                                                              QStringLiteral("= INC"), QStringLiteral("= DEC")});
    Anordnen();
    knopfFarben();
}

void THexInput::SetStand(int32_t i)
{
    // The first value past the range. One step beyond either end wraps: with Range9 set, 9 + 1 =
    // 10 becomes 0 and 0 - 1 = -1 becomes 9; otherwise 16 becomes 0 and -1 becomes 15.
    const int32_t grenze = Range9 ? 10 : 16;
    if (i == -1)
        i = grenze - 1;
    else if (i == grenze)
        i = 0;
    FStand = i;
    if (i >= 0 && i <= 9)
        DisplayChar = QChar(char16_t(u'0' + i));
    else if (i >= 10 && i <= 15)
        DisplayChar = QChar(char16_t(u'A' + i - 10));
    update();
}

void THexInput::knopfFarben()
{
    // On a transparent element the buttons are flat and take the colour of the digit; otherwise
    // they are raised with black signs.
    const QColor c = GetTransparent() ? QColor::fromRgb(FZeichenFarbe) : QColor(Qt::black);
    for (QToolButton* b : {BPlus, BMinus}) {
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, c);
        b->setPalette(pal);
        b->setAutoRaise(GetTransparent());
    }
}

void THexInput::SetZeichenFarbe(QRgb c)
{
    FZeichenFarbe = c;
    knopfFarben();
    update();
}

void THexInput::SetTransparent(bool B)
{
    TFP_Element::SetTransparent(B);
    // The look of the buttons depends on GetTransparent, so it is set anew once the base has taken
    // the change.
    SetZeichenFarbe(FZeichenFarbe);
}

void THexInput::PlusClick()
{
    // Wheel, keys and web actions that step up come through here too and so move the focus;
    // hotkeys call SetStand directly and leave it where it is.
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    SetStand(FStand + 1);
}

void THexInput::MinusClick()
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    SetStand(FStand - 1);
}

void THexInput::SetDefault() { SetStand(Default); }

void THexInput::Anordnen()
{
    const int R = Rand(), W = width(), H = height();
    // Half the inner width less one pixel; the button is square unless the height is smaller. With
    // 27 x 41 and a Rand of 1 this gives (27 - 2) / 2 - 1 = 11, the top at 41 - 1 - 11 = 29, the
    // left button at x = 2 and the right one at 14, one pixel apart.
    const int breite = (W - 2 * R) / 2 - 1;
    const int hoehe = breite < H - 2 * R ? breite : H - 2 * R;
    const int oben = H - R - hoehe;
    BMinus->setGeometry(R + 1, oben, breite, hoehe);
    BPlus->setGeometry(R + 2 + breite, oben, breite, hoehe);
    for (QToolButton* b : {BPlus, BMinus}) {
        QFont f = b->font();
        f.setPixelSize(std::max(hoehe, 1));
        b->setFont(f);
    }
}

void THexInput::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    Anordnen();
}

void THexInput::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int R = Rand(), W = width(), H = height();
    const int knopf = BPlus->height();
    const bool fokus = hasFocus();
    const QPalette& pal = QApplication::palette();
    // The focus shows as a highlighted field even on a transparent element; without it, such an
    // element stays as the base painted it.
    if (fokus || !GetTransparent()) {
        const QColor c = fokus ? pal.color(QPalette::Highlight) : QColor::fromRgb(fHintergrundfarbe);
        Canvas.setPen(c);
        Canvas.setBrush(c);
        Canvas.drawRect(QRect(QPoint(R, R), QPoint(W - R - 1, H - knopf - R - 2)));
    }
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(std::max(H - 2 * R - knopf, 1));
    Canvas.setFont(f);
    Canvas.setPen(fokus ? pal.color(QPalette::HighlightedText) : QColor::fromRgb(FZeichenFarbe));
    // Ends where the buttons begin, as R + (H - 2 * R - knopf) is their top edge, oben in
    // Anordnen.
    const QRect feld(0, R, W, H - 2 * R - knopf);
    Canvas.drawText(feld, Qt::AlignCenter, QString(DisplayChar));
}

void THexInput::wheelEvent(QWheelEvent* event)
{
    // Only the sign counts: one wheel event is one step, however large its angle.
    const int d = event->angleDelta().y();
    if (d > 0)
        PlusClick();
    else if (d < 0)
        MinusClick();
    event->accept();
}

void THexInput::keyPressEvent(QKeyEvent* event)
{
    namespace vk = platform::vk;
    switch (steller::StellTaste(*event)) {
    case vk::Prior: PlusClick(); break;
    case vk::Next: MinusClick(); break;
    case vk::End: SetStand(Range9 ? 9 : 15); break;
    case vk::Home: SetStand(0); break;
    default: TFP_Element::keyPressEvent(event); return;
    }
    event->accept();
}

void THexInput::HotKey(THotkey* Sender)
{
    switch (Sender->Action) {
    case 1: SetStand(0); break;
    case 2: SetStand(Range9 ? 9 : 15); break;
    case 3: SetStand(Default); break;
    case 4: SetStand(FStand + 1); break;
    case 5: SetStand(FStand - 1); break;
    default: break;
    }
}

int32_t THexInput::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18120;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString hinweis = Hint();
    QRgb grund = fHintergrundfarbe, zeichen = FZeichenFarbe;
    // The index of the row below: 0 for 0..9, 1 for 0..15. It is turned back into Range9 after the
    // dialog.
    int32_t bereich = Range9 ? 0 : 1;
    s.AddColorProp(Translate(QStringLiteral("Farbe")), &zeichen);
    if (!HintergrundWieFrontplatte)
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &grund);
    s.AddComboProp(Translate(QStringLiteral("Bereich")), &bereich, {QStringLiteral("0..9"), QStringLiteral("0..15")}, 0);
    s.AddSpinProp(Translate(QStringLiteral("Vorgabe")), &Default, 0, 15, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    const QString name = Translate(QStringLiteral("Hotkey"));
    for (size_t n = 0; n < HotKeyList.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(), HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    Range9 = bereich == 0;
    SetHint(hinweis);
    SetHintergrundfarbe(grund);
    SetZeichenFarbe(zeichen);
    update();
    return ergebnis;
}

void THexInput::SaveSetting(platform::IniFile& f, const QString& S)
{
    f.writeInteger(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Value"), FStand);
}

bool THexInput::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Value"));
    // A missing entry gives Default. A value outside 0..15 is ignored and the present one stays,
    // yet the result is still true.
    const int32_t v = f.readInteger(abschnitt, QStringLiteral("Value"), Default);
    if (v >= 0 && v <= 15)
        SetStand(v);
    return true;
}

void THexInput::GetDetailedContent(QStringList& WebContent) { steller::DetailSeite(*this, WebContent); }

void THexInput::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

void THexInput::GetWebActions(QStringList& WebContent)
{
    steller::KarteAnfang(*this, WebContent);
    // 4 and 5 are the actions OnWebAction answers; the area over the whole element has 0, which it
    // ignores.
    WebContent << GetWebAreaRect(4, GetChildRect(BPlus), BPlus->toolTip());
    WebContent << GetWebAreaRect(5, GetChildRect(BMinus), BMinus->toolTip());
    WebContent << GetWebAreaRect(0, TRect{0, 0, width(), height()}, Hint());
    steller::KarteEnde(WebContent);
}

void THexInput::OnWebAction(int32_t Action)
{
    if (Action == 4)
        PlusClick();
    else if (Action == 5)
        MinusClick();
}

void THexInput::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt32Schreiben(w, ColorToStored(FZeichenFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    w.WriteInteger(Default);
    w.WriteBoolean(Range9);
}

void THexInput::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const QRgb zeichen = ColorFromStored(RohInt32Lesen(r));
    const QRgb grund = ColorFromStored(RohInt32Lesen(r));
    Default = r.ReadInteger();
    SetStand(Default);
    // The last field, present only from version 3 on. For older data nothing may be read here, or
    // the bytes that follow would be taken for it; Range9 then keeps its value.
    if (Version > 2)
        Range9 = r.ReadBoolean();
    SetZeichenFarbe(zeichen);
    SetHintergrundfarbe(grund);
    Anordnen();
    update();
}
