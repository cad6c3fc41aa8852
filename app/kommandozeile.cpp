/*
 * Derives start settings from the system locale, the argument list and the program's file name;
 * the separators go into shared variables, the other results are returned.
 */
#include "app/kommandozeile.h"

#include "base/publics.h"

#include <QFileInfo>
#include <QLocale>

QChar BereinigterTausenderTrenner(QChar Tausender, QChar Dezimal)
{
    if (Tausender != Dezimal)
        return Tausender;
    return Dezimal == QLatin1Char('.') ? QChar(0x2019) : QLatin1Char('.');
}

void InitTrennzeichen()
{
    const QLocale locale = QLocale::system();
    // The emptiness test guards at(0), which needs at least one character; of a longer separator
    // only the first is kept.
    DecimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0);
    ThousandSeparator = locale.groupSeparator().isEmpty() ? QLatin1Char(' ') : locale.groupSeparator().at(0);
    ThousandSeparator = BereinigterTausenderTrenner(ThousandSeparator, DecimalSeparator);
}

TKommandozeile WerteKommandozeileAus(const QStringList& Parameter)
{
    TKommandozeile k;
    if (Parameter.isEmpty())
        return k;
    QString text = Parameter.join(QLatin1Char(' '));
    // Compared without upper-casing the text, whose length that could change ("ß").
    const qsizetype pos = text.indexOf(QLatin1String(" /RUN"), 0, Qt::CaseInsensitive);
    if (pos >= 0) {
        k.AutoRun = true;
        // Five characters cover the blank and "/RUN", so "a.mod /RUN" leaves "a.mod".
        text.remove(pos, 5);
    }
    k.Datei = text;
    return k;
}

bool IstCompiliertesProgramm(const QString& ProgrammDatei)
{
    // The folder is dropped first: "/opt/x/Tessel40" gives "tessel40", the editor.
    const QString name = QFileInfo(ProgrammDatei).fileName().toLower();
    return name != QLatin1String("tessel40") && name != QLatin1String("tessel40.exe");
}
