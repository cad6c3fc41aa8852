#pragma once
// The decorative elements, which no circuit component drives: a text label, a shape, a frame or
// line, and a scale of tick marks (the picture is in logo.h). The design surface creates them
// from its context menu and keeps them in its own stream; they are never published on the web.
//
// Every record field that selects a kind is checked on reading: an unknown shape, bevel or
// orientation, or a negative size, refuses the record with an error naming the class.

#include "panel/fp_element.h"

#include <QFont>
#include <QRgb>
#include <QString>
#include <cstdint>

// TBeschriftung, TFlaeche, TRahmen, TLogo and TSkale into the element registry.
void RegisterDekorElemente();

// The part every decorative class shares: never on the web.
class TDekorElement : public TFP_Element {
    Q_OBJECT
public:
    using TFP_Element::TFP_Element;
    bool GetWebPublished() const override;
};

class TBeschriftung : public TDekorElement {
    Q_OBJECT
public:
    enum TAusrichtung : int32_t { Links = 0, Rechts = 1, Zentriert = 2 };

    explicit TBeschriftung(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    // Where the text starts in the element, the first line's top.
    QPoint TextPosition() const;

    QString TextString;
    QFont Schrift;
    QRgb SchriftFarbe;
    TAusrichtung Ausrichtung = Links;
};

// Shape kinds as the record numbers them.
enum TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TFlaeche : public TDekorElement {
    Q_OBJECT
public:
    explicit TFlaeche(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;

    TShapeType Form = stRectangle;
    QRgb Fuellfarbe;
    QRgb Stiftfarbe;
    int16_t Stiftbreite = 1;
};

// Bevel shapes and styles as the record numbers them.
enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };

class TRahmen : public TDekorElement {
    Q_OBJECT
public:
    explicit TRahmen(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;

    TBevelShape Form = bsBox;
    TBevelStyle Stil = bsLowered;
};

enum TOrientierung : uint8_t { rechts, links, oben, unten };

class TSkale : public TDekorElement {
    Q_OBJECT
public:
    explicit TSkale(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;

    // The setters keep the numbers to 1 .. 100 and repaint.
    TOrientierung getOrientierung() const { return fOrientierung; }
    void setOrientierung(TOrientierung O);
    int16_t getTeile() const { return fTeile; }
    void setTeile(int V);
    int16_t getGStart() const { return fGrossStart; }
    void setGStart(int V);
    int16_t getGSchritt() const { return fGrossSchritt; }
    void setGSchritt(int V);

    // Tick i (1 .. divisions + 1) is long; never for a step of 0 or below.
    bool LangerStrich(int i) const;

    QRgb Farbe;

private:
    int16_t fTeile = 20;
    int16_t fGrossSchritt = 5;
    int16_t fGrossStart = 1;
    TOrientierung fOrientierung = oben;
};
