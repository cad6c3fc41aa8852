#pragma once
// The settings window of the "DLL import" component: the library's path, the entry points it
// exports, a button to choose another library and one that opens the library's own settings.
// It works on the component's dialog data (TDLLDlgDaten); OK hands the chosen path back.

#include "components/analog/benutzerdll.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class TDLLDlg : public QDialog {
public:
    TDLLDlg(TDLLDlgDaten& Daten, QWidget* parent = nullptr);

    // Loads the library of the path again and shows what it exports.
    void ListeNeu();
    void ImportBtnClick();
    void ConfigBtnClick();

    // The library the import button takes; a file dialog unless a test puts its own chooser here.
    std::function<QString(const QString& Ordner)> DateiWaehlen;

    QGroupBox* GroupBox1;
    QLabel* DateiLabel;
    QGroupBox* GroupBox2;
    QListWidget* Liste;
    QPushButton* ImportBtn;
    QPushButton* ConfigBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void SetzeSprache();
    TDLLDlgDaten& fDaten;
};

// Puts the window behind the component's ShowDlg (parent: the main window).
void InstalliereDLLDlg(QWidget* parent);
