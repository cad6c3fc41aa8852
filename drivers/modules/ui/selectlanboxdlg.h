#pragma once
// The selection dialog of the network modules: the modules that answered a discovery, one line
// each; OK takes the selected one's host and port. One instance for the program, made at start
// (ErzeugeSelectLanboxDlg), which also installs it as the drivers' module selection.

#include <QDialog>

class TSelectLanboxDlg : public QDialog {
public:
    explicit TSelectLanboxDlg(QWidget* parent = nullptr);
};

TSelectLanboxDlg* ErzeugeSelectLanboxDlg(QWidget* parent);
