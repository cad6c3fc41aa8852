/*
 * Keeps a whole-number count and draws it as a row of digit cells. Hotkeys, preset, stored
 * settings and dialog all go through setStand, which wraps the value, stores it in the digit child
 * and requests a refresh. BildAuffrischen then lets DoZiffern compare the new digits with the
 * previous ones and invalidate the cells that differ. Painting works from the count itself; the
 * remembered digits only decide what is repainted. The height is the free dimension: Anpassen
 * derives font and width from it and the number of digits.
 */
#include "panel/elements/counter.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "panel/zeichenbilder.h"
#include "platform/inifile.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QString zaehlerKlasse() { return QStringLiteral("TCounter"); }

// The lower bound of 1 keeps a collapsed element from asking for a font of no height.
QFont zaehlerSchrift(int hoehe)
{
    QFont f = SchriftMitHoehe(QStringLiteral("ARIAL"), std::max(hoehe, 1));
    f.setBold(true);
    return f;
}

} // namespace

// --- TZiffern ---

TZiffern::TZiffern(TCounter* Zaehler) : QWidget(Zaehler), ZiffernFarbe(qRgb(0xFF, 0xFF, 0xFF)), fZaehler(Zaehler)
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // the element takes the mouse
}

// Rounds the exact position of the edge instead of adding up a rounded cell width, so the last
// edge meets the end of the row: 71 pixels and 4 digits give 0, 18, 36, 53 and 71.
int TZiffern::ZiffPos(int i) const { return int(std::nearbyint(double(width()) / fStellen * i)); }

void TZiffern::DoZiffern()
{
    const QString s = QString::number(fZaehlerStand).rightJustified(fStellen, QLatin1Char('0'));
    // No remembered digits, or fewer than there are cells, leave nothing to compare with, so the
    // whole row is repainted. setStellen clears altZiffern to force this.
    if (altZiffern.size() < fStellen) {
        update();
    } else {
        // From 0199 to 0200 cells 1 to 3 are invalidated and cell 0 stays. Counts that came and
        // went between two calls leave no trace.
        for (int i = 0; i < fStellen && i < s.size(); ++i)
            if (s[i] != altZiffern[i])
                update(QRect(QPoint(ZiffPos(i), 0), QPoint(ZiffPos(i + 1) - 1, height() - 1)));
    }
    altZiffern = s;
}

void TZiffern::Paint(QPainter& Canvas)
{
    const QString t = QString::number(fZaehlerStand);
    const int H = height();
    Canvas.save();
    Canvas.setFont(zaehlerSchrift(H));
    const QFontMetrics fm(Canvas.font());
    for (int i = 0; i < fStellen; ++i) {
        // A QRect made of two points includes both, hence the -1 to stop short of the next cell's
        // left edge.
        const QRect zelle(QPoint(ZiffPos(i), 0), QPoint(ZiffPos(i + 1) - 1, H - 1));
        if (!ZiffernTransparent) {
            Canvas.setPen(QColor::fromRgb(fZaehler->Color));
            Canvas.setBrush(QColor::fromRgb(fZaehler->HintergrundFarbe()));
            Canvas.drawRect(zelle.adjusted(0, 0, -1, -1));
        }
        // Lines the number up on the right without building a padded string: 42 in 4 cells gives k
        // = -2, -1, 0, 1, so two zeros and then "4" and "2".
        const int k = i + int(t.size()) - fStellen;
        const QChar c = k < 0 ? QChar(u'0') : t[k];
        ZeichenMalen(Canvas, ZiffPos(i) + 1, fm.ascent(), c, Canvas.font(), ZiffernFarbe);
        if (!ZiffernTransparent && i > 0) {
            Canvas.setPen(QColor::fromRgb(fZaehler->Color));
            Canvas.drawLine(ZiffPos(i) - 1, 0, ZiffPos(i) - 1, H);
        }
    }
    Canvas.restore();
}

void TZiffern::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

// --- TCounter ---

