#pragma once
// Protocol helpers on texts: a cyclic redundancy check with every parameter on a pin, the joiner
// of texts with a separator, and the converter between a text and its bytes.

#include "components/logic/tabellenbauteil.h"

#include <array>
#include <cstdint>

// The N low bits of V in reverse order (N from 1 to 32); bits from N on are dropped.
uint32_t ReflectBits(uint32_t V, int32_t N);

// Flags of Crc: data fed least significant bit first, final register not reflected back,
// polynomial given in reflected form.
inline constexpr uint8_t CrcReflektiertEin = 1;
inline constexpr uint8_t CrcReflektiertAus = 2;
inline constexpr uint8_t CrcPolyReflektiert = 4;

// The bitwise CRC of the low bytes of S's 16-bit units, on a register held in reflected order:
// every combination of the common parameter model (width 1 to 32).
uint32_t Crc(const QString& S, uint32_t Init, uint8_t Flags, int32_t W, uint32_t Poly, uint32_t XorOut);

// The same result a byte at a time through a table, which is built for a polynomial once and
// kept until the polynomial changes.
class TCrcTabelle {
public:
    uint32_t Rechne(const QString& S, uint32_t Init, uint8_t Flags, int32_t W, uint32_t Poly, uint32_t XorOut);

private:
    std::array<uint32_t, 256> fTabelle{};
    uint32_t fG = 0;
    bool fGueltig = false;
};

// The low 32 bits of a number taken to the nearest whole number (ties to even), negatives as
// their two's complement; 0 for NaN and infinities.
uint32_t CrcNiedrige32(long double x);

class TBTStrCRC final : public TTabellenBauteil {
public:
    TBTStrCRC();
    void Simuliere() override;

private:
    TCrcTabelle fTabelle;
};

// 2 to 16 texts joined with the separator between them.
class TBTStrCSV final : public TTabellenBauteil {
public:
    static constexpr int32_t MinEingaenge = 2;
    static constexpr int32_t MaxEingaenge = 16;

    TBTStrCSV();
    void ErsetzeEingangsnamen() override;
    TPinAnzahl PinGrenze() const override { return {MaxEingaenge, 1}; }
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;

    uint8_t Trennzeichen = 59; // ';'

protected:
    void PinsPruefen() override;
};

// "$IN" and 1 to 64 byte inputs; "$OUT" and 1 to 64 byte outputs. The text on "$IN" goes out as
// its code-page bytes, the byte inputs come out as a text.
class TBTStrBytes final : public TTabellenBauteil {
public:
    static constexpr int32_t MaxBytes = 64;

    TBTStrBytes();
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    TPinAnzahl PinGrenze() const override { return {MaxBytes + 1, MaxBytes + 1}; }
    int32_t ShowDlg() override;
    void Simuliere() override;

protected:
    void PinsPruefen() override;

private:
    QByteArray fBytes; // the bytes of the last join, built in place
};
