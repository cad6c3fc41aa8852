#pragma once
// The Modbus masters of one request kind each (functions 1 to 6, 15, 16), on TCP: a falling edge
// of "Send Clock" sends one request to one server and unit, and the reply shows on the pins.
// At most one Modbus TCP request is in flight in the whole program; a trigger meanwhile waits.
//
// A reply is framed by its MBAP length (a reply in pieces is gathered, two replies in one piece
// are taken apart) and taken only when transaction id, protocol id, unit, function and byte
// count (or write echo) answer the request; anything else is dropped and counted while the wait
// goes on, up to the response time-out in milliseconds on the system clock.
//
// "Error": 0 after a good reply, 256 + exception code, 512 while a pass finds no reply, 768
// while the connection is closed, 5.0 after the response time-out.

#include "drivers/net/modbusrahmen.h"
#include "drivers/net/puretcp.h"

#include <array>

// The pins a request sends or a reply fills, by function: N = 1 .. 64 channels.
class TModbusDataPort : public TIOPort {
public:
    explicit TModbusDataPort(const char* klasse);
    QString ClassName() const override { return QString::fromLatin1(fKlasse); }
    void SetModbusFunktion(int funktion, int kanaele);
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    int Funktion() const { return fFunktion; }
    // The pins as values of a write request (coils 0/1, registers clamped and rounded).
    int Werte(uint16_t* out) const;
    // The data of a checked read reply PDU into the pins.
    void Anwenden(const uint8_t* antwortPdu);

private:
    const char* fKlasse;
    int fFunktion = 0;
};

class TModbusTCPDataPort : public TModbusDataPort {
public:
    TModbusTCPDataPort() : TModbusDataPort("TModbusTCPDataPort") {}
};

// "01 Read Coils" .. "16 Write Registers" (TCP) and the longer RTU names.
QString MbTcpFunktionName(int funktion);
QString MbRtuFunktionName(int funktion);
QString MbRtuBeschriftung(int funktion);
// The class names projects store for each function (0: the bases "TModbusTCP", "TModbusRTU").
const char* MbTcpKlassenName(int funktion);
const char* MbRtuKlassenName(int funktion);

class TModbusTCP : public TPureTCP {
public:
    // funktion 0: the base class as old projects name it, which sends nothing.
    explicit TModbusTCP(int funktion = 0);
    ~TModbusTCP() override;
    QString ClassName() const override { return TIOInterface::ClassName(); }
    QString Praefix() override { return QStringLiteral("MBTCP-"); }
    QString Beschriftung() override;
    QString BiboName() override;
    QString mbFunctionName() const { return MbTcpFunktionName(mbFunctionCode); }

    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // Builds the request of the current pins and sends it; false when nothing went out.
    bool SendModbusRequest();
    // Takes every complete frame waiting; true when one answered the request in flight.
    bool ParseModbusResponse();

    int32_t mbUnitID = 255;
    int32_t mbRegisterAdress = 1;
    int32_t mbFunctionCode = 0;
    int32_t ChannelInt = 1;
    bool Triggered = false;
    TModbusTCPDataPort* DataPort = nullptr;
    // Replies (or bytes) dropped because they did not answer the request.
    int32_t VerworfeneAntworten = 0;
    int32_t GesendeteAnfragen = 0;

private:
    void anfrageEnde();
    TPin& fehlerPin() { return *InPort->PinListe[0]; }
    uint64_t fSendeZeit = 0;
    int fAnfrageLaenge = 0;
    std::array<uint8_t, modbus::MaxPdu> fAnfrage{};
    std::array<uint8_t, modbus::MaxTcpAdu> fRahmen{};
};

// The program-wide state of the Modbus TCP masters.
extern uint16_t ModbusTCPTransactionID;
extern TModbusTCP* ActiveModbusTCP;
