#pragma once
// The "Pins & Ports" dialog of a driver: its ports by name and, per port, its pins, whose names
// the user edits in a grid; the configure button changes the shown pin's range or direction.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TIOPort;
class TPin;

class TPinEdit : public QWidget {
public:
    explicit TPinEdit(QWidget* aOwner = nullptr);

    int altPinIndex = -1;
    int altPortIndex = 0;
    QTableWidget* Grid;
    QListWidget* PortListbox;
    QGroupBox* Rangebox;
    QPushButton* ConfigBtn;
    TPin* ActivePin = nullptr;
    // When set, replaces the built-in pin configuration (drivers that configure their pins
    // their own way). setPortListe clears it, so one driver's handler never runs for another.
    std::function<void(TPin* activePin)> OnConfigClick;
    // When set, the information line of an adjustable pin shows its text instead of the range;
    // cleared with OnConfigClick.
    std::function<QString(const TPin& pin)> OnPinInfo;
    QLabel* InfoLabel;

    // The ports shown; not owned. An empty list shows nothing.
    void setPortListe(const std::vector<TIOPort*>& Ports);
    void setPortListe(const std::vector<std::unique_ptr<TIOPort>>& Ports);
    const std::vector<TIOPort*>& Portliste() const { return fPortListe; }

    void GridDatenDarstellen(TIOPort* aPort);
    void GridDatenSpeichern(TIOPort* aPort);
    void PinDatenDarstellen(TPin* aPin);
    void PortListClick();
    void PinListeClick();
    void ConfigClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRangeControls();
    std::vector<TIOPort*> fPortListe;
    bool filling_ = false;
};

class TPinPortDlg : public QDialog {
public:
    explicit TPinPortDlg(QWidget* parent = nullptr);

    TPinEdit* PinEdit1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Modal run: 1 OK, 2 Cancel. Whatever the result, the grid's names go into the pins.
    int ShowModal();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
};

// The shared instance (InstallPropDialogs, core/ui/default_dlg.h).
extern TPinPortDlg* PinPortDlg;

// A range text of a pin's configuration in the user's number format; false when it is none.
bool PinRangeTextToValue(const QString& text, long double& value);