TCounter::TCounter(QWidget* AOwner) : TFP_Element(AOwner)
{
    SetKlassenName(QStringLiteral("TCounter"));
    BevelOuter = bvLowered;
    BevelInner = bvLowered;
    // Must exist before the first resize, since resizeEvent and Anpassen use it unchecked.
    Ziffern = new TZiffern(this);
    SetHintergrundfarbe(qRgb(0, 0, 0));
    SetHint(SprachText("Zähler", "Counter", "Compteur"));
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { hotkeyGedrueckt(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The position in this list is the Action number that hotkeyGedrueckt switches on, so both
    // must change together.
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= NUL"),
                                                              QStringLiteral("= RST"), QStringLiteral("= INC"),
                                                              QStringLiteral("= DEC")});
    resize(80, 32);
    // Called directly because Qt holds back the resize event of a widget not yet shown.
    Anpassen();
}

// Ten to the power of the digits, less one: 4 digits give 9999. The limit of 8 digits in
// setStellen keeps the product within 32 bits.
int32_t TCounter::MaxStand() const
{
    int32_t m = 1;
    for (int i = 0; i < Ziffern->fStellen; ++i)
        m *= 10;
    return m - 1;
}

// A value outside the range does not keep its excess: with 4 digits 10000 and 12345 both become 0,
// and any negative value becomes 9999. An unchanged count returns early and requests no refresh.
void TCounter::setStand(int32_t v)
{
    if (v == Ziffern->fZaehlerStand)
        return;
    if (v > MaxStand())
        v = 0;
    else if (v < 0)
        v = MaxStand();
    Ziffern->fZaehlerStand = v;
    BildAnfordern();
}

void TCounter::BildAuffrischen() { Ziffern->DoZiffern(); }

// Computed in 64 bits: the largest int plus one must not overflow before it wraps.
void TCounter::CountUp() { setStand(int32_t(std::min<int64_t>(int64_t(getStand()) + 1, MaxStand() + 1LL))); }
// At 0 this passes -1, which setStand turns into the largest count.
void TCounter::CountDown() { setStand(getStand() - 1 < 0 ? -1 : getStand() - 1); }

void TCounter::setStellen(int32_t n)
{
    // The clamp also keeps fStellen from being 0, by which ZiffPos would divide.
    Ziffern->fStellen = int16_t(std::clamp(n, 1, 8));
    Anpassen();
    // Cleared after the layout, so DoZiffern repaints the whole row: all cells have moved, even
    // where the digits are the same.
    Ziffern->altZiffern.clear();
    Ziffern->DoZiffern();
}

void TCounter::Anpassen()
{
    // SetBounds below can bring resizeEvent and with it this method again; the flag ends that
    // loop.
    if (fAnpassen)
        return;
    fAnpassen = true;
    const int r = Rand();
    const int hoehe = std::max(height() - 2 * r, 1);
    const QFontMetrics fm(zaehlerSchrift(hoehe));
    // Each cell is one digit plus 2 pixels wide. With a digit of 16, 4 cells and an edge of 2 this
    // is 18 * 4 + 4 - 1 = 75, which leaves 71 for the digit row.
    const int breite = (fm.horizontalAdvance(QStringLiteral("5")) + 2) * Ziffern->fStellen + 2 * r - 1;
    if (breite != width())
        TFP_Element::SetBounds(x(), y(), breite, height());
    Ziffern->setGeometry(r, r, std::max(width() - 2 * r, 0), hoehe);
    fAnpassen = false;
}

void TCounter::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    Anpassen();
}

void TCounter::SetTransparent(bool B)
{
    TFP_Element::SetTransparent(B);
    // The child paints its own cell backgrounds and so needs a copy of the setting.
    Ziffern->ZiffernTransparent = B;
    Ziffern->update();
}

void TCounter::SetDefault() { setStand(Ziffern->Vorgabe); }

// The numbers are positions in HotKeyActions; 0, the entry " ---", falls to the default and does
// nothing.
void TCounter::hotkeyGedrueckt(THotkey* h)
{
    switch (h->Action) {
    case 1: setStand(0); break;
    case 2: setStand(Ziffern->Vorgabe); break;
    case 3: CountUp(); break;
    case 4: CountDown(); break;
    default: break;
    }
}

void TCounter::SaveSetting(platform::IniFile& f, const QString& S)
{
    f.writeInteger(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Count"), getStand());
}

// With TestOnly it only tells whether a count is stored and leaves the current one alone.
// Otherwise a missing entry yields the preset and the result is true.
bool TCounter::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString sektion = S + QLatin1Char('.') + Bezeichner;
    bool ergebnis = true;
    if (TestOnly)
        ergebnis = f.valueExists(sektion, QStringLiteral("Count"));
    else
        setStand(f.readInteger(sektion, QStringLiteral("Count"), Ziffern->Vorgabe));
    update();
    Ziffern->update();
    return ergebnis;
}

