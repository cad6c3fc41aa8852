/*
 * Switches numbers through a changeover contact, in two mirrored forms. Both constructors go
 * through one setup helper and both Paint methods draw the same contact symbol over the box of the
 * base class. Simuliere reads the select input as a level and the values as extended numbers, and
 * keeps nothing from one pass to the next. Pin labels and pin indices must agree, since Simuliere
 * addresses pins by index alone.
 */
#include "components/logic/relais.h"

#include "components/logic/logikbits.h"

#include <QPainter>

namespace {

// The pin counts given here must match those the same class passes to LogikPruefePins after
// reading a record: 3 and 1, or 2 and 2.
void relaisEinrichten(TIOBauteil& B, int32_t Eingaenge, int32_t Ausgaenge, int32_t Hilfe)
{
    B.SetEingangsAnz(Eingaenge);
    B.SetAusgangsAnz(Ausgaenge);
    B.FrontplattenTyp.clear();
    B.Praefix = QStringLiteral("REL");
    B.HasteDialog = false;
    B.WillsteTakt = false;
    B.HelpContext = Hilfe;
}

// The contact: a box, the blade across it and a lead on either side, 14 units above the centre.
void relaisSymbol(QPainter& aCanvas, const TIOBauteil& B)
{
    const int x = LogikMitteX(B);
    // With the shift of 14 the box reaches from 54 units above the centre to 26 below it.
    const int y = LogikMitteY(B) - 14;
    LogikSymbolLinie(aCanvas, B,
                     {QPoint(x - 20, y - 40), QPoint(x + 20, y - 40), QPoint(x + 20, y + 40), QPoint(x - 20, y + 40),
                      QPoint(x - 20, y - 40)},
                     3);
    LogikSymbolLinie(aCanvas, B, {QPoint(x - 20, y + 20), QPoint(x + 18, y - 18)}, 2);
    LogikSymbolLinie(aCanvas, B, {QPoint(x - 20, y), QPoint(x - 30, y)}, 2);
    LogikSymbolLinie(aCanvas, B, {QPoint(x + 20, y), QPoint(x + 30, y)}, 2);
}

} // namespace

// --- two inputs, one output ---

TBTRelais::TBTRelais()
{
    SetKlassenName(QStringLiteral("TBTRelais"));
    relaisEinrichten(*this, 3, 1, 18420);
}

QString TBTRelais::BiboName() const
{
    return SprachText("Relais\r2 Eingänge", "Relay\r2 Inputs", "Relais\r2 entrées");
}

void TBTRelais::ErsetzeEingangsnamen()
{
    const char* const namen[] = {"E0", "E1", "SEL"};
    // Bounded by the pins present as well as by the names, so another pin count overruns neither.
    for (size_t i = 0; i < E_Pin.size() && i < 3; ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTRelais::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("A");
}

void TBTRelais::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    relaisSymbol(aCanvas, *this);
}

void TBTRelais::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBTRelais", 3, 1);
}

void TBTRelais::Simuliere()
{
    // The level on SEL becomes the index of the input to read: high gives 1 (E1), low gives 0
    // (E0). The input not selected is not read at all.
    SetExtended(0, GetExtended(GetBoolean(2) ? 1 : 0));
}

// --- one input, two outputs ---

TBTRelais_2::TBTRelais_2()
{
    SetKlassenName(QStringLiteral("TBTRelais_2"));
    relaisEinrichten(*this, 2, 2, 18422);
}

QString TBTRelais_2::BiboName() const
{
    return SprachText("Relais\r2 Ausgänge", "Relay\r2 Outputs", "Relais\r2 sorties");
}

void TBTRelais_2::ErsetzeEingangsnamen()
{
    const char* const namen[] = {"E", "SEL"};
    for (size_t i = 0; i < E_Pin.size() && i < 2; ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTRelais_2::ErsetzeAusgangsnamen()
{
    // Labels run against the index: with two outputs, pin 0 is A1 and pin 1 is A0. Simuliere
    // relies on this order.
    const auto n = static_cast<int32_t>(A_Pin.size());
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = QStringLiteral("A%1").arg(n - 1 - i);
}

void TBTRelais_2::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    relaisSymbol(aCanvas, *this);
}

void TBTRelais_2::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBTRelais_2", 2, 2);
}

void TBTRelais_2::Simuliere()
{
    // Both outputs are written in every pass, so the one just deselected drops to 0 and does not
    // keep its last value.
    const long double e = GetExtended(0);
    const bool sel = GetBoolean(1);
    SetExtended(1, sel ? 0.0L : e); // A0, drawn on top
    SetExtended(0, sel ? e : 0.0L); // A1
}
