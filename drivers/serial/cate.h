#pragma once
// The COM port object: one serial device by COM number (the port table maps numbers to device
// paths), line settings, non-blocking reads, writes with a time-out, queue lengths, handshake
// lines, and an event thread per open port that turns line events into the On... handlers.
// Every call works from any thread; handlers run on the user-interface thread (queued, one
// delivery pending per port, never blocking the event thread) or, after OpenAsync, on the event
// thread itself. Failures raise ECommError.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

// Port numbers: 0 = no port, n = COMn; any byte is a valid number, the table goes up to 100.
enum TPort : uint8_t {
    NoPort, Com1, Com2, Com3, Com4, Com5, Com6, Com7, Com8, Com9, Com10, Com11, Com12, Com13,
    Com14, Com15, Com16, Com17, Com18, Com19, Com20, Com21, Com22, Com23, Com24, Com25, Com26,
    Com27, Com28, Com29, Com30, Com31, Com32, Com33, Com34, Com35, Com36, Com37, Com38, Com39
};

// The 18 rates in their stored order: 256000 stands before 230400.
enum class TBaudRate : uint8_t {
    br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000,
    br57600, br115200, br128000, br256000, br230400, br460800, br921600
};
constexpr int BaudRateAnzahl = 18;
enum class TParity : uint8_t { None, Odd, Even, Mark, Space };
enum class TDataBits : uint8_t { db4, db5, db6, db7, db8 };
enum class TStopBits : uint8_t { sb1, sb1_5, sb2 };
enum TFlowControl : uint8_t { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
enum TCommOption : uint8_t { coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip };
using TCommOptions = uint8_t; // bit n = option n
enum TCommEventType : uint8_t { evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };
using TCommEventTypes = uint16_t; // bit n = event type n
constexpr TCommEventTypes CommEvent(TCommEventType e) { return TCommEventTypes(1u << e); }
constexpr TCommEventTypes AlleCommEvents = 0x1FF;

// The event mask an event thread reports (OnSignal's Status), one bit per event type.
enum TCommEventMask : uint32_t {
    EV_RXCHAR = 0x01, EV_RXFLAG = 0x02, EV_TXEMPTY = 0x04, EV_CTS = 0x08, EV_DSR = 0x10,
    EV_RLSD = 0x20, EV_BREAK = 0x40, EV_ERR = 0x80, EV_RING = 0x100
};
uint32_t CommEventMaske(TCommEventTypes events);

// Line error flags handed to OnErr.
enum TCommErrorFlag : int32_t { CE_RXOVER = 0x01, CE_OVERRUN = 0x02, CE_RXPARITY = 0x04, CE_FRAME = 0x08, CE_BREAK = 0x10 };

class ECommError : public std::runtime_error {
public:
    ECommError(const QString& message, int32_t code);
    const QString& Message() const { return message_; }
    int32_t ErrorCode;

private:
    QString message_;
};
// Raises ECommError with `text` + " (Error: <code>) ".
[[noreturn]] void RaiseCommError(const QString& text, int32_t code);

class TCustomComm;

// Why a COM number without a device path does not open, in the user's language.
QString ComOhneGeraet(int com);

// The flow-control characters of a port; setting one re-applies the owner's line settings.
class TCommEventChars {
public:
    explicit TCommEventChars(TCustomComm* owner) : FOwner(owner) {}
    uint8_t XonChar() const { return FXonChar; }
    uint8_t XoffChar() const { return FXoffChar; }
    uint8_t ErrorChar() const { return FErrorChar; }
    uint8_t EofChar() const { return FEofChar; }
    uint8_t EvtChar() const { return FEvtChar; }
    // Index 1 .. 5: Xon, Xoff, Error, Eof, Evt.
    void SetEventChar(int index, uint8_t value);
    void Assign(const TCommEventChars& other);

private:
    TCustomComm* FOwner;
    uint8_t FXonChar = 17;
    uint8_t FXoffChar = 19;
    uint8_t FErrorChar = 0;
    uint8_t FEofChar = 0;
    uint8_t FEvtChar = 0;
};

class TCustomComm {
public:
    TCustomComm();
    // Closes. Freeing it on another thread than the one its handlers run on must not overlap a
    // handler that is running.
    virtual ~TCustomComm();
    TCustomComm(const TCustomComm&) = delete;
    TCustomComm& operator=(const TCustomComm&) = delete;

    using TNotifyEvent = std::function<void(TCustomComm& Sender)>;
    using TCountEvent = std::function<void(TCustomComm& Sender, int32_t Count)>;

    // Assign handlers while the port is closed: the event thread reads them after OpenAsync, and
    // the lines are watched only when OnCts, OnDsr, OnRing or OnRlsd was assigned at the opening
    // (a thread waits for their changes; every 10 ms a look where the device cannot wait). Breaks
    // and line errors are seen with the byte they arrive with.
    TNotifyEvent OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnRxFlag, OnTxEmpty, OnReceive;
    TCountEvent OnErr;    // the line error flags (CE_...)
    TCountEvent OnRxChar; // bytes waiting in the receive queue

