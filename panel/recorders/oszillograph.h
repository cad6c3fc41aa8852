#pragma once
// The two-channel oscilloscope's window: a display of 10 x 10 divisions holding one sweep of
// 100 samples per channel, and a tool panel with time base, trigger and volts-per-division
// selectors. It never samples: its component starts a sweep (SetAufnahme) and hands it each
// sample (Add). It is a plain child widget, docked into its element, never a window of its own.
//
// The display keeps its picture in an image: a slow sweep draws each sample into the band between
// two sample columns and shows only that band; a full repaint draws the image anew.

#include "core/druckeinstellungen.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QPainter;
class QToolButton;
class TOscillograph;
class TPreviewDlg;

// The display: paints the image its window keeps.
class TScopeDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TScopeDisplay(TOscillograph& Owner, QWidget* parent);
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TOscillograph& fOwner;
};

class TOscillograph : public QWidget, public TDruckEinstellungen {
    Q_OBJECT
public:
    // The colour style of the display (the meter has a colour style of its own).
    enum TFarbStil : int32_t { fsBlue, fsGreen, fsYellow };

    explicit TOscillograph(QWidget* parent = nullptr);
    ~TOscillograph() override;

    void SetAufnahme(bool Value);
    // Index 0..100, Channel 0 (A) or 1 (B); anything else is ignored.
    void Add(int Index, int Channel, long double Wert, bool DirectPaint);
    // The whole display into PaintRect of any painter (the grid only with MitRaster).
    void ZeichneDisplay(QPainter& aCanvas, QRect PaintRect, bool MitRaster);
    void ZeichneKanaele();
    int32_t GetTimerInterval() const;
    void setTriggerPositiv(bool Positiv);
    // The trigger mode. A mode beyond the list (a new component's 5: the sweep runs free) is kept
    // as it is, and the list shows its nearest entry until another one is chosen.
    void setTriggerIndex(int i);
    int getTriggerIndex() const;
    void SetRangeA(double Value);
    void SetRangeB(double Value);
    static double getRangeFromIndex(int i);
    void SetFarbStil(int32_t Value);
    TFarbStil FarbStil() const { return fFarbstil; }
    void setToolsVisible(bool Value);
    bool ToolsVisible() const { return fToolsVisible; }
    void setFuellen(bool) {}
    bool PrintNow();

    // The controls' handlers, as the user's clicks and choices run them.
    void SB_StartClick() { StartTaste = true; }
    void ToolBtnClick() { setToolsVisible(!fToolsVisible); }
    void TriggerBtnClick() { setTriggerPositiv(!fTriggerPositiv); }
    void TriggerComboChange();
    void CB_TimeBaseChange();
    void RangeAComboChange();
    void RangeBComboChange();
    void SchwelleBtnClick();
    void PrintBtnClick();

    // The pixel row of value v on a display h high at Range volts per division: rows above the
    // top (and not-a-number) are -1, rows below Hoehe are Hoehe + 1.
    static int ZeilePixel(long double v, double Range, int h, int Hoehe);
    // Sample j's column on a display W wide.
    static int SpaltePixel(int j, int W);

    // The page: the preview's box (Vorschau) or the printer's page of size Flaeche.
    void Seite(QPainter& Canvas, bool SW, bool BK, bool Vorschau, QSize Flaeche);

    QFrame* Panel2;
    QToolButton* PrintBtn;
    QToolButton* ToolBtn;
    QToolButton* SB_Start;
    QGroupBox* TriggerGroup;
    QToolButton* TriggerBtn;
    QToolButton* SchwelleBtn;
    QFrame* P_Color;
    QComboBox* TriggerCombo;
    QGroupBox* TimebaseGroup;
    QComboBox* CB_TimeBase;
    QGroupBox* RangeGroup;
    QComboBox* RangeACombo;
    QComboBox* RangeBCombo;
    QWidget* P_Display;
    TScopeDisplay* PB_Display;

    bool fAufnahme = false;
    TPreviewDlg* Dlg = nullptr;
    std::array<std::array<float, 101>, 2> Werte{};
    int32_t AktIndex = 0;
    double fRangeA = 10, fRangeB = 10;
    bool StartTaste = false;
    bool fTriggerPositiv = true;
    bool AngeschlossenA = false, AngeschlossenB = false;
    long double TriggerSchwelle = 0;
    QPoint PrintOffset;
    int fTriggerModus = 0;
    // Repaints of the whole display, and bands drawn by single samples.
    uint32_t VolleBilder = 0, Baender = 0;

    static const QStringList& TimeBaseTexte();
    static const QStringList& RangeTexte();
    static QRgb Hintergrund(TFarbStil s);
    static QRgb Spur(TFarbStil s);
    static QRgb DunkleSpur(TFarbStil s);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TScopeDisplay;
    void rasterBand(QPainter& c, int x1, int x2, int W, int H) const;
    void bildNeu();
    void spuren(QPainter& c, QRect R, int Hoehe, bool Druck) const;

    TFarbStil fFarbstil = fsBlue;
    bool fToolsVisible = true;
    QImage fBild;
};
