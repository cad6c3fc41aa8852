/*
 * Shows the path and the exported functions of a user library and works directly on the caller's
 * TDLLDlgDaten, which must outlive the dialog. Opening the window, choosing another file and using
 * the library's own settings each end in ListeNeu, which reloads the library and refreshes path,
 * list and settings button together. A chosen path goes into that data at once, so the result, 1
 * for OK and 2 otherwise, is what tells the caller whether it was accepted.
 */
#include "components/analog/ui/dlldlg.h"

#include "base/translate.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TDLLDlg::TDLLDlg(TDLLDlgDaten& Daten, QWidget* parent) : QDialog(parent), fDaten(Daten)
{
    GroupBox1 = new QGroupBox(this);
    DateiLabel = new QLabel(GroupBox1);
    DateiLabel->setWordWrap(true);
    DateiLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    GroupBox2 = new QGroupBox(this);
    Liste = new QListWidget(GroupBox2);
    ImportBtn = new QPushButton(this);
    ConfigBtn = new QPushButton(this);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    CancelBtn = new QPushButton(this);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus.
    // With this off, Enter on one of these goes to OK.
    for (QPushButton* b : {ImportBtn, ConfigBtn, CancelBtn})
        b->setAutoDefault(false);
    OKBtn->setDefault(true);

    (new QVBoxLayout(GroupBox1))->addWidget(DateiLabel);
    (new QVBoxLayout(GroupBox2))->addWidget(Liste);
    auto* knoepfe = new QVBoxLayout;
    for (QPushButton* b : {ImportBtn, ConfigBtn})
        knoepfe->addWidget(b);
    knoepfe->addStretch();
    for (QPushButton* b : {OKBtn, CancelBtn})
        knoepfe->addWidget(b);
    auto* links = new QVBoxLayout;
    links->addWidget(GroupBox1);
    links->addWidget(GroupBox2, 1);
    auto* alles = new QHBoxLayout(this);
    alles->addLayout(links, 1);
    alles->addLayout(knoepfe);
    resize(440, 340);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    connect(ConfigBtn, &QPushButton::clicked, this, [this] { ConfigBtnClick(); });

    DateiWaehlen = [this](const QString& Ordner) {
        // Libraries of this system end in ".so"; a stored ".dll" name finds its ".so" twin.
        return QFileDialog::getOpenFileName(this, QString(), Ordner,
                                            QStringLiteral("Dynamic Link Libraries (*.so *.SO *.dll *.DLL)"));
    };
    SetzeSprache();
    ListeNeu();
}

void TDLLDlg::SetzeSprache()
{
    setWindowTitle(SprachText("DLL-Import", "DLL import", "Import DLL"));
    GroupBox1->setTitle(SprachText("DLL-Datei", "DLL file", "Fichier DLL"));
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "e" of "es" would be read as part of \xa9.
    GroupBox2->setTitle(SprachText("Importierte Funktionen", "Imported functions", "Fonctions import\xc3\xa9"
                                                                                   "es"));
    ImportBtn->setText(SprachText("&DLL importieren...", "&Import DLL...", "&Importer DLL..."));
    ConfigBtn->setText(SprachText("&Einstellungen...", "&Configure...", "&Configurer..."));
    CancelBtn->setText(SprachText("&Abbrechen", "&Cancel", "&Annuler"));
}

void TDLLDlg::ListeNeu()
{
    // Reloading comes first, since path, rows and the state of the settings button are all read
    // from the data afterwards.
    fDaten.Neuladen();
    DateiLabel->setText(fDaten.Pfad.isEmpty()
                            ? SprachText("Keine DLL-Datei geladen.", "No DLL file loaded.", "")
                            : fDaten.Pfad);
    Liste->clear();
    if (fDaten.Zeilen().isEmpty()) {
        const QString leer = SprachText("Keine Funktionen importiert.", "No functions imported.", "");
        // The French text is empty, and adding it would leave a blank, selectable row in the list.
        if (!leer.isEmpty())
            Liste->addItem(leer);
    } else {
        Liste->addItems(fDaten.Zeilen());
    }
    ConfigBtn->setEnabled(fDaten.EinstellungenMoeglich());
}

void TDLLDlg::ImportBtnClick()
{
    // The chooser starts in the folder of the current library, "/opt/libs" for
    // "/opt/libs/mylib.so". A cancelled choice or a file that does not exist leaves path and list
    // as they are.
    const QString ordner = fDaten.Pfad.isEmpty() ? QString() : QFileInfo(fDaten.Pfad).absolutePath();
    const QString datei = DateiWaehlen ? DateiWaehlen(ordner) : QString();
    if (datei.isEmpty() || !QFileInfo::exists(datei))
        return;
    // Loaded by its absolute path only, never looked up by name.
    fDaten.Pfad = QFileInfo(datei).absoluteFilePath();
    ListeNeu();
}

void TDLLDlg::ConfigBtnClick()
{
    const QString fehler = fDaten.Einstellungen();
    // The list is rebuilt before the warning, which blocks until it is closed, so the window
    // behind it is already up to date.
    ListeNeu();
    if (!fehler.isEmpty())
        QMessageBox::warning(this, windowTitle(), fehler);
}

void InstalliereDLLDlg(QWidget* parent)
{
    // QPointer turns null when the parent is destroyed; a dialog opened after that simply has no
    // parent instead of a dangling one.
    QPointer<QWidget> eltern(parent);
    SetDLLDialog([eltern](TBTDLL&, TDLLDlgDaten& Daten) {
        TDLLDlg dlg(Daten, eltern.data());
        return dlg.exec() == QDialog::Accepted ? 1 : 2;
    });
}
