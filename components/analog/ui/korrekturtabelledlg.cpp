/*
 * Edits a correction table of input and output pairs in KorrekturWerte, a working copy that Zeigen
 * fills from the component and writes back only on OK. Each button that alters the copy ends in
 * FillGrid, which rebuilds the grid from it, so the grid is never a source of data beyond the text
 * of its cells. Grid selection and input field follow each other: selecting a row fills the
 * fields, and typing an input selects the row NearestIndex gives for it. EditAnpassen, fFuellen
 * and blocked grid signals keep these two directions from triggering each other endlessly or
 * overwriting what is being typed.
 */
#include "components/analog/ui/korrekturtabelledlg.h"

#include "base/format.h"
#include "base/publics.h"
#include "base/translate.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Fifteen significant digits are what a double holds reliably: 0.1 appears as 0.1, where 17 digits
// would give 0.10000000000000001.
QString korrekturZelle(long double v) { return LocalizeDecimalSeparator(QString::number(double(v), 'g', 15)); }

} // namespace

TKorrekturtabelleDlg::TKorrekturtabelleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Korrekturtabelle"));
    Label3 = new QLabel(QStringLiteral("Ausgangswerte zwischen, unter und über den Eingangswerte werden linear "
                                       "interpoliert. Dazu sind mindestens zwei Wertepaare erforderlich."),
                        this);
    Label3->setWordWrap(true);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    Grid = new QTableWidget(0, 2, this);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Eingang"), QStringLiteral("Ausgang")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->setVisible(false);
    GroupBox1 = new QGroupBox(QStringLiteral("Korrekturwert"), this);
    Label1 = new QLabel(QStringLiteral("Eingang"), GroupBox1);
    Label2 = new QLabel(QStringLiteral("Ausgang"), GroupBox1);
    E_Edit = new QLineEdit(QStringLiteral("0"), GroupBox1);
    A_Edit = new QLineEdit(QStringLiteral("0"), GroupBox1);
    AddBtn = new QPushButton(QStringLiteral("<<< &Hinzufügen"), this);
    DeleteBtn = new QPushButton(QStringLiteral("&Löschen"), this);
    DeleteAllBtn = new QPushButton(QStringLiteral("All&es löschen"), this);
    ChangeBtn = new QPushButton(QStringLiteral("<<< Ä&ndern"), this);
    ImportBtn = new QPushButton(QStringLiteral("&Import..."), this);
    cb_RuntimeEdit = new QCheckBox(this);
    // Without this, Enter in the dialog could press one of these editing buttons instead of OK.
    for (QPushButton* b : {AddBtn, DeleteBtn, DeleteAllBtn, ChangeBtn, ImportBtn})
        b->setAutoDefault(false);
    OKBtn->setDefault(true);

    auto* gruppe = new QGridLayout(GroupBox1);
    gruppe->addWidget(Label1, 0, 0);
    gruppe->addWidget(E_Edit, 0, 1);
    gruppe->addWidget(Label2, 1, 0);
    gruppe->addWidget(A_Edit, 1, 1);
    auto* rechts = new QVBoxLayout;
    rechts->addWidget(GroupBox1);
    for (QPushButton* b : {AddBtn, ChangeBtn, DeleteBtn, DeleteAllBtn, ImportBtn})
        rechts->addWidget(b);
    rechts->addStretch();
    auto* mitte = new QHBoxLayout;
    mitte->addWidget(Grid, 1);
    mitte->addLayout(rechts);
    auto* unten = new QHBoxLayout;
    unten->addWidget(cb_RuntimeEdit);
    unten->addStretch();
    unten->addWidget(OKBtn);
    unten->addWidget(CancelBtn);
    auto* alles = new QVBoxLayout(this);
    alles->addWidget(Label3);
    alles->addLayout(mitte, 1);
    alles->addLayout(unten);
    resize(460, 360);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { GridClick(); });
    // Only the input field picks a row, because the table is searched by input. A changed output
    // merely affects which buttons are enabled. Both fields got their starting "0" before these
    // connections, so no handler ran during construction.
    connect(E_Edit, &QLineEdit::textChanged, this, [this] { E_EditChange(); });
    connect(A_Edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });

    ImportDateiWaehlen = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Text (*.txt);;CSV (*.csv)"));
    };
    SetzeSprache();
}

