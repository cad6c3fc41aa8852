#pragma once
// The Modbus masters of one request kind each on a COM port (RTU). Drivers on one port share its
// port object; at most one RTU request is in flight in the whole program. A falling edge of
// "Send Clock" sends to the unit on the "Unit-ID" pin (0 is a broadcast: no reply awaited).
//
// The reply is gathered over passes until the function's frame length is complete or the
// response time-out (ms on the system clock) has passed, then checked: CRC, unit, function, byte
// count or write echo. A bad frame is dropped and counted and "Error" shows 512. A reply carries
// no id of its request: one given up ("Error" 512) goes out again at once until answered, and the
// driver stays the active one (no RTU request of any driver goes out) until the replies of every
// ask came or SpaetFaktor time-outs passed (TNachfrage), so a reply up to that late lands on its
// own request, never on another driver's.
// "Connected": the last request got an answer. While the port is closed (a hang-up, a COM number
// that names nothing) "Error" shows 512 and the data pins keep their values.

#include "drivers/net/modbustcp.h"
#include "drivers/serial/serialinterface.h"

class TRTUPort : public TSerialPort {
public:
    QString ClassName() const override { return QStringLiteral("TRTUPort"); }
    bool SNDCLK_Alt = false;
    bool RECCLK_Alt = false;
};

class TRTUOutPort : public TRTUPort {
public:
    TRTUOutPort();
    QString ClassName() const override { return QStringLiteral("TRTUOutPort"); }
};

class TRTUInPort : public TRTUPort {
public:
    TRTUInPort();
    QString ClassName() const override { return QStringLiteral("TRTUInPort"); }
};

class TModbusRTUDataPort : public TModbusDataPort {
public:
    TModbusRTUDataPort() : TModbusDataPort("TModbusRTUDataPort") {}
};

class TModbusRTU : public TSerialInterface {
public:
    // The latest a reply may come, in time-outs.
    static constexpr uint32_t SpaetFaktor = 6;

    explicit TModbusRTU(int funktion = 0);
    ~TModbusRTU() override;
    QString ClassName() const override { return TIOInterface::ClassName(); }
    QString Praefix() override { return QStringLiteral("MBRTU-"); }
    QString Beschriftung() override { return MbRtuBeschriftung(mbFunctionCode); }
    QString BiboName() override;
    QString mbFunctionName() const { return MbRtuFunktionName(mbFunctionCode); }

    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // The name in log lines: with its unit and address, so drivers of one function differ.
    QString LogName() const override;
    bool SendModbusRequest();
    // Reads what has come of the reply; true once the request is over (taken or dropped).
    bool ParseModbusResponse();

    int32_t mbUnitID = 255;
    int32_t mbRegisterAdress = 1;
    int32_t mbFunctionCode = 0;
    int32_t ChannelInt = 1;
    bool Triggered = false;
    uint64_t RequestTime = 0;
    int32_t TimeOut = 2000;
    TModbusRTUDataPort* DataPort = nullptr;
    TRTUInPort* InPort = nullptr;
    TRTUOutPort* OutPort = nullptr;
    int32_t GesendeteAnfragen = 0;

private:
    void anfrageEnde();
    // A reply refused (`zaehlen`: by this driver's check; else the frame counted it already).
    void verworfen(bool zaehlen = true);
    // The port is closed or a request could not be written: "Error" 512, neither connected nor
    // busy; the request in flight (if any) is over.
    void keineLeitung();
    // The request (again); false when it could not go out now.
    bool senden(uint64_t jetzt);
    TPin& fehlerPin() { return *InPort->PinListe[0]; }
    int fAnfrageLaenge = 0;
    int fEmpfangen = 0;
    bool fVerworfenGesagt = false; // the log said refusals began; an accepted reply ends them
    uint8_t fEinheit = 0;
    std::array<uint8_t, modbus::MaxPdu> fAnfrage{};
    std::array<uint8_t, modbus::MaxRtuAdu> fRahmen{}; // the reply gathered
    std::array<uint8_t, modbus::MaxRtuAdu> fAnfrageRahmen{};
    int fAnfrageRahmenLaenge = 0;
};

extern TModbusRTU* ActiveModbusRTU;
