#pragma once
// The PMD-1208LS, PMD-1208FS and PMD-1408FS (analog inputs in volts through the library's
// conversion, two analog outputs, ports A and B, a counter), the PMD-1608FS (16-bit inputs with a
// range per pin, eight lines with a direction each, a counter) and the PMD-1024 (ports A, B and C,
// a counter), all through the Universal Library.

#include "drivers/daq/pmd1008.h"

// What the PMD-1208 boxes differ in.
struct TPmd1208Art {
    const char* name;
    const char* praefix;
    const char* aOutKlasse;
    int32_t aOutCode; // the library's range code of the analog outputs
};

// Volts from the library: cbAIn, then cbToEngUnits.
class TPMD1208LS_AInPort : public TPMD1008_AInPort {
public:
    explicit TPMD1208LS_AInPort(TCbwBox& t) : TPMD1008_AInPort(t, "TPMD1208LS_AInPort") {}
    void MachEsJetzt() override;
};

// Written in every step: cbFromEngUnits, then cbAOut, both with the box's range code.
class TPMD1208LS_AOutPort : public TPMD1008_AOutPort {
public:
    TPMD1208LS_AOutPort(TCbwBox& t, const TPmd1208Art& art);
    void MachEsJetzt() override;

private:
    int32_t fCode;
};

class TPMD1208LS : public TPMD1008 {
public:
    // Port indices in port-list order.
    enum : int { AIn, AOut, PortA, PortB, Control, Counter };

    TPMD1208LS();
    QString Praefix() override { return QString::fromLatin1(fArt.praefix); }

protected:
    explicit TPMD1208LS(const TPmd1208Art& art);

private:
    const TPmd1208Art& fArt;
};

class TPMD1208FS : public TPMD1208LS {
public:
    TPMD1208FS();

protected:
    using TPMD1208LS::TPMD1208LS;
};

class TPMD1408FS : public TPMD1208FS {
public:
    TPMD1408FS();
};

// 8 inputs, the range per pin (range index 0 .. 3: +/-10, 5, 2, 1 V), 16-bit converter.
class TPMD1608_AInPort : public TPMD1008Port {
public:
    static constexpr std::array<int32_t, 4> BereichsCodes{1, 0, 14, 4};
    static constexpr std::array<long double, 4> BereichsGrenzen{10.0L, 5.0L, 2.0L, 1.0L};

    explicit TPMD1608_AInPort(TCbwBox& t);
    void MachEsJetzt() override;
    // Sets the box to 8 input channels; a refusal is sent again before the next reading.
    void KanaeleSetzen();

private:
    bool fKanaeleOffen = false;
};

class TPMD1608 : public TCbwBox {
public:
    enum : int { AIn, Control, Counter, DIO };
    static const QStringList& VoltStrings();

    TPMD1608();
    QString Praefix() override { return QStringLiteral("1608FS-"); }
    void MachEsJetzt() override;
    // The box set to 8 input channels, the lines' directions, the pin list.
    void SetConfig() override;
    // The range of an analog pin, the direction of a line.
    void ConfigClick(TPin* pin) override;
};

class TPMD1024 : public TCbwBox {
public:
    enum : int { PortA, PortB, PortC, Control, Counter };

    TPMD1024();
    QString Praefix() override { return QStringLiteral("1024-"); }
    void MachEsJetzt() override;
    // The board chosen into the ports, then the directions of ports A, B and C sent.
    void SetConfig() override;

protected:
    // "Digital" with the rows "Port A" .. "Port C".
    void EigeneZeilen(TPropSheet& s) override;
    void EigeneZeilenUebernehmen() override;
};
