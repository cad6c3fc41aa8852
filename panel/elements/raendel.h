#pragma once
// The knurled thumbwheel, vertical or horizontal, that makes steps up and down: dragged with the
// mouse (the pointer is hidden meanwhile and comes back where the drag began; one step per mouse
// move), with the wheel, keys, hotkeys and the web page. Every step goes into the queue
// WheelEvents and turns the knurl by one pixel; the thumbwheel component takes the steps from the
// front of the queue, one clock pulse each, and empties it at its reset.

#include "panel/fp_element.h"

#include <QPoint>
#include <QRgb>
#include <QWidget>
#include <cstdint>
#include <deque>

class TFPRaendel;

struct TWheelEvent {
    bool Direction = false; // true: a step up
};

// The knurled surface: lines every Step pixels across the wheel, shifted by AniOffset.
class TRaendelKnopf : public QWidget {
    Q_OBJECT
public:
    explicit TRaendelKnopf(TFPRaendel* Rad);
    void up();
    void down();

    uint8_t Step = 4;
    int32_t AniOffset = 0;
    QRgb Knopffarbe;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TFPRaendel* fRad;
};

class TFPRaendel : public TFP_Element {
    Q_OBJECT
public:
    // Steps beyond this many waiting in the queue are dropped, so a flood of web clicks or
    // hotkey repeats cannot grow it without end while no run takes them.
    static constexpr size_t MaxWheelEvents = 1000;

    explicit TFPRaendel(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // 4 a step up, 5 a step down; nothing else is taken.
    void OnWebAction(int32_t Action) override;

    void StepUp();
    void StepDown();
    void HotKey(THotkey* Sender);

    // The knurl's mouse handlers; P in the knurl's coordinates.
    void KnopfDruck(Qt::MouseButton Button, QPoint P);
    void KnopfBewegung(QPoint P);
    void KnopfLos(Qt::MouseButton Button);

    TRaendelKnopf* Knopf = nullptr; // owned child
    bool Ziehen = false;
    QPoint ClickPos;
    QPoint MPos;
    bool DlgFlag = false;
    bool Waagerecht = false;
    bool Moving = false;
    std::deque<TWheelEvent> WheelEvents;
    // Where the pointer was sent back to after the last drag, in screen coordinates.
    QPoint CursorZurueck;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void schritt(bool Auf);
};
