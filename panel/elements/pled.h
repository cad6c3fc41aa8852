#pragma once
// The LED elements: a single-colour LED, the duo LED (two colours and a third for both) and the
// RGB LED (colour set as a whole), one class with three constructors. DrawLEDShape paints one
// LED shape; the LED bar uses it for its segments.

#include "core/rect.h"
#include "panel/fp_element.h"

#include <QFont>
#include <QPolygon>
#include <QRgb>
#include <QString>
#include <cstdint>

class QPainter;

enum TLEDTyp : uint8_t { Rund, Eckig, Dreieck_Oben, Dreieck_Unten, Dreieck_Links, Dreieck_Rechts, Leuchttext };
inline constexpr uint8_t LEDTypAnzahl = 7;

// The corner points of a triangle or rectangle shape in R; empty for the circle and the text.
QPolygon LEDShapePolygon(const TRect& R, TLEDTyp Shape);
// Paints the shape with the painter's pen and brush, then Text centred in R (for Leuchttext in
// the brush colour, otherwise in FontColor).
void DrawLEDShape(QPainter& Canvas, const TRect& R, TLEDTyp Shape, const QFont& Font, QRgb FontColor,
                  const QString& Text);

// The kinds of LED element; panels store each under its own class name.
enum class TLedArt : uint8_t { Einfach, Duo, RGB };

class TPLED : public TFP_Element {
    Q_OBJECT
public:
    explicit TPLED(QWidget* AOwner = nullptr, TLedArt Art = TLedArt::Einfach);
    ~TPLED() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    double WidthHeightRatio() const override;

    void setStatus(bool B);
    // A value above 3 counts as 0 (off); repaints always.
    void setDuoLEDStatus(uint8_t B);
    void setRGBFarbe(QRgb C);
    bool Eingeschaltet() const { return FEingeschaltet; }
    uint8_t DuoLEDStatus() const { return fDuoLEDStatus; }
    QRgb RGBFarbe() const { return fRGBFarbe; }
    // The colour shown now; the LED component draws its symbol in it too.
    QRgb StatusFarbe() const;

    bool FEingeschaltet = false;
    uint8_t fDuoLEDStatus = 1;
    bool BisteDuoLED = false;
    bool BisteRGBLED = false;
    QRgb Farbe;
    QRgb Farbe2;
    QRgb Farbe3;
    QRgb fRGBFarbe;
    TLEDTyp Typ = Rund;
    QString TextString;
    bool LeftMouseIsDown = false;
    bool RightMouseIsDown = false;
    bool MouseIsSensed = false;

    // The element's own font; the record keeps its height in the canvas's rule and its colour.
    QFont Schrift;
    QRgb SchriftFarbe;
    // Repaints the state setters asked for: the panel and its tests see changes by it.
    uint32_t NeuZeichnungen = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void neuZeichnen();
};

