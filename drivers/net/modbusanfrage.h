#pragma once
// The engine of the Modbus request lists: a connection (TCP, RTU or ASCII), one typed request
// with its byte and word order and result format, and the worker that runs one request:
// connect, send, wait for the reply, disconnect, pause, and one line of text as the result.
//
// Every wait blocks (the worker thread, or the test run of the editor) and is bounded by the
// request's time-outs; an abort flag ends it early. A reply counts only when it answers the
// request (transaction id, unit, function, byte count or write echo); RTU frames carry a CRC,
// ASCII frames an LRC, both checked unless the connection switches the check off.

#include <QString>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QTcpSocket;
class TCate;
class TReader;
class TWriter;

enum TModbusConnectionType : uint8_t { mbTCP, mbRTU, mbASCII };
enum TModbusFunctionType : uint8_t {
    mbReadCoils, mbReadInputs, mbReadHoldingRegs, mbReadInputRegs,
    mbWriteSingleCoil, mbWriteSingleReg, mbWriteCoils, mbWriteRegs
};
enum TModbusVarType : uint8_t { mbWORD, mbINT16, mbDWORD, mbINT32, mbIEEE742 };
enum TModbusOutputFormat : uint8_t { ofDEZ, ofHEX, ofBIN, ofBOOL, ofFLOAT };

// 1, 2, 3, 4, 5, 6, 15, 16.
int ModbusFunctionNo(TModbusFunctionType f);
// The exception text in the current language (English for every language but German).
QString ModbusExceptionText(int code);
// The transaction id every TCP request of the engine takes: 1 .. 30000, then 1 again.
uint16_t NextRequestTransactionID();
// Milliseconds on the steady clock, the measure of every wait of the engine.
int64_t JetztMs();
void SetRequestTransactionID(uint16_t id); // the id last taken (tests)

class TModbusConnectData {
public:
    TModbusConnectData();
    ~TModbusConnectData();
    TModbusConnectData(const TModbusConnectData&) = delete;
    TModbusConnectData& operator=(const TModbusConnectData&) = delete;

    bool ClientCreated = false;
    QString Name = QStringLiteral("Modbus Device");
    TModbusConnectionType ConnectionType = mbTCP;
    QString Host = QStringLiteral("127.0.0.1");
    int32_t Port = 502;
    int32_t COM = 0;
    int32_t Baud = 6;        // 9600
    int32_t DataBits = 4;    // 8 bits
    int32_t StopBits = 0;    // 1 bit
    int32_t Parity = 0;      // none
    int32_t FlowControl = 0; // 0 none, 1 RTS/CTS, 2 DTR/DSR
    int32_t Vers = 1;
    int32_t ConnectTimeOut = 5000;
    bool ChecksumEnabled = true;

    // Every setting from Name to ChecksumEnabled; not the live connection.
    void assign(const TModbusConnectData& c);

    // Opens the connection (a failure leaves it closed). Waits are cut short when *abbruch turns
    // true. Call connect, I/O and disconnect from one thread.
    void DataConnect(const std::atomic<bool>* abbruch = nullptr);
    void DataDisconnect();
    bool DataConnected() const;
    // "host:port" or "COMn".
    QString VerboseData() const;

    // Writes the whole frame; false when it could not.
    bool Senden(const uint8_t* p, int n);
    // Waits until n bytes can be read (at most until endeMs on the steady clock, see JetztMs) and
    // reads exactly n into p; false on time-out, abort or a closed line.
    bool Empfangen(uint8_t* p, int n, int64_t endeMs, const std::atomic<bool>* abbruch);
    // Discards what waits on the line (a late reply must not answer the next request).
    void Verwerfen();

    void WriteToStream(TWriter& w) const;
    // Refuses values outside their ranges with EReadError.
    void ReadFromStream(TReader& r);

private:
    struct Serielle;
    std::unique_ptr<QTcpSocket> fTcp;
    std::unique_ptr<Serielle> fSer;
};

