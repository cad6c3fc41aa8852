/*
 * Draws one hexadecimal digit, and runs a read-only text terminal that is fed one character code
 * at a time. For the digit, the stored value picks a character, which is drawn as high as the
 * frame allows. In the terminal, WriteChar and Leeren only change a string buffer and a
 * pending-clear flag and start a single-shot timer; Uebernehmen then carries both over to the text
 * area, the clear first. Zeilen does this hand-over at once, so its callers also get what is still
 * buffered.
 */
#include "panel/elements/hexdisplay.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/ansicodepage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <array>

namespace {

// What the terminal hands to its text area per second at most: the display rate.
constexpr int asciiAnzeigeMs = 40;

// The characters of the 8-bit code page, made once.
const std::array<QChar, 256>& asciiZeichen()
{
    // Filled on the first call and then shared by all terminals, so a character costs an array
    // access instead of a conversion. A code that converts to an empty string shows as a question
    // mark.
    static const std::array<QChar, 256> tabelle = [] {
        std::array<QChar, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char c = char(i);
            const QString s = platform::fromAnsi(&c, 1);
            t[size_t(i)] = s.isEmpty() ? QChar(u'?') : s[0];
        }
        return t;
    }();
    return tabelle;
}

QString asciiKlasse() { return QStringLiteral("TASCII_Display"); }

} // namespace

// --- THexDisplay ---

THexDisplay::THexDisplay(QWidget* AOwner) : TFP_Element(AOwner), FZeichenFarbe(qRgb(0, 0xFF, 0))
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    TFP_Element::SetBounds(x(), y(), 21, 26);
    SetHintergrundfarbe(qRgb(0, 0, 0));
    SetHint(SprachText("HEX-Display", "HEX display", "Afficheur HEX"));
}

// 7 gives '0' + 7, and 12 gives 'A' + 12 - 10, which is C. From 16 on the result is the null
// character, which the callers take as "keep the old one".
QChar THexDisplay::HexZeichen(uint32_t Wert)
{
    if (Wert <= 9)
        return QChar(char16_t(u'0' + Wert));
    if (Wert <= 15)
        return QChar(char16_t(u'A' + Wert - 10));
    return {};
}

void THexDisplay::SetStand(uint32_t i)
{
    // A value above 15 is stored all the same, but the character on show stays: after 5, a 20
    // still shows 5.
    FStand = i;
    if (const QChar c = HexZeichen(i); !c.isNull())
        DisplayChar = c;
    BildAnfordern();
}

void THexDisplay::SetZeichenFarbe(QRgb C)
{
    FZeichenFarbe = C;
    update();
}

void THexDisplay::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    // FStand can be set directly from outside, so the character is chosen again here. This also
    // gives a new element its 0 before the first SetStand.
    if (const QChar c = HexZeichen(FStand); !c.isNull())
        DisplayChar = c;
    if (DisplayChar.isNull())
        return;
    const int hoehe = height() - 2 * Rand();
    if (hoehe <= 0)
        return;
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), hoehe);
    f.setBold(true);
    const QFontMetrics m(f);
    const QString text(DisplayChar);
    Canvas.save();
    Canvas.setFont(f);
    Canvas.setPen(QColor::fromRgb(FZeichenFarbe));
    const int x = (width() - m.horizontalAdvance(text)) / 2;
    const int y = (height() - m.height()) / 2;
    // drawText takes the baseline, not the top edge, hence the ascent added to y.
    Canvas.drawText(x, y + m.ascent(), text);
    Canvas.restore();
}

void THexDisplay::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt32Schreiben(w, ColorToStored(FZeichenFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
}

void THexDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    // Taken in the order in which WriteToStream puts them, text colour first; two bare numbers
    // carry nothing to tell them apart.
    const int32_t zeichen = RohInt32Lesen(r);
    const int32_t grund = RohInt32Lesen(r);
    FZeichenFarbe = ColorFromStored(zeichen);
    SetHintergrundfarbe(ColorFromStored(grund));
    update();
}

int32_t THexDisplay::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18040;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The rows get pointers to these locals, so they must live until ShowModal returns. They are
    // then applied whatever the result is; a background without a row goes back unchanged.
    QRgb zeichen = FZeichenFarbe;
    QRgb grund = fHintergrundfarbe;
    s.AddColorProp(Translate(QStringLiteral("Farbe")), &zeichen);
    if (!HintergrundWieFrontplatte)
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &grund);
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    SetZeichenFarbe(zeichen);
    SetHintergrundfarbe(grund);
    return ergebnis;
}

// --- TASCII_Display ---

