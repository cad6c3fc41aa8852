#pragma once
// The gates: AND, NAND, OR, NOR, EXOR with 2 to 16 inputs, and the inverter. They hold no
// state; the output is a function of the inputs read in the same pass.

#include "core/grundbt.h"

// What the five multi-input gates share: empty pin labels, the input-count dialog, the fixed
// output. Their record is the component record alone; the input count is part of it.
class TBTGatter : public TGrundBT {
public:
    static constexpr int32_t MinEingaenge = 2;
    static constexpr int32_t MaxEingaenge = 16;

    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;

protected:
    TBTGatter(const char* Praefix, int32_t HelpContext);
    // "&" of AND and NAND; "1" with ">=" of OR and NOR.
    void ZeichneUnd(QPainter& aCanvas);
    void ZeichneOder(QPainter& aCanvas);
};

class TBTAnd : public TBTGatter {
public:
    TBTAnd();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTNand : public TBTGatter {
public:
    TBTNand();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTOr : public TBTGatter {
public:
    TBTOr();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTNor : public TBTGatter {
public:
    TBTNor();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTExor : public TBTGatter {
public:
    TBTExor();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTInverter : public TGrundBT {
public:
    TBTInverter();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
};
