/*
 * Supplies the logic components with a captioned dialog, a line drawer for their symbols, the
 * conversion of seconds into counter counts and the text of a number.
 */
#include "components/logic/logikbauteil.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

TLogikDialog::TLogikDialog(TIOBauteil& B, TTitel Titel)
    : TBauteilDialog(B, Titel == TitelBiboName ? B.BiboName() : B.getName())
{
}

void LogikSymbolLinie(QPainter& aCanvas, const TIOBauteil& B, std::initializer_list<QPoint> Punkte, int Breite)
{
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(B), Breite, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawPolyline(QPolygon(QList<QPoint>(Punkte)));
    aCanvas.restore();
}

int64_t LogikZaehlerFrequenz()
{
    // A QPCFrequenz still at 0 would make callers that divide by the result divide by zero.
    return QPCFrequenz > 0 ? QPCFrequenz : platform::perfFrequency();
}

int64_t LogikSekundenInZaehlern(long double Sekunden)
{
    // At 10000000 counts per second, 0.05 s gives 500000 counts.
    return static_cast<int64_t>(std::llround(Sekunden * static_cast<long double>(LogikZaehlerFrequenz())));
}

QString LogikZahlText(long double x)
{
    return LocalizeDecimalSeparator(QString::number(static_cast<double>(x), 'g', 15));
}