void TCounter::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, Ziffern->fStellen);
    RohInt32Schreiben(w, Ziffern->Vorgabe);
    // Height before width; ReadFromStream takes them in the same order.
    RohInt16Schreiben(w, int16_t(height()));
    RohInt16Schreiben(w, int16_t(width()));
    w.WriteInteger(ColorToStored(Ziffern->ZiffernFarbe));
}

void TCounter::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int16_t stellen = RohInt16Lesen(r);
    const int32_t vorgabe = RohInt32Lesen(r);
    const int hoehe = RohGroesseLesen(r, zaehlerKlasse());
    const int breite = RohGroesseLesen(r, zaehlerKlasse());
    // Records before version 40 hold no digit colour, so nothing may be read for it there; the
    // digits are white.
    const QRgb farbe = Version >= 40 ? ColorFromStored(r.ReadInteger()) : qRgb(0xFF, 0xFF, 0xFF);
    // The digits come before the count, since setStand wraps at the limit they set: a preset of
    // 12345 would become 0 while 4 digits still apply.
    setStellen(stellen);
    Ziffern->Vorgabe = vorgabe;
    setStand(vorgabe);
    TFP_Element::SetBounds(x(), y(), breite, hoehe);
    Ziffern->ZiffernFarbe = farbe;
    Ziffern->update();
}

int32_t TCounter::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18050;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    int32_t stellen = Ziffern->fStellen;
    s.AddSpinProp(Translate(QStringLiteral("Stellen")), &stellen, 1, 8, 64);
    QString vorgabe = QString::number(Ziffern->Vorgabe);
    s.AddEditProp(Translate(QStringLiteral("Vorgabe")), &vorgabe, 8, 64);
    QRgb farbe = Ziffern->ZiffernFarbe;
    s.AddColorProp(Translate(QStringLiteral("Farbe")), &farbe);
    QRgb grund = fHintergrundfarbe;
    // Without this row grund keeps the present colour, and setting it further down changes
    // nothing.
    if (!HintergrundWieFrontplatte)
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &grund);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    // The rows edit copies: a refused preset leaves every setting as it was.
    std::vector<THotkey> tasten(HotKeyList.size());
    for (size_t n = 0; n < tasten.size(); ++n) {
        tasten[n].TheKey = HotKeyList[n]->TheKey;
        tasten[n].TheShift = HotKeyList[n]->TheShift;
        tasten[n].Action = HotKeyList[n]->Action;
    }
    const QString name = Translate(QStringLiteral("Hotkey"));
    for (size_t n = 0; n < tasten.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), &tasten[n], HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    bool laufzeit = RunTimeEditable;
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &laufzeit);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    bool ok = false;
    // toInt also fails on an empty text or a number beyond 32 bits, so both are refused like stray
    // letters.
    const int32_t neu = vorgabe.trimmed().toInt(&ok);
    if (!ok) {
        melden(Translate(QStringLiteral("Ungültiger Wert")) + QStringLiteral(": \"") + vorgabe + u'"');
        return ergebnis;
    }
    SetHint(hinweis);
    RunTimeEditable = laufzeit;
    for (size_t n = 0; n < tasten.size(); ++n) {
        HotKeyList[n]->TheKey = tasten[n].TheKey;
        HotKeyList[n]->TheShift = tasten[n].TheShift;
        HotKeyList[n]->Action = tasten[n].Action;
    }
    Ziffern->ZiffernFarbe = farbe;
    SetHintergrundfarbe(grund);
    Ziffern->Vorgabe = neu;
    // Sets the new limit before the count is touched below.
    setStellen(stellen);
    if (FUserEdit)
        setStand(neu);
    // One step up and one down leave a count within the range where it was, also at the upper end:
    // with 4 digits 9999 wraps to 0, and the step to -1 wraps back to 9999.
    setStand(getStand() + 1);
    setStand(getStand() - 1);
    Ziffern->update();
    return ergebnis;
}

void TCounter::melden(const QString& Text)
{
    // Stored before the box opens, because exec returns only once the box is closed.
    LetzteMeldung = Text;
    QMessageBox box(QMessageBox::Warning, Hint(), Text, QMessageBox::Ok, this);
    box.exec();
}