void TKorrekturtabelleDlg::SetzeSprache()
{
    // The checkbox was created without a text, so it needs one in German too and is set before the
    // early return.
    cb_RuntimeEdit->setText(Translate(QStringLiteral("Zur Laufzeit einstellbar")));
    // The constructor has already set the German texts. This method therefore only translates away
    // from German and does not restore it on a dialog that was switched to another language.
    if (SprachIndex == 0) {
        Grid->setHorizontalHeaderLabels({QStringLiteral("Eingang"), QStringLiteral("Ausgang")});
        return;
    }
    // Index 1 is English; any other value that gets here is treated as French.
    const bool en = SprachIndex == 1;
    const QString ein = en ? QStringLiteral("Input") : QStringLiteral("Entrée");
    const QString aus = en ? QStringLiteral("Output") : QStringLiteral("Sortie");
    Grid->setHorizontalHeaderLabels({ein, aus});
    Label1->setText(ein);
    Label2->setText(aus);
    setWindowTitle(en ? QStringLiteral("Table of correction") : QStringLiteral("Table de correction"));
    CancelBtn->setText(en ? QStringLiteral("&Cancel") : QStringLiteral("&Annuler"));
    GroupBox1->setTitle(en ? QStringLiteral("Correction value") : QStringLiteral("Valeur de correction"));
    Label3->setText(en ? QStringLiteral("Output values between, below and above the input values are linear interpolated. "
                                        "Therefore at least two points are required.")
                       : QStringLiteral("Les valeurs de sortie en dessous et au dessus des valeurs saisies seront "
                                        "linéairement interpolées. Aussi deux points sont au minimum requis."));
    ChangeBtn->setText(en ? QStringLiteral("<<< Cha&nge") : QStringLiteral("<<< Cha&nger"));
    AddBtn->setText(en ? QStringLiteral("<<< &Add") : QStringLiteral("<<< &Ajouter"));
    DeleteBtn->setText(en ? QStringLiteral("&Delete") : QStringLiteral("&Effacer"));
    DeleteAllBtn->setText(en ? QStringLiteral("C&lear") : QStringLiteral("En&lever"));
}

int32_t TKorrekturtabelleDlg::ZeileAuswahl() const
{
    // A selected row yields an item for each of its two cells. Only one row can be selected, so
    // the first item is enough; -1 means no selection.
    const QList<QTableWidgetItem*> s = Grid->selectedItems();
    return s.isEmpty() ? -1 : s.front()->row();
}

void TKorrekturtabelleDlg::ZeileWaehlen(int32_t zeile)
{
    if (zeile >= 0 && zeile < Grid->rowCount())
        Grid->selectRow(zeile);
}

void TKorrekturtabelleDlg::FillGrid()
{
    // Clearing the selection and resizing the grid can emit selection changes while cells are
    // missing or outdated. GridClick ignores them as long as this flag is set.
    fFuellen = true;
    // The old selection has to go: selecting the same row again further down would otherwise emit
    // no signal, and the fields would not take over its new values.
    Grid->clearSelection();
    Grid->setRowCount(KorrekturWerte.Count());
    for (int32_t i = 0; i < KorrekturWerte.Count(); ++i) {
        Grid->setItem(i, 0, new QTableWidgetItem(korrekturZelle(KorrekturWerte[i].Eingang)));
        Grid->setItem(i, 1, new QTableWidgetItem(korrekturZelle(KorrekturWerte[i].Ausgang)));
    }
    fFuellen = false;
    EditAnpassen = true;
    // This selection runs GridClick with EditAnpassen set, so the fields end up showing the
    // selected pair, which need not be the input typed before. With an empty table ZeileWaehlen
    // ignores the index if it is out of range.
    ZeileWaehlen(KorrekturWerte.NearestIndex(TextToNumber(E_Edit->text())));
    E_Edit->selectAll();
    UpdateButtons();
}

void TKorrekturtabelleDlg::GridClick()
{
    if (fFuellen)
        return;
    const int32_t z = ZeileAuswahl();
    if (EditAnpassen && z >= 0 && z < KorrekturWerte.Count()) {
        // Setting the input text runs E_EditChange at once, which may select another row. With the
        // grid's signals blocked that cannot call GridClick again before the output field is
        // filled too.
        Grid->blockSignals(true);
        E_Edit->setText(Grid->item(z, 0)->text());
        A_Edit->setText(Grid->item(z, 1)->text());
        Grid->blockSignals(false);
    }
    EditAnpassen = true;
    UpdateButtons();
}

