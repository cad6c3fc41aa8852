#pragma once
// The two constant sources: ground drives its output low, supply high, from the start of a run.

#include "components/logic/logikbauteil.h"

class TBTMasse : public TGrundBT {
public:
    TBTMasse();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    // Its pass does nothing: the reset drives the level for the whole run.
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
};

class TBTVcc : public TGrundBT {
public:
    TBTVcc();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    // Its pass does nothing: the reset drives the level for the whole run.
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
};
