/*
 * Holds the rows in a ring, shows them in a grid and hands them on to the clipboard, files, other
 * programs and the web page. A change to a cell only marks the model and starts a timer;
 * Aktualisieren then resets the view once for all changes gathered so far. The columns are the
 * fKanal value columns followed by time and date, a layout that SetKanal sets up and that export,
 * stream and dialog rely on. Text leaves the table through tabZeilen, which the callers give the
 * separator they need.
 */
#include "panel/elements/tabelle.h"
#include "base/dateifehler.h"
#include "core/benoetigtedateien.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/sharedhelpers.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/ansicodepage.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QSaveFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// How often the view is brought up to the cells at most.
constexpr int tabAnzeigeMs = 40;
// For columns that SetColCount adds; those already there keep their width.
constexpr int32_t tabStandardBreite = 64;

const QString tabKlasse = QStringLiteral("TTabelle");
// Cell returns a reference, so for an index outside the table it needs an empty string that
// outlives the call.
const QString tabLeer;

// A function, so that SprachText is asked when the heading is needed and not already at program
// start.
QString tabZeitKopf() { return SprachText("Zeit", "Time", "Heure"); }
QString tabDatumKopf() { return SprachText("Datum", "Date", "Date"); }

TTabellenProgramme& tabProgramme()
{
    static TTabellenProgramme p;
    return p;
}

} // namespace

TTabellenProgramme& TabellenProgramme() { return tabProgramme(); }

void TabellenProgrammeLesen(const platform::IniFile& f)
{
    const QString s = QStringLiteral("OPTIONS");
    TTabellenProgramme& p = tabProgramme();
    // The present value is passed as the default, so a key missing from the file leaves the
    // setting as it was.
    p.Tabellenkalkulation = f.readString(s, QStringLiteral("Tabellenkalkulation"), p.Tabellenkalkulation);
    p.Textverarbeitung = f.readString(s, QStringLiteral("Textverarbeitung"), p.Textverarbeitung);
    p.Texteditor = f.readString(s, QStringLiteral("Texteditor"), p.Texteditor);
}

// --- TTabellenModell ---

TTabellenModell::TTabellenModell(QObject* parent) : QAbstractTableModel(parent)
{
    // The ring must not be empty: DeleteRow takes the head index modulo its size, and AddRow grows
    // it by doubling.
    fRing.resize(16);
    SetColCount(2);
}

// OnGeaendert fires at the first change only; further changes stay silent until Melden has cleared
// the flag.
void TTabellenModell::geaendert()
{
    if (fGeaendert)
        return;
    fGeaendert = true;
    if (OnGeaendert)
        OnGeaendert();
}

void TTabellenModell::SetColCount(int32_t n)
{
    n = std::max(n, 1);
    fKopf.resize(size_t(n));
    // Unused slots are resized too, so a row has the right number of cells wherever it lies in the
    // ring. Fewer columns drop the contents of the last ones.
    for (auto& z : fRing)
        z.resize(size_t(n));
    geaendert();
}

void TTabellenModell::SetRowCount(int32_t n)
{
    // n counts the heading row as well, and one data row remains in any case: 5 gives 4 data rows,
    // while 2, 1 and 0 all give 1.
    const int32_t daten = std::max(n - 1, 1);
    while (fAnzahl > daten) {
        // A row leaving the table is emptied here because AddRow takes a slot into use again
        // without clearing it.
        for (QString& s : zeile(fAnzahl))
            s.clear();
        --fAnzahl;
    }
    while (fAnzahl < daten)
        AddRow();
    geaendert();
}

// Row 0 is the heading, rows 1 to fAnzahl are the data. Any other index reads as an empty string,
// and SetCell ignores it.
const QString& TTabellenModell::Cell(int32_t c, int32_t r) const
{
    if (c < 0 || c >= ColCount() || r < 0 || r > fAnzahl)
        return tabLeer;
    return r == 0 ? fKopf[size_t(c)] : zeile(r)[size_t(c)];
}

void TTabellenModell::SetCell(int32_t c, int32_t r, const QString& s)
{
    if (c < 0 || c >= ColCount() || r < 0 || r > fAnzahl)
        return;
    (r == 0 ? fKopf[size_t(c)] : zeile(r)[size_t(c)]) = s;
    geaendert();
}

