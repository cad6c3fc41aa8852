#pragma once
// The print preview of the front panel, the recorders and the instruments: a page-shaped paint
// box that the caller paints, the printer and its orientation, a zoom slider (0..200), "centre on
// page", black and white, background, and the caption dialog for headline and comment lines. The
// caller fills it, binds its events and reads it back; the dialog keeps nothing itself. Ends with
// Cancel, OK, or "print".

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
struct TDruckEinstellungen;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QSlider;

// Modal results in the system's numbering.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6; // print

class TPreviewPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPaintBox(QWidget* parent = nullptr);
    std::function<void(QPainter& Canvas, QSize Groesse)> OnPaint;
    // A press starts a drag; a drag moves the picture by the mouse's way.
    std::function<void()> OnDragBeginn;
    std::function<void(QPoint Weg)> OnVerschieben;
    // Width to height of the page.
    double Seitenverhaeltnis = 210.0 / 297.0;
    // The largest page-shaped rectangle in the widget: the painting happens there.
    QRect Seite() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint fLetzte;
};

// The caption dialog: a headline of at most 40 characters and comment lines.
class TprTextDlg : public QDialog {
    Q_OBJECT
public:
    explicit TprTextDlg(QWidget* parent = nullptr);
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* HeadlineEdit;
    QPlainTextEdit* Memo1;
    QPushButton* OKBtn;

protected:
    void closeEvent(QCloseEvent* event) override;
};

class TPreviewDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewDlg(QWidget* parent = nullptr);

    QComboBox* PrinterCombo;  // index 0: the default printer, then the installed printers
    QComboBox* OrientCombo;   // 0 portrait, 1 landscape
    QPushButton* BitBtn1;     // the printer setup
    QGroupBox* GroupBox1;     // "Größe" around the slider
    QSlider* ZoomScroller;    // 0..200, 0 ("Max") at the top
    QCheckBox* CB_Mitte;
    QCheckBox* CB_SW;
    QCheckBox* cb_Hintergrund;
    TprTextDlg* TextDlg;
    QPushButton* TextBtn;
    QLineEdit* HeadlineEdit; // the caption dialog's
    QPlainTextEdit* Memo1;   // the caption dialog's
    TPreviewPaintBox* pvPaintBox;
    QPushButton* PrintBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPoint Verschiebung; // offset of the picture in preview pixels
    bool isMoving = false;

    std::function<void(QPainter& Canvas, QSize Groesse)> fOnPaint;
    std::function<void()> fOnBeschriftungChange;
    std::function<void()> fOnZoomChange;

    // -1 for the default printer.
    int32_t PrinterIndex() const;
    void SetPrinterIndex(int32_t Index);
    int32_t Orientation() const;
    void SetOrientation(int32_t O);
    QStringList Kommentar() const;
    // The paint box takes the shape of the chosen printer's page.
    void SeiteAnpassen();
    // The caption dialog; on OK the caption and the picture follow.
    void TextBtnClick();
    // The printer setup; afterwards the caption names the printer and the sheet takes its page.
    void BitBtn1Click();
    // The chosen printer's name, the default printer's for index -1 (empty without printers).
    QString DruckerName() const;
    // Shows the stored print settings, without firing the dialog's events.
    void EinstellungenZeigen(const TDruckEinstellungen& E);
    // Stores what the dialog shows (after OK or "print").
    void EinstellungenUebernehmen(TDruckEinstellungen& E) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetzeSprache();
    void TitelNachDrucker();
};
