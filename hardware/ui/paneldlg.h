#pragma once
// The frame and background dialog of a panel element: transparency, outer and inner bevel,
// widths, frame and background colour (own or the front panel's), with a live preview. The
// element fills the controls, shows the dialog and reads them back after OK.

#include <QDialog>
#include <QRgb>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// A colour field: a rectangle filled with its colour; reports a mouse release on it.
class TColorShape : public QWidget {
    Q_OBJECT
public:
    explicit TColorShape(QWidget* parent = nullptr);
    QRgb Color() const { return color_; }
    void SetColor(QRgb color);

signals:
    void mouseReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRgb color_ = qRgb(255, 255, 255);
};

// The preview: a panel of the frame colour with outer bevel, border and inner bevel around a
// shape of the background colour with a grey dotted outline.
class TFramePreview : public QWidget {
public:
    explicit TFramePreview(QWidget* parent = nullptr);
    QRgb PanelColor = qRgb(236, 233, 216);
    QRgb ShapeColor = qRgb(255, 255, 255);
    int BevelOuter = 0; // 0 none, 1 lowered, 2 raised
    int BevelInner = 0;
    int BevelWidth = 1;
    int BorderWidth = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TPanelDlg : public QDialog {
public:
    explicit TPanelDlg(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QLabel* Label3;
    QSpinBox* se_Border;
    QLabel* Label1;
    QComboBox* cb_Outer;
    QLabel* Label2;
    QComboBox* cb_Inner;
    QLabel* Label4;
    QSpinBox* se_Bevel;
    QGroupBox* GroupBox2;
    QRadioButton* rb_Individuell;
    TColorShape* ColorShape;
    QRadioButton* rb_Anpassen;
    QGroupBox* GroupBox3;
    TFramePreview* VorschauPanel;
    QCheckBox* cb_Transparent;
    QGroupBox* GroupBox4;
    QRadioButton* rb_BK_Individuell;
    TColorShape* BK_Shape;
    QRadioButton* rb_BK_Anpassen;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void DoVorschau();
    void cb_TransparentClick();
    void ColorShapeMouseUp();
    void BK_ShapeMouseUp();
    void rb_IndividuellClick();
    void rb_BK_IndividuellClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetzeSprache();
};

// The shared instance; created with the other shared dialogs.
extern TPanelDlg* PanelDlg;
