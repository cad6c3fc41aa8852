#pragma once
// The arithmetic components: sum, difference, product and quotient of 2 to 16 inputs, computed
// anew in every pass from input 0 downwards. A zero divisor gives 1e12.

#include "core/grundbt.h"

// What the four share: inputs "E0".."En-1", output "A", the input-count dialog, the symbol.
class TBTArithmetik : public TGrundBT {
public:
    static constexpr int32_t MinEingaenge = 2;
    static constexpr int32_t MaxEingaenge = 16;

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {MaxEingaenge, 1}; }
    int32_t ShowDlg() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;

protected:
    TBTArithmetik(const char* Praefix, int32_t HelpContext, const char* Symbol);

private:
    const char* fSymbol;
};

class TBTAdd final : public TBTArithmetik {
public:
    TBTAdd();
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTSub final : public TBTArithmetik {
public:
    TBTSub();
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTMul final : public TBTArithmetik {
public:
    TBTMul();
    void Simuliere() override;
    QString BiboName() const override;
};

class TBTDiv final : public TBTArithmetik {
public:
    // The quotient when a divisor is 0, whatever the dividend's sign.
    static constexpr long double DurchNull = 1e12L;

    TBTDiv();
    void Simuliere() override;
    QString BiboName() const override;
};
