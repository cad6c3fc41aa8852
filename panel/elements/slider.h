#pragma once
// The linear fader: a sunken groove with a scale and a knob, vertical or horizontal. Its state is
// the knob's pixel position along the groove (from the bottom or from the left); the value follows
// by a linear or one of two logarithmic laws between minimum and maximum, whole numbers if set.
// The operator drags the knob (a press beside it waits until the pointer comes within 5 pixels),
// and uses the wheel, Page Up/Down, End, Home, ten hotkeys and the web page. TDSlider is the same
// fader preset to 0..255 in whole numbers.

#include "core/rect.h"
#include "panel/elements/stellerskale.h"
#include "panel/fp_element.h"

#include <QRgb>
#include <QWidget>
#include <cstdint>

enum TSliderType : uint8_t { sLinear = 0, sLogAuf = 1, sLogAb = 2 };

class TSlider;

// The knob: white to grey along the slider with a raised bevel; its mouse goes to the slider.
class TSliderKnopf : public QWidget {
    Q_OBJECT
public:
    explicit TSliderKnopf(TSlider* Slider);
    bool Senkrecht = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TSlider* fSlider;
};

class TSlider : public TFP_Element {
    Q_OBJECT
public:
    explicit TSlider(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    // Refuses a value law above 2, a scale law above 3, more than 1000 divisions and a negative
    // size.
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetDefault() override;
    bool getVSkalierbar() const override { return true; }
    bool getHSkalierbar() const override { return true; }
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // 100..120 put the knob at twentieths of its travel; nothing else is taken.
    void OnWebAction(int32_t Action) override;

    // Read by the component in every pass: computed again only when position, travel, range or
    // law changed since the last call.
    long double GetWert() const;
    long double GetLinearWert() const { return GetWert(); }
    void SetWert(long double x) { SetStellung(LinearWertToStellung(x)); }
    void SetLinearWert(long double x) { SetWert(x); }
    int32_t GetStellung() const;
    void SetStellung(int32_t p);
    long double StellungToWert(int32_t p) const;
    // A value outside the range (where a logarithmic law has no position) goes to the end.
    int32_t LinearWertToStellung(long double x) const;
    void SetMaxWert(int16_t v);
    void SetMinWert(int16_t v);
    void SetSkalenFarbe(QRgb c);
    void SetBisteDigital(bool b);
    void SetSenkrecht(bool b);
    bool Senkrecht() const { return fSenkrecht; }
    // Groove and travel for the current size and orientation.
    void BerechneBahn();
    // One step up (+1) or down (-1): a whole value when the travel has more pixels than the
    // range has units and whole numbers are set, else one pixel.
    void Schritt(int32_t Richtung);
    void HotKey(THotkey* Sender);

    // The shared mouse handlers of element and knob; P in the element's coordinates.
    void MausDruck(Qt::MouseButton Button, QPoint P, bool AufKnopf);
    void MausBewegung(QPoint P);
    void MausLos(Qt::MouseButton Button);

    TSliderKnopf* Knopf = nullptr; // owned child
    bool Ziehen = false;
    TRect SlideRect;
    int16_t SlideMin = 0, SlideMax = 0;
    bool fBisteDigital = false;
    int16_t Default = 0;
    int16_t fSkalenteile = 20;
    int16_t fGrossStrich = 1;
    int16_t fGrossSchritt = 2;
    steller::TSkalenTyp SkalenTyp = steller::stLinear;
    TSliderType SliderTyp = sLinear;
    int32_t RastCount = 0;
    bool WillsteMittelRaste = false;
    bool WaitForTouch = false;
    int16_t FMaxWert = 255, FMinWert = 0;
    QRgb FSkalenFarbe;
    bool FGanzWert = true;
    bool fSenkrecht = true;
    // The last message of the dialog (also shown in a box).
    QString LetzteMeldung;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void groesseAnpassen();
    void knopfZentrieren();
    void melden(const QString& Text);

    // What GetWert computed last and from what.
    struct TWertMerk {
        int32_t Stellung = INT32_MIN;
        int16_t Min = 0, Max = 0, MinWert = 0, MaxWert = 0;
        TSliderType Typ = sLinear;
        bool Ganz = false;
        long double Wert = 0;
        bool operator==(const TWertMerk& b) const
        {
            return Stellung == b.Stellung && Min == b.Min && Max == b.Max && MinWert == b.MinWert &&
                   MaxWert == b.MaxWert && Typ == b.Typ && Ganz == b.Ganz;
        }
    };
    mutable TWertMerk fWertMerk;
};

class TDSlider : public TSlider {
    Q_OBJECT
public:
    explicit TDSlider(QWidget* AOwner = nullptr);
};
