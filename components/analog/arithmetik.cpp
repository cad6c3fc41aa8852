/*
 * Folds the inputs of a component into one output, from input 0 upwards, with one subclass per
 * operation. TBTArithmetik sets up pins, labels, dialog and record check; the subclasses hand it
 * prefix, help number and symbol and add their class name, caption and pass. No value is carried
 * from one pass to the next, so the computed output depends on the present inputs alone.
 */
#include "components/analog/arithmetik.h"

#include "core/bauteilhilfen.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QStringList>

// Only the pointer to Symbol is kept and read again in Paint, so the text must outlive the
// component; the string literals passed below do.
TBTArithmetik::TBTArithmetik(const char* aPraefix, int32_t aHelpContext, const char* Symbol) : fSymbol(Symbol)
{
    SetEingangsAnz(MinEingaenge);
    SetAusgangsAnz(1);
    Praefix = QString::fromLatin1(aPraefix);
    HasteDialog = true;
    HelpContext = aHelpContext;
}

void TBTArithmetik::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QLatin1Char('E') + QString::number(i);
}

void TBTArithmetik::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("A");
}

void TBTArithmetik::Reset() { SetExtended(0, 0); }

void TBTArithmetik::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    EingangsAnzahlPruefen(*this, MinEingaenge, MaxEingaenge);
    // The line above has bounded the input count, so it is passed back unchanged and only the
    // output count is really tested here.
    PinAnzahlPruefen(*this, EingangsAnz(), 1);
}

int32_t TBTArithmetik::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    return EingangsAnzahlZeigen(dlg, *this, MinEingaenge, MaxEingaenge);
}

void TBTArithmetik::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    SymbolText(aCanvas, *this, 80, cx - 20, cy - 50, QString::fromLatin1(fSymbol));
}

TBTAdd::TBTAdd() : TBTArithmetik("ADD", 18465, "+") { SetKlassenName(QStringLiteral("TBTAdd")); }
QString TBTAdd::BiboName() const { return SprachText("Addierer", "Addition", "Addition"); }

void TBTAdd::Simuliere()
{
    long double s = 0;
    const int32_t n = EingangsAnz();
    for (int32_t i = 0; i < n; ++i)
        s += GetExtended(i);
    SetExtended(0, s);
}

TBTSub::TBTSub() : TBTArithmetik("SUB", 18470, "-") { SetKlassenName(QStringLiteral("TBTSub")); }
QString TBTSub::BiboName() const { return SprachText("Subtrahierer", "Subtraction", "Soustraction"); }

void TBTSub::Simuliere()
{
    // Input 0 is the minuend, so the loop starts at 1: inputs 10, 3 and 2 give 5.
    long double s = GetExtended(0);
    const int32_t n = EingangsAnz();
    for (int32_t i = 1; i < n; ++i)
        s -= GetExtended(i);
    SetExtended(0, s);
}

TBTMul::TBTMul() : TBTArithmetik("MUL", 18475, "*") { SetKlassenName(QStringLiteral("TBTMul")); }
QString TBTMul::BiboName() const { return SprachText("Multiplizierer", "Multiplication", "Multiplication"); }

void TBTMul::Simuliere()
{
    long double s = GetExtended(0);
    const int32_t n = EingangsAnz();
    for (int32_t i = 1; i < n; ++i)
        s *= GetExtended(i);
    SetExtended(0, s);
}

TBTDiv::TBTDiv() : TBTArithmetik("DIV", 18480, "/") { SetKlassenName(QStringLiteral("TBTDiv")); }
QString TBTDiv::BiboName() const { return SprachText("Dividierer", "Division", "Division"); }

void TBTDiv::Simuliere()
{
    long double s = GetExtended(0);
    const int32_t n = EingangsAnz();
    for (int32_t i = 1; i < n; ++i) {
        const long double d = GetExtended(i);
        // Tested before each division, so inputs 100, 5 and 0 give 1e12 although 100 / 5 was
        // already computed. Only zero itself counts, with either sign; a tiny divisor divides
        // normally.
        if (d == 0) {
            // The remaining inputs are not read.
            SetExtended(0, DurchNull);
            return;
        }
        s /= d;
    }
    SetExtended(0, s);
}
