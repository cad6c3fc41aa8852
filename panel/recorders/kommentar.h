#pragma once
// Comment labels on a chart and their dialog. A label keeps its place and its commented point
// in value coordinates, so it follows zooms and scrolls; the plot area draws the leader line.

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <functional>

class QLineEdit;
class QPushButton;
class QGroupBox;

class TKommentar : public QLabel {
    Q_OBJECT
public:
    explicit TKommentar(QWidget* parent = nullptr);

    std::function<void(TKommentar*)> fOnPosChange;
    std::function<void(TKommentar*)> fOnDelete;
    long double realLeft = 0, realTop = 0; // top-left corner
    long double PunktX = 0, PunktY = 0;    // the commented point
    bool isMoving = false;
    int xAlt = 0, yAlt = 0;
    bool DlgFlag = false; // swallows the first mouse move after the dialog
    bool DeleteFlag = false;

    // The dialog on this label (what a double click runs).
    void Bearbeiten();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Modal results: 1 OK, 2 cancel, 5 delete the label.
class TKommentarDlg : public QDialog {
    Q_OBJECT
public:
    explicit TKommentarDlg(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* xEdit;
    QLineEdit* yEdit;
    QLineEdit* KommentarEdit;
    QPushButton* defaultBtn;
    QPushButton* FontBtn;
    QPushButton* BitBtn1;
    QPushButton* Button2;
    QPushButton* Button1;
    QLabel* Meldung; // why OK did not close

    double xReal = 0, yReal = 0;
    QString aString;
    // A copy of the label's font: the label takes it on OK only.
    QFont Schriftart;

    // The font dialog; tests put a stand-in here. True when a font was chosen.
    static std::function<bool(QFont& Schrift, QWidget* Eltern)> SchriftWaehlen;

    void defaultBtnClick();
    void FontBtnClick();
    // OK reads both edits; a non-number keeps the dialog open and says which.
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool editsLesen();
};

// A number with the program's decimal separator or a point; false for anything else.
bool KommentarZahl(const QString& Text, double& Wert);
