#pragma once
// BMC's devices reached through BMC's Windows controls (LIBADX, meM-PIO, PC20, meM-ADfo,
// meM-ADDA): kept, not driven (hardware/nichtunterstuetzt.h). Each class is a row of the table;
// the families that store settings of their own add them here.

#include "hardware/nichtunterstuetzt.h"

std::span<const TGehaltenesGeraet> BMCGeraete();

// The classes that are their table row alone.
inline constexpr size_t BMCZeileMEMADFO = 5, BMCZeileMEMADDA = 6, BMCZeileUSBAD12 = 7;
template <size_t I> TIOInterface* NeuerBMCTreiber() { return new TNichtUnterstuetzt(BMCGeraete()[I]); }

// The function of the generic LIBADX driver, in stored order.
enum TLibFunction : int32_t { AIN, AOUT, DIN, DOUT, DINLINE, DOUTLINE, DDIR };
inline constexpr int32_t LibFunctionAnzahl = 7;

class TBMC_LIBADX : public TNichtUnterstuetzt {
public:
    TBMC_LIBADX();
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    // Rebuilds the one pin for the function (the dialog's choice); a value outside the table is
    // refused. Reading a record keeps the pin it holds.
    void SetLibFunction(int32_t funktion);

    QString OpenString;
    int32_t fLibFunction = DOUT;
    int32_t Channel = 0;
    int32_t Range = 0;

protected:
    void DatenSchreiben(TWriter& w) override;
    void DatenLesen(TReader& r) override;
    void Zeilen(TPropSheet& s) override;
    void Uebernehmen() override;

private:
    int32_t fDlgFunktion = 0;
    QString fDlgIndex, fDlgRange;
};

class TBMC_AD25A : public TNichtUnterstuetzt {
public:
    TBMC_AD25A();
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    QString IPString = QStringLiteral("0.0.0.0");
    int32_t ADSpannung = 1; // 0: +/- 5.12 V, 1: +/- 10.24 V

protected:
    void DatenSchreiben(TWriter& w) override;
    void DatenLesen(TReader& r) override;
    void Zeilen(TPropSheet& s) override;
};

// meM-PIO and USB-PIO: the directions of ports A, B, C low and C high as an 8255 control byte.
class TBMCMEMPIO : public TNichtUnterstuetzt {
public:
    TBMCMEMPIO();
    explicit TBMCMEMPIO(const TGehaltenesGeraet& zeile);
    // Sets the byte and the ports' directions; a value beyond a byte is refused.
    void SetSteuerReg(int32_t wert);
    // Every line's port takes the direction chosen in the dialog.
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    uint8_t SteuerReg = 0x8A;

protected:
    void DatenSchreiben(TWriter& w) override;
    void DatenLesen(TReader& r) override;
    void Zeilen(TPropSheet& s) override;
    void Uebernehmen() override;

private:
    int32_t fDir[4] = {};
};

class TBMCUSBPIO : public TBMCMEMPIO {
public:
    TBMCUSBPIO();
};

class TBMC_PC20 : public TNichtUnterstuetzt {
public:
    TBMC_PC20();
    int32_t ADSpannung = 0; // 0 "10 V", 1 " 5 V", 2 " 2 V", 3 " 1 V"

protected:
    void DatenSchreiben(TWriter& w) override;
    void DatenLesen(TReader& r) override;
    void Zeilen(TPropSheet& s) override;
    void Uebernehmen() override;

private:
    int32_t fDir[4] = {};
};

// The USB-AD16f on the BMC device base: its LIBADX device name is the one setting it keeps.
class TAD16f : public TNichtUnterstuetzt {
public:
    TAD16f();
    void getKonfigData() override; // the device name only: no pins button
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    QString OpenString;

protected:
    void DatenSchreiben(TWriter& w) override;
    void DatenLesen(TReader& r) override;
    void Zeilen(TPropSheet& s) override;
};
