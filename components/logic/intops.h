#pragma once
// Pin values as whole numbers: change of integer format, bitwise operations, a 32-bit number
// split into bytes and back, the value of one bit and the test of one bit.

#include "components/logic/tabellenbauteil.h"

// A value as a 32-bit unsigned number: saturated to -2147483648..4294967295, negatives as their
// two's complement, to the nearest whole number (ties to even); 0 for NaN.
uint32_t MakeDWORD(long double x);

// INT in, INT out: the number moved from one signed or unsigned width to another (clamped, a
// fraction passes through).
class TBTIntConv final : public TTabellenBauteil {
public:
    TBTIntConv();
    void Paint(QPainter& aCanvas) override;
    void Reset() override;
    void Simuliere() override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    // What the pass does to one value.
    long double Wandle(long double x) const;

    int32_t NumInBits = 16;
    int32_t NumOutBits = 16;
    int32_t SignedIn = 0;
    int32_t SignedOut = 0;
};

enum TIntOpType : int32_t { IntAnd, IntOr, IntNand, IntNor, IntXor };

class TBTIntOp final : public TTabellenBauteil {
public:
    TBTIntOp();
    void Paint(QPainter& aCanvas) override;
    void Reset() override;
    void Simuliere() override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    int32_t OpType = IntAnd;
};

class TBTIntToBytes final : public TTabellenBauteil {
public:
    TBTIntToBytes();
    void Reset() override;
    void Simuliere() override;
};

class TBTIntFromBytes final : public TTabellenBauteil {
public:
    TBTIntFromBytes();
    void Reset() override;
    void Simuliere() override;
};

// 2^BitNo while EN is high, else 0; and the test of bit BitNo of a number.
class TBTIntBitBasis : public TTabellenBauteil {
public:
    using TTabellenBauteil::TTabellenBauteil;
    void Paint(QPainter& aCanvas) override;
    void Reset() override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    int32_t BitNo = 0;
};

class TBTIntBit final : public TBTIntBitBasis {
public:
    TBTIntBit();
    void Simuliere() override;
};

class TBTIntCheckBit final : public TBTIntBitBasis {
public:
    TBTIntCheckBit();
    void Simuliere() override;
};