void TTabellenModell::DeleteRow(int32_t r)
{
    if (r < 1 || r > fAnzahl)
        return;
    // The last remaining data row is only emptied, so the table does not fall below one.
    if (fAnzahl == 1) {
        for (QString& s : zeile(1))
            s.clear();
    } else if (r == 1) {
        for (QString& s : zeile(1))
            s.clear();
        // Dropping the oldest row only moves the head on, without shifting the others. In a ring
        // of 16 the head goes from 15 back to 0.
        fKopfIndex = (fKopfIndex + 1) % fRing.size();
        --fAnzahl;
    } else {
        // A row in the middle: the rows behind it move up by one.
        for (int32_t i = r; i < fAnzahl; ++i)
            std::swap(zeile(i), zeile(i + 1));
        // The swaps have carried the deleted row to the end. Deleting row 2 of 4 swaps 2 with 3
        // and 3 with 4, so row 4 now holds the old row 2 and is emptied for its next use.
        for (QString& s : zeile(fAnzahl))
            s.clear();
        --fAnzahl;
    }
    geaendert();
}

void TTabellenModell::AddRow()
{
    if (size_t(fAnzahl) == fRing.size()) {
        // Full: the ring doubles, its rows in order from the start.
        std::vector<std::vector<QString>> neu(fRing.size() * 2);
        // Row i + 1 goes to slot i. This has to happen before the ring and its head index are
        // replaced below, because zeile still finds the rows through the old ones.
        for (int32_t i = 0; i < fAnzahl; ++i)
            neu[size_t(i)] = std::move(zeile(i + 1));
        for (auto& z : neu)
            z.resize(fKopf.size());
        fRing = std::move(neu);
        fKopfIndex = 0;
    }
    ++fAnzahl;
    auto& z = zeile(fAnzahl);
    // Sets only the number of cells. That the row is empty rests on the clearing in SetRowCount
    // and DeleteRow.
    z.resize(fKopf.size());
    geaendert();
}

void TTabellenModell::Melden()
{
    if (!fGeaendert)
        return;
    beginResetModel();
    // The view is told these counts and not the live ones, since a Qt model may change its size
    // only between beginResetModel and endResetModel.
    fGemeldetZeilen = fAnzahl;
    fGemeldetSpalten = ColCount();
    // Cleared before endResetModel sends its signal, so a change made in reply to it is marked and
    // announced again.
    fGeaendert = false;
    endResetModel();
}

int TTabellenModell::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fGemeldetZeilen; }

int TTabellenModell::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fGemeldetSpalten; }

QVariant TTabellenModell::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // View row 0 is table row 1, because the heading is row 0 here. Rows deleted since the last
    // Melden may still be asked for, and Cell answers those with the empty string.
    return Cell(index.column(), index.row() + 1);
}

QVariant TTabellenModell::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return Cell(section, 0);
}

// --- TMyStringGrid ---

TMyStringGrid::TMyStringGrid(QWidget* parent) : QTableView(parent), fTitelFarbe(qRgb(0xF0, 0xF0, 0xF0))
{
    setModel(&Modell);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The same lower limit that SetDefaultRowHeight applies.
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A column the operator drags keeps its width over the view's updates.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int neu) {
        // Header and fBreiten get a new column count at different steps of SetColCount, hence the
        // range check.
        if (c >= 0 && size_t(c) < fBreiten.size())
            fBreiten[size_t(c)] = neu;
    });
    fAnzeigeTakt.setSingleShot(true);
    fAnzeigeTakt.setInterval(tabAnzeigeMs);
    connect(&fAnzeigeTakt, &QTimer::timeout, this, &TMyStringGrid::Aktualisieren);
    Modell.OnGeaendert = [this] {
        // A running timer is left alone. Starting it again at each change would put the update off
        // for as long as changes come faster than its interval.
        if (!fAnzeigeTakt.isActive())
            fAnzeigeTakt.start();
    };
    // The model marked itself changed in its own constructor, when OnGeaendert was still empty.
    // The Aktualisieren in this call clears that mark; without it the next change would count as
    // already announced and the timer would not start. It also fills fBreiten with the standard
    // width.
    SetColCount(2);
    SetTitelFarbe(fTitelFarbe);
}

void TMyStringGrid::SetColCount(int32_t n)
{
    Modell.SetColCount(n);
    fBreiten.resize(size_t(Modell.ColCount()), tabStandardBreite);
    Aktualisieren();
}

// Brings the view up to the model at once. The timer ends here, and so may any caller that does
// not want to wait for it.
void TMyStringGrid::Aktualisieren()
{
    fAnzeigeTakt.stop();
    // Read before Melden, which clears the mark.
    const bool neu = Modell.Geaendert();
    Modell.Melden();
    if (neu) {
        // The view forgets its column widths with every reset.
        const QSignalBlocker sperre(horizontalHeader());
        // The header's signals are blocked meanwhile, so putting the widths back does not run the
        // sectionResized handler.
        for (size_t c = 0; c < fBreiten.size(); ++c)
            horizontalHeader()->resizeSection(int(c), fBreiten[c]);
        ++Aktualisierungen;
    }
    // Scrolling comes after the reset, because only then does the view know the rows that were
    // added. The wish holds for one update.
    if (fZumEnde) {
        fZumEnde = false;
        scrollToBottom();
    }
}

