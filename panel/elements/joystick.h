#pragma once
// The two-axis control stick: a round knob dragged inside a square travel, with a crosshair
// through it. The value is a point -100..100 on each axis, (0, 0) in the middle, Y upward. It can
// snap to the centre lines while dragged and spring back to its rest position when let go; keys,
// the wheel, ten hotkeys with eight compass directions and a 5 x 5 grid on the web page move it.

#include "core/rect.h"
#include "panel/fp_element.h"

#include <QPoint>
#include <QRgb>
#include <QWidget>
#include <cstdint>

class TFPJoystick;

// The knob: a filled circle in Knopffarbe with a white highlight; its mouse goes to the stick.
class TJoyKnopf : public QWidget {
    Q_OBJECT
public:
    explicit TJoyKnopf(TFPJoystick* Stick);
    QRgb Knopffarbe;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TFPJoystick* fStick;
};

class TFPJoystick : public TFP_Element {
    Q_OBJECT
public:
    explicit TFPJoystick(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetDefault() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // 100..124, one per grid cell; nothing else is taken.
    void OnWebAction(int32_t Action) override;

    // The value, read by the circuit: a web click older than 250 ms springs back here (when
    // set), and the read that does it still answers the value before.
    QPoint GetWert();
    void SetWert(QPoint W) { SetLinearWert(W); }
    QPoint GetStellung() const;
    void SetStellung(QPoint P);
    QPoint GetLinearWert() const { return StellungToWert(GetStellung()); }
    void SetLinearWert(QPoint W) { SetStellung(LinearWertToStellung(W)); }
    QPoint LinearWertToStellung(QPoint W) const;
    QPoint StellungToWert(QPoint P) const;
    QPoint Mitte() const;
    // The travel for the current size.
    void BerechneBahn();
    void HotKeyDown(THotkey* Sender);
    void HotKeyUp(THotkey* Sender);

    // The knob's mouse handlers; P in the element's widget coordinates.
    void KnopfDruck(Qt::MouseButton Button);
    void KnopfBewegung(QPoint P);
    void KnopfLos(Qt::MouseButton Button);

    QWidget* HShape = nullptr; // owned child
    QWidget* VShape = nullptr; // owned child
    TJoyKnopf* Knopf = nullptr; // owned child
    bool Ziehen = false;
    TRect SlideRect;
    QPoint SlideMin, SlideMax;
    QPoint Default{0, 0};
    bool RestoreGrundstellung = false;
    bool WillsteMittelRaste = true;
    uint32_t WebReset = 0;
    bool Moving = false;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void achse(bool X, int32_t Delta, int32_t Absolut = -1);
};
