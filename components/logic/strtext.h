#pragma once
// Text operations of the circuit: constant, number of a text, join, copy, replace, compare,
// character and code, insert, length, position, trim, case, index, delete, number format and the
// splitter. Positions count UTF-16 code units from 1; words are read as GetWord reads them.

#include "components/logic/tabellenbauteil.h"

#include "base/format.h"

// The constant, driven at the start of a run.
class TBT_Str_Fest final : public TTabellenBauteil {
public:
    TBT_Str_Fest();
    void Reset() override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    QString Konstante;
};

// The number that the text reads as.
class TBT_Str_Value final : public TTabellenBauteil {
public:
    TBT_Str_Value();
    void Simuliere() override;
};

// 2 to 16 texts joined in input order.
class TBTStrPlus final : public TTabellenBauteil {
public:
    static constexpr int32_t MinEingaenge = 2;
    static constexpr int32_t MaxEingaenge = 16;

    TBTStrPlus();
    void ErsetzeEingangsnamen() override;
    TPinAnzahl PinGrenze() const override { return {MaxEingaenge, 1}; }
    int32_t ShowDlg() override;
    void Simuliere() override;

protected:
    void PinsPruefen() override;

private:
    QString fPuffer; // the joined text, built in place
};

class TBTStrCopy final : public TTabellenBauteil {
public:
    TBTStrCopy();
    void Simuliere() override;
};

class TBTStrReplace final : public TTabellenBauteil {
public:
    TBTStrReplace();
    void Simuliere() override;
};

class TBTStrCompare final : public TTabellenBauteil {
public:
    TBTStrCompare();
    void Simuliere() override;
};

class TBTStrChr final : public TTabellenBauteil {
public:
    TBTStrChr();
    void Simuliere() override;
};

class TBTStrASCII final : public TTabellenBauteil {
public:
    TBTStrASCII();
    void Simuliere() override;
};

class TBTStrInsert final : public TTabellenBauteil {
public:
    TBTStrInsert();
    void Simuliere() override;
};

class TBTStrLength final : public TTabellenBauteil {
public:
    TBTStrLength();
    void Simuliere() override;
};

class TBTStrPos final : public TTabellenBauteil {
public:
    TBTStrPos();
    void Simuliere() override;
};

class TBTStrTrim final : public TTabellenBauteil {
public:
    TBTStrTrim();
    void Simuliere() override;
};

class TBTStrUpper final : public TTabellenBauteil {
public:
    TBTStrUpper();
    void Simuliere() override;
};

class TBTStrIndex final : public TTabellenBauteil {
public:
    TBTStrIndex();
    void Simuliere() override;
};

class TBTStrDelete final : public TTabellenBauteil {
public:
    TBTStrDelete();
    void Simuliere() override;
};

// The input number as text in the chosen number format.
class TBTStrFormat final : public TTabellenBauteil {
public:
    TBTStrFormat();
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;

    TFormat TheFormat;
};

// The text split at a separator onto 2 to 16 outputs; the last takes the remainder.
class TBTStrParts final : public TTabellenBauteil {
public:
    static constexpr int32_t MinAusgaenge = 2;
    static constexpr int32_t MaxAusgaenge = 16;

    TBTStrParts();
    void ErsetzeAusgangsnamen() override;
    TPinAnzahl PinGrenze() const override { return {1, MaxAusgaenge}; }
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;

    uint8_t Trennzeichen = 59; // ';'

protected:
    void PinsPruefen() override;
};

// The simple text rules, shared with the benchmarks and tests: P and N as the components read
// them (0 where the input is open).
QString StrKopie(const QString& S, int32_t P, int32_t N);
QString StrEinfuegen(const QString& S, const QString& Ins, int32_t Pos);
QString StrLoeschen(const QString& S, int32_t P, int32_t N);
QString StrErsetzen(const QString& S, const QString& Alt, const QString& Neu, bool Alle, bool GrossKlein);
// A separator value read from a record: a byte, refused otherwise.
uint8_t StrTrennzeichenLesen(TReader& r, const char* Klasse);