int32_t TMyStringGrid::ColWidth(int32_t c) const
{
    return c >= 0 && size_t(c) < fBreiten.size() ? fBreiten[size_t(c)] : 0;
}

void TMyStringGrid::SetColWidth(int32_t c, int32_t w)
{
    if (c < 0 || size_t(c) >= fBreiten.size())
        return;
    // This stored width is the one Aktualisieren applies after a reset; setting only the header
    // would lose it at the next update.
    fBreiten[size_t(c)] = std::clamp(w, 0, MaxElementGroesse);
    const QSignalBlocker sperre(horizontalHeader());
    horizontalHeader()->resizeSection(c, fBreiten[size_t(c)]);
}

int32_t TMyStringGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TMyStringGrid::SetDefaultRowHeight(int32_t h) { verticalHeader()->setDefaultSectionSize(std::clamp(h, 4, 1000)); }

QRgb TMyStringGrid::SchriftFarbe() const { return palette().color(QPalette::Text).rgb(); }

// The cells take their text colour from the grid's palette and the headings from the header's own,
// so both are set.
void TMyStringGrid::SetSchriftFarbe(QRgb c)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor::fromRgb(c));
    setPalette(p);
    QPalette k = horizontalHeader()->palette();
    k.setColor(QPalette::ButtonText, QColor::fromRgb(c));
    horizontalHeader()->setPalette(k);
}

QRgb TMyStringGrid::ZellFarbe() const { return palette().color(QPalette::Base).rgb(); }

void TMyStringGrid::SetZellFarbe(QRgb c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor::fromRgb(c));
    setPalette(p);
}

void TMyStringGrid::SetTitelFarbe(QRgb c)
{
    fTitelFarbe = c;
    QPalette k = horizontalHeader()->palette();
    k.setColor(QPalette::Button, QColor::fromRgb(c));
    k.setColor(QPalette::Window, QColor::fromRgb(c));
    horizontalHeader()->setPalette(k);
    horizontalHeader()->setAutoFillBackground(true);
}

// --- TTabelle ---

TTabelle::TTabelle(QWidget* AOwner) : TFP_Element(AOwner)
{
    BevelOuter = bvLowered;
    BevelWidth = 2;
    // Created before the setters below: SetBounds lines the grid up and uses Tab without a check,
    // and SetHintergrundfarbe passes the colour on to it.
    Tab = new TMyStringGrid(this);
    // The viewport, not the table view, receives the mouse events over the cells.
    Tab->viewport()->installEventFilter(this);
    Tab->setContextMenuPolicy(Qt::CustomContextMenu);
    Schrift = QFont(QStringLiteral("Arial"));
    Schrift.setPointSize(8);
    Tab->setFont(Schrift);
    Tab->SetSchriftFarbe(qRgb(0, 0, 0));
    SetHintergrundfarbe(qRgb(0xFF, 0xFF, 0xFF));
    SetBounds(x(), y(), 192, 160);
    SetHint(SprachText("Tabelle", "Table", "Table"));
    for (TFormat& f : Formate) {
        f.Options = TFormatOption::Fixed;
        f.VK = 4;
        f.NK = 2;
    }

    Menue = new QMenu(this);
    // The tag is the number MenuItemClick takes. HotKeyUp uses the same numbers, so renumbering an
    // entry affects the hotkeys as well.
    const auto eintrag = [this](QMenu* m, const QString& text, int tag) {
        QAction* a = m->addAction(text);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { MenuItemClick(tag); });
    };
    eintrag(Menue, SprachText("Exportieren", "Export", "Exporter"), 1);
    eintrag(Menue, SprachText("Kopieren", "Copy", "Copier"), 2);
    QMenu* erzeugen = Menue->addMenu(SprachText("Erzeugen", "Create", "Créez") + QStringLiteral("..."));
    eintrag(erzeugen, QStringLiteral("Excel"), 3);
    eintrag(erzeugen, QStringLiteral("Word"), 4);
    eintrag(erzeugen, QStringLiteral("Notepad"), 5);
    connect(Tab, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Menue->popup(Tab->viewport()->mapToGlobal(p)); });

    // Gives the first layout of three columns: one value, time and date.
    SetKanal(1);
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { HotKeyDown(k->Action); };
        h->OnReleased = [this](THotkey* k) { HotKeyUp(k->Action); };
        HotKeyList.push_back(std::move(h));
    }
    // The position in this list is the action number: HotKeyDown handles 1 to 3, HotKeyUp 4 to 6,
    // and 0 does nothing in either.
    HotKeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= ADD"), QStringLiteral("= RST"), QStringLiteral("= CPY"),
                    QStringLiteral("= XLS"), QStringLiteral("= DOC"), QStringLiteral("= TXT")});
}

