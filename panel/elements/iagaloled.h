#pragma once
// A self-drawing lamp or LED: a shaped plastic body with a lit centre and a grainy surface, an
// optional gap ring, inner and outer bevel rings shaded raised or sunken, optional textures for
// plastic and bezel, any rotation, and an optional halo. The widget takes the shape of its outer
// ring. Elements (the switch, the plastic lamp) own one as a child filling their interior.
//
// Both pictures (on and off) are rendered whenever a look-affecting property changes, so
// switching only picks a picture. The halo is painted by a sibling overlay just below the lamp
// that adds the plastic colour onto whatever the parent shows there; nothing is read from the
// screen.

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QPolygon>
#include <QRgb>
#include <QWidget>
#include <cstdint>
#include <vector>

enum TIALedClass : uint8_t { ialcRect, ialcRound, ialcRomb, ialcHalfCircle, ialcTriangle, ialcTrapezium };
enum TIABorderLedStyle : uint8_t { iablsUp, iablsDown, iablsNone };
enum TIAglSubstanceMode : uint8_t { iasmTile, iasmStretch };

using TIAxyRealPoint = QPointF;
using TIAxyPoly = std::vector<QPointF>;
using TIAglPoly = QPolygon;

class TIAgaloHalo;

// Colour helpers of the bezel: each channel plus or minus 32, kept in 0..255.
QRgb LightenColor(QRgb C);
QRgb DarkenColor(QRgb C);
// Every colour byte plus or minus Betrag, kept in 0..255.
void LightenBitmap(QImage& Bild, int Betrag);
void DarkenBitmap(QImage& Bild, int Betrag);
// Whether a ring edge heading V (tenths of a degree, y up) lies in shadow: 135..315 degrees.
bool IsShadedEdge(int V);

class TIAgaloLED : public QWidget {
    Q_OBJECT
public:
    explicit TIAgaloLED(QWidget* AOwner = nullptr);
    ~TIAgaloLED() override;

    void SetWidth(int W);
    void SetHeight(int H);
    void SetLedClass(TIALedClass V);
    void SetAngle(int V);
    void SetBorderColor(QRgb V);
    void SetGap(int V);
    void SetInnerBorderDepth(int V);
    void SetInnerBorderStyle(TIABorderLedStyle V);
    void SetGapColor(QRgb V);
    void SetLedPlasticColor(QRgb V);
    void SetLedPlasticDepth(int V);
    void SetOuterBorderDepth(int V);
    void SetOuterBorderStyle(TIABorderLedStyle V);
    void SetLedOn(bool V);
    void SetLedHeight(int V);
    void SetLedWidth(int V);
    void SetLedPlasticSubsMode(TIAglSubstanceMode V);
    void SetBorderSubsMode(TIAglSubstanceMode V);
    void SetGaloON(bool V);
    void SetGaloSize(int V);
    void SetGaloIntensity(int V);
    void SetBorderSubstance(const QImage& Bild);
    void SetLedPlasticSubstance(const QImage& Bild);

    TIALedClass LedClass() const { return FLedClass; }
    int LedPlasticDepth() const { return FLedPlasticDepth; }
    int InnerBorderDepth() const { return FInnerBorderDepth; }
    int Angle() const { return FAngle; }
    int Gap() const { return FGap; }
    int OuterBorderDepth() const { return FOuterBorderDepth; }
    QRgb BorderColor() const { return FBorderColor; }
    QRgb LedPlasticColor() const { return FLedPlasticColor; }
    TIABorderLedStyle OuterBorderStyle() const { return FOuterBorderStyle; }
    TIABorderLedStyle InnerBorderStyle() const { return FInnerBorderStyle; }
    int LedHeight() const { return FLedHeight; }
    int LedWidth() const { return FLedWidth; }
    QRgb GapColor() const { return FGapColor; }
    bool GaloON() const { return FGaloON; }
    int GaloSize() const { return FGaloSize; }
    int GaloIntensity() const { return FGaloIntensity; }
    bool LedOn() const { return FLedOn; }

    // Gap plus the widths of the rings that are present.
    int Margin() const;
    // The size the body, rings and angle give; the window is moved to it.
    void UpdateBounds();
    void BuildPolygons();
    // The two pictures (lit and dark) are drawn anew when next needed, for painting or through
    // PaintBitmap: a lamp that is never shown costs no picture, however large it was made.
    void GetPaintBitmap();
    // The window's size message: at a multiple of 90 degrees the body follows the new size; a
    // turned lamp snaps back to its computed size.
    void WMSize();
    // After loading: the bezel variants from the bezel texture.
    void Loaded();
    // Placement by the owner (client alignment); the size goes through WMSize at once, shown or not.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    const TIAglPoly& LedPoints() const { return FLedPoints; }
    const TIAglPoly& GapPoints() const { return FGapPoints; }
    const TIAglPoly& InnerPoints() const { return FInnerPoints; }
    const TIAglPoly& OuterPoints() const { return FOuterPoints; }
    const QImage& PaintBitmap();
    const QImage& PaintBitmapOFF();
    int LastWidth() const { return FLastWidth; }
    int LastHeight() const { return FLastHeight; }

    // What lies behind the lamp, assigned by the owner; drawn first into every picture.
    QImage TransparentBitmap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TIAgaloHalo;
    void geometrieGeaendert();
    void bildRendern(QImage& Bild, bool An);
    void bilderBereitstellen();
    void haloAnpassen();
    bool rechterWinkel() const;

    TIALedClass FLedClass = ialcRect;
    int FLedPlasticDepth = 5;
    int FInnerBorderDepth = 0;
    int FAngle = 0;
    int FGap = 0;
    int FOuterBorderDepth = 2;
    QImage FBorderSubstance;
    QImage FBorderL;
    QImage FBorderD;
    QImage FLedPlasticSubstance;
    QRgb FBorderColor;
    QRgb FLedPlasticColor;
    TIABorderLedStyle FOuterBorderStyle = iablsDown;
    TIABorderLedStyle FInnerBorderStyle = iablsNone;
    int FLedHeight = 12;
    int FLedWidth = 22;
    int FLastHeight = 14;
    int FLastWidth = 24;
    TIAglPoly FLedPoints, FGapPoints, FInnerPoints, FOuterPoints;
    TIAxyPoly FLedPointsxy, FGapPointsxy, FInnerPointsxy, FOuterPointsxy;
    QRgb FGapColor;
    TIAglSubstanceMode FLedPlasticSubsMode = iasmTile;
    TIAglSubstanceMode FBorderSubsMode = iasmTile;
    bool FGaloON = false;
    bool FGaloONwas = false;
    int FGaloSize = 10;
    int FGaloIntensity = 5;
    bool FLedOn = false;
    QImage FPaintBitmap;
    QImage FPaintBitmapOFF;
    bool fBilderVeraltet = true;

    bool fEigeneGroesse = false; // a resize of our own is under way
    QPointer<TIAgaloHalo> fHalo;
};
