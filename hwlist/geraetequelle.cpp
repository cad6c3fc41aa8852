/*
 * Converts the device list from tab-separated text into a dBase table. leseGeraeteQuelle maps the
 * text columns to TFeld by name, so their order is free, and collects devices with their driver
 * classes; schreibeGeraeteTabelle takes the devices alone and writes them in the fixed field
 * order. Both build their result aside and put it in place at the end, so a failure leaves the
 * caller's rows or the old table as they were.
 */
#include "hwlist/geraetequelle.h"

#include "base/dateifehler.h"
#include "platform/ansicodepage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <shapefil.h>

namespace {

// Field widths of the written table; the reader takes any.
constexpr int FeldBreite[FeldAnzahl] = {30, 50, 15, 5, 5, 5, 5, 5, 5, 5, 60, 10, 10, 10, 10, 1};

// The names must match exactly, case included. The caller also uses -1 for KLASSEN, so it has to
// tell that column from an unknown one itself.
int feldNummer(const QString& name)
{
    for (int f = 0; f < FeldAnzahl; ++f)
        if (name == QLatin1String(feldName(static_cast<TFeld>(f))))
            return f;
    return -1;
}

} // namespace

// Both ways use UTC, so the day doesn't depend on the machine's time zone: 86400 gives 2 January
// 1970. An unset or non-numeric variable leaves ok false and today is used.
QDate GeraeteTabellenDatum()
{
    bool ok = false;
    const qint64 sekunden = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    return ok ? QDateTime::fromSecsSinceEpoch(sekunden, Qt::UTC).date() : QDateTime::currentDateTimeUtc().date();
}

bool leseGeraeteQuelle(const QString& datei, std::vector<TGeraeteQuelle>& zeilen, QString& fehler)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fehler = QStringLiteral("%1: %2").arg(datei, DateiFehlerGrund(f));
        return false;
    }
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    std::vector<int> spalten; // field per column; -1 for KLASSEN
    std::vector<TGeraeteQuelle> neu;
    int nr = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        // Comments and blank lines count too, so the number in a message is the line an editor
        // shows.
        ++nr;
        if (text.startsWith(QLatin1Char('#')) || text.trimmed().isEmpty())
            continue;
        // The line is split untrimmed: empty cells at its end must still count towards the number
        // of columns.
        const QStringList zellen = text.split(QLatin1Char('\t'));
        auto falsch = [&](const QString& was) {
            fehler = QStringLiteral("%1:%2: %3").arg(datei).arg(nr).arg(was);
            return false;
        };
        if (spalten.empty()) {
            for (const QString& z : zellen) {
                const int n = z == QLatin1String("KLASSEN") ? -1 : feldNummer(z);
                if (n < 0 && z != QLatin1String("KLASSEN"))
                    return falsch(QStringLiteral("unbekannte Spalte \"%1\"").arg(z));
                spalten.push_back(n);
            }
            continue;
        }
        if (zellen.size() != qsizetype(spalten.size()))
            return falsch(QStringLiteral("%1 Zellen statt %2").arg(zellen.size()).arg(spalten.size()));
        TGeraeteQuelle q;
        q.zeile = nr;
        q.geraet.satz = int(neu.size());
        for (size_t i = 0; i < spalten.size(); ++i) {
            if (spalten[i] < 0)
                q.klassen = zellen[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            else
                q.geraet.zelle[spalten[i]] = zellen[i].trimmed();
        }
        // Also catches a table that has no KLASSEN column at all.
        if (q.klassen.isEmpty())
            return falsch(QStringLiteral("keine Treiberklasse"));
        neu.push_back(std::move(q));
    }
    zeilen = std::move(neu);
    return true;
}

bool schreibeGeraeteTabelle(const QString& datei, const std::vector<TGeraet>& geraete, QString& fehler)
{
    // All cells are checked before anything is created on disk. The length is taken after
    // conversion because field widths count bytes of the ANSI text.
    for (const TGeraet& g : geraete)
        for (int f = 0; f < FeldAnzahl; ++f)
            if (platform::toAnsi(g.zelle[f]).size() > FeldBreite[f]) {
                fehler = QStringLiteral("\"%1\" ist länger als das Feld %2 (%3 Zeichen)")
                             .arg(g.zelle[f], QLatin1String(feldName(static_cast<TFeld>(f))))
                             .arg(FeldBreite[f]);
                return false;
            }
    // shapelib names the file itself: write in a folder of our own beside the target, then rename.
    const QFileInfo ziel(datei);
    // Being beside the target keeps the rename within one file system. The folder removes itself
    // and any leftover on each way out.
    QTemporaryDir ordner(ziel.dir().filePath(QStringLiteral("DEVICES_XXXXXX")));
    if (!ordner.isValid()) {
        fehler = QStringLiteral("%1: %2").arg(ziel.absolutePath(), DateiFehlerGrund(QFileDevice::WriteError, ordner.errorString()));
        return false;
    }
    const QString neu = ordner.filePath(QStringLiteral("neu.dbf"));
    DBFHandle h = DBFCreate(QFile::encodeName(neu).constData());
    bool gut = h != nullptr;
    if (gut) {
        const QDate tag = GeraeteTabellenDatum();
        // The year is passed as years since 1900, so 2024 becomes 124.
        DBFSetLastModifiedDate(h, tag.year() - 1900, tag.month(), tag.day());
    }
    // DBFAddField returns the new field's index, or -1; comparing it with f also makes sure that
    // the file's columns follow TFeld, which the record loop relies on.
    for (int f = 0; gut && f < FeldAnzahl; ++f)
        gut = DBFAddField(h, feldName(static_cast<TFeld>(f)), FTString, FeldBreite[f], 0) == f;
    for (int s = 0; gut && s < int(geraete.size()); ++s)
        for (int f = 0; gut && f < FeldAnzahl; ++f)
            gut = DBFWriteStringAttribute(h, s, f, platform::toAnsi(geraete[s].zelle[f]).constData()) != 0;
    // Closing writes out what shapelib still holds, so it must come before the rename.
    if (h)
        DBFClose(h);
    if (!gut || std::rename(QFile::encodeName(neu).constData(), QFile::encodeName(datei).constData()) != 0) {
        fehler = QStringLiteral("\"%1\" kann nicht geschrieben werden.").arg(datei);
        return false;
    }
    return true;
}
