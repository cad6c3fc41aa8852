#pragma once
// The LED-type operator components: LED (optionally with sensor outputs), duo LED, RGB LED and
// the plastic lamp. Each keeps a typed pointer to its element, taken when it is bound, so the
// pass calls the element directly; the element repaints only when what it shows changes.

#include "core/grundbt.h"

#include <QPointer>
#include <QRgb>
#include <cstdint>

class TPLED;
class TPLampe;

// Enters the operator components and their element classes into the registries.
void RegisterBedienBauteile();

// The LED symbol: a filled circle in the middle of the box.
class TBTLedBasis : public TBTFront {
public:
    void SetFrontplattenPointer(TFrontElement* P) override;
    TPLED* Led() const;

protected:
    void ZeichneLed(QPainter& aCanvas, QRgb Fuellung);

    QPointer<TPLED> fLed;
};

class TBTLed final : public TBTLedBasis {
public:
    TBTLed();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {1, 3}; } // with or without the sensor outputs
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;

    bool Zustand = false;
    bool isOn = false;
};

class TBTDuoLED final : public TBTLedBasis {
public:
    TBTDuoLED();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;

    uint8_t Zustand = 0;
    uint8_t sAlt = 0;
};

class TBTRGB_LED final : public TBTLedBasis {
public:
    TBTRGB_LED();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // The colour (0x00BBGGRR) of three input voltages: 0 V dark, 5 V full, halves to even.
    static uint32_t Farbe(long double R, long double G, long double B);
};

class TBTLampe final : public TBTFront {
public:
    TBTLampe();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TPLampe* Lampe() const;

    QRgb sAlt = 0;

private:
    QPointer<TPLampe> fLampe;
};
