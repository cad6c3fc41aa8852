/*
 * An input field with a commit button, in a numeric and a text form that share one base class.
 * Typing only changes the line edit and its colours; the value changes in ButtonClick, which reads
 * the field through WertAusFeld, writes the accepted form back and calls fOnSetWert. Return, loss
 * of focus, hotkeys, SetDefault, stored settings and web submissions all end there, the latter
 * four by putting their text into the field first. The derived classes supply the conversions
 * between field, value, default and stream, and a TEingabeArt record holds the constants in which
 * the two forms differ.
 */
#include "panel/elements/eingabefeld.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/listenweb.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/inifile.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <charconv>
#include <cmath>

namespace {

constexpr int eingabeKnopfBreite = 17;

// The commit button's glyph: a return arrow, down from the right and across to the left.
QIcon eingabeReturnBild()
{
    QPixmap bild(11, 9);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(9, 0, 9, 5);
    p.drawLine(9, 5, 1, 5);
    p.drawLine(1, 5, 4, 2);
    p.drawLine(1, 5, 4, 8);
    return QIcon(bild);
}

int eingabeGroesse(TReader& r, const QString& Klasse)
{
    // Refused before ElementGroesse sees it, with the class name in the error so that the faulty
    // record can be found.
    const int32_t v = r.ReadInteger();
    if (v < 0)
        throw EReadError(QStringLiteral("%1: ungültige Größe (%2)").arg(Klasse).arg(v));
    return ElementGroesse(v);
}

// The numeric form starts a new entry with the first key, the text form goes on editing what is
// there; this is the flag that ends up in PrepareClear.
const TEingabeArt eingabeNum{96, {"Numerische Eingabe", "Numeric input", "Entrée numérique"}, 18160, "= NUL", true, 64, "0"};
const TEingabeArt eingabeText{160, {"Texteingabe", "Text input", "Entrée texte"}, 18180, "= CLR", false, 190, ""};

} // namespace

// --- the shared field ---

TEingabeFeld::TEingabeFeld(QWidget* AOwner, const TEingabeArt& Art) : TFP_Element(AOwner), fArt(Art)
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    BorderWidth = 0;
    Edit = new QLineEdit(this);
    Edit->setFrame(false);
    Edit->setFont(QFont(QStringLiteral("Arial")));
    // The line edit handles its own keys and focus, so this element has to see its events
    // beforehand to commit on Return or on leaving.
    Edit->installEventFilter(this);
    // textEdited comes only from the user's editing, not from setText, so the writes back in
    // ButtonClick do not mark the field as uncommitted.
    connect(Edit, &QLineEdit::textEdited, this, [this] { farbenSetzen(true); });
    Button = new QToolButton(this);
    Button->setIcon(eingabeReturnBild());
    Button->setIconSize(QSize(11, 9));
    // A click on the button must not take the focus from the field: the loss would commit once and
    // the click a second time.
    Button->setFocusPolicy(Qt::NoFocus);
    connect(Button, &QToolButton::clicked, this, [this] { ButtonClick(); });
    setFocusProxy(Edit);
    SetHint(SprachText(Art.Hinweis[0], Art.Hinweis[1], Art.Hinweis[2]));
    for (int i = 0; i < 5; ++i) {
        auto h = std::make_unique<THotkey>();
        // The owner gets the pressed key itself, whose Action chooses between clearing and the
        // default.
        h->OnPressed = [this](THotkey* k) { EingabeHotKeyDown(k); };
        HotKeyList.push_back(std::move(h));
    }
    // Positions in this list are the Action numbers tested in EingabeHotKeyDown: 1 clears, 2 takes
    // the default.
    HotKeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QString::fromLatin1(Art.Aktion1), QStringLiteral("= RST")});
    PrepareClear = Art.Leeren;
    SetHintergrundfarbe(qRgb(0, 0, 0));
    farbenSetzen(false);
    SetBounds(x(), y(), Art.Breite, 21);
}

TEingabeFeld::~TEingabeFeld()
{
    // The field loses the focus while it goes: that is no commit.
    fAktiv = false;
    // Edit is a child widget and is destroyed only in the base destructor, when the members of
    // this class are already gone; from here on no event of it may reach the filter or the
    // callback.
    fOnSetWert = nullptr;
    Edit->removeEventFilter(this);
}

