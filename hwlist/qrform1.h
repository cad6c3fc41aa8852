#pragma once
// The printed hardware report: the window's filtered, ordered rows on A4, grouped by the
// ordering field, painted band by band (title, group header with column headings repeated on
// every page, detail lines, summary, page footer).

#include "hwlist/geraetetabelle.h"

#include <QStringList>
#include <array>
#include <optional>

class QPainter;
class QPrinter;
class QWidget;

// What the report prints besides the table: kept in a text file beside the library.
struct TBerichtTexte {
    QStringList kontakt;    // the maker's own contact block
    std::array<QStringList, 3> hersteller; // one line per device maker, by language
    std::array<QString, 3> spalten; // column explanation by language
    std::array<QString, 3> hinweis; // closing note by language
};
// Sections "[Kontakt]", "[Hersteller 0..2]", "[Spalten 0..2]", "[Hinweis 0..2]"; lines starting
// with ';' are comments. A plain "[Hersteller]" serves every language that has no section of its
// own. A missing file gives empty texts.
TBerichtTexte ladeBerichtTexte(const QString& dateiName);

class TQRForm1 {
public:
    explicit TQRForm1(const TGeraeteTabelle& tabelle) : Dbf1(tabelle) {}

    // Set by the window.
    std::vector<int> zeilen;
    std::optional<TFeld> gruppe; // no field: one group with an empty title
    bool veraltetDrucken = true;
    QString titel = QStringLiteral("Report");
    QString ueberschrift = QStringLiteral("Unterstützte Hardware / Supported hardware");
    int sprache = 1;
    TBerichtTexte texte;

    void drucke(QPrinter& printer) const;
    bool speicherePdf(const QString& dateiName) const;
    // The modal preview, from which the user prints.
    void vorschau(QWidget* parent) const;

    // Texts of the language (unknown languages print the English ones).
    QStringList schluesselTexte() const;
    QStringList veraltetTexte() const;
    QString abtastrateText() const;
    QString legendeText() const;

private:
    const TGeraeteTabelle& Dbf1;
};
