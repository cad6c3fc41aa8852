/*
 * Computes one output from a formula typed as text. The text is normalised and compiled for the
 * current number of inputs, and a pass runs the compiled program only when an input differs from
 * the stored ones. Changing the formula or the count needs a new compilation, which also marks the
 * stored inputs as invalid.
 */
#include "components/analog/formel.h"

#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"

#include <cstring>

TBTFormel::TBTFormel()
{
    SetKlassenName(QStringLiteral("TBTFormel"));
    Praefix = QStringLiteral("FRM");
    HasteDialog = true;
    HelpContext = 18500;
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
}

TBTFormel::~TBTFormel() = default;

QString TBTFormel::BiboName() const { return SprachText("Formel\runiversell", "Formula", "Formule"); }

void TBTFormel::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QLatin1Char('E') + QString::number(i);
}

void TBTFormel::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("A");
}

void TBTFormel::SetEingangsAnz(int32_t Anz)
{
    // Compared before the base call, after which the counts would be equal. The constructor also
    // comes through here, with an empty formula, so nothing is compiled then.
    const bool anders = Anz != EingangsAnz();
    TGrundBT::SetEingangsAnz(Anz);
    // Which names are inputs depends on the count.
    if (anders && !fFormel.isEmpty())
        Uebersetzen();
}

void TBTFormel::SetFormel(const QString& f)
{
    // "e0*1,5" is stored as "E0*1.5".
    fFormel = f.toUpper().replace(QLatin1Char(','), QLatin1Char('.'));
    Uebersetzen();
}

// Has to follow each change of text or count. The stored inputs belong to the old program, so the
// next pass must evaluate even if they are the same.
void TBTFormel::Uebersetzen()
{
    fProgramm = std::make_unique<TFormelProgramm>(fFormel.toStdString(), EingangsAnz());
    fGueltig = false;
}

void TBTFormel::Reset()
{
    SetExtended(0, 0);
    fGueltig = false;
    // The output was just set to 0; a result reported as unchanged in the next pass would leave
    // that 0 standing.
    if (fProgramm)
        fProgramm->Vergessen();
}

void TBTFormel::Simuliere()
{
    if (!fProgramm || fProgramm->Art() == TFormelProgramm::TArt::Leer)
        return;
    const int32_t n = std::min<int32_t>(EingangsAnz(), MaxEingaenge);
    bool gleich = fGueltig;
    for (int32_t k = 0; k < n; ++k) {
        // A plain connected input is compared as bytes where it lies: no trip through the
        // floating-point registers on the path of unchanged inputs.
        const TBauteilPin& p = *E_Pin[size_t(k)];
        const TBauteilPin* q = p.ConnectedTo;
        long double x;
        const long double* wert = &x;
        if (q && !p.Invertiert && !q->Text.istText())
            wert = &q->Value.Ref();
        else
            x = GetExtended(k);
        // Only 10 bytes are compared because the rest of an x87 long double is padding with no
        // fixed content. Once one input differs, the later ones are copied without comparing: if
        // E2 of E0 to E3 changed, E0 and E1 already match, E2 and E3 are stored, and fAlt is
        // complete.
        if (!gleich || std::memcmp(wert, &fAlt[size_t(k)], 10) != 0) {
            gleich = false;
            std::memcpy(&fAlt[size_t(k)], wert, 10);
        }
    }
    if (gleich)
        return;
    fGueltig = true;
    // Inputs whose number texts stay the same leave the result the same.
    bool unveraendert = false;
    const long double w = fProgramm->Auswerten(fAlt.data(), &unveraendert);
    if (!unveraendert)
        SetExtended(0, w);
}

void TBTFormel::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteString(fFormel);
}

void TBTFormel::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The counts are checked before compiling, since Uebersetzen uses the number of inputs.
    EingangsAnzahlPruefen(*this, 1, MaxEingaenge);
    PinAnzahlPruefen(*this, EingangsAnz(), 1);
    fFormel = r.ReadString();
    Uebersetzen();
}

int32_t TBTFormel::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    int32_t anzahl = EingangsAnz();
    QString formel = fFormel;
    // The number of inputs can be edited only while no simulation runs and the program is not a
    // compiled one.
    if (!SimLaeuft && !CompiledFlag)
        dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Eingänge")), &anzahl, 1, MaxEingaenge, 64);
    dlg.Sheet().AddEditProp(Translate(QStringLiteral("Formel")), &formel, 0, 250);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    fFormel = formel.toUpper().replace(QLatin1Char(','), QLatin1Char('.'));
    // The base version is called so that the formula is compiled once, below, with the new text
    // and the new count together.
    if (anzahl >= 1 && anzahl <= MaxEingaenge && anzahl != EingangsAnz())
        TGrundBT::SetEingangsAnz(anzahl);
    Uebersetzen();
    return ergebnis;
}

QString TBTFormel::HintText() const
{
    if (fFormel.isEmpty())
        return TGrundBT::HintText();
    return TGrundBT::HintText() + QLatin1Char('\r') + fFormel;
}

void TBTFormel::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    if (EingangsAnz() == 1)
        SymbolText(aCanvas, *this, 52, cx - 18, cy - 38, QStringLiteral("F"));
    else
        SymbolText(aCanvas, *this, 80, cx - 20, cy - 50, QStringLiteral("F"));
}