// Button at the right, text in the rest, both inside the edge. At 96 x 21 with an edge of 1 the
// button starts at 78 with width 17, the text gets 77 and a font of 11 pixels. If the element is
// narrower than the button, the button shrinks and the text width stops at 0.
void TEingabeFeld::einpassen()
{
    const int r = Rand();
    const int innen = std::max(0, height() - 2 * r);
    const int knopf = std::min(eingabeKnopfBreite, std::max(0, width() - 2 * r));
    Button->setGeometry(width() - r - knopf, r, knopf, innen);
    Edit->setGeometry(r, r, std::max(0, width() - 2 * r - knopf), innen);
    // The text fills the field: its pixel height is the element's height less 10.
    QFont f = Edit->font();
    f.setPixelSize(std::max(1, height() - 10));
    Edit->setFont(f);
}

void TEingabeFeld::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Needed besides resizeEvent, which Qt holds back while the widget is hidden.
    einpassen();
}

void TEingabeFeld::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    einpassen();
}

// Also remembers the state, so that a later change of background can redraw it. With a text colour
// of 0xFFFFFF00 uncommitted text stands on 0xFF0000FF; the alpha byte is forced back to opaque
// after the complement.
void TEingabeFeld::farbenSetzen(bool Ungeschrieben)
{
    fUngeschrieben = Ungeschrieben;
    QPalette p = Edit->palette();
    p.setColor(QPalette::Text, QColor::fromRgb(clFont));
    // Typed text not yet committed stands on the complement of the text colour.
    p.setColor(QPalette::Base, QColor::fromRgb(Ungeschrieben ? (~clFont & 0xFFFFFFu) | 0xFF000000u : fHintergrundfarbe));
    Edit->setPalette(p);
}

void TEingabeFeld::SetHintergrundfarbe(QRgb C)
{
    TFP_Element::SetHintergrundfarbe(C);
    // Goes through farbenSetzen with the remembered state, so a new background does not make
    // uncommitted text look committed.
    if (Edit)
        farbenSetzen(fUngeschrieben);
}

bool TEingabeFeld::eventFilter(QObject* watched, QEvent* event)
{
    // Once the destructor has cleared fAktiv, events pass through without a commit.
    if (watched == Edit && fAktiv) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                ButtonClick();
                // The key is used up here and does not reach the line edit.
                return true;
            }
            // Focus keys leave the field (which commits); a modifier alone types nothing.
            const bool nurWechsel = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
                                    k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control ||
                                    k->key() == Qt::Key_Alt || k->key() == Qt::Key_Meta ||
                                    k->key() == Qt::Key_AltGr;
            // Clears the old value before the line edit handles the key, so a typed digit becomes
            // the first character of a new entry. The flag drops at once and the following keys
            // append; ButtonClick arms it again. Keys such as Backspace or the arrows count as the
            // first key too.
            if (PrepareClear && !nurWechsel) {
                Edit->clear();
                PrepareClear = false;
            }
            break;
        }
        // The line edit may select its text while it handles this event, which is after the filter
        // has run; the queued call therefore removes the selection afterwards.
        case QEvent::FocusIn:
            // Entering the field selects nothing, so the first key does not replace a selection.
            QMetaObject::invokeMethod(Edit, &QLineEdit::deselect, Qt::QueuedConnection);
            break;
        case QEvent::FocusOut:
            // A popup such as the field's context menu takes the focus only for a while, and the
            // entry goes on after it.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                ButtonClick();
            break;
        default:
            break;
        }
    }
    return TFP_Element::eventFilter(watched, event);
}

// The one place where an entry becomes the value. The text is written back from the value, so the
// field shows what was understood rather than what was typed. The callback comes after that and
// finds value and field in agreement; it runs on each commit, even if the value is the same as
// before.
void TEingabeFeld::ButtonClick()
{
    WertAusFeld();
    Edit->setText(FeldText());
    if (fOnSetWert)
        fOnSetWert();
    farbenSetzen(false);
    PrepareClear = fArt.Leeren;
    update();
}