TTabelle::~TTabelle() = default; // the grid and the menu go with their parent

void TTabelle::gitterAusrichten()
{
    const int r = Rand();
    Tab->setGeometry(rect().adjusted(r, r, -r, -r));
}

void TTabelle::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    gitterAusrichten(); // a hidden element gets its resize event only when shown
}

void TTabelle::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    gitterAusrichten();
}

bool TTabelle::eventFilter(QObject* watched, QEvent* event)
{
    // The double click goes to the element and stops here; returning true keeps the grid from
    // handling it too.
    if (Tab && watched == Tab->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        FPEDblClick();
        return true;
    }
    return TFP_Element::eventFilter(watched, event);
}

void TTabelle::SetHintergrundfarbe(QRgb C)
{
    if (Tab)
        Tab->SetZellFarbe(C);
    TFP_Element::SetHintergrundfarbe(C);
}

void TTabelle::SetKanal(int16_t Value)
{
    Value = std::clamp<int16_t>(Value, 1, MaxKanal);
    // The old time and date headings are blanked first. Going from 1 to 3 channels, columns 1 and
    // 2 become value columns and would otherwise still be titled as time and date, while the new
    // headings go to columns 3 and 4.
    Tab->SetCell(fKanal, 0, QString());
    Tab->SetCell(fKanal + 1, 0, QString());
    fKanal = Value;
    // Has to come before the new headings, since SetCell ignores columns that do not exist yet.
    Tab->SetColCount(Value + 2);
    Tab->SetCell(Value, 0, tabZeitKopf());
    Tab->SetCell(Value + 1, 0, tabDatumKopf());
    Tab->Aktualisieren();
}

void TTabelle::TabReset()
{
    // Leaves the heading and one data row. That row keeps its contents, so the loop empties it up
    // to the date column, fKanal + 1.
    Tab->SetRowCount(2);
    for (int32_t c = 0; c <= fKanal + 1; ++c)
        Tab->SetCell(c, 1, QString());
}

void TTabelle::zeilenHoeheSetzen() { Tab->SetDefaultRowHeight(QFontMetrics(Schrift).height() + 4); }

void TTabelle::SetSchrift(const QFont& f)
{
    Schrift = f;
    Tab->setFont(f);
    Tab->horizontalHeader()->setFont(f);
    // The row height follows the font, so a new font has to come through here and not by setting
    // Schrift alone.
    zeilenHoeheSetzen();
}

namespace {

// The lines of the table with Trenner between the cells (see GenerateClipboardStrings).
QStringList tabZeilen(const TTabelle& t, QChar Trenner)
{
    // The heading line names time and date itself; the value headings come from row 0 of the grid.
    // With n = 2 a line has four cells: two values, time and date, with no separator after the
    // last.
    const TMyStringGrid& g = *t.Tab;
    const int32_t n = t.fKanal;
    QStringList zeilen;
    QString kopf;
    for (int32_t c = 0; c < n; ++c)
        kopf += g.Cells(c, 0) + Trenner;
    kopf += tabZeitKopf() + Trenner + tabDatumKopf();
    zeilen << kopf;
    for (int32_t r = 1; r < g.RowCount(); ++r) {
        QString z;
        for (int32_t c = 0; c <= n; ++c)
            z += g.Cells(c, r) + Trenner;
        // Done before the date is appended, so a date written with dots keeps them. With a comma
        // as DecimalSeparator, 3.14 becomes 3,14; the time cell goes through the same replacement.
        if (DecimalSeparator != QLatin1Char('.'))
            z.replace(QLatin1Char('.'), DecimalSeparator);
        z += g.Cells(n + 1, r);
        zeilen << z;
    }
    return zeilen;
}

} // namespace

void TTabelle::GenerateClipboardStrings(QStringList& Data) const { Data = tabZeilen(*this, QLatin1Char('\t')); }

// Semicolons keep the cells apart even where the values carry a decimal comma.
QString TTabelle::ExportText() const
{
    QString text;
    for (const QString& z : tabZeilen(*this, QLatin1Char(';')))
        text += z + QLatin1String("\r\n");
    return text;
}

