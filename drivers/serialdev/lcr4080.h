#pragma once
// Two Voltcraft instruments that send text records: the LCR 4080 meter (asked with "N" CR LF,
// answers one 39-character record) and the AN-80 anemometer (sends 16-byte records by itself).
// A silent instrument keeps its readings and shows "no answer"; the LCR 4080 is asked again
// 2000 ms after its last byte, and once a request is given up or its record refused the line must
// be quiet that long before the next one (the frame's Ruhe). A record of another length or end
// (CR LF), with bytes behind it, or with a digit that is no digit is dropped and counted;
// AN-80 bytes that do not line up with its record layout are skipped until a record does.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/geraetetext.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <optional>

constexpr int LCR4080Pins = 27;
constexpr int LCR4080RecordLaenge = 39;
// The pin values of an LCR 4080 record (at least 37 characters; a whole one of 39 ends in CR LF),
// nothing when a display digit is no decimal digit or a whole record does not end in CR LF.
std::optional<std::array<long double, LCR4080Pins>> LCR4080Record(const uint8_t* r, int n);

struct TAN80Wert {
    int Einheit; // the unit code, 0 .. 99
    long double Wert;
};
// A 16-byte AN-80 record, nothing when its digit positions hold anything else.
std::optional<TAN80Wert> AN80Record(const uint8_t* r);

class TLCR4080 : public TSerialBoard {
public:
    static constexpr uint32_t AntwortFristMs = 2000;
    static constexpr uint32_t PauseNachRecordMs = 100;

    TLCR4080();
    QString ClassName() const override { return QStringLiteral("TLCR4080"); }
    QString Praefix() override { return QStringLiteral("LCR4080-"); }
    QString BiboName() override { return QStringLiteral("Voltcraft\rLCR 4080"); }
    QString Beschriftung() override { return QStringLiteral("Voltcraft LCR 4080"); }
    // 1200 baud, 7 data bits, even parity, 1 stop bit.
    void setComParams() override;
    bool ErwartetWerte() const { return fAnfrage.ErwartetWerte; }

    TSerialPort* DataPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TExpectForm fAnfrage;
    TStaleAnswer fFrist{AntwortFristMs};
    TEmpfang fEmpfang;
    uint64_t fNaechste = 0; // no request before this tick
    std::array<uint8_t, 128> fPuffer{};
    int fAnzahl = 0;
};

class TAN80 : public TSerialBoard {
public:
    static constexpr uint32_t StilleMs = 2000;

    TAN80();
    QString ClassName() const override { return QStringLiteral("TAN80"); }
    QString Praefix() override { return QStringLiteral("AN80-"); }
    QString BiboName() override { return QStringLiteral("Voltcraft AN-80\rAnemometer"); }
    QString Beschriftung() override { return QStringLiteral("AN-80"); }
    // 9600 baud, 8N1.
    void setComParams() override;

    TSerialPort* DataPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void anwenden(const TAN80Wert& w);
    TStaleAnswer fStille{StilleMs};
    TEmpfang fEmpfang;
    std::array<uint8_t, 160> fPuffer{};
    int fAnzahl = 0;
    bool fVersetzt = false; // skipping bytes that do not line up; counted once per run of them
};