TASCII_Display::TASCII_Display(QWidget* AOwner) : TFP_Element(AOwner), SchriftFarbe(qRgb(0, 0x80, 0x80))
{
    BevelInner = bvLowered;
    BevelOuter = bvNone;
    BorderWidth = 0;
    BevelWidth = 3;
    // The memo has to exist before SetBounds and schriftFarbeSetzen are called below, since both
    // lead to code that uses it unchecked.
    TheMemo = new QPlainTextEdit(this);
    TheMemo->setReadOnly(true);
    TheMemo->setTabChangesFocus(false);
    TheMemo->setFrameShape(QFrame::NoFrame);
    // The document drops its oldest lines beyond this count by itself, so Uebernehmen can simply
    // append.
    TheMemo->setMaximumBlockCount(MaxZeilen);
    TheMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    TheMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TheMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TheMemo->setUndoRedoEnabled(false);
    // Mouse events of a scroll area arrive at its viewport, not at the memo, so the filter has to
    // sit there.
    TheMemo->viewport()->installEventFilter(this);
    schriftFarbeSetzen(SchriftFarbe);
    SetHintergrundfarbe(qRgb(0xB7, 0xEA, 0x09));
    SetBounds(x(), y(), 160, 64);
    SetHint(QStringLiteral("ASCII-Display"));
    for (int i = 0; i < 5; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) {
            // Action 1 is the entry "= CLR" of HotKeyActions, counted from 0; entry 0 does
            // nothing.
            if (k->Action == 1)
                Leeren();
        };
        HotKeyList.push_back(std::move(h));
    }
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= CLR")});
    fAnzeigeTakt.setSingleShot(true);
    // At 40 ms there are at most 25 timed hand-overs a second.
    fAnzeigeTakt.setInterval(asciiAnzeigeMs);
    connect(&fAnzeigeTakt, &QTimer::timeout, this, &TASCII_Display::Uebernehmen);
}

TASCII_Display::~TASCII_Display() = default; // the memo goes with its parent

void TASCII_Display::memoAusrichten()
{
    const int r = Rand();
    TheMemo->setGeometry(rect().adjusted(r, r, -r, -r));
}

void TASCII_Display::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    memoAusrichten(); // a hidden element gets its resize event only when shown
}

void TASCII_Display::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    memoAusrichten();
}

bool TASCII_Display::eventFilter(QObject* watched, QEvent* event)
{
    if (TheMemo && watched == TheMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        FPEDblClick();
        return true;
    }
    return TFP_Element::eventFilter(watched, event);
}

void TASCII_Display::schriftFarbeSetzen(QRgb C)
{
    SchriftFarbe = C;
    QPalette p = TheMemo->palette();
    p.setColor(QPalette::Text, QColor::fromRgb(C));
    TheMemo->setPalette(p);
}

void TASCII_Display::SetHintergrundfarbe(QRgb C)
{
    TFP_Element::SetHintergrundfarbe(C);
    if (TheMemo) {
        QPalette p = TheMemo->palette();
        p.setColor(QPalette::Base, QColor::fromRgb(C));
        TheMemo->setPalette(p);
    }
}

void TASCII_Display::WriteChar(uint8_t Code)
{
    switch (Code) {
    case 0:
    case 8:
    case 10:
        return;
    case 7:
        ++Pieptoene;
        QApplication::beep();
        return;
    case 18:
        Leeren();
        return;
    case 13:
        // fPufferZeilen counts the line breaks in fPuffer. The two have to change together, since
        // the cut below trusts the count to find its breaks.
        fPuffer += QLatin1Char('\n');
        // The text keeps only its last lines: a buffer that holds more than twice as many is
        // cut to them, so a stalled display never makes it grow without bound.
        if (++fPufferZeilen > 2 * MaxZeilen) {
            // At 1001 breaks the loop runs 1001 - 499 = 502 times, each time moving pos just
            // behind the next break. What is left holds 499 breaks, so 500 lines with the
            // unfinished last one, as many as the text area keeps.
            qsizetype pos = 0;
            for (int n = fPufferZeilen - (MaxZeilen - 1); n > 0; --n)
                pos = fPuffer.indexOf(QLatin1Char('\n'), pos) + 1;
            fPuffer.remove(0, pos);
            fPufferZeilen = MaxZeilen - 1;
            // The cut buffer begins at the start of a line. The text still on show has to go, or
            // that line would be joined to the end of its last one.
            fLeerenAusstehend = true;
        }
        break;
    default:
        fPuffer += asciiZeichen()[Code];
        break;
    }
    anzeigen();
}

