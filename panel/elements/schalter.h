#pragma once
// The switch and push-button element. Four faces: the standard pictures (eleven kinds in five
// colours, turned by quarter turns), a gradient button, the user's own pictures, a plastic lamp.
// A switch latches; a push button (SetTaster) is on only while held. The operator works it with
// the mouse, the keys Space, Page Up/Down, End and Home, the wheel, ten hotkeys and the web page;
// a switch keeps its state as "Status" in the settings files.

#include "panel/elements/schalterbilder.h"
#include "panel/fp_element.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <cstdint>

class TGradBtn;
class TIAgaloLED;
class TSchalterDlg;

// The pictures are kept as the record stores them (a BMP file image) and decoded once for
// drawing; the transparent colour is the top-left pixel.
struct TSchalterBitmap {
    QByteArray Bmp;
    QImage Bild;
    bool Transparent = false;

    bool Empty() const { return Bild.isNull(); }
    // From a drawn picture (encoded as BMP here).
    void Setze(const QImage& B);
    // From BMP bytes; false (nothing changed) when they are no readable picture.
    bool SetzeBmp(const QByteArray& Bytes);
    // The picture as drawn: the transparent colour cleared when Transparent is set; kept until
    // the picture or the flag changes.
    const QImage& Maskiert() const;

private:
    mutable QImage fMaskiert;
    mutable bool fMaskiertGueltig = false;
    mutable bool fMaskiertTransparent = false;
};

// Largest BMP file image a record may carry.
inline constexpr int32_t MaxSchalterBmpBytes = 16 << 20;

class TSchalter : public TFP_Element {
    Q_OBJECT
public:
    explicit TSchalter(QWidget* AOwner = nullptr);
    ~TSchalter() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    // Refuses (EReadError) ordinals outside their lists and picture lengths that do not fit the
    // record or the limit.
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void ShowPanelDlg() override;
    void SetTransparent(bool B) override;
    bool GetTransparent() const override;
    void SetDefault() override;
    bool getVSkalierbar() const override;
    bool getHSkalierbar() const override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void GetWebStatus(QStringList& WebContent) override;
    void OnWebAction(int32_t Action) override;

    void SetTaster(bool B);
    bool Taster() const { return fTaster; }
    void setStatus(bool aStatus);
    // Read by the circuit in every pass: a web push older than 250 ms is released here, and the
    // call that releases it still answers on.
    bool getStatus()
    {
        if (WebReset == 0)
            return FEingeschaltet;
        return webStatus();
    }
    void setFarbe(TFarbe aFarbe);
    void setTyp(TSchalterTyp aTyp);
    TFarbe Farbe() const { return FFarbe; }
    TSchalterTyp Typ() const { return FTyp; }
    // The face 0..3; shows and hides the button and the lamp.
    void SetSchalterTyp(int16_t Typ);
    int16_t GetSchalterTyp() const { return SchalterTyp; }

    void ToggleHotKeyDown(THotkey* Sender);
    void ToggleHotKeyUp(THotkey* Sender);
    void ButtonMouseDown(Qt::MouseButton Button);
    void ButtonMouseUp(Qt::MouseButton Button);

    bool FEingeschaltet = false;
    TFarbe FFarbe = schwarz;
    TSchalterTyp FTyp = Kippschalter2;
    bool fTaster = false;
    bool Default = false;
    TSchalterBitmap EinBitmap;
    TSchalterBitmap AusBitmap;
    uint8_t Rotation = 0;
    uint32_t WebReset = 0;
    TGradBtn* GButton = nullptr;  // owned child
    TIAgaloLED* Lampe = nullptr;  // owned child
    int16_t SchalterTyp = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool webStatus();
    void druecken(bool an);
    void loslassen();
    void flaechenAusrichten();
    void sichtbarkeit();
};
