#pragma once
// The gates: AND, NAND, OR, NOR, EXOR with 2 to 16 inputs, and the inverter. They hold no
// state; the output is a function of the inputs read in the same pass. They name their
// combination (LogikKern), so a running circuit evaluates them in its own loop; their Simuliere
// gives the same result when called directly.

#include "core/grundbt.h"

// What the five multi-input gates share: empty pin labels, the input-count dialog, the fixed
// output. Their record is the component record alone; the input count is part of it.
class TBTGatter : public TGrundBT {
public:
    static constexpr int32_t MinEingaenge = 2;
    static constexpr int32_t MaxEingaenge = 16;

    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {MaxEingaenge, 1}; }
    int32_t ShowDlg() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;

protected:
    TBTGatter(const char* Praefix, int32_t HelpContext);
    // "&" of AND and NAND; "1" with ">=" of OR and NOR.
    void ZeichneUnd(QPainter& aCanvas);
    void ZeichneOder(QPainter& aCanvas);
};

class TBTAnd final : public TBTGatter {
public:
    TBTAnd();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    TLogikKern LogikKern() const override { return TLogikKern::Und; }
    QString BiboName() const override;
};

class TBTNand final : public TBTGatter {
public:
    TBTNand();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    TLogikKern LogikKern() const override { return TLogikKern::Nand; }
    QString BiboName() const override;
};

class TBTOr final : public TBTGatter {
public:
    TBTOr();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    TLogikKern LogikKern() const override { return TLogikKern::Oder; }
    QString BiboName() const override;
};

class TBTNor final : public TBTGatter {
public:
    TBTNor();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    TLogikKern LogikKern() const override { return TLogikKern::Nor; }
    QString BiboName() const override;
};

class TBTExor final : public TBTGatter {
public:
    TBTExor();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    TLogikKern LogikKern() const override { return TLogikKern::Exor; }
    QString BiboName() const override;
};

class TBTInverter final : public TGrundBT {
public:
    TBTInverter();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    // The NAND of its one input.
    TLogikKern LogikKern() const override { return TLogikKern::Nand; }
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
};
