#pragma once
// The hardware overview: one row per resource (port, COM port, device number, address,
// joystick, MIDI device) that the project's drivers hold in their ini sections; rows of one kind
// are changed together, and only keys a section already holds are written back.

#include <QDialog>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
namespace platform {
class IniFile;
}

// The device names of the MIDI drivers (inputs or outputs), when such drivers are built in.
extern std::function<QStringList(bool Eingaenge)> MidiGeraeteQuelle;
// The list the dialog offers: Translate("Kein"), then the devices.
QStringList MidiGeraeteListe(bool Eingaenge);

class THardware_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit THardware_Dlg(QWidget* parent = nullptr);

    using TZeile = std::array<QString, 4>; // section, name, kind, value
    std::vector<TZeile> Grid;              // row 0: the column titles
    std::vector<QString> Schluessel;       // per row the key it was read from (row 0 empty)
    QTreeWidget* NewGrid;
    QPushButton* OK_Btn;
    QPushButton* CancelBtn;
    QPushButton* ChangeBtn;
    int32_t FirstSelected = 0;

    void ReadGridFromIni(const platform::IniFile& F);
    void WriteGridToIni(platform::IniFile& F) const;
    // The same on a file; WriteGridToIni saves it and says whether that worked.
    void ReadGridFromIni(const QString& Datei);
    bool WriteGridToIni(const QString& Datei) const;
    void FillList();
    void UpdateChangeButton();
    // Changes the selected rows through the properties dialog.
    void GridDblClick();
    // Table rows of the selected list items, in list order.
    std::vector<int32_t> AusgewaehlteZeilen() const;

protected:
    void showEvent(QShowEvent* e) override;
    virtual void FehlerMelden(const QString& Text);

private:
    void SetzeSprache();
};