void TTabelle::AssignFormatToAllChannels(const TFormat& Sender)
{
    // The dialog passes one of the entries of Formate as Sender, so that entry is left out.
    for (int32_t c = 0; c < fKanal; ++c)
        if (&Formate[size_t(c)] != &Sender)
            Formate[size_t(c)].assign(Sender);
}

void TTabelle::CopyToClipboard()
{
    QStringList zeilen;
    GenerateClipboardStrings(zeilen);
    QString text;
    for (const QString& z : zeilen)
        text += z + QLatin1String("\r\n");
    QApplication::clipboard()->setText(text);
}

void TTabelle::melden(const QString& Text)
{
    LetzteMeldung = Text;
    QMessageBox box(QMessageBox::Warning, Hint(), Text, QMessageBox::Ok, this);
    box.exec();
}

void TTabelle::SaveAsText()
{
    QFileDialog d(this);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilter(SprachText("Textdateien (*.txt)", "Text files (*.txt)", "Fichier texte (*.txt)"));
    d.setDefaultSuffix(QStringLiteral("TXT"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    SpeichereText(d.selectedFiles().constFirst());
}

bool TTabelle::SpeichereText(const QString& Datei)
{
    QSaveFile f(Datei);
    const QByteArray inhalt = platform::toAnsi(ExportText());
    // QSaveFile replaces the target only in commit. If opening, writing or committing fails, a
    // file already there keeps its old contents.
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size() || !f.commit()) {
        melden(SprachText("Die Datei %1 konnte nicht gespeichert werden:", "The file %1 could not be saved:",
                          "Le fichier %1 n'a pas pu être enregistré :")
                   .arg(QDir::toNativeSeparators(Datei)) +
               QLatin1Char('\n') + DateiFehlerGrund(f));
        return false;
    }
    return true;
}

QString TTabelle::uebergabeDatei(const QString& Name, const QByteArray& Inhalt)
{
    // The folder is made at the first hand-off and then reused. QTemporaryDir deletes it with its
    // files when the table is destroyed.
    if (!fUebergabeOrdner || !fUebergabeOrdner->isValid())
        fUebergabeOrdner = std::make_unique<QTemporaryDir>();
    // Every hand-off gets a file of its own: a program may still be reading an older one.
    const QFileInfo info(Name);
    // The number goes between name and suffix: the third hand-off of "Tabelle.csv" is written as
    // "Tabelle3.csv".
    const QString datei =
        fUebergabeOrdner->filePath(info.completeBaseName() + QString::number(++fUebergaben) + QLatin1Char('.') + info.suffix());
    QSaveFile f(datei);
    // The folder is tested again because creating it may have failed just above. After any failure
    // the operator has seen the message, and the empty result tells uebergeben to stop.
    if (!fUebergabeOrdner->isValid() || !f.open(QIODevice::WriteOnly) || f.write(Inhalt) != Inhalt.size() ||
        !f.commit()) {
        melden(SprachText("Die Datei %1 konnte nicht gespeichert werden:", "The file %1 could not be saved:",
                          "Le fichier %1 n'a pas pu être enregistré :")
                   .arg(QDir::toNativeSeparators(datei)) +
               QLatin1Char('\n') + (fUebergabeOrdner->isValid() ? DateiFehlerGrund(f) : TempOrdnerFehler(*fUebergabeOrdner)));
        return {};
    }
    fLetzteUebergabe = datei;
    return datei;
}

void TTabelle::uebergeben(const QString& Befehl, const QString& Vorlage, const QString& Datei)
{
    if (Datei.isEmpty())
        return;
    // The setting may hold arguments besides the program; parts in double quotes stay together.
    // The order is the program, its own arguments, the template if that file exists, and last the
    // data file.
    QStringList argumente = QProcess::splitCommand(Befehl);
    if (argumente.isEmpty()) {
        melden(SprachText("Für die Tabelle ist kein Programm eingestellt.", "No program is set for the table.",
                          "Aucun programme n'est défini pour le tableau."));
        return;
    }
    const QString programm = argumente.takeFirst();
    // The template goes as one argument with its full path: a name that begins with "-" can
    // never be taken for an option.
    if (!Vorlage.isEmpty() && QFileInfo(Vorlage).isFile())
        argumente << QFileInfo(Vorlage).absoluteFilePath();
    argumente << Datei;
    // Started detached, so the program keeps running when this one ends. True means only that it
    // was started.
    if (!QProcess::startDetached(programm, argumente))
        melden(SprachText("Das Programm %1 konnte nicht gestartet werden.", "The program %1 could not be started.",
                          "Le programme %1 n'a pas pu être lancé.")
                   .arg(programm));
}

void TTabelle::ExportToExcel()
{
    if (!ExcelTemplate.isEmpty())
        ExcelTemplate = FindDataFile(ExcelTemplate);
    // The file is an argument of this call and is therefore written before uebergeben looks at the
    // command, even when no program is set.
    uebergeben(TabellenProgramme().Tabellenkalkulation, ExcelTemplate,
               uebergabeDatei(QStringLiteral("Tabelle.csv"), platform::toAnsi(ExportText())));
}

void TTabelle::ExportToWord()
{
    if (!WordTemplate.isEmpty())
        WordTemplate = FindDataFile(WordTemplate);
    QStringList zeilen;
    GenerateClipboardStrings(zeilen);
    // pointSizeF is -1 for a font sized in pixels; the page then uses 8 pt.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n"
                                  "<table border=\"1\" style=\"border-collapse:collapse;font-family:'%1';font-size:%2pt\">\n")
                       .arg(WebText(Schrift.family()))
                       .arg(Schrift.pointSizeF() > 0 ? Schrift.pointSizeF() : 8.0);
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        // The first line of GenerateClipboardStrings is the heading, so its cells become th and
        // all later ones td.
        const QLatin1String zelle(i == 0 ? "th" : "td");
        html += QLatin1String("<tr>");
        // The cells are escaped one by one after the split, so characters such as "<" in a heading
        // cannot break the markup.
        for (const QString& z : zeilen[i].split(QLatin1Char('\t')))
            html += QLatin1Char('<') + zelle + QLatin1Char('>') + WebText(z) + QLatin1String("</") + zelle + QLatin1Char('>');
        html += QLatin1String("</tr>\n");
    }
    html += QLatin1String("</table>\n</body></html>\n");
    uebergeben(TabellenProgramme().Textverarbeitung, WordTemplate,
               uebergabeDatei(QStringLiteral("Tabelle.html"), html.toUtf8()));
}

