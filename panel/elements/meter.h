#pragma once
// The pointer instrument: a needle sweeps over a scale between two end values, with a linear or
// logarithmic law, a damped (slewing) movement on a 50 ms timer, a unit, a caption and eight
// shapes of movement. Dial, scale and texts are drawn once into an image per size, colours and
// texts; a needle move invalidates only the old and the new needle's bounding rectangles, so a
// value that changes every pass costs one angle and, when the tip moved, two small repaints.

#include "panel/fp_element.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

// Scoped: the switch pictures have a colour enumeration with some of the same names.
enum class TFarbStil : uint8_t { schwarz, weiss, gelb };
enum TMeterTyp : uint8_t { mtLinear, mtLogAuf, mtLogAb };
enum TSkalenTyp : uint8_t { stLinear, stLogAuf, stLogAb, stOhne };
enum TMesswerkType : uint8_t {
    mwRund,
    mwGerade,
    mwGeradeRechts,
    mwGeradeLinks,
    mwAchseLinksUnten,
    mwAchseRechtsUnten,
    mwAchseLinksOben,
    mwAchseRechtsOben
};

class TMeter;

// A text the movement draws itself, with its font and place.
struct TMeterLabel {
    QString Text;
    QFont Font;
    QPoint Pos; // top-left
};

// The movement: a child filling the element's client area that does all the drawing.
class tmesswerk : public QWidget {
    Q_OBJECT
public:
    struct TStrich {
        double Winkel;
        bool Lang;
    };

    explicit tmesswerk(TMeter* Owner);

    void Paint(QPainter& Canvas);
    QPoint getAchsenPunkt() const;
    QPoint SkalenPunkt(double r, double a) const;
    QPoint ZeigerPunkt(double a) const;
    // The ticks of the scale, j = 0 .. divisions; none for fewer than one division.
    std::vector<TStrich> SkalenStriche() const;
    // Moves the drawn needle to tip P: the old and the new needle's rectangles are invalidated.
    void DoZeiger(QPoint P);
    void Zeigeraus();
    // The 50 ms timer handler; tests call it in place of the timer.
    void DoSlewRate();
    // Lays the texts out for the size.
    void Resize();
    // The dial, scale and texts are drawn again at the next paint.
    void SkalaNeu();
    // The rectangle the needle from A to P covers.
    QRect ZeigerRect(QPoint A, QPoint P) const;

    QPoint Achse;
    QPoint AktZeiger;
    bool MesswerkTransparent = false;
    QRect AltZeiger; // axis x, axis y, tip x, tip y (as points, not a rectangle)
    int16_t fSkalenteile = 20;
    int16_t fGrossStrich = 1;
    int16_t fGrossSchritt = 5;
    int16_t fSlewrate = 20;
    double WertWinkel;
    double AktWinkel;
    // The 50 ms timer all meters share: their needles move in one tick, so a panel of many
    // meters is painted once per tick rather than once per meter.
    static QTimer& SlewrateTimer();
    TMeterLabel Einheit, EndwertLinks, EndwertRechts, Beschriftung;
    QRgb clText;
    QRgb clZeiger;
    QRgb clSpiegel;
    QRgb Color;
    bool HasteZeiger = false;
    bool DisableSlew = true;
    TMesswerkType Typ = mwRund;
    TSkalenTyp SkalenTyp = stLinear;
    // Dial images made; tests see that a needle move does not draw the dial.
    uint32_t SkalenBilder = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DoSkale(QPainter& Canvas);
    // The dial, its scale and texts (without the needle).
    void SkalaMalen(QPainter& p);
    void zeichneZeiger(QPainter& Canvas, QPoint A, QPoint P) const;

    TMeter* fMeter;
    QImage fSkala;
    bool fSkalaGueltig = false;
};

class TMeter : public TFP_Element {
    Q_OBJECT
public:
    explicit TMeter(QWidget* AOwner = nullptr);

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetTransparent(bool B) override;
    double WidthHeightRatio() const override;
    void SetHintergrundfarbe(QRgb C) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The value to show; the needle law. A value that is not a number leaves the needle. The
    // needle follows at the slew timer, or without damping at the screen's next frame.
    void setMesswert(double v);
    double getMesswert() const { return fRealmesswert; }
    void setLendwert(double v);
    void setRendwert(double v);
    void setTeilung(int32_t n);
    void setGrossStart(int32_t n);
    void setGrossSchritt(int32_t n);
    void setTraegheit(int32_t n);
    int32_t getTraegheit() const { return Skale->fSlewrate; }
    void setEinheit(const QString& s);
    QString getCaption() const { return Skale->Beschriftung.Text; }
    void setCaption(const QString& s);
    void setFarbStil(TFarbStil s);
    TFarbStil getFarbStil() const { return fFarbStil; }
    void setTyp(TMesswerkType t);
    // The label texts for the values and the unit.
    void Resize();

    double fLEndwert = 0;
    double fRendwert = 100;
    double fRealmesswert = 0;
    QString fEinheit = QStringLiteral("mA");
    TFarbStil fFarbStil = TFarbStil::weiss;
    tmesswerk* Skale;
    TMeterTyp MeterTyp = mtLinear;

protected:
    void BildAuffrischen() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void einpassen();
};
