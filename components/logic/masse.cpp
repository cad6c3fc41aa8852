/*
 * Implements two sources with one output and no inputs, whose level is set in Reset and then left
 * alone. Simuliere is empty, and PassKern tells the pass builder that there is nothing to run.
 * Reset therefore has to run before other components can rely on the level.
 */
#include "components/logic/masse.h"

#include "components/logic/logikbits.h"
#include "core/passkern.h"

#include <QPainter>

namespace {

// No prefix: ground and supply carry no identifier and no number.
void masseEinrichten(TIOBauteil& B, int32_t Hilfe)
{
    B.SetEingangsAnz(0);
    B.SetAusgangsAnz(1);
    B.FrontplattenTyp.clear();
    B.Praefix.clear();
    // Neither source has a setting to edit or a delay to count in ticks.
    B.HasteDialog = false;
    B.WillsteTakt = false;
    B.HelpContext = Hilfe;
}

} // namespace

// --- ground ---

TBTMasse::TBTMasse()
{
    SetKlassenName(QStringLiteral("TBTMasse"));
    masseEinrichten(*this, 18525);
}

QString TBTMasse::BiboName() const
{
    return SprachText("Masse", "Ground", "Masse");
}

void TBTMasse::ErsetzeEingangsnamen() {}

void TBTMasse::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTMasse::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = LogikMitteX(*this);
    const int cy = LogikMitteY(*this);
    const QColor farbe = SymbolFarbe(*this);
    // Right and bottom edges are outside the filled area, as with the canvas rectangles.
    aCanvas.fillRect(QRect(cx - 3, cy - 24, 6, 30), farbe);
    // The bar starts at cy + 6, just where the stem of height 30 from cy - 24 ends, so the two
    // join without a gap.
    aCanvas.fillRect(QRect(cx - 25, cy + 6, 50, 16), farbe);
}

void TBTMasse::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // Checked after the base class has read the pins, since Reset writes output 0 and a record
    // without it must not load.
    LogikPruefePins(*this, "TBTMasse", 0, 1);
}

void TBTMasse::Simuliere() {}

bool TBTMasse::PassKern(TPassKernBau& Bau)
{
    Bau.OhnePass();
    return true;
}

void TBTMasse::Reset()
{
    SetBoolean(0, false);
}

// --- supply ---

TBTVcc::TBTVcc()
{
    SetKlassenName(QStringLiteral("TBTVcc"));
    masseEinrichten(*this, 18530);
}

QString TBTVcc::BiboName() const
{
    return QStringLiteral("Vcc (+5V)");
}

void TBTVcc::ErsetzeEingangsnamen() {}

void TBTVcc::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTVcc::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 80, LogikMitteX(*this) - 22, LogikMitteY(*this) - 38, QStringLiteral("+"));
}

void TBTVcc::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBTVcc", 0, 1);
}

void TBTVcc::Simuliere() {}

bool TBTVcc::PassKern(TPassKernBau& Bau)
{
    Bau.OhnePass();
    return true;
}

void TBTVcc::Reset()
{
    // Nothing later in the run refreshes this level.
    SetBoolean(0, true);
}
