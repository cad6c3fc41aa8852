#pragma once
// The table element: a grid of recorded values, one column per channel, then a time and a date
// column. The table component writes its rows straight into the grid; the rows live in a ring,
// so dropping the oldest one at the cap costs no copying, and the view is told of changes at
// display rate, not per row. The element exports the table as a text file, copies it to the
// clipboard and hands it to a spreadsheet, a word processor or a text editor.

#include "base/format.h"
#include "panel/fp_element.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTemporaryDir;
namespace platform {
class IniFile;
}

// The programs the table is handed to, each a command line of the settings: a program and its
// own arguments, split as a shell would split them but never run by one; the template (when
// there is one) and the table's file follow as arguments of their own.
struct TTabellenProgramme {
    QString Tabellenkalkulation = QStringLiteral("libreoffice --calc");
    QString Textverarbeitung = QStringLiteral("libreoffice --writer");
    QString Texteditor = QStringLiteral("xdg-open");
};
TTabellenProgramme& TabellenProgramme();
// Keys "Tabellenkalkulation", "Textverarbeitung" and "Texteditor" of [OPTIONS]; missing ones
// keep the defaults.
void TabellenProgrammeLesen(const platform::IniFile& f);

// The cells: header row 0 and the data rows 1 .. RowCount-1, the data rows in a ring.
class TTabellenModell : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTabellenModell(QObject* parent = nullptr);

    int32_t RowCount() const { return 1 + fAnzahl; }
    int32_t ColCount() const { return int32_t(fKopf.size()); }
    // At least one data row stays; new rows are empty.
    void SetRowCount(int32_t n);
    void SetColCount(int32_t n);
    const QString& Cell(int32_t c, int32_t r) const;
    void SetCell(int32_t c, int32_t r, const QString& s);
    // Row 1 (the oldest) goes in constant time; the only data row is emptied instead.
    void DeleteRow(int32_t r);
    // One empty row at the end.
    void AddRow();

    // What the view sees changes only here, called at display rate.
    void Melden();
    bool Geaendert() const { return fGeaendert; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::function<void()> OnGeaendert;

private:
    std::vector<QString>& zeile(int32_t r) { return fRing[(fKopfIndex + size_t(r - 1)) % fRing.size()]; }
    const std::vector<QString>& zeile(int32_t r) const { return fRing[(fKopfIndex + size_t(r - 1)) % fRing.size()]; }
    void geaendert();

    std::vector<QString> fKopf;
    std::vector<std::vector<QString>> fRing;
    size_t fKopfIndex = 0;
    int32_t fAnzahl = 1;
    // The counts the view was last told.
    int32_t fGemeldetZeilen = 1;
    int32_t fGemeldetSpalten = 0;
    bool fGeaendert = false;
};

class TMyStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TMyStringGrid(QWidget* parent = nullptr);

    int32_t RowCount() const { return Modell.RowCount(); }
    void SetRowCount(int32_t n) { Modell.SetRowCount(n); }
    int32_t ColCount() const { return Modell.ColCount(); }
    void SetColCount(int32_t n);
    const QString& Cells(int32_t c, int32_t r) const { return Modell.Cell(c, r); }
    void SetCell(int32_t c, int32_t r, const QString& s) { Modell.SetCell(c, r, s); }
    virtual void DeleteRow(int32_t r) { Modell.DeleteRow(r); }
    void AddRow() { Modell.AddRow(); }

    int32_t ColWidth(int32_t c) const;
    void SetColWidth(int32_t c, int32_t w);
    int32_t DefaultRowHeight() const;
    void SetDefaultRowHeight(int32_t h);
    // The last row comes into view at the next update of the view.
    void ZeigeLetzteZeile() { fZumEnde = true; }

    QRgb SchriftFarbe() const;
    void SetSchriftFarbe(QRgb c);
    QRgb ZellFarbe() const;
    void SetZellFarbe(QRgb c);
    QRgb TitelFarbe() const { return fTitelFarbe; }
    void SetTitelFarbe(QRgb c);

    // Brings the view up to the cells now (the display timer does it otherwise).
    void Aktualisieren();

    TTabellenModell Modell;
    // View updates so far; the panel tests count them.
    uint32_t Aktualisierungen = 0;

private:
    std::vector<int32_t> fBreiten;
    QRgb fTitelFarbe;
    bool fZumEnde = false;
    QTimer fAnzeigeTakt;
};

class TTabelle : public TFP_Element {
    Q_OBJECT
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    static constexpr int MaxKanal = 64;

    explicit TTabelle(QWidget* AOwner = nullptr);
    ~TTabelle() override;

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetHintergrundfarbe(QRgb C) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    int16_t Kanal() const { return fKanal; }
    // Channel headers stay; the time and date headers move behind the new last channel.
    void SetKanal(int16_t Value);
    // Header row and one empty row.
    void TabReset();
    // The table as tab-separated lines: the header line, then one line per data row.
    void GenerateClipboardStrings(QStringList& Data) const;
    void AssignFormatToAllChannels(const TFormat& Sender);
    void SetSchrift(const QFont& f);

    void CopyToClipboard();
    // "Exportieren": asks for a file, then SpeichereText.
    void SaveAsText();
    // Writes the table with ";" between the cells; false with a message naming the file.
    bool SpeichereText(const QString& Datei);
    // The clipboard already holds the table; these hand it to the programs of the settings.
    void ExportToExcel();
    void ExportToWord();
    void ExportToNotepad();
    void MenuItemClick(int Tag);
    void HotKeyDown(int32_t Action);
    void HotKeyUp(int32_t Action);

    // The file text of the export, ";" between the cells, lines ending in CR LF.
    QString ExportText() const;
    // The last file handed to a program (in the element's own temporary folder).
    QString LetzteUebergabe() const { return fLetzteUebergabe; }

    QString WordTemplate;
    QString ExcelTemplate;
    int16_t fKanal = 1;
    std::array<TFormat, MaxKanal + 1> Formate;
    TMyStringGrid* Tab = nullptr;
    QFont Schrift;
    std::function<void(TTabelle*)> OnAdd;
    QMenu* Menue = nullptr;
    // The last failure reported to the user.
    QString LetzteMeldung;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A double click on the grid opens the dialog as one on the element does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void zeilenHoeheSetzen();
    void gitterAusrichten();
    // The table as a file of its own for a program; empty after a reported failure.
    QString uebergabeDatei(const QString& Name, const QByteArray& Inhalt);
    void uebergeben(const QString& Befehl, const QString& Vorlage, const QString& Datei);
    void melden(const QString& Text);

    std::unique_ptr<QTemporaryDir> fUebergabeOrdner;
    int fUebergaben = 0;
    QString fLetzteUebergabe;
};
