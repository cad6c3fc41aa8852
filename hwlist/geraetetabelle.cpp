/*
 * Holds the device table in memory and keeps it in step with its dBase file. lade checks the
 * header, reads the records into geraete_ and remembers the file name, which schreibe needs later.
 * auswahl returns indexes into geraete_, and schreibe takes such an index back to change one cell.
 * An edit goes to a copy of the file, then replaces the file, then reaches memory, so a failure on
 * the way leaves both old states standing. fehler_ carries the reason for a failed load or save.
 */
#include "hwlist/geraetetabelle.h"

#include "base/dateifehler.h"
#include "base/translate.h"
#include "platform/ansicodepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <shapefil.h>

namespace {

// In TFeld order, since the enum value is the index. The order in a file may differ, as lade looks
// the columns up by name.
constexpr const char* FeldNamen[FeldAnzahl] = {
    "MANUFACT", "BORD", "CONNECTION", "DI", "DO", "PIO", "AI", "AO", "REL", "COUNT", "OTHER",
    "DIGITAL", "DMM", "VORRAK", "SCOPEWELL", "ALT"};

// Closes the table on each way out of a scope; unique_ptr doesn't call it for a null handle.
struct DbfSchliessen {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
using DbfHandle = std::unique_ptr<DBFInfo, DbfSchliessen>;

// Reads up to four bytes, lowest first, starting from the last: 2C 01 gives 1, then 1 * 256 + 44 =
// 300. The cast keeps bytes from 80 up from being sign-extended. The caller makes sure that pos +
// bytes lies within b.
quint32 le(const QByteArray& b, int pos, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(b[pos + i]);
    return v;
}

// The header's counts and lengths against the file, before shapelib trusts them.
QString pruefeKopf(const QString& dateiName)
{
    QFile f(dateiName);
    if (!f.open(QIODevice::ReadOnly))
        return SprachText("Die Datei \"%1\" kann nicht geöffnet werden: %2", "The file \"%1\" cannot be opened: %2",
                          "Le fichier « %1 » ne peut pas être ouvert : %2")
            .arg(dateiName, DateiFehlerGrund(f));
    const qint64 groesse = f.size();
    const QByteArray kopf = f.read(32);
    const QString kaputt = SprachText("Die Tabelle \"%1\" ist beschädigt (%2).", "The table \"%1\" is damaged (%2).",
                                     "La table « %1 » est endommagée (%2).")
                              .arg(dateiName);
    if (kopf.size() < 32)
        return kaputt.arg(SprachText("Dateikopf zu kurz", "header too short", "en-tête trop court"));
    // Record count, header length and record length are widened to 64 bits, so the product below
    // can't overflow even with the largest values.
    const qint64 saetze = le(kopf, 4, 4);
    const qint64 kopfLaenge = le(kopf, 8, 2);
    const qint64 satzLaenge = le(kopf, 10, 2);
    // 33 is the least possible: the 32 bytes read above and the end mark of the field list.
    if (kopfLaenge < 33 || kopfLaenge > groesse)
        return kaputt.arg(SprachText("Kopflänge %1", "header length %1", "longueur d´en-tête %1").arg(kopfLaenge));
    if (satzLaenge < 2)
        return kaputt.arg(SprachText("Satzlänge %1", "record length %1", "longueur d´enregistrement %1").arg(satzLaenge));
    // The file may be longer than the records need, but not shorter.
    if (kopfLaenge + saetze * satzLaenge > groesse)
        return kaputt.arg(SprachText("%1 Sätze passen nicht in %2 Bytes", "%1 records do not fit into %2 bytes",
                                          "%1 enregistrements ne tiennent pas dans %2 octets").arg(saetze).arg(groesse));
    const QByteArray felder = f.read(kopfLaenge - 32);
    // Each field takes 32 bytes: a header of 545 bytes gives (545 - 33) / 32 = 16 fields, and the
    // end mark must then be at felder[512].
    const qint64 feldZahl = (kopfLaenge - 33) / 32;
    if (feldZahl < 1 || felder.size() < feldZahl * 32 + 1 || felder[int(feldZahl * 32)] != '\r')
        return kaputt.arg(SprachText("Feldliste", "field list", "liste des champs"));
    qint64 summe = 1; // the deletion flag
    for (int i = 0; i < feldZahl; ++i) {
        const char typ = felder[i * 32 + 11];
        const int breite = static_cast<quint8>(felder[i * 32 + 16]);
        if (breite == 0 || (typ != 'C' && typ != 'N' && typ != 'F' && typ != 'D' && typ != 'L'))
            return kaputt.arg(SprachText("Feld %1", "field %1", "champ %1").arg(i + 1));
        summe += breite;
    }
    // The field widths and the deletion flag must add up to the record length. The sixteen widths
    // in hwlist/geraetequelle.cpp sum to 231, so such a table has records of 232 bytes.
    if (summe != satzLaenge)
        return kaputt.arg(SprachText("Satzlänge %1 statt %2", "record length %1 instead of %2", "longueur d´enregistrement %1 au lieu de %2").arg(satzLaenge).arg(summe));
    return {};
}

DbfHandle oeffne(const QString& dateiName, const char* art)
{
    return DbfHandle(DBFOpen(QFile::encodeName(dateiName).constData(), art));
}

} // namespace

const char* feldName(TFeld feld)
{
    return FeldNamen[static_cast<int>(feld)];
}

bool TGeraeteFilter::passt(const TGeraet& g) const
{
    if (anschlussAktiv && g[TFeld::CONNECTION] != anschluss)
        return false;
    if (herstellerAktiv && g[TFeld::MANUFACT] != hersteller)
        return false;
    // Each group needs at least one filled field, and all groups must be met: with {DI, PIO} and
    // {AI}, a device with PIO and AI filled passes, one with DI and PIO but no AI doesn't. An
    // empty group lets no device through.
    for (const auto& eines : gefuellt)
        if (std::none_of(eines.begin(), eines.end(), [&](TFeld f) { return !g[f].isEmpty(); }))
            return false;
    return !(veralteteAusblenden && g.veraltet());
}

bool TGeraeteTabelle::lade(const QString& dateiName)
{
    fehler_ = pruefeKopf(dateiName);
    if (!fehler_.isEmpty())
        return false;
    const DbfHandle h = oeffne(dateiName, "rb");
    if (!h) {
        fehler_ = SprachText("Die Tabelle \"%1\" kann nicht gelesen werden.", "The table \"%1\" cannot be read.",
                             "La table « %1 » ne peut pas être lue.").arg(dateiName);
        return false;
    }
    // A field that the file lacks gets -1 here and its cells stay empty; that is no error.
    std::array<int, FeldAnzahl> spalte;
    for (int f = 0; f < FeldAnzahl; ++f)
        spalte[f] = DBFGetFieldIndex(h.get(), FeldNamen[f]);
    std::vector<TGeraet> neu(std::max(0, DBFGetRecordCount(h.get())));
    for (int s = 0; s < int(neu.size()); ++s) {
        neu[s].satz = s;
        for (int f = 0; f < FeldAnzahl; ++f) {
            if (spalte[f] < 0)
                continue;
            // The text lies in a buffer of shapelib that the next read may overwrite, so it is
            // converted at once.
            const char* text = DBFReadStringAttribute(h.get(), s, spalte[f]);
            if (text)
                neu[s].zelle[f] = platform::fromAnsi(text, qstrlen(text)).trimmed();
        }
    }
    // Reached after a complete read, so a failed load keeps the previous devices and file name.
    geraete_ = std::move(neu);
    datei_ = dateiName;
    return true;
}

std::vector<int> TGeraeteTabelle::auswahl(const TGeraeteFilter& filter, const TFeld* ordnung) const
{
    std::vector<int> zeilen;
    zeilen.reserve(geraete_.size());
    for (int i = 0; i < int(geraete_.size()); ++i)
        if (filter.passt(geraete_[i]))
            zeilen.push_back(i);
    if (ordnung) {
        const int f = static_cast<int>(*ordnung);
        // Stable, so devices with equal cells keep the table's order. Cells compare as text by
        // character code: "10" comes before "9". Without ordnung the table's order stands.
        std::stable_sort(zeilen.begin(), zeilen.end(), [&](int a, int b) {
            return geraete_[a].zelle[f] < geraete_[b].zelle[f];
        });
    }
    return zeilen;
}

bool TGeraeteTabelle::schreibe(int zeile, TFeld feld, const QString& text)
{
    if (zeile < 0 || zeile >= int(geraete_.size()))
        return false;
    const QFileInfo info(datei_);
    // Made beside the table so that the rename below stays within one file system.
    QTemporaryFile kopie(info.dir().filePath(QStringLiteral("DEVICES_XXXXXX.DBF")));
    kopie.setAutoRemove(true);
    QFile alt(datei_);
    // The byte count catches an incomplete copy. The flush matters because shapelib opens the copy
    // by name and would miss bytes still in Qt's buffer.
    if (!kopie.open() || !alt.open(QIODevice::ReadOnly) || kopie.write(alt.readAll()) != alt.size()
        || !kopie.flush()) {
        fehler_ = SprachText("\"%1\" kann nicht gespeichert werden: %2", "\"%1\" cannot be saved: %2",
                             "« %1 » ne peut pas être enregistré : %2").arg(datei_, DateiFehlerGrund(kopie));
        return false;
    }
    alt.close();
    kopie.setPermissions(QFile::permissions(datei_)); // the table keeps who may read it
    bool gut = false;
    {
        // The handle lives in a block of its own: its end closes the table and writes the changed
        // record out before the copy is renamed.
        const DbfHandle h = oeffne(kopie.fileName(), "r+b");
        const int spalte = h ? DBFGetFieldIndex(h.get(), feldName(feld)) : -1;
        gut = spalte >= 0
              && DBFWriteStringAttribute(h.get(), geraete_[zeile].satz, spalte, platform::toAnsi(text).constData());
    }
    if (!gut) {
        fehler_ = SprachText("\"%1\": das Feld %2 kann nicht geschrieben werden.", "\"%1\": the field %2 cannot be written.",
                             "« %1 » : le champ %2 ne peut pas être écrit.").arg(datei_, feldName(feld));
        return false;
    }
    kopie.close();
    // rename() replaces the old table in one step: a failed save leaves it as it was.
    if (::rename(QFile::encodeName(kopie.fileName()).constData(), QFile::encodeName(datei_).constData()) != 0) {
        fehler_ = SprachText("\"%1\" kann nicht ersetzt werden.", "\"%1\" cannot be replaced.", "« %1 » ne peut pas être remplacé.").arg(datei_);
        return false;
    }
    kopie.setAutoRemove(false);
    // Memory follows last, so the grid doesn't show a value that failed to reach the file.
    geraete_[zeile].zelle[static_cast<int>(feld)] = text;
    return true;
}

// Translates for display alone; filters and the file use the table's word. Words other than
// "Library", and language 1, come back unchanged.
QString anschlussText(const QString& wert, int sprache)
{
    if (wert == QLatin1String("Library") && (sprache == 0 || sprache == 2))
        return sprache == 0 ? QStringLiteral("Bibliothek") : QStringLiteral("Bibliothèque");
    return wert;
}