    uint32_t ReadTimeout = 1000;  // kept for callers; reads never wait
    uint32_t WriteTimeout = 1000; // ms a Write may wait for room in the queue
    // Line flags applied with the settings: Multimeter = DTR on, RTS off; BisteGDM = RTS on,
    // DTR off; both false leaves lines and handshake as the device has them.
    bool Multimeter = true;
    bool BisteGDM = false;
    // true: handlers run on the user-interface thread (without an application object: the thread
    // that made the port); false: on the event thread.
    bool SyncEvents = true;
    TPort DefaultPort = NoPort;

    bool isOpen() const;
    // The COM number's device: nothing when open (a port whose device hung up counts as closed
    // and is reopened); a device that cannot be opened leaves the port closed without a raise;
    // a failure while setting it up closes it again and raises.
    void Open();
    // Open with the handlers on the event thread.
    void OpenAsync();
    // Stops and joins the event thread, then purges and closes the device.
    void Close();

    // Bytes written; -1 when the queue stayed full for WriteTimeout ms (what did not fit is
    // dropped from the queue: no write outlives its call); 0 when closed.
    int32_t Write(const void* Buffer, int32_t Count);
    // Bytes read, what the queue holds up to Count; 0 when closed or Count = 0.
    int32_t Read(void* Buffer, int32_t Count);
    int32_t InQueLen(); // -1 when closed
    // Counts the arrivals of data the event thread saw; no system call. A caller that polls for
    // an answer asks InQueLen only when it changed, or when it left bytes queued the last time.
    uint32_t Ankuenfte() const;
    int32_t OutQueLen();
    void FlushInQue();
    void FlushOutQue();
    void SetDTRState(bool State);
    void SetRTSState(bool State);
    void SetBREAKState(bool State); // purges both queues after it
    // The break state alone: for boards clocked by written bytes, which a purge would drop.
    void SetBREAKLine(bool State);
    void SetXONState(bool State);   // false stops output as if XOFF had arrived
    int32_t BaudrateToInt() const;
    static int32_t BaudrateToInt(TBaudRate rate);
    static QString PortString(int Port);

    bool CTS() { return GetModemLine(1); }
    bool DSR() { return GetModemLine(2); }
    bool RING() { return GetModemLine(3); }
    bool RLSD() { return GetModemLine(4); }
    bool GetModemLine(int index);
    bool CtsHold() { return GetComStatFlag(1); }
    bool DsrHold() { return GetComStatFlag(2); }
    bool RlsdHold() { return GetComStatFlag(3); }
    bool XoffHold() { return GetComStatFlag(4); }
    bool GetComStatFlag(int index);

    TPort Port() const { return FPort; }
    int32_t ReadBufferSize() const { return FReadBufSize; }
    int32_t WriteBufferSize() const { return FWriteBufSize; }
    TCommEventTypes Events() const { return FMonitorEvents; }
    TBaudRate BaudRate() const { return FBaudRate; }
    TParity Parity() const { return FParity; }
    TStopBits Stopbits() const { return FStopbits; }
    TDataBits Databits() const { return FDatabits; }
    TCommOptions Options() const { return FOptions; }
    TFlowControl FlowControl() const { return FFlowControl; }
    TCommEventChars& EventChars() { return FEventChars; }
    // The device path the port was opened on (empty when closed).
    QString Geraet() const;
    // Why the last Open left the port closed (no device for the number, or the device's error);
    // empty after a successful Open and for NoPort.
    QString OeffnenFehler() const;

    // Applies the line settings when open; raises "Error updating DataControlBlock".
    void UpdateDataControlBlock();
    // The handlers for one event mask, in their fixed order.
    void HandleCommEvent(uint32_t Status);

protected:
    virtual bool CreateHandle();

    TPort FPort = NoPort;
    int32_t FReadBufSize = 4096;
    int32_t FWriteBufSize = 2048;
    TCommEventTypes FMonitorEvents = AlleCommEvents;
    TBaudRate FBaudRate = TBaudRate::br9600;
    TParity FParity = TParity::None;
    TStopBits FStopbits = TStopBits::sb1;
    TDataBits FDatabits = TDataBits::db8;
    TCommEventChars FEventChars{this};
    TCommOptions FOptions = 0;
    TFlowControl FFlowControl = fcDefault;

private:
    struct Laufzeit;
    friend class TCommEventThread;
    enum class Escape : uint8_t { Dtr, Rts, Break, Xon };
    void open(bool sync);
    void closeLocked();
    void flush(bool input, bool output);
    void escape(Escape was, bool State);
    void aufgelegt(); // the device hung up: closed from now on, reported once
    void zustellen(); // queued delivery on the home thread
    std::unique_ptr<Laufzeit> d;
};

class TCate : public TCustomComm {
public:
    // Closes an open port (after flushing; a failing flush is no reason to keep it open), takes
    // the number and opens it again unless NoPort: by Open when SyncEvents is set, else
    // OpenAsync. The own number reopens.
    void SetPort(TPort Value);
    // Raise "Port already assigned (open)" (-1) when changed while open.
    void SetReadBufferSize(int32_t Value);
    void SetWriteBufferSize(int32_t Value);
    void SetEvents(TCommEventTypes Value);
    // Store, then UpdateDataControlBlock.
    void SetBaudRate(TBaudRate Value);
    void SetParity(TParity Value);
    void SetStopbits(TStopBits Value);
    void SetDatabits(TDataBits Value);
    void SetOptions(TCommOptions Value);
    void SetFlowControl(TFlowControl Value);
};