void TTabelle::ExportToNotepad()
{
    QStringList zeilen;
    GenerateClipboardStrings(zeilen);
    QString text;
    for (const QString& z : zeilen)
        text += z + QLatin1String("\r\n");
    // The same tab-separated lines as on the clipboard, but in UTF-8, while the CSV file goes out
    // in the ANSI code page.
    uebergeben(TabellenProgramme().Texteditor, QString(), uebergabeDatei(QStringLiteral("Tabelle.txt"), text.toUtf8()));
}

void TTabelle::MenuItemClick(int Tag)
{
    switch (Tag) {
    case 1:
        SaveAsText();
        break;
    case 2:
        CopyToClipboard();
        break;
    // The three hand-offs fill the clipboard first, so the rows are there even if the program does
    // not start.
    case 3:
        CopyToClipboard();
        ExportToExcel();
        break;
    case 4:
        CopyToClipboard();
        ExportToWord();
        break;
    case 5:
        CopyToClipboard();
        ExportToNotepad();
        break;
    default:
        break;
    }
}

void TTabelle::HotKeyDown(int32_t Action)
{
    switch (Action) {
    case 1:
        if (OnAdd)
            OnAdd(this);
        break;
    case 2:
        TabReset();
        break;
    case 3:
        CopyToClipboard();
        break;
    default:
        break;
    }
}

void TTabelle::HotKeyUp(int32_t Action)
{
    // These actions run when the key is released, and each is one above its menu tag: 4 (XLS)
    // becomes 3, 6 (TXT) becomes 5.
    if (Action >= 4 && Action <= 6)
        MenuItemClick(Action - 1);
}

void TTabelle::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(height()));
    RohInt32Schreiben(w, ColorToStored(Tab->SchriftFarbe()));
    RohInt32Schreiben(w, ColorToStored(Tab->ZellFarbe()));
    // Written ahead of the lists, since the reader takes their lengths from it: fKanal headings,
    // fKanal formats and fKanal + 2 widths, the last two for time and date.
    RohInt16Schreiben(w, fKanal);
    for (int32_t c = 0; c < fKanal; ++c)
        w.WriteString(Tab->Cells(c, 0));
    for (int32_t c = 0; c < fKanal; ++c)
        Formate[size_t(c)].WriteToStream(w);
    for (int32_t c = 0; c < fKanal + 2; ++c)
        w.WriteInteger(Tab->ColWidth(c));
    w.WriteString(Schrift.family());
    w.WriteInteger(SchriftHoehe(Schrift));
    w.WriteInteger(ColorToStored(Tab->TitelFarbe()));
    w.WriteString(WordTemplate);
    w.WriteString(ExcelTemplate);
}

