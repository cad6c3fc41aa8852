#pragma once
// The text components with a front-panel element: the text input, whose output is what the
// operator confirms, and the text display, which shows its input.

#include "core/grundbt.h"

class TTextEingabeElement;
class TTextAnzeigeElement;

class TBTStrEdit final : public TBTFront {
public:
    TBTStrEdit();
    ~TBTStrEdit() override;
    QString BiboName() const override;
    void ErsetzeEingangsnamen() override {}
    void ErsetzeAusgangsnamen() override;
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Reset() override;
    void SetFrontplattenPointer(TFrontElement* P) override;

    // The element confirmed a text.
    void OnSetWert();
    TTextEingabeElement* Element() const { return fElement; }

private:
    TTextEingabeElement* fElement = nullptr;
};

class TBTStrDisplay final : public TBTFront {
public:
    TBTStrDisplay();
    QString BiboName() const override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override {}
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Reset() override;
    void Simuliere() override;
    void SetFrontplattenPointer(TFrontElement* P) override;

    TTextAnzeigeElement* Element() const { return fElement; }

private:
    TTextAnzeigeElement* fElement = nullptr;
};
