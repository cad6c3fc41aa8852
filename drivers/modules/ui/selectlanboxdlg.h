#pragma once
// The selection dialog of the network modules ("Lanbox"): the modules that answered a discovery,
// one line each; OK (enabled once a line is selected) takes that module's host and port. One
// instance for the program, made at start (ErzeugeSelectLanboxDlg), which installs it as the
// drivers' module selection.

#include "drivers/modules/netconfig.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QWidget;

class TSelectLanboxDlg : public QDialog, public TLanboxAuswahl {
public:
    explicit TSelectLanboxDlg(QWidget* parent = nullptr);
    ~TSelectLanboxDlg() override;

    QObject* Dialog() override { return this; }
    void Fuellen(int devType) override;
    bool Gewaehlt(QString& host, int32_t& port) const override;
    bool Auswaehlen(int devType, QString& host, int32_t& port) override;
    // "&Abbrechen" in German, "&Cancel" otherwise.
    void SetzeSprache();
    // One line of the list.
    static QString Zeile(const TLanbox& m);

    QListWidget* SelectList;
    QWidget* Panel1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TLanboxListe fModule;
};

TSelectLanboxDlg* ErzeugeSelectLanboxDlg(QWidget* parent);
