/*
 * Edits a list of picture paths through a two-column grid whose row 0 is the heading, so row r
 * stands for entry r - 1. The caller sets PictureFiles before the dialog is shown; showEvent then
 * fills the grid and picks the first picture. Each button changes the list first and then rebuilds
 * the grid from it. FillGrid and ZeileWaehlen block the grid's signals, so only a selection made
 * by the user reaches zelleGewaehlt, and code that moves the selection must refresh the preview
 * itself.
 */
#include "panel/elements/projektordlg.h"

#include "base/translate.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int projdlgVorschauSeite = 160;

QTableWidgetItem* projdlgZelle(const QString& s)
{
    auto* z = new QTableWidgetItem(s);
    // Leaves out the editable flag, so a cell can be selected but not typed into.
    z->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return z;
}

} // namespace

TProjektor_Dlg::TProjektor_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Projektor_Dlg"));
    setWindowTitle(SprachText("Projektor", "Slide projector", "Projecteur images"));
    auto knopf = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    OKBtn = knopf("OKBtn", QStringLiteral("&OK"));
    CancelBtn = knopf("CancelBtn", SprachText("&Abbrechen", "&Cancel", "&Annuler"));
    AddBtn = knopf("AddBtn", SprachText("Bild hin&zufügen", "&Add slide", "&Ajouter image"));
    DelBtn = knopf("DelBtn", SprachText("Bild &löschen", "&Delete slide", "&Effacer image"));
    UpBtn = knopf("UpBtn", SprachText("Bild nach oben", "Slide &up", "&Monter image"));
    DownBtn = knopf("DownBtn", SprachText("Bild nach unten", "Slide &down", "&Descendre image"));
    OKBtn->setDefault(true);

    GroupBox3 = new QGroupBox(SprachText("Bildermagazin", "Slide tray", "Edition projecteur"), this);
    Grid = new QTableWidget(GroupBox3);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(2);
    // Qt's own headers stay hidden because FillGrid writes the headings into row 0 as ordinary
    // cells.
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 40);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setMinimumSize(260, 200);
    auto* listeKnoepfe = new QVBoxLayout;
    for (QPushButton* b : {AddBtn, DelBtn, UpBtn, DownBtn})
        listeKnoepfe->addWidget(b);
    listeKnoepfe->addStretch();
    auto* magazin = new QHBoxLayout(GroupBox3);
    magazin->addWidget(Grid, 1);
    magazin->addLayout(listeKnoepfe);

    GroupBox1 = new QGroupBox(SprachText("Vorschau", "Preview", "Vue préliminaire"), this);
    Image1 = new QLabel(GroupBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(projdlgVorschauSeite, projdlgVorschauSeite);
    Image1->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(GroupBox1))->addWidget(Image1);

    GB_Hint = new QGroupBox(SprachText("Hinweistext", "Hint", "Commentaire"), this);
    HintEdit = new QLineEdit(GB_Hint);
    HintEdit->setObjectName(QStringLiteral("HintEdit"));
    (new QVBoxLayout(GB_Hint))->addWidget(HintEdit);
    cb_Editierbar = new QCheckBox(
        SprachText("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"), this);
    cb_Editierbar->setObjectName(QStringLiteral("cb_Editierbar"));

    auto* rechts = new QVBoxLayout;
    rechts->addWidget(GroupBox1);
    rechts->addStretch();
    auto* oben = new QHBoxLayout;
    oben->addWidget(GroupBox3, 1);
    oben->addLayout(rechts);
    auto* unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(OKBtn);
    unten->addWidget(CancelBtn);
    auto* form = new QVBoxLayout(this);
    form->addLayout(oben);
    form->addWidget(GB_Hint);
    form->addWidget(cb_Editierbar);
    form->addLayout(unten);

    // Returns an empty string when the user cancels, which AddBtnClick takes as nothing chosen.
    BildWaehlen = [](QWidget* p) {
        return QFileDialog::getOpenFileName(p, QString(), QString(),
                                            SprachText("Bilder", "Pictures", "Images") +
                                                QStringLiteral(" (*.bmp *.gif *.jpg *.jpeg *.png);;* (*)"));
    };
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddBtn, &QPushButton::clicked, this, &TProjektor_Dlg::AddBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TProjektor_Dlg::DelBtnClick);
    connect(UpBtn, &QPushButton::clicked, this, &TProjektor_Dlg::UpBtnClick);
    connect(DownBtn, &QPushButton::clicked, this, &TProjektor_Dlg::DownBtnClick);
    // Only the new row matters; a move between the two columns of one row just refreshes the same
    // entry.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) { zelleGewaehlt(r); });
}

void TProjektor_Dlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The rows must exist before one can be selected, and the list is only set after construction,
    // so filling waits until here.
    FillGrid();
    ZeileWaehlen(1);
    if (!PictureFiles.isEmpty())
        vorschau(0);
}

// Qt reports -1 when no cell is current; that becomes 0, the heading row, which the button
// handlers treat as no picture.
int TProjektor_Dlg::AktuelleZeile() const { return std::max(0, Grid->currentRow()); }

void TProjektor_Dlg::ZeileWaehlen(int r)
{
    // Keeps zelleGewaehlt from running, which would rebuild the grid in the middle of the caller's
    // work.
    const QSignalBlocker sperre(Grid);
    // Needs at least one row, otherwise the upper limit would lie below the lower one. FillGrid
    // always leaves two or more.
    Grid->setCurrentCell(std::clamp(r, 0, Grid->rowCount() - 1), 1);
    UpdateButtons();
}