void TASCII_Display::Leeren()
{
    // Text not yet handed over is dropped here, and the flag removes what is already shown.
    // Characters written afterwards go into the empty buffer and so survive the clear.
    fPuffer.clear();
    fPufferZeilen = 0;
    fLeerenAusstehend = true;
    anzeigen();
}

void TASCII_Display::anzeigen()
{
    // A running timer is not restarted, otherwise a steady stream of characters would keep pushing
    // the hand-over back.
    if (!fAnzeigeTakt.isActive())
        fAnzeigeTakt.start();
}

void TASCII_Display::Uebernehmen()
{
    fAnzeigeTakt.stop();
    // The clear has to come before the insert, because the buffer holds only text that belongs
    // after it.
    if (fLeerenAusstehend) {
        fLeerenAusstehend = false;
        TheMemo->clear();
    }
    if (fPuffer.isEmpty())
        return;
    QTextCursor c(TheMemo->document());
    c.movePosition(QTextCursor::End);
    // The insert continues the last line and starts a new one at each break, so a line may arrive
    // in several hand-overs.
    c.insertText(fPuffer);
    fPuffer.clear();
    fPufferZeilen = 0;
    QScrollBar* leiste = TheMemo->verticalScrollBar();
    leiste->setValue(leiste->maximum());
}

QStringList TASCII_Display::Zeilen()
{
    Uebernehmen();
    QStringList zeilen;
    for (QTextBlock b = TheMemo->document()->begin(); b.isValid(); b = b.next())
        zeilen << b.text();
    return zeilen;
}

void TASCII_Display::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    const QFont f = TheMemo->font();
    w.WriteString(f.family());
    w.WriteInteger(SchriftHoehe(f));
    // One bit per style: bold 1, italic 2, underline 4, strikeout 8. A bold, underlined font gives
    // 1 | 4 = 5, and ReadFromStream tests the same bits.
    RohByteSchreiben(w, uint8_t(f.bold() | f.italic() << 1 | f.underline() << 2 | f.strikeOut() << 3));
    RohInt32Schreiben(w, ColorToStored(SchriftFarbe));
    RohInt32Schreiben(w, ColorToStored(TheMemo->palette().color(QPalette::Base).rgb()));
}

void TASCII_Display::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int32_t breite = r.ReadInteger();
    const int32_t hoehe = r.ReadInteger();
    // A negative size is refused before any member of this class changes; the base part has been
    // read by then.
    if (breite < 0 || hoehe < 0)
        throw EReadError(QStringLiteral("%1: ungültige Größe (%2 x %3)").arg(asciiKlasse()).arg(breite).arg(hoehe));
    const QString name = r.ReadString();
    const int32_t schrift = r.ReadInteger();
    const uint8_t stil = RohByteLesen(r);
    const int32_t farbe = RohInt32Lesen(r);
    const int32_t grund = RohInt32Lesen(r);
    SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    QFont f = SchriftMitHoehe(name, schrift);
    f.setBold(stil & 1);
    f.setItalic(stil & 2);
    f.setUnderline(stil & 4);
    f.setStrikeOut(stil & 8);
    TheMemo->setFont(f);
    // A negative stored colour leaves the present one as it is.
    if (farbe >= 0)
        schriftFarbeSetzen(ColorFromStored(farbe));
    if (grund >= 0) {
        QPalette p = TheMemo->palette();
        p.setColor(QPalette::Base, QColor::fromRgb(ColorFromStored(grund)));
        TheMemo->setPalette(p);
    }
}

int32_t TASCII_Display::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 0;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QRgb schrift = SchriftFarbe;
    QRgb grund = fHintergrundfarbe;
    // Both font rows work on this one copy, so the chosen family and style end up in the same
    // font.
    QFont font = TheMemo->font();
    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    s.AddColorProp(Translate(QStringLiteral("Text")), &schrift);
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &grund);
    s.AddFontNameProp(Translate(QStringLiteral("Schriftart")), &font);
    s.AddFontStyleProp(Translate(QStringLiteral("Stil")), &font);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    const QString name = Translate(QStringLiteral("Hotkey"));
    for (size_t n = 0; n < HotKeyList.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(), HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    schriftFarbeSetzen(schrift);
    SetHintergrundfarbe(grund);
    TheMemo->setFont(font);
    return ergebnis;
}

void TASCII_Display::GetDetailedContent(QStringList& WebContent)
{
    GetWebCaption(WebContent);
    for (const QString& z : Zeilen())
        WebContent << WebText(z) + QLatin1String("</BR>");
    WebContent << QStringLiteral("</BR>");
}
