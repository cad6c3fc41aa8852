#pragma once
// The operator components that bring values set on the panel into the circuit: the analog knob
// and slider (a number), their digital variants (an 8-bit code), the hex selector (a 4-bit code and
// a hexadecimal text), the joystick (X, Y and a moving flag) and the thumbwheel (a clock pulse per
// step with a direction line). Each writes its outputs only when the value changed.

#include "core/grundbt.h"
#include "panel/bedienbauteil.h"

#include <QChar>
#include <QPointer>
#include <cstdint>

class TFPJoystick;
class TFPRaendel;
class THexInput;
class TPoti;
class TSlider;

// Enters the seven components ("bedien_a.bib") and their element classes into the registries.
void RegisterStellerBauteile();

class TBTPoti final : public TBTFront {
public:
    TBTPoti();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TPoti* Poti() const;

    double WertAlt = 0.0;

private:
    QPointer<TPoti> fPoti;
};

class TBTSlider final : public TBTFront {
public:
    TBTSlider();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TSlider* Slider() const;

    long double AltWert = 0.0L;

private:
    QPointer<TSlider> fSlider;
};

// The digital knob (Slider false) and the digital slider: "D0".."D7" carry the value rounded to
// a whole number (halves to even). The knob's memory of the last code outlasts a run; the
// slider's is cleared at every reset.
class TBTDigitalSteller final : public TBTFront, public TElementEinrichtung {
public:
    explicit TBTDigitalSteller(bool Slider);
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void ElementEinrichten(TFP_Element& E) override;
    TPoti* Poti() const;
    TSlider* Slider() const;

    int32_t ZAlt;

private:
    const bool fIstSlider;
    QPointer<TPoti> fPoti;
    QPointer<TSlider> fSlider;
};

class TBTHexInput final : public TBTFront {
public:
    TBTHexInput();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    THexInput* Eingabe() const;

    int32_t StandAlt = 0;
    QChar sAlt;

private:
    QPointer<THexInput> fEingabe;
    // The texts of the sixteen digits, made once, so the pass builds none.
    QString fHexText[16];
};

class TBTJoyst final : public TBTFront {
public:
    TBTJoyst();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TFPJoystick* Joystick() const;

private:
    QPointer<TFPJoystick> fJoystick;
};

class TBTRaendel final : public TBTFront {
public:
    TBTRaendel();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TFPRaendel* Rad() const;

    bool CLK_High = false;
    int32_t CLK_Count = 0;

private:
    QPointer<TFPRaendel> fRad;
};