// Takes records of three layouts: up to version 1 with four fixed headings, up to 39 with one
// short heading per channel, and from 40 on with formats, widths, font, title colour and templates
// as well.
void TTabelle::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    // Everything is read and checked first, then taken over: a refused record changes nothing of
    // the table.
    const int hoehe = RohGroesseLesen(r, tabKlasse);
    const int32_t schriftFarbe = RohInt32Lesen(r);
    const int32_t zellFarbe = RohInt32Lesen(r);
    const int16_t kanal = RohInt16Lesen(r);
    // Checked before the count is used, because it sets the lengths of the lists read below.
    if (kanal < 1 || kanal > MaxKanal)
        throw EReadError(QStringLiteral("%1: ungültige Zahl der Kanäle (%2)").arg(tabKlasse).arg(kanal));
    QStringList koepfe;
    if (Version > 1) {
        for (int16_t c = 0; c < kanal; ++c)
            koepfe << (Version < 40 ? RohShortStringLesen(r, 4, tabKlasse) : r.ReadString());
    } else {
        // The oldest records hold four headings whatever the channel count. All four are read to
        // keep the stream in step, but with 2 channels only the first two are kept.
        for (int c = 0; c < 4; ++c) {
            const QString k = RohShortStringLesen(r, 4, tabKlasse);
            if (c < kanal)
                koepfe << k;
        }
    }
    const bool voll = Version >= 40;
    std::vector<TFormat> formate(voll ? size_t(kanal) : 0);
    std::vector<int32_t> breiten;
    QString schriftName, word, excel;
    int32_t schriftHoehe = 0, titelFarbe = 0;
    if (voll) {
        for (TFormat& f : formate)
            f.ReadFromStream(r, Version);
        for (int c = 0; c < kanal + 2; ++c) {
            const int32_t b = r.ReadInteger();
            if (b < 0)
                throw EReadError(QStringLiteral("%1: ungültige Spaltenbreite (%2)").arg(tabKlasse).arg(b));
            // An oversized width is cut down to the limit, whereas a negative one refuses the
            // record.
            breiten.push_back(std::min(b, MaxElementGroesse));
        }
        schriftName = r.ReadString();
        schriftHoehe = r.ReadInteger();
        titelFarbe = r.ReadInteger();
        word = r.ReadString();
        excel = r.ReadString();
    }

    SetBounds(x(), y(), width(), hoehe);
    // A negative stored colour leaves the present one as it is; the cell colour follows the same
    // rule.
    if (schriftFarbe >= 0)
        Tab->SetSchriftFarbe(ColorFromStored(schriftFarbe));
    if (zellFarbe >= 0)
        Tab->SetZellFarbe(ColorFromStored(zellFarbe));
    // Has to come before headings and widths: SetCell and SetColWidth ignore columns that do not
    // exist, and SetKanal blanks the old time and date headings, which may lie on the new value
    // columns.
    SetKanal(kanal);
    for (int c = 0; c < koepfe.size(); ++c)
        Tab->SetCell(c, 0, koepfe[c]);
    if (voll) {
        for (size_t c = 0; c < formate.size(); ++c)
            Formate[c].assign(formate[c]);
        for (size_t c = 0; c < breiten.size(); ++c)
            Tab->SetColWidth(int32_t(c), breiten[c]);
        SetSchrift(SchriftMitHoehe(schriftName, schriftHoehe));
        Tab->SetTitelFarbe(ColorFromStored(titelFarbe));
        WordTemplate = word;
        ExcelTemplate = excel;
    }
    Tab->Aktualisieren();
}

