#pragma once
// The eight-channel logic analyser's window: eight traces of 100 one-bit samples with their
// names, and a tool panel with trigger, clock source and time base, a progress bar and the print,
// start and tool buttons. Its component starts a recording (SetAufnahme) and hands it one byte per
// sample (Add); only the progress bar grows while recording, the traces are drawn once at the end.
// A plain child widget, docked into its element.
//
// The cursor line (right or middle button on the display) is a one-pixel overlay widget that
// inverts what lies under it while shown.

#include "core/druckeinstellungen.h"

#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QRadioButton;
class QToolButton;
class TMyAnalyser;
class TPreviewDlg;

// One channel's trace.
class TKanalDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TKanalDisplay(QWidget* parent = nullptr);
    void Zeichne(QPainter& aCanvas);
    void Print(QPainter& aCanvas, bool SW);

    bool WillsteFuellen = false;
    std::array<uint8_t, 100> Bits{};
    QColor Farbe = QColor(0, 255, 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pegelLinie(QPainter& c, bool Fuellen);
};

// A channel name. Its change event is the window's to fire; the label never fires it itself.
class TLabel_D : public QLabel {
    Q_OBJECT
public:
    explicit TLabel_D(QWidget* parent = nullptr);
    bool FontChange = true;
    std::function<void(TLabel_D* Sender)> onChange;
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TMyAnalyser : public QWidget, public TDruckEinstellungen {
    Q_OBJECT
public:
    explicit TMyAnalyser(QWidget* parent = nullptr);
    ~TMyAnalyser() override;

    void SetPositions();
    void SetAufnahme(bool Value);
    // Sample Index 0..99 (anything else is ignored): bit i of Wert to trace i.
    void Add(int Index, int Wert);
    void ZeichneKanaele();
    int GetSytemTaktFaktor() const;
    int GetZeitBasisFaktor() const;
    // The trigger list from the channel names; the selected index stays.
    void FillTriggerCombo();
    void setTriggerPositiv(bool Positiv);
    void setTriggerIndex(int i);
    int getTriggerIndex() const;
    void setToolsVisible(bool Value);
    bool ToolsVisible() const { return fToolsVisible; }
    void setFuellen(bool F);
    bool PrintNow();

    void RB_SystemClick();
    void RB_TimeClick();
    void RB_ExtClick();
    void SB_StartClick() { StartTaste = true; }
    void cb_FillClick();
    void ToolBtnClick() { setToolsVisible(!fToolsVisible); }
    void TriggerBtnClick() { setTriggerPositiv(!fTriggerPositiv); }
    void TriggerComboChange() { setTriggerIndex(getTriggerIndex()); }
    void PrintBtnClick();
    // The display's cursor-line mouse handling, in display coordinates.
    void DisplayMouseDown(Qt::MouseButton Button, QPoint P);
    void DisplayMouseMove(QPoint P);
    void DisplayMouseUp(Qt::MouseButton Button);

    void Seite(QPainter& Canvas, bool SW, bool BK, bool Vorschau, QSize Flaeche);

    // Null until made: the event filter sees events of the widgets made before the others.
    QFrame* Panel2 = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* ToolBtn = nullptr;
    QToolButton* SB_Start = nullptr;
    QCheckBox* cb_Fill = nullptr;
    QGroupBox* TriggerGroup = nullptr;
    QToolButton* TriggerBtn = nullptr;
    QFrame* P_Color = nullptr;
    QWidget* P_Fortschritt = nullptr;
    QComboBox* TriggerCombo = nullptr;
    QGroupBox* TimebaseGroup = nullptr;
    QRadioButton* RB_System = nullptr;
    QComboBox* CB_Systemtakt = nullptr;
    QRadioButton* RB_Time = nullptr;
    QComboBox* CB_TimeBase = nullptr;
    QRadioButton* RB_Ext = nullptr;
    QWidget* P_Display = nullptr;
    QWidget* CursorLinie = nullptr;

    int32_t KanalHeight = 20, KanalWidth = 200;
    bool HasteXorLine = false;
    int32_t AlteLineXPos = 0;
    bool fAufnahme = false;
    TPreviewDlg* Dlg = nullptr;
    std::array<TLabel_D*, 8> Text{};
    std::array<TKanalDisplay*, 8> Kanal{};
    bool StartTaste = false;
    bool fTriggerPositiv = true;
    QPoint PrintOffset;
    std::function<void()> OnDisplayDblClick;
    int32_t Fortschritt = 0; // samples of the running recording shown on the progress bar

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void linieZeigen(int x);
    bool fToolsVisible = true;
};
