#pragma once
// One 8254 counter of a Meilhaus ME-1400, ME-4600 or ME-8100 card: a falling edge of the load pin
// loads the start value, and every step reads the count. The counter entries come from the
// card's own library.

#include "drivers/daq/meilhaus.h"

#include <cstdint>

enum TCounterMode : int32_t { cmNulldurchgang, cmOneShot, cmAsym, cmSym, cmSoftware, cmHardware };
enum TCounterSource : int32_t { csSUBD, cs1MHZ, cs10MHZ, csPREVIOUS };

class TME8254;

class TME8254Port : public TMePort {
public:
    TME8254Port(TMeLauf& lauf, const TME8254& treiber) : TMePort(lauf), Treiber(treiber) {}
    const TME8254& Treiber;
};

class TME8254LadeRegister : public TME8254Port {
public:
    TME8254LadeRegister(TMeLauf& lauf, const TME8254& treiber);
    QString ClassName() const override { return QStringLiteral("TME8254LadeRegister"); }
    void MachEsJetzt() override;
    // The start value as the counter takes it: 0 .. 65535, halves to the even neighbour.
    static uint16_t Startwert(long double v);

    bool AltLoad = false; // the load pin's state last acted on; kept between runs
};

class TME8254CounterRegister : public TME8254Port {
public:
    TME8254CounterRegister(TMeLauf& lauf, const TME8254& treiber);
    QString ClassName() const override { return QStringLiteral("TME8254CounterRegister"); }
    void MachEsJetzt() override;
};

class TME8254 : public TMeTreiber {
public:
    static constexpr int ZaehlerAnzahl = 30;
    TME8254();
    QString Praefix() override { return QStringLiteral("8254-"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("8254"); }
    bool CheckDLL();
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // The mode as CntWrite takes it: on the ME-4600 offset by the library's base code.
    int32_t CounterModeValue() const;

    TMEBoardType BoardType = ME1400;
    int32_t CounterNo = 0;
    TCounterMode CounterMode = cmNulldurchgang;
    TCounterSource CounterSource = csSUBD;
    int32_t BoardInt = 0, CounterInt = 0, ModeInt = 0, SourceInt = 0;
};
