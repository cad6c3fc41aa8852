#pragma once
// A push button painted with a colour gradient, a 3-D frame and a caption with "&" accelerators.
// The switch element shows one as its face, latched from outside (SetDown); its dialog shows one
// as a preview. The face is painted into an image kept per size, state and colours, so a repaint
// of an unchanged button is one copy.

#include <QImage>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <cstdint>

enum TGradientStyle : uint8_t { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
inline constexpr uint8_t GradientStyleAnzahl = 6;
enum TTextStyle : uint8_t { tsNormal, tsRaised, tsInset };

// Step i of n between two colours, each channel Begin + i * (End - Begin) div n (truncating);
// n of 0 or below gives Begin.
QRgb GradientStufe(QRgb Begin, QRgb End, int i, int n);
// The caption as it is measured: every "&" that marks the next character dropped; of "&&" one
// "&" stays.
QString OhneAkzeleratoren(const QString& Caption);
// The character the caption marks as its accelerator (after a single "&"), or a null character.
QChar Akzelerator(const QString& Caption);

class TGradBtn : public QWidget {
    Q_OBJECT
public:
    explicit TGradBtn(QWidget* AOwner = nullptr);
    ~TGradBtn() override;

    // Each setter stores and repaints, nothing when unchanged.
    void SetDisabledColor(QRgb C);
    void SetBtnHiliteClr(QRgb C);
    void SetBtnShadowClr(QRgb C);
    void SetTxtHiliteClr(QRgb C);
    void SetTxtShadowClr(QRgb C);
    void SetBeginColor(QRgb C);
    void SetEndColor(QRgb C);
    void SetGradientStyle(TGradientStyle S);
    void SetTextStyle(TTextStyle S);
    void SetFontColor(QRgb C);
    void SetCaption(const QString& S);
    // Only stored.
    void SetSwapColors(bool B) { FSwapClr = B; }
    void SetBisteKnopf(bool B) { FBisteKnopf = B; }
    // Ignored when unchanged or above half the width or half the height minus 5.
    void SetBtnFrameSize(int V);
    // The latched state of the latching mode: a change exchanges start and end colour, then the
    // press or release look follows. The owner of a latching button keeps SwapColors off, so that
    // the colours show the latched state alone.
    void SetDown(bool Value);
    // The click of the normal mode: the released look at once, then clicked().
    void Click();
    // The caption's accelerator typed (enabled buttons only); true when it was one.
    bool DialogChar(QChar C);

    QRgb DisabledColor() const { return FDisabledColor; }
    QRgb BtnHiliteClr() const { return FBtnHiliteClr; }
    QRgb BtnShadowClr() const { return FBtnShadowClr; }
    int BtnFrameSize() const { return FBtnFrameSize; }
    QRgb TxtHiliteClr() const { return FTxtHiliteClr; }
    QRgb TxtShadowClr() const { return FTxtShadowClr; }
    QRgb BeginColor() const { return FBeginClr; }
    QRgb EndColor() const { return FEndClr; }
    bool SwapColors() const { return FSwapClr; }
    TGradientStyle GradientStyle() const { return FGradientStyle; }
    TTextStyle TextStyle() const { return FTextStyle; }
    QRgb FontColor() const { return FFontColor; }
    const QString& Caption() const { return FCaption; }
    const QString& Caption2() const { return FCaption2; }
    bool BisteKnopf() const { return FBisteKnopf; }
    bool Down() const { return fDown; }
    bool Up() const { return mUp; }

    // The face as it is shown now (painted when size, state or colours changed); empty for a
    // button without area.
    const QImage& Bild();
    // Times the face was painted anew: a repaint that changed nothing adds none.
    uint32_t Neuzeichnungen() const { return fNeuzeichnungen; }

signals:
    void clicked();
    void mouseDown(Qt::MouseButton Button);
    void mouseUp(Qt::MouseButton Button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Schluessel {
        QSize Groesse;
        bool Up = true, Aktiv = true;
        QRgb Begin = 0, End = 0, BtnHilite = 0, BtnShadow = 0, TxtHilite = 0, Disabled = 0, Schrift = 0;
        int Rahmen = 0;
        TGradientStyle Verlauf = gsVertCenter;
        TTextStyle Text = tsRaised;
        QString Caption;
        QString Font;
        friend bool operator==(const Schluessel&, const Schluessel&) = default;
    };
    Schluessel schluessel() const;
    void farbenTauschen();
    void druecken();
    void loslassen();
    void setzeFarbe(QRgb& Feld, QRgb C);
    void malen(QImage& Bild) const;

    QRgb FDisabledColor;
    QRgb FBtnHiliteClr;
    QRgb FBtnShadowClr;
    int FBtnFrameSize = 1;
    QRgb FTxtHiliteClr;
    QRgb FTxtShadowClr;
    QRgb FBeginClr;
    QRgb FEndClr;
    bool FSwapClr = true;
    TGradientStyle FGradientStyle = gsVertCenter;
    TTextStyle FTextStyle = tsRaised;
    bool Clicking = false;
    QImage bm;
    QString FCaption;
    QString FCaption2;
    QRgb FFontColor;
    bool FBisteKnopf = false;
    bool fDown = false;
    bool mUp = true;
    Schluessel fGemalt;
    bool fGemaltGueltig = false;
    uint32_t fNeuzeichnungen = 0;
};
