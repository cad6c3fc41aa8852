#include "components/logic/logikbauteil.h"

#include "core/format.h"
#include "core/propdialog.h"
#include "core/proprows.h"
#include "core/publics.h"
#include "core/translate.h"
#include "core/typedstream.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

QString LogikStandbySektion(const QString& S, const QString& Praefix, int32_t PRIndex)
{
    return S + QLatin1Char('.') + Praefix + QString::number(PRIndex);
}

QString LogikStandbySektion(const TIOBauteil& B, const QString& S)
{
    return LogikStandbySektion(S, B.Praefix, B.PRIndex());
}

QString LogikStandbyLeseSektion(const platform::IniFile& f, const TIOBauteil& B, const QString& S,
                                std::initializer_list<QString> AnderePraefixe)
{
    const QString eigene = LogikStandbySektion(B, S);
    if (f.sectionExists(eigene))
        return eigene;
    for (const QString& p : AnderePraefixe) {
        if (p == B.Praefix)
            continue;
        const QString andere = LogikStandbySektion(S, p, B.PRIndex());
        if (f.sectionExists(andere))
            return andere;
    }
    return eigene;
}

TLogikDialog::TLogikDialog(TIOBauteil& B, TTitel Titel)
    : fBauteil(B), fName(B.getName())
{
    Default_Dlg->Caption = Titel == TitelBiboName ? B.BiboName() : fName;
    Default_Dlg->HelpContext = B.HelpContext;
}

TPropSheet& TLogikDialog::Sheet()
{
    return Default_Dlg->PropScrollBox();
}

void TLogikDialog::Optionen()
{
    if (SimLaeuft || CompiledFlag)
        return;
    TPropSheet& s = Sheet();
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddEditProp(Translate(QStringLiteral("Name")), &fName, 0, 120);
    s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &fBauteil.RunTimeEditable);
    fMitOptionen = true;
}

int32_t TLogikDialog::Zeigen()
{
    const QString vorher = fName;
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // Only a name the user changed is taken over, so an untouched one keeps following the
    // palette name of the current language.
    if (ergebnis == 1 && fMitOptionen && fName != vorher)
        fBauteil.setName(fName);
    return ergebnis;
}

QColor LogikSymbolFarbe(const TIOBauteil& B)
{
    return B.istMarkiert() ? QColor(Qt::red) : B.FunctionColor;
}

void LogikSymbolText(QPainter& aCanvas, const TIOBauteil& B, int Hoehe, int X, int Y, const QString& Text)
{
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), Hoehe));
    aCanvas.setPen(LogikSymbolFarbe(B));
    aCanvas.setBackgroundMode(Qt::TransparentMode);
    aCanvas.drawText(QPoint(X, Y + aCanvas.fontMetrics().ascent()), Text);
    aCanvas.restore();
}

void LogikSymbolLinie(QPainter& aCanvas, const TIOBauteil& B, std::initializer_list<QPoint> Punkte, int Breite)
{
    aCanvas.save();
    aCanvas.setPen(QPen(LogikSymbolFarbe(B), Breite, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawPolyline(QPolygon(QList<QPoint>(Punkte)));
    aCanvas.restore();
}

int64_t LogikZaehlerFrequenz()
{
    return QPCFrequenz > 0 ? QPCFrequenz : platform::perfFrequency();
}

int64_t LogikSekundenInZaehlern(long double Sekunden)
{
    return static_cast<int64_t>(std::llround(Sekunden * static_cast<long double>(LogikZaehlerFrequenz())));
}

void LogikPinAnzahlPruefen(const TIOBauteil& B, int32_t Eingaenge, int32_t Ausgaenge)
{
    if (B.EingangsAnz() != Eingaenge)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Eingänge (%1)").arg(B.EingangsAnz()));
    if (B.AusgangsAnz() != Ausgaenge)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Ausgänge (%1)").arg(B.AusgangsAnz()));
}

QString LogikZahlText(long double x)
{
    return LocalizeDecimalSeparator(QString::number(static_cast<double>(x), 'g', 15));
}
