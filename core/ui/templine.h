#pragma once
// The helpers of the sheet's wire mode: the rubber line from the wire's start to the mouse and
// the crosshair on the grid point under the mouse. Both are drawn by their widget last in its
// paint event (Zeichne), inverted against the picture below; showing, moving and hiding them
// repaint only the strips under them, so the sheet's picture stays as it was.

#include <QPoint>
#include <QTransform>

class QPainter;
class QRect;
class QWidget;

class TTempline {
public:
    explicit TTempline(QWidget* aParent);
    ~TTempline();
    TTempline(const TTempline&) = delete;
    TTempline& operator=(const TTempline&) = delete;

    void ein(); // shows it, if hidden
    void aus(); // hides it, if shown
    // New ends: hidden at the old place and shown at the new one, only when they changed.
    void Setze(QPoint von, QPoint nach);
    void Zeichne(QPainter& aCanvas) const;

    QPoint fvon, fnach;    // board units
    QWidget* parent;
    bool isVisible = false;
    int StiftBreite = 5;   // board units
    QTransform Abbildung;  // board units to the parent's pixels

private:
    QRect Streifen() const;
};

class TFadenKreuz {
public:
    explicit TFadenKreuz(QWidget* aParent);
    ~TFadenKreuz();
    TFadenKreuz(const TFadenKreuz&) = delete;
    TFadenKreuz& operator=(const TFadenKreuz&) = delete;

    void Ein();    // shows it at Pos, if hidden
    void Aus();    // hides it where it was shown, if shown
    void Update(); // Aus, then Ein
    // A horizontal and a vertical line through the shown point, across Bereich (pixels).
    void Zeichne(QPainter& aCanvas, const QRect& Bereich) const;

    QPoint AltPos;         // where it is shown, board units
    QPoint Pos;            // where it is to be shown
    bool isVisible = false;
    QWidget* Parent;
    QTransform Abbildung;  // board units to the parent's pixels

private:
    void Streifen(QPoint P) const;
};