class TModbusRequest {
public:
    TModbusRequest();
    virtual ~TModbusRequest();
    TModbusRequest(const TModbusRequest&) = delete;
    TModbusRequest& operator=(const TModbusRequest&) = delete;
    virtual bool IstPreset() const { return false; }

    std::unique_ptr<TModbusConnectData> ConnectData;
    QString Name = QStringLiteral("Modbus Request");
    QString IDString;
    TModbusFunctionType ModbusFunctionType = mbReadCoils;
    int32_t StartRegAddress = 1;
    bool AddrOffset = true; // "1-based"
    TModbusVarType VarType = mbWORD;
    int32_t NumVars = 1;
    int32_t ResponseTimeout = 3000;
    TModbusOutputFormat OutputFormat = ofDEZ;
    int32_t Reserved = 0;
    int32_t UnitID = 1;
    bool SwapWords = false;
    bool SwapBytes = false;
    int32_t PauseAfter = 0;
    QString DefaultWriteValue = QStringLiteral("0");
    QVector<uint16_t> ResultRegs;
    QString WriteValues;

    // The request's settings from r, and its connection's unless r is a preset.
    void assign(const TModbusRequest& r);
    // A request of the same kind with every setting and the connection's settings.
    std::unique_ptr<TModbusRequest> Kopie() const;

    bool isReadRequest() const { return ModbusFunctionType <= mbReadInputRegs; }
    int FunktionsCode() const { return ModbusFunctionNo(ModbusFunctionType); }
    bool Ist32Bit() const { return VarType == mbDWORD || VarType == mbINT32 || VarType == mbIEEE742; }
    // NumVars, doubled for the 32-bit types.
    int getNumRegs() const;
    // The address sent: StartRegAddress, less one when "1-based" and not 0.
    uint16_t Adresse() const;
    // The item-th ";"-separated item of the write text, "0" when there are fewer.
    QString ParseWriteValues(int item) const;
    // The 16-bit value written to register n.
    uint16_t getWriteValue(int n) const;
    // Whether coil k of a function-15 request is set.
    bool SpuleSchreiben(int k) const;

    // The request PDU (function code first) into out (modbus::MaxPdu bytes); 0 when the request
    // cannot be sent (a quantity outside its function's range).
    int AnfragePdu(uint8_t* out) const;

    // Runs the request on the calling thread and returns the result text; never raises.
    QString Execute(const std::atomic<bool>* abbruch = nullptr);
    // Fills ResultRegs from a checked reply PDU and formats it.
    void Uebernehmen(const uint8_t* pdu, int n);
    QString FormatResult() const;

    void WriteToStream(TWriter& w) const;
    void ReadFromStream(TReader& r);

private:
    int empfangen(const uint8_t* anfrage, int anfrageLaenge, uint16_t transaktion, const std::atomic<bool>* abbruch);
    QString formatWert(uint64_t bits, int ziffern, bool vorzeichen, int64_t wert, bool gleitkomma, float f) const;
};

class TPreset : public TModbusRequest {
public:
    bool IstPreset() const override { return true; }
};

// Lists that own their elements.
class TModbusRequestList : public std::vector<std::unique_ptr<TModbusRequest>> {
public:
    TModbusRequest* AddNewRequest();
    TModbusRequest* AddNewPreset();
};
class TModbusConnectDataList : public std::vector<std::unique_ptr<TModbusConnectData>> {
public:
    TModbusConnectData* AddNewConnectData();
};

// One request on a thread of its own. The thread works on a copy of the request, so the lists
// may change meanwhile; its result goes to `fertig` on the worker thread. The destructor aborts
// the request and joins the thread.
class TModbusThread {
public:
    using Fertig = std::function<void(const QString& result)>;
    TModbusThread(const TModbusRequest& request, Fertig fertig);
    ~TModbusThread();
    TModbusThread(const TModbusThread&) = delete;
    TModbusThread& operator=(const TModbusThread&) = delete;
    // Ends every wait of the request; the thread finishes soon after.
    void Abbrechen() { fAbbruch = true; }
    void Warten();

private:
    std::unique_ptr<TModbusRequest> fRequest;
    std::atomic<bool> fAbbruch{false};
    std::thread fThread;
};
