#include "components/analog/analogbauteil.h"

#include "core/propdialog.h"
#include "core/proprows.h"
#include "core/publics.h"
#include "core/translate.h"
#include "core/typedstream.h"

#include <QPainter>

QColor AnalogSymbolFarbe(const TIOBauteil& B) { return B.istMarkiert() ? QColor(Qt::red) : B.FunctionColor; }

void AnalogSymbolText(QPainter& aCanvas, const TIOBauteil& B, int Hoehe, int X, int Y, const QString& Text)
{
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("ARIAL"), Hoehe));
    aCanvas.setPen(AnalogSymbolFarbe(B));
    aCanvas.setBackgroundMode(Qt::TransparentMode);
    aCanvas.drawText(QPoint(X, Y + aCanvas.fontMetrics().ascent()), Text);
    aCanvas.restore();
}

QString AnalogStandbySektion(const TIOBauteil& B, const QString& S)
{
    return S + QLatin1Char('.') + B.Praefix + QString::number(B.PRIndex());
}

TAnalogDialog::TAnalogDialog(TIOBauteil& B, const QString& Caption) : fBauteil(B), fName(B.getName())
{
    Default_Dlg->Caption = Caption;
    Default_Dlg->HelpContext = B.HelpContext;
}

TPropSheet& TAnalogDialog::Sheet() { return Default_Dlg->PropScrollBox(); }

void TAnalogDialog::Optionen()
{
    if (SimLaeuft || CompiledFlag)
        return;
    TPropSheet& s = Sheet();
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddEditProp(Translate(QStringLiteral("Name")), &fName, 0, 120);
    s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &fBauteil.RunTimeEditable);
    fMitOptionen = true;
}

int32_t TAnalogDialog::Zeigen()
{
    const QString vorher = fName;
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // An untouched name keeps following the palette name of the current language.
    if (ergebnis == 1 && fMitOptionen && fName != vorher)
        fBauteil.setName(fName);
    return ergebnis;
}

void AnalogPinAnzahlPruefen(const TIOBauteil& B, int32_t MinEin, int32_t MaxEin, int32_t Aus)
{
    if (B.EingangsAnz() < MinEin || B.EingangsAnz() > MaxEin)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Eingänge (%1)").arg(B.EingangsAnz()));
    if (B.AusgangsAnz() != Aus)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Ausgänge (%1)").arg(B.AusgangsAnz()));
}