void TEingabeFeld::EingabeHotKeyDown(THotkey* Sender)
{
    if (Sender->Action == 1)
        WertLeeren();
    else if (Sender->Action == 2)
        WertVorgabe();
    // The field must show the new value before the commit, because ButtonClick reads the value
    // from the field: otherwise the old text would overwrite what was just set.
    Edit->setText(FeldText());
    ButtonClick();
}

void TEingabeFeld::SetDefault()
{
    WertVorgabe();
    Edit->setText(FeldText());
    ButtonClick();
}

// Width, height, default, background, text colour: ReadFromStream relies on this order. How many
// bytes the default takes is up to the derived class.
void TEingabeFeld::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    VorgabeSchreiben(w);
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    RohInt32Schreiben(w, ColorToStored(clFont));
}

void TEingabeFeld::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    // Files before version 43 kept the bevel one pixel wider.
    if (Version < 43)
        BevelWidth = std::max(0, BevelWidth - 1);
    const int breite = eingabeGroesse(r, KlassenName());
    const int hoehe = eingabeGroesse(r, KlassenName());
    VorgabeLesen(r);
    const int32_t grund = RohInt32Lesen(r);
    const int32_t schrift = RohInt32Lesen(r);
    // Applied only after the bevel has been corrected, since the layout of field and button
    // depends on the edge width.
    SetBounds(x(), y(), breite, hoehe);
    clFont = ColorFromStored(schrift);
    SetHintergrundfarbe(ColorFromStored(grund));
    // The field shows the default; Wert stays until the next commit.
    Edit->setText(VorgabeFeldText());
    farbenSetzen(false);
    update();
}

int32_t TEingabeFeld::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = fArt.HelpContext;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // Colours, default and hint are edited as copies and taken over only for a result of 1. The
    // hotkey rows and the run-time check box are given the element's own fields, so nothing is
    // copied for them afterwards.
    QRgb schrift = clFont;
    QRgb grund = fHintergrundfarbe;
    QString vorgabe = VorgabeText();
    s.AddColorProp(SprachText("Farbe", "Colour", "Couleur"), &schrift);
    // Not offered where the background follows the front panel or is transparent; grund then keeps
    // the present colour.
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(SprachText("Hintergrund", "Background", "Fond"), &grund);
    s.AddEditProp(SprachText("Vorgabe", "Default", "Défaut"), &vorgabe, fArt.VorgabeLaenge, 190);
    s.AddCaptionProp(SprachText("Hotkeys", "Hotkeys", "Raccourci"));
    const QString name = SprachText("Hotkey", "Hotkey", "Raccourci");
    for (size_t n = 0; n < HotKeyList.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(), HotKeyActions.get());
    s.AddCaptionProp(SprachText("Optionen", "Options", "Options"));
    QString hinweis = Hint();
    s.AddEditProp(SprachText("Hinweistext", "Hint", "Commentaire"), &hinweis, 190, 190);
    if (FUserEdit)
        s.AddCheckProp(SprachText("Zur Laufzeit einstellbar", "Configurable at run-time", "Configurable en mode-RUN"),
                       &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        SetHint(hinweis);
        SetVorgabeText(vorgabe);
        clFont = schrift;
        SetHintergrundfarbe(grund);
        farbenSetzen(fUngeschrieben);
    }
    update();
    return ergebnis;
}

void TEingabeFeld::SaveSetting(platform::IniFile& f, const QString& S)
{
    f.writeString(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Value"), SettingText());
}

// A test only asks whether an entry exists. Loading replaces a missing entry by the text in
// fArt.Fehlt and commits, so fOnSetWert runs just as after typing.
bool TEingabeFeld::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Value"));
    Edit->setText(SettingFeld(f.readString(abschnitt, QStringLiteral("Value"), QString::fromLatin1(fArt.Fehlt))));
    ButtonClick();
    return true;
}

void TEingabeFeld::GetWebActions(QStringList& WebContent) { ListenWebBild(*this, WebContent); }

void TEingabeFeld::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