int32_t TTabelle::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18060;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    const QString spalte = Translate(QStringLiteral("Spalte")) + QLatin1Char(' ');
    const int32_t n = fKanal;

    QRgb schriftFarbe = Tab->SchriftFarbe();
    QRgb titelFarbe = Tab->TitelFarbe();
    QFont schrift = Schrift;
    // Working copies: the sheet writes them only on OK.
    std::vector<QString> koepfe(static_cast<size_t>(n));
    // Both lists have their full size from the start, because the rows of the sheet keep the
    // addresses of the elements.
    std::vector<int32_t> breiten(static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c) {
        koepfe[size_t(c)] = Tab->Cells(c, 0);
        // The spin rows below take 10 to 400, so a column 600 pixels wide enters the dialog as
        // 400. Time and date have no row here and keep their width.
        breiten[size_t(c)] = std::clamp(Tab->ColWidth(c), 10, 400);
    }

    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    s.AddColorProp(Translate(QStringLiteral("Text")), &schriftFarbe);
    s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &fHintergrundfarbe);
    s.AddColorProp(Translate(QStringLiteral("Titel")), &titelFarbe);
    s.AddCaptionProp(SprachText("Überschrift", "Caption", "Légende"));
    for (int32_t c = 0; c < n; ++c)
        s.AddEditProp(spalte + QString::number(c + 1), &koepfe[size_t(c)], 0, 140);
    s.AddCaptionProp(Translate(QStringLiteral("Breite")));
    for (int32_t c = 0; c < n; ++c)
        s.AddSpinProp(spalte + QString::number(c + 1), &breiten[size_t(c)], 10, 400, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Format")));
    std::vector<TFormatProp*> formatZeilen;
    for (int32_t c = 0; c < n; ++c) {
        TFormatProp* z = s.AddFormatProp(spalte + QString::number(c + 1), &Formate[size_t(c)]);
        // The callback holds formatZeilen by reference. It runs during ShowModal, when the list is
        // complete and still alive, and so reaches the rows added after its own.
        z->OnAssignToAllChannels = [this, &formatZeilen](TFormat& f) {
            AssignFormatToAllChannels(f);
            // The formats have just changed underneath the rows, so the editors that exist are
            // told to show the new values.
            for (TFormatProp* zeile : formatZeilen)
                if (zeile->Editor)
                    zeile->Editor->PropValueChanged();
        };
        formatZeilen.push_back(z);
    }
    s.AddFontNameProp(Translate(QStringLiteral("Schriftart")), &schrift);
    s.AddCaptionProp(SprachText("Vorlagen", "Templates", "Templates"));
    s.AddFileProp(QStringLiteral("MS-Word"), &WordTemplate, 0, 180, QStringLiteral("*.DOT|*.DOT"), QStringLiteral("DOT"));
    s.AddFileProp(QStringLiteral("MS-Excel"), &ExcelTemplate, 0, 180, QStringLiteral("*.XLT|*.XLT"), QStringLiteral("XLT"));
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    const QString hotkey = Translate(QStringLiteral("Hotkey")) + QLatin1Char(' ');
    for (size_t k = 0; k < HotKeyList.size(); ++k)
        s.AddHotKeyProp(hotkey + QString::number(k + 1), HotKeyList[k].get(), HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 140);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);

    // The colour row writes straight into the member, so the value from before is kept for the
    // step after the dialog.
    const QRgb grundVorher = fHintergrundfarbe;
    const int32_t ergebnis = Default_Dlg->ShowModal();

    // Whatever the result: the font and the working copies (unchanged after Cancel) go back.
    SetHint(hinweis);
    SetSchrift(schrift);
    Tab->SetSchriftFarbe(schriftFarbe);
    Tab->SetTitelFarbe(titelFarbe);
    const QRgb grund = fHintergrundfarbe;
    // The old colour goes back first, so that SetHintergrundfarbe starts from it and also passes
    // the new one on to the grid.
    fHintergrundfarbe = grundVorher;
    SetHintergrundfarbe(grund);
    for (int32_t c = 0; c < n; ++c) {
        Tab->SetCell(c, 0, koepfe[size_t(c)]);
        Tab->SetColWidth(c, breiten[size_t(c)]);
    }
    // Shows the result now instead of waiting for the timer.
    Tab->Aktualisieren();
    return ergebnis;
}

void TTabelle::GetDetailedContent(QStringList& WebContent)
{
    GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR></BR>") << QStringLiteral("<PRE>");
    QStringList zeilen;
    GenerateClipboardStrings(zeilen);
    for (QString z : zeilen) {
        // Separator and spaces are changed in the plain text and only then is it escaped, so the
        // entities stay whole. A heading "Kanal 1" appears as "Kanal1".
        z.replace(QLatin1Char('\t'), QLatin1Char(';'));
        z.remove(QLatin1Char(' '));
        WebContent << WebText(z) + QLatin1String("</BR>");
    }
    WebContent << QStringLiteral("</PRE>");
}

namespace {

// The templates a table hands to other programs.
void tabelleBenoetigt(const TFrontElement& E, TBenoetigteDateien& D)
{
    // The cast holds because the only caller, BenoetigteDateien below, passes a TTabelle.
    const auto& t = static_cast<const TTabelle&>(E);
    // The name is resolved as in ExportToExcel, but the member stays unchanged here. An empty
    // template adds no file.
    if (!t.ExcelTemplate.isEmpty())
        D.Datei(FindDataFile(t.ExcelTemplate));
    if (!t.WordTemplate.isEmpty())
        D.Datei(FindDataFile(t.WordTemplate));
}


} // namespace

void TTabelle::BenoetigteDateien(TBenoetigteDateien& D) const { tabelleBenoetigt(*this, D); }
