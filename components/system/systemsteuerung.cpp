/*
 * Implements four components whose Simuliere links a pin to something outside the normal flow of
 * values. Two of them turn level changes into actions: pressing or releasing a front panel key,
 * and asking for the end of the run. The test point stores its input in Simuliere and repaints
 * itself later from ZeichnePinStatus. The jump target looks up its partner in Reset and copies
 * that partner's string to its output in Simuliere, so Reset has to come before the first pass.
 */
#include "components/system/systemsteuerung.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/leinwand.h"
#include "core/panelservice.h"
#include "core/platine.h"
#include "core/sprung.h"

#include <QPainter>
#include <QPolygon>

namespace {

QRect sysBeschriftungsFeld(const TRect& g, int MitteY)
{
    // Text top 3 units above the middle, as tall as the font cell.
    return QRect(QPoint(g.Left, MitteY - 3), QPoint(g.Right, MitteY + 25));
}

} // namespace

// --- TBTHotkey_Senden ---

TBTHotkey_Senden::TBTHotkey_Senden()
{
    SetKlassenName(QStringLiteral("TBTHotkey_Senden"));
    Praefix = QStringLiteral("HKS");
    HasteDialog = true;
    HelpContext = 18868;
    SetEingangsAnz(1);
}

QString TBTHotkey_Senden::BiboName() const
{
    return SprachText("Hotkey senden", "Send Hotkey", "Envoi\rtouche raccourci");
}

void TBTHotkey_Senden::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("|SND");
}

// Acts only when the level differs from the one in ClkAlt, so a steady input sends nothing.
// Starting with ClkAlt false, the levels high, low, low, high give release, press, nothing,
// release.
void TBTHotkey_Senden::Simuliere()
{
    const bool jetzt = GetBoolean(0);
    if (jetzt == ClkAlt)
        return;
    ClkAlt = jetzt;
    // Low presses the key, high releases it: a falling edge and the following rising edge
    // are one keystroke.
    if (jetzt)
        FrontplatteTasteLoslassen(TheHotkey.TheKey, TheHotkey.TheShift);
    else
        FrontplatteTasteDruecken(TheHotkey.TheKey, TheHotkey.TheShift);
}

void TBTHotkey_Senden::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 40, LogikMitteX(*this) - 30, LogikMitteY(*this) - 34, QStringLiteral("Key"));
}

void TBTHotkey_Senden::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    TheHotkey.WriteToStream(w);
}

// Reads in the order WriteToStream writes: the base part first, then the hotkey. Changing the
// order on one side alone would misread everything that follows.
void TBTHotkey_Senden::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
    TheHotkey.ReadFromStream(r, Version);
}

int32_t TBTHotkey_Senden::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelBiboName);
    // The row gets a pointer to TheHotkey itself, so nothing has to be copied back after the
    // dialog.
    dlg.Sheet().AddHotKeyProp(Translate(QStringLiteral("Hotkey")), &TheHotkey, nullptr);
    dlg.Optionen();
    return dlg.Zeigen();
}

// --- TBTStop ---

TBTStop::TBTStop()
{
    SetKlassenName(QStringLiteral("TBTStop"));
    Praefix = QStringLiteral("Stp");
    HelpContext = 18570;
    SetEingangsAnz(1);
    FestePins = true;
}

QString TBTStop::BiboName() const { return QStringLiteral("Simulation\rStop"); }

void TBTStop::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("|Stp");
}

void TBTStop::Simuliere()
{
    // Faellt needs the level of every pass, because a fall can only be seen against the previous
    // level.
    if (E_Alt.Faellt(GetBoolean(0)))
        LaufBeendenAnfordern();
}

// A run that starts with the input low ends only after the input has been high.
void TBTStop::Reset() { E_Alt.Alt = false; }

void TBTStop::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 35, LogikMitteX(*this) - 40, LogikMitteY(*this) - 34, QStringLiteral("STOP"));
}

// --- TBTTestpunkt ---

QString TestpunktText(long double x)
{
    // Format 'g' counts significant digits, not decimals: 12.345 becomes 12.3 and 1234.5 becomes
    // 1.23e+03. The cast is needed because QString::number has no long double overload.
    return LocalizeDecimalSeparator(QString::number(static_cast<double>(x), 'g', 3));
}

TBTTestpunkt::TBTTestpunkt()
{
    SetKlassenName(QStringLiteral("TBTTestpunkt"));
    Praefix = QStringLiteral("TP");
    HelpContext = 18531;
    SetEingangsAnz(1);
    FestePins = true;
}

QString TBTTestpunkt::BiboName() const { return QStringLiteral("Test"); }

void TBTTestpunkt::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QString();
}

// Only stores the value, so a pass costs no drawing; changes between two status drawings are never
// shown.
void TBTTestpunkt::Simuliere() { Spannung = GetExtended(0); }

void TBTTestpunkt::Reset()
{
    // Spannung itself is not cleared, so the value of the last run stays until the first
    // Simuliere.
    SpannungAlt = Spannung - 1; // the next state drawing repaints
    TGrundBT::Reset();
}

// Takes off the same 20 units at top and bottom by which Paint insets the frame; both places must
// change together.
TRect TBTTestpunkt::MaxRect() const
{
    TRect r = TGrundBT::MaxRect();
    r.Top += 20;
    r.Bottom -= 20;
    return r;
}

