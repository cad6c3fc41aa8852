#pragma once
// The hardware list window: legend, filter and sort boxes over the device grid.

#include "hwlist/geraetetabelle.h"

#include <QDialog>
#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class TGeraeteModell;
class TQRForm1;

class TForm_Hardware : public QDialog {
    Q_OBJECT
public:
    // ordner: the host program's folder, where "DEVICES.DBF" lies; wartung: maintenance mode.
    TForm_Hardware(TQRForm1& report, TGeraeteTabelle& tabelle, const QString& ordner, bool wartung, int sprache,
                   QWidget* parent = nullptr);
    ~TForm_Hardware() override;

    QCheckBox *cb_DI, *cb_DO, *cb_PIO, *cb_AI, *cb_AO, *cb_REL, *cb_CNT;
    QCheckBox *cb_Digital, *cb_DMM, *cb_Vorrak, *cb_Scopewell, *cb_Veraltet;
    QComboBox *SortCombo, *ManuCombo, *AtCombo;
    QPushButton *Button1, *Rst_Btn, *CloseBtn;
    QTableView* DBGrid1;

    const TGeraeteModell& modell() const { return *modell_; }
    // The last error shown to the user (opening or writing the table).
    const QString& meldung() const { return meldung_; }

    void FormShow();
    void SortComboChange();
    void ApplyFilter();
    void Rst_BtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillCombos();
    void SetzeSprache();
    void zeigeFehler(const QString& text);
    // Centred on the screen (or the host's window) for its present size, kept on the screen.
    void zentrieren();
    QCheckBox* spaltenBox(int i) const;

    TQRForm1& report_;
    TGeraeteTabelle& tabelle_;
    QString ordner_;
    bool wartung_;
    int sprache_;
    int alleHersteller_ = 0; // index of the "all" entry in ManuCombo
    bool gezeigt_ = false;
    QString meldung_;
    TGeraeteModell* modell_;
    std::optional<TFeld> ordnung_;
    std::vector<std::pair<QWidget*, int>> texte_; // widget, row of the text table
};

// Maintenance mode: the host program is "VORRAK.EXE", or "VORRAK" on systems without suffixes.
bool istWartungsHost(const QString& programmDatei);
