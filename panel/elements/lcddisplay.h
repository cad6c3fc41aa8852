#pragma once
// The seven-segment painter and the seven-segment element. The painter draws digits from cached
// pictures; in segment mode (the only mode the element uses) it shows one digit whose segments
// are switched one by one. Setting a segment, a colour or a size only marks the pictures stale:
// they are built at the next paint, so a pass that changes the pattern costs no drawing, and a
// pattern shown before is not built again (at most 128, and only while size and colours stay).

#include "panel/fp_element.h"

#include <QImage>
#include <QPolygon>
#include <QRgb>
#include <QWidget>
#include <array>
#include <cstdint>

class TLcdDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TLcdDisplay(QWidget* AOwner = nullptr);

    int32_t NumDigits() const { return FNumDigits; }
    int32_t Value() const { return FValue; }
    int32_t DigitHeight() const { return FDigitHeight; }
    int32_t DigitWidth() const { return FDigitWidth; }
    int32_t DigitLineWidth() const { return FLineWidth; }
    QRgb BackgroundColor() const { return FBackGroundColor; }
    QRgb LightOnColor() const { return FLightOnColor; }
    QRgb LightOffColor() const { return FLightOffColor; }

    void SetNumDigits(int32_t n);
    void SetValue(int32_t v);
    void SetDigitHeight(int32_t h);
    void SetDigitWidth(int32_t w);
    void SetDigitLineWidth(int32_t l);
    void SetBackgroundColor(QRgb c);
    void SetLightOnColor(QRgb c);
    void SetLightOffColor(QRgb c);
    // Segments a .. g; a change marks the picture stale, an equal state does nothing.
    void SetSeg1(bool b);
    void SetSeg2(bool b);
    void SetSeg3(bool b);
    void SetSeg4(bool b);
    void SetSeg5(bool b);
    void SetSeg6(bool b);
    void SetSeg7(bool b);
    // The segments as bits (bit 0 = a .. bit 6 = g).
    uint8_t Muster() const;

    // The digit pictures no longer match size, colours or segments; the next paint builds them.
    void regenBitMaps();
    // Asks for one paint; further requests before it is done cost nothing.
    void Repaint();

    // Corner points of segment k (0 = a .. 6 = g) of a digit W x H with thickness L.
    static QPolygon SegmentPolygon(int k, int W, int H, int L);
    // The picture of one digit with the segments of Muster lit, background opaque.
    static QImage ZiffernBild(int W, int H, int L, uint8_t Muster, QRgb Hintergrund, QRgb An, QRgb Aus);
    // Standard pattern of the digits 0..9.
    static uint8_t ZiffernMuster(int Ziffer);

    // What the control shows now, built as a paint would build it.
    QImage Bild();

    bool fSeg1 = false, fSeg2 = false, fSeg3 = false, fSeg4 = false, fSeg5 = false, fSeg6 = false,
         fSeg7 = false;
    bool fBisteSeg7 = false;
    // regenBitMaps calls, digit pictures actually built, and paint requests; for the panel tests.
    uint32_t Neuaufbauten = 0;
    uint32_t Aufgebaut = 0;
    uint32_t NeuZeichnungen = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void bilderBauen();
    void zeichne(QPainter& p);

    int32_t FNumDigits = 6;
    int32_t FValue = 0;
    int32_t FDigitHeight = 30;
    int32_t FDigitWidth = 20;
    int32_t FLineWidth = 5;
    QRgb FBackGroundColor;
    QRgb FLightOnColor;
    QRgb FLightOffColor;
    std::array<QImage, 10> FDigit;
    // In segment mode the picture of every pattern shown, for the size and colours in fMusterForm.
    std::array<QImage, 128> fMusterBilder;
    std::array<int64_t, 6> fMusterForm{};
    bool fVeraltet = true;
    bool fMalAusstehend = false;
};

class T7Segment : public TFP_Element {
    Q_OBJECT
public:
    explicit T7Segment(QWidget* AOwner = nullptr);
    ~T7Segment() override;

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetHintergrundfarbe(QRgb C) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // Digit size and thickness from the element's size and frame.
    void Resize();

    TLcdDisplay* Segment = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
