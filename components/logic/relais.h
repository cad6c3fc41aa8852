#pragma once
// Changeover relays for values: one selects one of two inputs for its output, the other sends its
// input to one of two outputs. Values pass unchanged as numbers, not as levels.

#include "components/logic/logikbauteil.h"

// "E0", "E1", "SEL" in, "A" out: A is E1 while SEL is high, else E0.
class TBTRelais : public TGrundBT {
public:
    TBTRelais();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
};

// "E", "SEL" in, "A0", "A1" out: E goes to A1 while SEL is high, else to A0; the other gets 0.
class TBTRelais_2 : public TGrundBT {
public:
    TBTRelais_2();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
};