QString TBTTestpunkt::Anzeige() const
{
    return SimLaeuft && StatusZeichnen ? TestpunktText(Spannung) : QStringLiteral("TEST");
}

void TBTTestpunkt::ZeichnePinStatus(QPainter& aCanvas)
{
    // Remembers the value before painting, so an unchanged value costs no further repaint of the
    // body. NaN differs even from itself and is therefore repainted each time.
    if (SimLaeuft && StatusZeichnen && Spannung != SpannungAlt) {
        SpannungAlt = Spannung;
        Paint(aCanvas);
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTTestpunkt::Paint(QPainter& aCanvas)
{
    // The base class's Paint is not called here, so the pins have to be drawn explicitly.
    for (const TBauteilPin* p : E_Pin)
        ZeichneAnschluss(aCanvas, *p, true);
    const TRect& g = Gehaeuse;
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 3));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawRect(QRect(QPoint(g.Left, g.Top + 20), QPoint(g.Right, g.Bottom - 20)));
    if (leinwand::TextLesbar(aCanvas)) {
        const bool live = SimLaeuft && StatusZeichnen;
        aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 25));
        aCanvas.setPen(live ? QColor(255, 0, 0) : QColor(128, 128, 128));
        aCanvas.drawText(sysBeschriftungsFeld(g, (g.Top + g.Bottom) / 2), Qt::AlignHCenter | Qt::AlignTop, Anzeige());
    }
    aCanvas.restore();
}

// --- TBTJumpTarget ---

TBTJumpTarget::TBTJumpTarget()
{
    SetKlassenName(QStringLiteral("TBTJumpTarget"));
    Praefix = QStringLiteral("JMPT");
    HasteDialog = true;
    HelpContext = 18532;
    SetAusgangsAnz(1);
    FestePins = true;
    // The question mark stands for "no jump chosen"; ShowDlg sets the same name when the selection
    // is empty.
    setName(QStringLiteral("?"));
}

QString TBTJumpTarget::BiboName() const
{
    return Translate(QStringLiteral("Sprung")) + QStringLiteral(" (") + Translate(QStringLiteral("Ziel"))
           + QStringLiteral(")");
}

void TBTJumpTarget::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("$");
}

// FromJump is found by name and stays null without a Schaltung.
void TBTJumpTarget::Reset()
{
    // Paired anew at every start: a jump renamed during a run counts from the next one.
    FromJump = Schaltung ? FindeSprung(*Schaltung, getName()) : nullptr;
    TGrundBT::Reset();
}

void TBTJumpTarget::Simuliere()
{
    // Without a partner the output is not written at all, rather than set to an empty string.
    if (FromJump)
        SetString(0, FromJump->JumpString);
}

TRect TBTJumpTarget::MaxRect() const
{
    TRect r = TGrundBT::MaxRect();
    r.Top += 20;
    r.Bottom -= 20;
    return r;
}

void TBTJumpTarget::Paint(QPainter& aCanvas)
{
    for (const TBauteilPin* p : A_Pin)
        ZeichneAnschluss(aCanvas, *p, false);
    const TRect& g = Gehaeuse;
    const int mitte = (g.Top + g.Bottom) / 2;
    QPolygon tag({QPoint(g.Left, g.Top + 20), QPoint(g.Right - 15, g.Top + 20), QPoint(g.Right, mitte),
                  QPoint(g.Right - 15, g.Bottom - 20), QPoint(g.Left, g.Bottom - 20)});
    // Mirrors the tag about the middle of the body when the pins are swapped. With Left 0 and
    // Right 100 the x values 0, 85, 100, 85, 0 become 100, 15, 0, 15, 100, so the tip points left.
    if (PinTausch())
        for (QPoint& p : tag)
            p.setX(g.Left + g.Right - p.x());
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawPolygon(tag);
    if (leinwand::TextLesbar(aCanvas)) {
        aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 25));
        aCanvas.setPen(QColor(0, 0, 0));
        // Leaves the 15 units of the tip out of the text field, on whichever side the tip lies, so
        // the name is centred in the rectangular part.
        const int links = PinTausch() ? g.Left + 15 : g.Left;
        const int rechts = PinTausch() ? g.Right : g.Right - 15;
        aCanvas.drawText(sysBeschriftungsFeld(TRect{links, g.Top, rechts, g.Bottom}, mitte),
                         Qt::AlignHCenter | Qt::AlignTop, getName());
    }
    aCanvas.restore();
}

int32_t TBTJumpTarget::ShowDlg()
{
    QStringList namen;
    if (Schaltung)
        for (TBauteil* b : Schaltung->GetSprungliste())
            namen << static_cast<TBTJump*>(b)->getName();
    // A name that no jump carries gives -1, so the box starts without a selection. The dialog
    // changes only this local index, and the name is set only after a result of 1; cancelling
    // keeps the old one. The new name reaches FromJump at the next Reset.
    int32_t index = int32_t(namen.indexOf(getName()));
    TBauteilDialog dlg(*this, BiboName());
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Sprung")), &index, namen, 100);
    const int32_t ergebnis = dlg.Zeigen();
    if (ergebnis == 1)
        setName(index >= 0 && index < namen.size() ? namen[index] : QStringLiteral("?"));
    return ergebnis;
}
