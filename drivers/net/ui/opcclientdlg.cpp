/*
 * Builds the dialog that edits an OPC client choice and keeps the texts, lists and buttons in
 * step. Setzen loads a TOPCAuswahl into the widgets, the click handlers change only the widgets,
 * and Auswahl reads them back into a new value, so nothing reaches the caller's data by itself.
 * The order of lbUsedItems is the order of the returned items. Handlers end in UpdateButtons,
 * which works out the enabled state from the two lists alone.
 */
#include "drivers/net/ui/opcclientdlg.h"

#include "base/translate.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

// Child widgets and layouts belong to the Qt parent tree, so no destructor is needed. FormCreate
// and UpdateButtons come last because they touch widgets made all through this constructor.
TOPCclientDlg::TOPCclientDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OPCclientDlg"));
    setWindowTitle(QStringLiteral("OPC Data Access 2.0 Client"));
    auto* haupt = new QVBoxLayout(this);
    Hinweis = new QLabel(this);
    Hinweis->setWordWrap(true);
    Hinweis->setStyleSheet(QStringLiteral("font-weight: bold"));
    haupt->addWidget(Hinweis);

    GroupBox1 = new QGroupBox(this);
    auto* g1 = new QHBoxLayout(GroupBox1);
    HostEdit = new QLineEdit(GroupBox1);
    HostEdit->setPlaceholderText(QStringLiteral("<Computer name or IP address>"));
    BrowseBtn = new QPushButton(GroupBox1);
    g1->addWidget(HostEdit, 1);
    g1->addWidget(BrowseBtn);
    haupt->addWidget(GroupBox1);

    auto* zeile = new QHBoxLayout;
    GroupBox2 = new QGroupBox(this);
    auto* g2 = new QHBoxLayout(GroupBox2);
    cbServers = new QComboBox(GroupBox2);
    // Editable, so that a server name can be shown and read back without being an entry of the
    // list.
    cbServers->setEditable(true);
    g2->addWidget(cbServers);
    zeile->addWidget(GroupBox2, 1);
    GroupBox3 = new QGroupBox(this);
    auto* g3 = new QHBoxLayout(GroupBox3);
    seUpdateRate = new QSpinBox(GroupBox3);
    seUpdateRate->setRange(OPCRateMin, OPCRateMax);
    Label1 = new QLabel(QStringLiteral("ms"), GroupBox3);
    g3->addWidget(seUpdateRate);
    g3->addWidget(Label1);
    zeile->addWidget(GroupBox3);
    haupt->addLayout(zeile);

    auto* listen = new QHBoxLayout;
    GroupBox4 = new QGroupBox(this);
    auto* g4 = new QVBoxLayout(GroupBox4);
    lbItems = new QListWidget(GroupBox4);
    g4->addWidget(lbItems);
    listen->addWidget(GroupBox4, 1);
    auto* mitte = new QVBoxLayout;
    AddBtn = new QPushButton(this);
    DelBtn = new QPushButton(this);
    ClearBtn = new QPushButton(this);
    UpBtn = new QPushButton(this);
    DownBtn = new QPushButton(this);
    mitte->addStretch();
    for (QPushButton* b : {AddBtn, DelBtn, ClearBtn, UpBtn, DownBtn})
        mitte->addWidget(b);
    mitte->addStretch();
    listen->addLayout(mitte);
    GroupBox5 = new QGroupBox(this);
    auto* g5 = new QVBoxLayout(GroupBox5);
    lbUsedItems = new QListWidget(GroupBox5);
    g5->addWidget(lbUsedItems);
    listen->addWidget(GroupBox5, 1);
    haupt->addLayout(listen, 1);

    auto* knoepfe = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    knoepfe->addStretch();
    knoepfe->addWidget(OKBtn);
    knoepfe->addWidget(CancelBtn);
    haupt->addLayout(knoepfe);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(lbItems, &QListWidget::itemDoubleClicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
    // Row changes alone do not cover every case: adding an item alters the count but not the
    // current row, so the handlers call UpdateButtons themselves as well.
    connect(lbItems, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(lbUsedItems, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // No computer browsing without OPC DA: the server list stays what the user types.
    BrowseBtn->setEnabled(false);
    resize(640, 460);
    FormCreate();
    UpdateButtons();
}

// May run repeatedly: it only replaces texts, so a later call picks up a changed language.
void TOPCclientDlg::FormCreate()
{
    Hinweis->setText(OPCNichtUnterstuetztText());
    struct Text {
        QWidget* w;
        const char *de, *en, *fr;
    };
    const QString hinzu = Translate(QStringLiteral("Hinzufügen")), loeschen = Translate(QStringLiteral("Löschen"));
    const Text texte[] = {
        {GroupBox1, "Verbinden mit Host (Name oder IP, leer für lokalen PC)",
         "Connect to host (Name or IP, empty for local host)", "Connexion hôte (Nom ou IP, vide pour hôte local)"},
        {GroupBox2, "Verbinden OPC DA2 Server-Anwendung", "Connect to OPC DA2 server (installed on host)",
         "Connexion serveur OPC DA2 (installé sur hôte)"},
        {GroupBox3, "Update rate", "Update rate", "Freq. MAJ"},
        {GroupBox4, "Verfügbare Werte vom Server", "Items available at OPC server", "Dispositifs disponibles sur serveur OPC"},
        {GroupBox5, "Ausgewählte Werte für Tessel", "Items selected for Tessel", "Dispositifs sélectionnés pour Tessel"},
        {AddBtn, "&Hinzufügen", "&Add", nullptr},
        {DelBtn, "&Entfernen", "&Delete", nullptr},
        {ClearBtn, "Liste &löschen", "&Clear", nullptr},
        {BrowseBtn, "&Computer suchen...", "&Browse...", "&Chercher ordinateur..."},
        {UpBtn, "A&uf", "&Up", "&Haut"},
        {DownBtn, "&Ab", "D&own", "&Bas"},
        {CancelBtn, "Abb&rechen", "&Cancel", "&Annuler"},
    };
    // Each row must hold a group box or a push button, as whatever is not a group box is cast to
    // QPushButton unchecked. The nullptr rows get their French text after the loop.
    for (const Text& t : texte) {
        const QString s = SprachText(t.de, t.en, t.fr ? t.fr : "");
        if (auto* g = qobject_cast<QGroupBox*>(t.w))
            g->setTitle(s);
        else
            static_cast<QPushButton*>(t.w)->setText(s);
    }
    // French takes these from the translation table.
    if (SprachIndex >= 2) {
        AddBtn->setText(QStringLiteral("&") + hinzu);
        DelBtn->setText(QStringLiteral("&") + loeschen);
        ClearBtn->setText(QStringLiteral("&") + loeschen + QStringLiteral(" liste"));
    }
}

void TOPCclientDlg::Setzen(const TOPCAuswahl& auswahl)
{
    FormCreate();
    HostEdit->setText(auswahl.HostName);
    // Clearing also empties the edit field, so the server name has to be set afterwards.
    cbServers->clear();
    cbServers->setEditText(auswahl.ServerName);
    fGespeicherteRate = auswahl.UpdateRate;
    // Clamped while still 64 bits wide: 4294967796 cast straight to int would typically show as
    // 500, whereas this way it shows as OPCRateMax.
    seUpdateRate->setValue(int(std::clamp<int64_t>(auswahl.UpdateRate, OPCRateMin, OPCRateMax)));
    lbItems->clear();
    lbUsedItems->clear();
    lbUsedItems->addItems(auswahl.Items);
    UpdateButtons();
}

TOPCAuswahl TOPCclientDlg::Auswahl() const
{
    TOPCAuswahl a;
    a.HostName = HostEdit->text();
    a.ServerName = cbServers->currentText();
    // A stored rate outside the spin's range is shown clamped and kept unless the user changes it.
    const int gezeigt = int(std::clamp<int64_t>(fGespeicherteRate, OPCRateMin, OPCRateMax));
    // Only the final value counts: changing the rate and then returning to the one first shown
    // still yields the stored rate. For a stored rate within the range both branches give the same
    // number.
    a.UpdateRate = seUpdateRate->value() == gezeigt ? fGespeicherteRate : seUpdateRate->value();
    for (int i = 0; i < lbUsedItems->count(); ++i)
        a.Items << lbUsedItems->item(i)->text();
    return a;
}

void TOPCclientDlg::AddBtnClick()
{
    if (QListWidgetItem* i = lbItems->currentItem())
        lbUsedItems->addItem(i->text()); // the same item may be chosen twice
    UpdateButtons();
}

void TOPCclientDlg::DelBtnClick()
{
    const int i = lbUsedItems->currentRow();
    // The current row is -1 when nothing is selected. takeItem hands ownership to the caller,
    // hence the delete.
    if (i >= 0)
        delete lbUsedItems->takeItem(i);
    UpdateButtons();
}

void TOPCclientDlg::ClearBtnClick()
{
    lbUsedItems->clear();
    UpdateButtons();
}

// Moves one item to row `nach`; for neighbouring rows that is a swap. With A, B, C and a move from
// 0 to 1, taking A leaves B, C and inserting at 1 gives B, A, C. Targets outside the list are
// ignored; `von` is only checked for being negative, so callers pass a current row.
void TOPCclientDlg::tauschen(int von, int nach)
{
    if (von < 0 || nach < 0 || nach >= lbUsedItems->count())
        return;
    QListWidgetItem* item = lbUsedItems->takeItem(von);
    lbUsedItems->insertItem(nach, item);
    // The selection follows the moved item, so repeated clicks carry the same item further.
    lbUsedItems->setCurrentRow(nach);
}

void TOPCclientDlg::UpBtnClick()
{
    const int i = lbUsedItems->currentRow();
    // Without a selection this asks for -1 to -2, and from the top row for 0 to -1; tauschen
    // ignores both.
    tauschen(i, i - 1);
    UpdateButtons();
}

void TOPCclientDlg::DownBtnClick()
{
    const int i = lbUsedItems->currentRow();
    if (i >= 0)
        tauschen(i, i + 1);
    UpdateButtons();
}

// With three used items, row 0 allows only Down, row 1 both directions and row 2 only Up, since 2
// < 2 fails. With no current row Delete, Up and Down are off, while Clear depends on the count
// alone.
void TOPCclientDlg::UpdateButtons()
{
    const int i = lbUsedItems->currentRow();
    const int n = lbUsedItems->count();
    AddBtn->setEnabled(lbItems->currentRow() >= 0);
    DelBtn->setEnabled(i >= 0);
    ClearBtn->setEnabled(n > 0);
    UpBtn->setEnabled(i > 0);
    DownBtn->setEnabled(i >= 0 && i < n - 1);
}

// The dialog is registered as a plain pointer and is deleted by `parent`; with a null parent,
// deleting it is up to the caller.
TOPCclientDlg* ErzeugeOPCclientDlg(QWidget* parent)
{
    auto* dlg = new TOPCclientDlg(parent);
    SetOPCclientDlg(dlg);
    return dlg;
}
