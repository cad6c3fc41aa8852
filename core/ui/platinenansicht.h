#pragma once
// The widget that shows one circuit sheet inside the main window's scroll box. It is as large as
// the sheet at its zoom and sits at Ooffset in the scroll box's client area; it paints only what
// the scroll box exposes, turns mouse and wheel into the sheet's editing operations and keeps
// what belongs to the view: zoom, scroll offset, the selection rectangle and auto-scroll.

#include "core/platine.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QCursor;
class QScrollArea;
class TFadenKreuz;
class TSelector;
class TTempline;

class TPlatinenAnsicht : public QWidget {
public:
    // The sheet is not owned; the view binds its repaint events until it goes.
    explicit TPlatinenAnsicht(TPlatine& Platine, QWidget* parent = nullptr);
    ~TPlatinenAnsicht() override;

    TPlatine& Platine() const { return fPlatine; }

    double Zoom() const { return fZoom; }
    // Kept within 0.5 .. 20; the control takes the sheet's size at that zoom.
    void SetZoom(double z);
    void ZoomAll();
    void ZoomObjects(bool nurMarkierte);
    // P in board units: the point that comes to the centre.
    void ZoomPlus(QPoint P);
    void ZoomToolPlus(QPoint P);
    void ZoomToolMinus(QPoint P);
    // ControlPixel: where the mouse is on this widget.
    void WheelZoom(bool Plus, QPoint ControlPixel);

    // A pixel of the scroll box's client area to board units, and back.
    QPoint PlatinenPos(QPoint KlientPixel) const;
    QPoint PixelPos(QPoint P) const;
    // Board units to pixels of this control (no scroll offset).
    QPoint BildSchirmPos(QPoint P) const;
    // Board units to pixels of this control, for hit tests.
    QTransform Abbildung() const;

    // This control's top-left corner in the scroll box's client area (zero or negative).
    QPoint Ooffset;
    // Scrolls there (as far as the scroll box allows) and raises the sheet's OnChanged.
    void SetOoffset(QPoint P);

    TScrollDirection AutoScrollDirection = sdNone;
    bool WillsteAutoScroll = false;
    QTimer ScrollTimer;
    void ScrollTimerTick();

    // The selection rectangle while one is dragged open, else none.
    TSelector* Selektor() const { return fSelektor.get(); }
    // Wire mode: the rubber line while a wire is drawn, else none; the crosshair from its first
    // use on.
    TTempline* TempLine() const { return fTempLine.get(); }
    TFadenKreuz* FadenKreuz() const { return fFadenKreuz.get(); }
    // The selected objects follow the mouse from their centre until a click (paste).
    void EinfuegenBeginnen();

    // The cursor for the sheet's cursor numbers (0, 1, 4, 14, 15, 16; -1 none). The main window
    // puts its own cursors here; the default uses Qt's shapes.
    std::function<QCursor(int32_t Nummer)> CursorFuerNummer;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    QWidget* Klient() const;
    QScrollArea* ScrollBox() const;
    QPoint BoardPunkt(QPoint ControlPixel) const;
    TRect BoardRechteck(const TRect& ControlPixel) const;
    void ZoomUm(QPoint P, double z);
    void ZiehenStarten(bool AutoScroll);
    void ZiehenBeenden();
    void SelektorWeg();
    void DoCursor(QPoint P);
    void SetzeAutoScrollRichtung(QPoint GlobalPixel);
    void BereichNeuZeichnen(const TRect& R);
    void GummiLinieNachfuehren();
    void FadenKreuzNachfuehren(QPoint P, bool Zeigen);
    template <class F>
    void Geschuetzt(F f);

    TPlatine& fPlatine;
    double fZoom = StartZoom;
    std::unique_ptr<TSelector> fSelektor;
    std::unique_ptr<TTempline> fTempLine;
    std::unique_ptr<TFadenKreuz> fFadenKreuz;
    QRect fAusstehend; // what is already waiting to be repainted
    int32_t fCursorNummer = -2;
};
