#pragma once
// The rotary knob: a knob picture inside a circular scale with a coloured dot at the position.
// The position is a step 0..A (A the resolution); the value follows from the step, the two end
// values and a linear, right-logarithmic or left-logarithmic law. The operator turns it by
// dragging (the pointer is hidden and comes back where the drag began), with the wheel, the keys
// Page Up/Down, End and Home, ten hotkeys and the web page. TDPoti is the same knob preset to
// 0..255 in 255 steps.
//
// The frame, scale and knob are drawn once per size and look into a cached picture; a step
// redraws only the dot's square, so turning a knob costs next to nothing on a full panel.

#include "panel/elements/stellerskale.h"
#include "panel/fp_element.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <cstdint>

enum TPotiTyp : uint8_t { psLinear = 0, psRechtsLog = 1, psLinksLog = 2 };

// The ten knob pictures "POTI0".."POTI9" at their own size (155 or 100 pixels square), drawn
// once; an empty picture for another number.
const QImage& PotiKnopfBild(int32_t KnopfID);

class TPoti : public TFP_Element {
    Q_OBJECT
public:
    explicit TPoti(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    // Refuses a law above 2, a scale law above 3, a knob above 9, more than 1000 divisions and
    // a negative size.
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetDefault() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    double WidthHeightRatio() const override { return 1.0; }
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // 100..110 put the knob at tenths of its travel; nothing else is taken.
    void OnWebAction(int32_t Action) override;

    double GetWert() const { return fWert; }
    void setWert(double x);
    double getLendwert() const { return fLEndwert; }
    double getRendwert() const { return FRendwert; }
    void setLendwert(double v);
    void setRendwert(double v);
    int16_t getAufloesung() const { return fAufloesung; }
    void setAufloesung(int32_t n);
    TPotiTyp GetTyp() const { return fPotiTyp; }
    void setTyp(TPotiTyp t);
    void SetBisteDigital(bool b);
    bool BisteDigital() const { return fBisteDigital; }
    int16_t Stellung() const { return fStellung; }
    // Sets the step (kept to 0..A) and redraws the dot.
    void SetStellung(int32_t s);
    void SetKnopfID(int32_t id);
    int32_t GetKnopfID() const { return KnopfID; }

    void berechneWerte();
    QPoint PunktPos() const;
    QPoint getAchsenPunkt() const { return Achse; }
    int32_t PunktRadius() const;
    // Recomputes the value and repaints the dot's old and new square.
    void DoPunkt();

    void HotKey(THotkey* Sender);

    bool aktiv = false;
    int16_t fStellung = 0;
    int16_t fAufloesung = 200;
    int16_t xAlt = 0, yAlt = 0;
    double fWert = 0;
    double rechtslog = 0, linkslog = 0;
    double fLEndwert = 0;
    double FRendwert = 100;
    QPoint PunktPosAlt{-1, -1};
    TPotiTyp fPotiTyp = psLinear;
    QPoint AltCursorPos;
    bool DlgFlag = false;
    QRgb PColor;
    bool fBisteDigital = false;
    double Default = 0;
    bool AltHint = true;
    QPoint Achse;
    int16_t fSkalenteile = 10;
    int16_t fSkalenLaenge = 0;
    int16_t fGrossStrich = 1;
    int16_t fGrossSchritt = 1;
    steller::TSkalenTyp SkalenTyp = steller::stLinear;
    QRgb SkalenFarbe;
    int32_t KnopfID = 0;
    uint8_t RastCount = 0;
    bool WillsteMittelRaste = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect punktRect(QPoint p) const;
    void zeichnePunkt(QPainter& p, QPoint pos) const;
    void grundMalen(QPainter& p);
    void skaleMalen(QPainter& p);
    void grundVerwerfen() { fGrundGueltig = false; }

    // What the cached picture was drawn for: frame and colours as the base paints them.
    QByteArray grundSchluessel() const;

    // Frame, scale and knob without the dot, for the current size and look.
    QImage fGrund;
    bool fGrundGueltig = false;
    QByteArray fGrundSchluessel;
    // The knob picture stretched to the knob area, made again only when that size changes.
    QImage fKnopfSkaliert;
    int32_t fKnopfSkaliertID = -1;
};

class TDPoti : public TPoti {
    Q_OBJECT
public:
    explicit TDPoti(QWidget* AOwner = nullptr);
};