void TProjektor_Dlg::UpdateButtons()
{
    const int r = AktuelleZeile();
    const int n = int(PictureFiles.size());
    DelBtn->setEnabled(n > 0);
    // Row 1 is the first picture and cannot move up; likewise row n, the last one, cannot move
    // down. With 3 pictures, row 2 enables both buttons.
    UpBtn->setEnabled(n > 0 && r > 1);
    DownBtn->setEnabled(n > 0 && r < n);
}

void TProjektor_Dlg::FillGrid()
{
    const QSignalBlocker sperre(Grid);
    // Remembered before the rows change, so that the selection can be put back at the end.
    const int r = AktuelleZeile();
    GroupBox1->setVisible(!PictureFiles.isEmpty());
    Grid->clearContents();
    if (PictureFiles.isEmpty()) {
        // An empty list still gets a second row, which carries the notice and gives the selection
        // a place below the heading.
        Grid->setRowCount(2);
        Grid->setItem(1, 0, projdlgZelle(QString()));
        Grid->setItem(1, 1, projdlgZelle(SprachText("keine Bilder geladen", "No slides loaded", "Aucune image chargée")));
    } else {
        Grid->setRowCount(int(PictureFiles.size()) + 1);
        for (int i = 1; i <= PictureFiles.size(); ++i) {
            Grid->setItem(i, 0, projdlgZelle(QString::number(i)));
            // Only the display is shortened and put in lower case; the list keeps the full path as
            // it was given.
            Grid->setItem(i, 1, projdlgZelle(QFileInfo(PictureFiles.at(i - 1)).fileName().toLower()));
        }
    }
    Grid->setItem(0, 0, projdlgZelle(SprachText("Bild", "Slide", "Image")));
    Grid->setItem(0, 1, projdlgZelle(SprachText("Datei", "File", "Fichier")));
    // Row 0 is never left selected. After deleting the last of 3 pictures the grid has 3 rows, so
    // a remembered row 3 becomes row 2, the new last picture.
    Grid->setCurrentCell(std::clamp(r, 1, Grid->rowCount() - 1), 1);
    UpdateButtons();
}

void TProjektor_Dlg::vorschau(int Eintrag)
{
    // Cleared first, so an entry out of range or a file that cannot be read leaves an empty
    // preview instead of the previous picture.
    Image1->clear();
    if (Eintrag < 0 || Eintrag >= PictureFiles.size())
        return;
    QImageReader leser(PictureFiles.at(Eintrag));
    // Counted in megabytes; a picture that needs more fails to read. The setting is static in Qt
    // and so holds for every QImageReader of the program.
    leser.setAllocationLimit(256);
    const QSize g = leser.size();
    // Lets the reader deliver the picture already fitted to the label: 1600 x 800 arrives as 160 x
    // 80. Small pictures are enlarged the same way.
    if (g.isValid() && !g.isEmpty())
        leser.setScaledSize(g.scaled(Image1->size(), Qt::KeepAspectRatio));
    QImage bild;
    // If the size was not known beforehand, the picture arrives unscaled and is reduced here only
    // when it exceeds the label.
    if (leser.read(&bild) && !bild.isNull())
        Image1->setPixmap(QPixmap::fromImage(
            bild.size().boundedTo(Image1->size()) == bild.size() ? bild : bild.scaled(Image1->size(), Qt::KeepAspectRatio)));
}

// Both tests are needed: deleting the last picture hides the box but leaves the old pixmap in the
// label. isVisibleTo also works before the dialog itself is on screen.
bool TProjektor_Dlg::VorschauZeigt() const { return GroupBox1->isVisibleTo(this) && !Image1->pixmap().isNull(); }

void TProjektor_Dlg::zelleGewaehlt(int r)
{
    // A click on the heading, or no current row at all, is led to the first picture.
    if (r < 1) {
        ZeileWaehlen(1);
        r = 1;
    }
    if (PictureFiles.isEmpty()) {
        UpdateButtons();
        return;
    }
    vorschau(r - 1);
    FillGrid();
}

void TProjektor_Dlg::AddBtnClick()
{
    const QString datei = BildWaehlen ? BildWaehlen(this) : QString();
    if (datei.isEmpty())
        return;
    PictureFiles.append(datei);
    FillGrid();
    // The new row exists only after FillGrid. With 3 files after adding, row 3 is selected and
    // entry 2 previewed.
    ZeileWaehlen(int(PictureFiles.size()));
    vorschau(int(PictureFiles.size()) - 1);
}

void TProjektor_Dlg::DelBtnClick()
{
    const int r = AktuelleZeile();
    // Guards direct calls too, as the methods are public and do not depend on the button being
    // enabled.
    if (r <= 0 || PictureFiles.isEmpty() || r > PictureFiles.size())
        return;
    PictureFiles.removeAt(r - 1);
    FillGrid();
    // The selection stays on the same row, which now holds the following picture, or moves to the
    // new last one; the preview has to follow.
    if (!PictureFiles.isEmpty())
        vorschau(AktuelleZeile() - 1);
}

void TProjektor_Dlg::UpBtnClick()
{
    const int r = AktuelleZeile();
    if (r < 2 || r > PictureFiles.size())
        return;
    // Row 3 swaps entries 1 and 2, then the selection goes to row 2. It stays with the moved
    // picture, so the preview needs no refresh.
    PictureFiles.swapItemsAt(r - 2, r - 1);
    ZeileWaehlen(r - 1);
    FillGrid();
}

void TProjektor_Dlg::DownBtnClick()
{
    const int r = AktuelleZeile();
    if (r < 1 || r >= PictureFiles.size())
        return;
    // The counterpart downwards: row 2 of 3 swaps entries 1 and 2 and selects row 3. The test
    // above guarantees that entry r exists.
    PictureFiles.swapItemsAt(r - 1, r);
    ZeileWaehlen(r + 1);
    FillGrid();
}
