/*
 * Shows a text box inside a panel element and turns the typing in it into a byte and a strobe. An
 * event filter on the box sees each key first: a press that carries text puts its code into
 * Zeichen and raises CLK, a release lowers CLK again. The text in the box itself is neither
 * streamed nor kept in the settings; the stream holds size, font and colours, the settings hold
 * the last byte. Reading must follow the order of writing exactly, as the fields carry no names.
 */
#include "panel/elements/tastatur.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "platform/inifile.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {

// A negative size in the stream ends the reading with EReadError before ElementGroesse sees it.
int tastaturGroesse(TReader& r)
{
    const int32_t v = r.ReadInteger();
    if (v < 0)
        throw EReadError(QStringLiteral("TTastatur: Größe %1").arg(v));
    return ElementGroesse(v);
}

} // namespace

// The box must exist before the colours are set, since both colour setters work on its palette.
TTastatur::TTastatur(QWidget* AOwner) : TFP_Element(AOwner), SchriftFarbe(qRgb(0, 0, 0))
{
    BevelInner = bvLowered;
    BevelWidth = 2;
    Eingabe = new QPlainTextEdit(this);
    Eingabe->setFrameShape(QFrame::NoFrame);
    Eingabe->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the element lands in the box, so the keys arrive where the filter listens.
    setFocusProxy(Eingabe);
    SetHint(SprachText("ASCII-Eingabefeld", "ASCII input field", "Entrée de saisie ASCII"));
    for (int i = 0; i < 5; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) {
            // Action 1 is the position of "= CLR" in HotKeyActions. Clearing empties the box only;
            // Zeichen and CLK stay as they are.
            if (k->Action == 1)
                Eingabe->clear();
        };
        HotKeyList.push_back(std::move(h));
    }
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= CLR")});
    SetHintergrundfarbe(qRgb(0xFF, 0xFF, 0xFF));
    schriftFarbeSetzen(SchriftFarbe);
    TFP_Element::SetBounds(x(), y(), 128, 32);
}

TTastatur::~TTastatur() = default; // the memo goes with its parent

void TTastatur::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    const int r = Rand();
    Eingabe->setGeometry(r, r, std::max(0, width() - 2 * r), std::max(0, height() - 2 * r));
}

// The box is placed here as well as in resizeEvent, because Qt holds back the resize event of a
// hidden widget until it is shown. With a border of 4, a 128 x 32 element leaves 120 x 24 for the
// box; an element smaller than its borders gives 0, not a negative size.
void TTastatur::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    const int r = Rand();
    Eingabe->setGeometry(r, r, std::max(0, width() - 2 * r), std::max(0, height() - 2 * r));
}

// Only the low byte of the UTF-16 code is kept: "A" gives 0x41, "é" 0xE9, but "€" (U+20AC) gives
// 0xAC. A repeated press writes Zeichen again while CLK simply stays high.
void TTastatur::KeyPressed(QChar Key)
{
    Zeichen = uint8_t(Key.unicode() & 0xFF);
    CLK = true;
}

// Zeichen keeps its value after the strobe has ended.
void TTastatur::KeyUp() { CLK = false; }

bool TTastatur::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Eingabe) {
        if (event->type() == QEvent::KeyPress) {
            // Only keys that type a character; arrows and function keys bring no text.
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (!text.isEmpty())
                KeyPressed(text.at(0));
        } else if (event->type() == QEvent::KeyRelease) {
            // X11 adds a release to every repeated press; the strobe ends at the real one.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                KeyUp();
        }
    }
    return TFP_Element::eventFilter(watched, event);
}

void TTastatur::schriftFarbeSetzen(QRgb C)
{
    SchriftFarbe = C;
    QPalette p = Eingabe->palette();
    p.setColor(QPalette::Text, QColor::fromRgb(C));
    Eingabe->setPalette(p);
}

void TTastatur::SetHintergrundfarbe(QRgb C)
{
    QPalette p = Eingabe->palette();
    p.setColor(QPalette::Base, QColor::fromRgb(C));
    Eingabe->setPalette(p);
    TFP_Element::SetHintergrundfarbe(C);
}

void TTastatur::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    const QFont f = Eingabe->font();
    w.WriteString(f.family());
    w.WriteInteger(SchriftHoehe(f));
    // One bit per style: bold and underlined gives 1 + 4 = 5. ReadFromStream tests the same bits.
    RohByteSchreiben(w, uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) |
                                (f.strikeOut() ? 8 : 0)));
    RohInt32Schreiben(w, ColorToStored(SchriftFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
}

// All values are read before the first is applied, so a read error in this part leaves size, font
// and colours untouched.
void TTastatur::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int breite = tastaturGroesse(r);
    const int hoehe = tastaturGroesse(r);
    const QString name = r.ReadString();
    const int32_t schriftHoehe = r.ReadInteger();
    const uint8_t stil = RohByteLesen(r);
    const int32_t farbe = RohInt32Lesen(r);
    const int32_t hintergrund = RohInt32Lesen(r);
    SetBounds(x(), y(), breite, hoehe);
    QFont f = SchriftMitHoehe(name, schriftHoehe);
    f.setBold(stil & 1);
    f.setItalic(stil & 2);
    f.setUnderline(stil & 4);
    f.setStrikeOut(stil & 8);
    Eingabe->setFont(f);
    // A negative stored colour leaves the present one in place.
    if (farbe >= 0)
        schriftFarbeSetzen(ColorFromStored(farbe));
    if (hintergrund >= 0)
        SetHintergrundfarbe(ColorFromStored(hintergrund));
}

int32_t TTastatur::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 0;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // Colours, font and hint are edited as copies and applied only on result 1. The hotkeys and
    // RunTimeEditable are handed over directly, so nothing is applied for them below.
    QRgb schrift = SchriftFarbe;
    QRgb grund = fHintergrundfarbe;
    QFont font = Eingabe->font();
    s.AddCaptionProp(SprachText("Farbe", "Colour", "Couleur"));
    s.AddColorProp(SprachText("Text", "Text", "Texte"), &schrift);
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(SprachText("Hintergrund", "Background", "Fond"), &grund);
    s.AddCaptionProp(SprachText("Schriftart", "Font style", "Style de police"));
    s.AddFontNameProp(SprachText("Schriftart", "Font style", "Style de police"), &font);
    s.AddFontStyleProp(SprachText("Stil", "Style", "Style"), &font);
    s.AddCaptionProp(SprachText("Hotkeys", "Hotkeys", "Raccourci"));
    const QString name = SprachText("Hotkey", "Hotkey", "Raccourci");
    for (size_t n = 0; n < HotKeyList.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(), HotKeyActions.get());
    s.AddCaptionProp(SprachText("Optionen", "Options", "Options"));
    QString hinweis = Hint();
    s.AddEditProp(SprachText("Hinweistext", "Hint", "Commentaire"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(SprachText("Zur Laufzeit einstellbar", "Configurable at run-time", "Configurable en mode-RUN"),
                       &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        SetHint(hinweis);
        schriftFarbeSetzen(schrift);
        SetHintergrundfarbe(grund);
        Eingabe->setFont(font);
    }
    return ergebnis;
}

void TTastatur::SaveSetting(platform::IniFile& f, const QString& S)
{
    f.writeInteger(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Value"), Zeichen);
}

bool TTastatur::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Value"));
    // A missing value gives 0 and still counts as loaded. CLK is not touched, so loading raises no
    // strobe.
    Zeichen = uint8_t(f.readInteger(abschnitt, QStringLiteral("Value"), 0));
    return true;
}