void TKorrekturtabelleDlg::E_EditChange()
{
    // Tells GridClick, which runs inside ZeileWaehlen, to leave the fields alone; otherwise the
    // text would be replaced by the row's values while the user is still typing.
    EditAnpassen = false;
    const int32_t z = KorrekturWerte.NearestIndex(TextToNumber(E_Edit->text()));
    if (z != ZeileAuswahl())
        ZeileWaehlen(z);
    // GridClick sets the flag back only if the selection really changed, so it is also done here
    // for the case that the row stayed the same.
    EditAnpassen = true;
    UpdateButtons();
}

void TKorrekturtabelleDlg::UpdateButtons()
{
    // Interpolation needs at least two pairs, so deleting is offered from three pairs on.
    const bool mehr = KorrekturWerte.Count() > 2;
    DeleteBtn->setEnabled(mehr);
    DeleteAllBtn->setEnabled(mehr);
    const int32_t z = ZeileAuswahl();
    const long double e = TextToNumber(E_Edit->text());
    const long double a = TextToNumber(A_Edit->text());
    const bool zeile = z >= 0 && z < KorrekturWerte.Count();
    // With the pair 2 / 5 selected, the fields 2 / 7 enable Change but not Add, as the input 2 is
    // already there. If the row stays selected for 3 / 5, both are enabled. Without a selected row
    // both are enabled as well.
    ChangeBtn->setEnabled(!zeile || !(KorrekturWerte[z].Eingang == e && KorrekturWerte[z].Ausgang == a));
    AddBtn->setEnabled(!zeile || KorrekturWerte[z].Eingang != e);
}

void TKorrekturtabelleDlg::AddBtnClick()
{
    KorrekturWerte.Hinzu(TextToNumber(E_Edit->text()), TextToNumber(A_Edit->text()));
    FillGrid();
}

void TKorrekturtabelleDlg::ChangeBtnClick()
{
    KorrekturWerte.Change(ZeileAuswahl(), TextToNumber(E_Edit->text()), TextToNumber(A_Edit->text()));
    FillGrid();
}

void TKorrekturtabelleDlg::DeleteBtnClick()
{
    // Repeats the limit of UpdateButtons for calls that do not come through the button.
    if (KorrekturWerte.Count() <= 2)
        return;
    KorrekturWerte.Loeschen(ZeileAuswahl());
    FillGrid();
}

void TKorrekturtabelleDlg::DeleteAllBtnClick()
{
    const QString frage = SprachText("Liste mit Korrekturwerten komplett löschen?", "Clear list of correction values?",
                                     "Effacer la liste des valeurs de correction ?");
    if (QMessageBox::question(this, windowTitle(), frage, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    KorrekturWerte.AlleLoeschen();
    FillGrid();
}

void TKorrekturtabelleDlg::ImportBtnClick()
{
    const QString datei = ImportDateiWaehlen ? ImportDateiWaehlen() : QString();
    if (datei.isEmpty())
        return;
    const QString fehler = KorrekturWerte.Importieren(datei);
    // The grid is refreshed even when the import reports an error, so it shows whatever the table
    // now holds before the message appears.
    FillGrid();
    if (!fehler.isEmpty())
        QMessageBox::warning(this, windowTitle(), fehler);
}

int32_t TKorrekturtabelleDlg::Zeigen(TBTKorrekturtabelle& B)
{
    setWindowTitle(B.getName());
    KorrekturWerte.CopyFrom(B.Korrekturwerte);
    cb_RuntimeEdit->setChecked(B.RunTimeEditable);
    // The option is hidden while a simulation runs or CompiledFlag is set. The hidden box keeps
    // the value set above, so OK then writes it back unchanged.
    cb_RuntimeEdit->setVisible(!SimLaeuft && !CompiledFlag);
    FillGrid();
    // Everything up to here touched only the copy, so leaving without OK keeps the component's
    // table and option as they were.
    if (exec() != QDialog::Accepted)
        return 2;
    B.RunTimeEditable = cb_RuntimeEdit->isChecked();
    B.Korrekturwerte.CopyFrom(KorrekturWerte);
    return 1;
}

void InstalliereKorrekturtabelleDlg(QWidget* parent)
{
    // Becomes null if the parent is destroyed first, and the dialog then opens without one. A new
    // dialog is built for each call, so it picks up the language set at that time.
    QPointer<QWidget> eltern(parent);
    SetKorrekturtabelleDialog([eltern](TBTKorrekturtabelle& B) {
        TKorrekturtabelleDlg dlg(eltern.data());
        return dlg.Zeigen(B);
    });
}