void TEingabeFeld::GetDetailedContent(QStringList& WebContent)
{
    // A small form whose input is named after client, front panel and element, in the pattern
    // "Client1.FPL2." followed by the element's identifier. Its value is the text now in the
    // field, which may not be committed yet.
    GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR>");
    WebContent << QStringLiteral("<form action=\"/Submit\">");
    WebContent << QStringLiteral("<input style=\"width:%1px;\" name=\"Client%2.FPL%3.%4\" type=\"text\" size=\"30\" "
                                 "maxlength=\"30\" Value=\"")
                          .arg(width())
                          .arg(WebClientNr)
                          .arg(fFrontplattenNr)
                          .arg(WebText(GetControlIDS())) +
                      WebText(Edit->text()) + QLatin1String("\">");
    WebContent << QLatin1String("<input type=\"submit\" value=\"") + WebText(Translate(QStringLiteral("Absenden"))) +
                      QLatin1String("\">");
    WebContent << QStringLiteral("</form>");
}

void TEingabeFeld::OnWebSubmit(const QString& Value)
{
    QString feld;
    // A refused text leaves field and value untouched. An accepted one takes the same way as typed
    // input.
    if (!WebFeld(Value, feld))
        return;
    Edit->setText(feld);
    ButtonClick();
}

// --- the numeric input ---

TNumEingabe::TNumEingabe(QWidget* AOwner) : TEingabeFeld(AOwner, eingabeNum)
{
    Edit->setText(ZahlText(0));
}

// The leading blank is part of the field text, so whatever reads the field again has to cope with
// it.
QString TNumEingabe::ZahlText(double v) { return QLatin1Char(' ') + RealToStr(v); }

void TNumEingabe::WertAusFeld() { Wert = double(StrToReal(Edit->text())); }

QString TNumEingabe::VorgabeText() const { return RealToStr(Default); }

void TNumEingabe::SetVorgabeText(const QString& s) { Default = double(StrToReal(s)); }

void TNumEingabe::VorgabeSchreiben(TWriter& w) const
{
    // The record holds the double's 8 bytes as they lie in memory, and VorgabeLesen takes them
    // back the same way; a double of another size would shift all that follows.
    static_assert(sizeof(double) == 8);
    const double d = Default;
    w.Write(&d, 8);
}

void TNumEingabe::VorgabeLesen(TReader& r)
{
    double d = 0;
    r.Read(&d, 8);
    Default = d;
}

QString TNumEingabe::SettingText() const { return Edit->text(); }

bool TNumEingabe::WebFeld(const QString& v, QString& Feld) const
{
    // Only a whole number text: an empty or stray text is no value.
    QString t = v.trimmed();
    // Only the first comma becomes a point: "1,5" reads as 1.5, while "1,2,3" becomes "1.2,3" and
    // is refused below for its unread rest.
    const qsizetype komma = t.indexOf(QLatin1Char(','));
    if (komma >= 0)
        t[komma] = QLatin1Char('.');
    const QByteArray a = t.toLatin1();
    const char* p = a.constData();
    const char* ende = p + a.size();
    // from_chars takes no leading plus, so it is skipped here. A minus after it is refused by the
    // test below, which makes "+-5" no number.
    const bool plus = p != ende && *p == '+';
    if (plus)
        ++p;
    // Also keeps out words that from_chars would accept, such as "nan" and "inf"; "-inf" gets past
    // this test and fails at isfinite.
    if (p == ende || !((*p >= '0' && *p <= '9') || *p == '.' || (!plus && *p == '-')))
        return false;
    double d = 0;
    const auto [rest, fehler] = std::from_chars(p, ende, d, std::chars_format::general);
    // Three ways to fail: no number or one out of range, as with "-" or "1e400"; characters left
    // over, as in "12a"; a value that is not finite. Feld is written only after all three.
    if (fehler != std::errc() || rest != ende || !std::isfinite(d))
        return false;
    Feld = ZahlText(d);
    return true;
}

// --- the text input ---

TFP_Str_Edit::TFP_Str_Edit(QWidget* AOwner) : TEingabeFeld(AOwner, eingabeText) {}

void TFP_Str_Edit::WertAusFeld() { fWert = Edit->text(); }

void TFP_Str_Edit::VorgabeSchreiben(TWriter& w) const { w.WriteString(Default); }

void TFP_Str_Edit::VorgabeLesen(TReader& r) { Default = r.ReadString(); }

// For text any submission is a value, an empty one included, so nothing is refused or changed
// here.
bool TFP_Str_Edit::WebFeld(const QString& v, QString& Feld) const
{
    Feld = v;
    return true;
}
