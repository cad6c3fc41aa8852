/*
 * Draws and evaluates the basic logic gates. The five multi-input gates take construction,
 * loading, dialog and symbol text from TBTGatter and add their own Paint and Simuliere, while the
 * inverter stands beside them with one fixed input. Painting goes in layers: the base component
 * first, then the symbol text, then the slanted stroke where the output is negated. Simuliere
 * reads the input levels by index, folds them into one bool and writes output 0.
 */
#include "components/logic/gatter.h"

#include "components/logic/logikbauteil.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QPainter>

namespace {

// The negation stroke at the output of NAND, NOR and the inverter.
void gatterZeichneNegation(QPainter& aCanvas, const TIOBauteil& B)
{
    // The stroke sits at the right edge, or at the left one when PinTausch is set, so it follows
    // the output pin. It climbs from the pin line at cy to a point 16 units higher on the housing
    // edge.
    const int cy = LogikMitteY(B);
    if (!B.PinTausch())
        LogikSymbolLinie(aCanvas, B, {QPoint(B.Gehaeuse.Right + 16, cy), QPoint(B.Gehaeuse.Right, cy - 16)}, 3);
    else
        LogikSymbolLinie(aCanvas, B, {QPoint(B.Gehaeuse.Left - 17, cy), QPoint(B.Gehaeuse.Left, cy - 16)}, 3);
}

} // namespace

// --- TBTGatter ---

TBTGatter::TBTGatter(const char* aPraefix, int32_t aHelpContext)
{
    Praefix = QString::fromLatin1(aPraefix);
    HasteDialog = true;
    WillsteTakt = false;
    HelpContext = aHelpContext;
    // A new gate starts with the smallest input count; a loaded record or the dialog can bring
    // more, up to MaxEingaenge.
    SetEingangsAnz(MinEingaenge);
    SetAusgangsAnz(1);
}

void TBTGatter::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QString();
}

void TBTGatter::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTGatter::ReadFromStream(TReader& r, uint8_t Version)
{
    // The base read must come first, because it brings the input count both checks work on. The
    // count is held to its range before it serves as the expected number of input pins.
    TGrundBT::ReadFromStream(r, Version);
    EingangsAnzahlPruefen(*this, MinEingaenge, MaxEingaenge);
    PinAnzahlPruefen(*this, EingangsAnz(), 1);
}

int32_t TBTGatter::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelBiboName);
    return EingangsAnzahlZeigen(dlg, *this, MinEingaenge, MaxEingaenge);
}

void TBTGatter::ZeichneUnd(QPainter& aCanvas)
{
    SymbolText(aCanvas, *this, 60, LogikMitteX(*this) - 20, LogikMitteY(*this) - 30, QStringLiteral("&"));
}

void TBTGatter::ZeichneOder(QPainter& aCanvas)
{
    const int cx = LogikMitteX(*this);
    const int cy = LogikMitteY(*this);
    // The greater-or-equal sign is put together from two smaller glyphs left of the 1, with the
    // "=" 18 units below the ">".
    SymbolText(aCanvas, *this, 60, cx - 5, cy - 30, QStringLiteral("1"));
    SymbolText(aCanvas, *this, 40, cx - 28, cy - 28, QStringLiteral(">"));
    SymbolText(aCanvas, *this, 40, cx - 28, cy - 10, QStringLiteral("="));
}

// --- the five gates ---

TBTAnd::TBTAnd() : TBTGatter("AND", 18235) { SetKlassenName(QStringLiteral("TBTAnd")); }
QString TBTAnd::BiboName() const { return QStringLiteral("AND"); }

void TBTAnd::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneUnd(aCanvas);
}

void TBTAnd::Simuliere()
{
    // True is the neutral start for AND: one low input turns b false for the rest of the loop. &=
    // does not short-circuit, so the remaining inputs are still read.
    bool b = true;
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i)
        b &= GetBoolean(i);
    SetBoolean(0, b);
}

TBTNand::TBTNand() : TBTGatter("NAND", 18240) { SetKlassenName(QStringLiteral("TBTNand")); }
QString TBTNand::BiboName() const { return QStringLiteral("NAND"); }

void TBTNand::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneUnd(aCanvas);
    gatterZeichneNegation(aCanvas, *this);
}

void TBTNand::Simuliere()
{
    bool b = true;
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i)
        b &= GetBoolean(i);
    // Inputs 1, 1, 0 leave b false and the output goes high; it is low only when all inputs are
    // high.
    SetBoolean(0, !b);
}

TBTOr::TBTOr() : TBTGatter("OR", 18245) { SetKlassenName(QStringLiteral("TBTOr")); }
QString TBTOr::BiboName() const { return QStringLiteral("OR"); }

void TBTOr::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneOder(aCanvas);
}

void TBTOr::Simuliere()
{
    // False is the neutral start for OR; starting with true would hold the output high whatever
    // the inputs are.
    bool b = false;
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i)
        b |= GetBoolean(i);
    SetBoolean(0, b);
}

TBTNor::TBTNor() : TBTGatter("NOR", 18250) { SetKlassenName(QStringLiteral("TBTNor")); }
QString TBTNor::BiboName() const { return QStringLiteral("NOR"); }

void TBTNor::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneOder(aCanvas);
    gatterZeichneNegation(aCanvas, *this);
}

void TBTNor::Simuliere()
{
    bool b = false;
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i)
        b |= GetBoolean(i);
    SetBoolean(0, !b);
}

TBTExor::TBTExor() : TBTGatter("EXOR", 18255) { SetKlassenName(QStringLiteral("TBTExor")); }
QString TBTExor::BiboName() const { return QStringLiteral("EXOR"); }

void TBTExor::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = LogikMitteX(*this);
    const int cy = LogikMitteY(*this);
    SymbolText(aCanvas, *this, 60, cx - 5, cy - 30, QStringLiteral("1"));
    // A single "=" about halfway between the heights of the two OR glyphs gives "=1".
    SymbolText(aCanvas, *this, 40, cx - 28, cy - 20, QStringLiteral("="));
}

void TBTExor::Simuliere()
{
    // Odd parity: high when an odd number of inputs is high.
    bool b = false;
    // Three high inputs take b through true, false, true and give high; two high inputs end at
    // false.
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i)
        b ^= GetBoolean(i);
    SetBoolean(0, b);
}

// --- TBTInverter ---

TBTInverter::TBTInverter()
{
    SetKlassenName(QStringLiteral("TBTInverter"));
    Praefix = QStringLiteral("INV");
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 18230;
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
}

QString TBTInverter::BiboName() const { return SprachText("Inverter", "Inverter", "Inverseur"); }

void TBTInverter::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QString();
}

void TBTInverter::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTInverter::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The inverter's pin counts are constants, so they are checked directly, without the range
    // test of the gates.
    PinAnzahlPruefen(*this, 1, 1);
}

void TBTInverter::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 48, LogikMitteX(*this) - 10, LogikMitteY(*this) - 34, QStringLiteral("1"));
    gatterZeichneNegation(aCanvas, *this);
}

void TBTInverter::Simuliere() { SetBoolean(0, !GetBoolean(0)); }
