/*
 * Carries out single Modbus requests over TCP or a serial line, in RTU or ASCII framing, and turns
 * each outcome into display text. Execute drives the path: it connects, builds the request with
 * AnfragePdu, frames it, sends it, lets empfangen check the reply and fill ResultRegs, has
 * FormatResult write the text and disconnects again. The connection object hides socket and COM
 * port behind the same send and receive calls, whose waits run against deadlines on the JetztMs
 * clock and mostly in slices of 20 ms, so an abort flag gets through. TModbusThread runs Execute
 * on a private copy of a request in its own thread. Requests and connections are also written to
 * and read from streams, where the order of the fields is the format.
 */
#include "drivers/net/modbusanfrage.h"

#include "base/format.h"
#include "base/hexziffer.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/net/modbusrahmen.h"
#include "drivers/serial/cate.h"

#include <QTcpSocket>
#include <QStringList>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

const std::atomic<bool> mbaNieAbbrechen{false};
// The transaction number handed out last, shared by all requests of the process. It starts at 0,
// so the first number given is 1.
std::atomic<uint16_t> mbaTransaktion{0};

// The texts of these forms: German for German, English for every other language.
QString mbaText(const char* en, const char* de) { return QString::fromUtf8(SprachIndex == 0 ? de : en); }

// A null pointer counts as a flag that is never set, so callers without an abort flag need no
// special case.
bool mbaAbgebrochen(const std::atomic<bool>* a) { return a && a->load(); }

// Waits the given milliseconds, cut short by the abort flag.
void mbaPause(int ms, const std::atomic<bool>* abbruch)
{
    // A negative time counts as zero and returns at once.
    const int64_t ende = JetztMs() + std::max(ms, 0);
    while (!mbaAbgebrochen(abbruch)) {
        const int64_t rest = ende - JetztMs();
        if (rest <= 0)
            return;
        // Slices of at most 20 ms bound how long a set abort flag goes unnoticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(rest, 20)));
    }
}

// Passes v through when it lies in lo..hi, both ends included, and throws EReadError otherwise,
// which ends the reading of the stream at that field.
int32_t mbaBereich(int32_t v, int32_t lo, int32_t hi)
{
    if (v < lo || v > hi)
        throw EReadError(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(SInvalidPropertyValue)).arg(v));
    return v;
}

// Swaps the two bytes of a register: 0x1234 becomes 0x3412. The shift works on int, and the cast
// drops the bits above 16.
uint16_t mbaTausch(uint16_t v) { return uint16_t(v << 8 | v >> 8); }

// Takes the low four bits only, so a caller gets the high digit by passing b >> 4 and the low one
// by passing b itself.
char mbaHex(int n) { return "0123456789ABCDEF"[n & 15]; }

// The two's complement of the 8-bit sum.
uint8_t mbaLrc(const uint8_t* p, int n)
{
    uint8_t s = 0;
    for (int i = 0; i < n; ++i)
        s = uint8_t(s + p[i]);
    // For the bytes 01 03 02 00 0A the sum is 0x10 and the result 0xF0; sum and result together
    // give 0 in eight bits.
    return uint8_t(-s);
}

} // namespace

// The steady clock does not jump when the system time is set, so deadlines hold. Its zero point is
// arbitrary: only differences between two values mean anything.
int64_t JetztMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int ModbusFunctionNo(TModbusFunctionType f)
{
    // Indexed by the enum value, so the order here must follow TModbusFunctionType. The jump from
    // 6 to 15 is that of the protocol's own function numbers.
    static const int nummern[] = {1, 2, 3, 4, 5, 6, 15, 16};
    return f <= mbWriteRegs ? nummern[f] : 0;
}

QString ModbusExceptionText(int code)
{
    struct Zeile {
        int code;
        const char* en;
        const char* de;
    };
    static const Zeile texte[] = {
        {1, "Illegal Function", "Funktion nicht erlaubt"},
        {2, "Illegal Data Address", "Adresse nicht erlaubt"},
        {3, "Illegal Data Value", "Wert nicht erlaubt"},
        {4, "Failure In Associated Device", "Fehler im Gerät"},
        {5, "Acknowledge", "Bestätigung"},
        {6, "Busy, Rejected Message", "Nachricht nicht verarbeitet."},
        {7, "NAK – Negative Acknowledgement", "NAK – Negative Bestätigung"},
        {8, "Memory Parity Error", "Speicherparitätsfehler"},
        {10, "Gateway Path Unavailable", "Gateway nicht verfügbar"},
        {11, "Gateway Target Device Failed to respond", "Gateway Kein Antwort vom Gerät"},
    };
    // Searched by code rather than indexed, as the codes have a gap: 9 is not listed and gives the
    // unknown text, like anything above 11.
    for (const Zeile& z : texte)
        if (z.code == code)
            return mbaText(z.en, z.de);
    return mbaText("Unknown Error", "Unbekannter Fehler");
}

uint16_t NextRequestTransactionID()
{
    uint16_t alt = mbaTransaktion.load();
    uint16_t neu;
    do {
        // Numbers run from 1 to 30000 and then begin again at 1, so 0 is never given out. When
        // another thread got in first, the exchange fails and reloads alt, and the number is
        // worked out anew; two threads thus never take the same step.
        neu = alt >= 30000 ? 1 : uint16_t(alt + 1);
    } while (!mbaTransaktion.compare_exchange_weak(alt, neu));
    return neu;
}

// Sets the number used last, not the next one: after 41 the next request gets 42, after 30000 it
// gets 1.
void SetRequestTransactionID(uint16_t id) { mbaTransaktion = id; }

// ---------------------------------------------------------------------------------------------
// Connection

// The COM port of a serial connection; its event thread wakes the waiting reader.
struct TModbusConnectData::Serielle {
    TCate cate;
    std::mutex m;
    std::condition_variable cv;
    // Counts arrivals instead of holding a flag, so a reader can tell whether anything came since
    // it last looked. Guarded by m.
    uint64_t ankuenfte = 0;
};

TModbusConnectData::TModbusConnectData() = default;
TModbusConnectData::~TModbusConnectData() { DataDisconnect(); }

// Copies the settings only. An open socket or port and ClientCreated stay with their object, so
// the copy opens its own connection.
void TModbusConnectData::assign(const TModbusConnectData& c)
{
    Name = c.Name;
    ConnectionType = c.ConnectionType;
    Host = c.Host;
    Port = c.Port;
    COM = c.COM;
    Baud = c.Baud;
    DataBits = c.DataBits;
    StopBits = c.StopBits;
    Parity = c.Parity;
    FlowControl = c.FlowControl;
    Vers = c.Vers;
    ConnectTimeOut = c.ConnectTimeOut;
    ChecksumEnabled = c.ChecksumEnabled;
}

// Returns no result and does not throw for a port that cannot be opened; the caller asks
// DataConnected afterwards. Everything but mbTCP goes to the COM port.
void TModbusConnectData::DataConnect(const std::atomic<bool>* abbruch)
{
    if (ConnectionType == mbTCP) {
        if (!fTcp) {
            fTcp = std::make_unique<QTcpSocket>();
            ClientCreated = true;
        }
        if (fTcp->state() == QAbstractSocket::ConnectedState)
            return;
        fTcp->connectToHost(Host, quint16(std::clamp(Port, 0, 65535)));
        const int64_t ende = JetztMs() + std::max(ConnectTimeOut, 0);
        // The unconnected state ends the wait early: a refused connection or a failed name lookup
        // need not sit out the whole timeout.
        while (fTcp->state() != QAbstractSocket::ConnectedState && fTcp->state() != QAbstractSocket::UnconnectedState &&
               !mbaAbgebrochen(abbruch)) {
            const int64_t rest = ende - JetztMs();
            if (rest <= 0)
                break;
            fTcp->waitForConnected(int(std::min<int64_t>(rest, 20)));
        }
        // Ends an attempt still under way, so it cannot complete later unnoticed and the next call
        // starts from the unconnected state.
        if (fTcp->state() != QAbstractSocket::ConnectedState)
            fTcp->abort();
        return;
    }
    if (!fSer) {
        fSer = std::make_unique<Serielle>();
        ClientCreated = true;
        // The handler keeps this plain pointer. It stays valid because the object lives on the
        // heap under fSer and DataDisconnect closes the port before freeing it.
        Serielle* s = fSer.get();
        // Handlers on the port's event thread: it only wakes the reader.
        s->cate.SyncEvents = false;
        s->cate.Multimeter = false;
        s->cate.BisteGDM = false;
        s->cate.OnRxChar = [s](TCustomComm&, int32_t) {
            {
                // Counting under the mutex keeps an arrival from slipping in between the reader's
                // test of the counter and its going to sleep, where the wake-up would be lost.
                std::lock_guard<std::mutex> l(s->m);
                ++s->ankuenfte;
            }
            s->cv.notify_all();
        };
    }
    if (fSer->cate.isOpen())
        return;
    static const TFlowControl fluss[] = {fcNone, fcCTS, fcDTR};
    // Applied once before the port is chosen and once more when it is open. The clamps keep values
    // set directly on the fields within the enums and the fluss table.
    auto setzen = [&] {
        fSer->cate.SetBaudRate(TBaudRate(std::clamp(Baud, 0, BaudRateAnzahl - 1)));
        fSer->cate.SetParity(TParity(std::clamp(Parity, 0, 4)));
        fSer->cate.SetDatabits(TDataBits(std::clamp(DataBits, 0, 4)));
        fSer->cate.SetStopbits(TStopBits(std::clamp(StopBits, 0, 2)));
        fSer->cate.SetFlowControl(fluss[std::clamp(FlowControl, 0, 2)]);
    };
    try {
        setzen();
        if (COM > 0 && COM <= 255)
            fSer->cate.SetPort(TPort(COM));
        if (fSer->cate.isOpen())
            setzen();
    } catch (const std::exception&) {
        fSer->cate.Close();
    }
}

// May be called at any time and repeatedly; the destructor relies on it. Errors while closing are
// swallowed because an exception leaving a destructor would end the program.
void TModbusConnectData::DataDisconnect()
{
    if (fTcp) {
        fTcp->abort();
        fTcp.reset();
    }
    if (fSer) {
        try {
            fSer->cate.Close();
        } catch (const std::exception&) {
        }
        fSer.reset();
    }
    ClientCreated = false;
}

bool TModbusConnectData::DataConnected() const
{
    if (ConnectionType == mbTCP)
        return fTcp && fTcp->state() == QAbstractSocket::ConnectedState;
    return fSer && fSer->cate.isOpen();
}

QString TModbusConnectData::VerboseData() const
{
    if (ConnectionType == mbTCP)
        return Host + QLatin1Char(':') + QString::number(Port);
    return QStringLiteral("COM") + QString::number(COM);
}

bool TModbusConnectData::Senden(const uint8_t* p, int n)
{
    try {
        if (ConnectionType == mbTCP) {
            // A write that takes only part of the frame counts as failed, as a cut frame is of no
            // use to the device.
            if (!DataConnected() || fTcp->write(reinterpret_cast<const char*>(p), n) != n)
                return false;
            // waitForBytesWritten also returns false when nothing is left to write, so an empty
            // send buffer counts as success. This wait, at least 100 ms long, does not look at the
            // abort flag.
            return fTcp->waitForBytesWritten(std::max(ConnectTimeOut, 100)) || fTcp->bytesToWrite() == 0;
        }
        return DataConnected() && fSer->cate.Write(p, n) == n;
    } catch (const std::exception&) {
        return false;
    }
}

// Drops what has arrived but was not read, so a late answer to an earlier request is not taken for
// the start of the next one.
void TModbusConnectData::Verwerfen()
{
    try {
        if (ConnectionType == mbTCP) {
            if (fTcp)
                fTcp->readAll();
        } else if (fSer && fSer->cate.isOpen()) {
            fSer->cate.FlushInQue();
        }
    } catch (const std::exception&) {
    }
}

// All or nothing: true only when n bytes were copied to p. endeMs is a point in time on the
// JetztMs clock, not a duration, so several calls can share one deadline. On a timeout, bytes that
// did arrive stay queued.
bool TModbusConnectData::Empfangen(uint8_t* p, int n, int64_t endeMs, const std::atomic<bool>* abbruch)
{
    if (n <= 0)
        return true;
    try {
        if (ConnectionType == mbTCP) {
            if (!fTcp)
                return false;
            // Bytes already buffered are taken even when the deadline has passed or the peer has
            // closed, since those tests run only while too few are there.
            while (fTcp->bytesAvailable() < n) {
                const int64_t rest = endeMs - JetztMs();
                if (rest <= 0 || mbaAbgebrochen(abbruch) || fTcp->state() != QAbstractSocket::ConnectedState)
                    return false;
                fTcp->waitForReadyRead(int(std::min<int64_t>(rest, 20)));
            }
            return fTcp->read(reinterpret_cast<char*>(p), n) == n;
        }
        if (!fSer)
            return false;
        Serielle& s = *fSer;
        for (;;) {
            uint64_t gesehen;
            {
                std::lock_guard<std::mutex> l(s.m);
                // The counter must be noted before the queue length is read. Bytes arriving
                // between the two then make the counter differ, and the wait below returns at once
                // instead of sleeping its slice.
                gesehen = s.ankuenfte;
            }
            const int q = s.cate.InQueLen();
            if (q < 0)
                return false;
            if (q >= n)
                return s.cate.Read(p, n) == n;
            const int64_t rest = endeMs - JetztMs();
            if (rest <= 0 || mbaAbgebrochen(abbruch))
                return false;
            // Woken by the event thread when bytes arrive; a short slice lets the abort flag in.
            std::unique_lock<std::mutex> l(s.m);
            s.cv.wait_for(l, std::chrono::milliseconds(std::min<int64_t>(rest, 20)),
                          [&] { return s.ankuenfte != gesehen; });
        }
    } catch (const std::exception&) {
        return false;
    }
}

void TModbusConnectData::WriteToStream(TWriter& w) const
{
    w.WriteString(Name);
    w.WriteInteger(int32_t(ConnectionType));
    w.WriteString(Host);
    w.WriteInteger(Port);
    w.WriteInteger(COM);
    w.WriteInteger(Baud);
    w.WriteInteger(DataBits);
    w.WriteInteger(StopBits);
    w.WriteInteger(Parity);
    w.WriteInteger(FlowControl);
    w.WriteInteger(ConnectTimeOut);
    // The version of this layout. ReadFromStream takes it into Vers and decides by it whether a
    // checksum flag follows, so a new field needs a new number.
    w.WriteInteger(int32_t(1));
    w.WriteBoolean(ChecksumEnabled);
}

// Reads in exactly the order of WriteToStream. A value out of range throws midway and leaves the
// fields before it already changed.
void TModbusConnectData::ReadFromStream(TReader& r)
{
    Name = r.ReadString();
    ConnectionType = TModbusConnectionType(mbaBereich(r.ReadInteger(), 0, 2));
    Host = r.ReadString();
    Port = mbaBereich(r.ReadInteger(), 0, 65535);
    COM = mbaBereich(r.ReadInteger(), 0, 255);
    Baud = mbaBereich(r.ReadInteger(), 0, BaudRateAnzahl - 1);
    DataBits = mbaBereich(r.ReadInteger(), 0, 4);
    StopBits = mbaBereich(r.ReadInteger(), 0, 2);
    Parity = mbaBereich(r.ReadInteger(), 0, 4);
    FlowControl = mbaBereich(r.ReadInteger(), 0, 2);
    // Unlike the fields above, a timeout out of range is not an error but pulled into 0 to one
    // hour.
    ConnectTimeOut = std::clamp(r.ReadInteger(), 0, 3600000);
    Vers = r.ReadInteger();
    // For other versions no flag is read and checking is on; reading one there would swallow the
    // start of the next field. Vers then becomes 1, the layout that gets written.
    ChecksumEnabled = Vers == 1 ? r.ReadBoolean() : true;
    Vers = 1;
}

// ---------------------------------------------------------------------------------------------
// Request

TModbusRequest::TModbusRequest() : ConnectData(std::make_unique<TModbusConnectData>()) {}
TModbusRequest::~TModbusRequest() = default;

// Leaves IDString, Reserved, WriteValues and the results of the target alone.
void TModbusRequest::assign(const TModbusRequest& r)
{
    Name = r.Name;
    ModbusFunctionType = r.ModbusFunctionType;
    StartRegAddress = r.StartRegAddress;
    VarType = r.VarType;
    NumVars = r.NumVars;
    ResponseTimeout = r.ResponseTimeout;
    OutputFormat = r.OutputFormat;
    UnitID = r.UnitID;
    AddrOffset = r.AddrOffset;
    SwapWords = r.SwapWords;
    SwapBytes = r.SwapBytes;
    PauseAfter = r.PauseAfter;
    DefaultWriteValue = r.DefaultWriteValue;
    // Applying a preset must not redirect the request to another device, so the target keeps its
    // own connection settings.
    if (!r.IstPreset())
        ConnectData->assign(*r.ConnectData);
}

// Keeps the kind (preset or request) and adds what assign leaves out. The connection is copied
// explicitly because assign skips it for a preset. Results are not taken along.
std::unique_ptr<TModbusRequest> TModbusRequest::Kopie() const
{
    std::unique_ptr<TModbusRequest> k = IstPreset() ? std::make_unique<TPreset>() : std::make_unique<TModbusRequest>();
    k->assign(*this);
    k->ConnectData->assign(*ConnectData);
    k->IDString = IDString;
    k->Reserved = Reserved;
    k->WriteValues = WriteValues;
    return k;
}

// Counts registers, not variables: three 32-bit variables take six.
int TModbusRequest::getNumRegs() const { return Ist32Bit() ? 2 * NumVars : NumVars; }

// With AddrOffset the address counts from 1, as in many device manuals, and goes out one lower: 1
// becomes 0 and 65536 becomes 65535. Address 0 stays 0 instead of going negative.
uint16_t TModbusRequest::Adresse() const
{
    int a = StartRegAddress;
    if (AddrOffset && a != 0)
        --a;
    return uint16_t(std::clamp(a, 0, 65535));
}

// WriteValues takes precedence over DefaultWriteValue. An index outside the list gives "0", so a
// list that is too short is filled up with zeros.
QString TModbusRequest::ParseWriteValues(int item) const
{
    const QString text = WriteValues.isEmpty() ? DefaultWriteValue : WriteValues;
    const QStringList teile = text.split(QLatin1Char(';'));
    return item >= 0 && item < teile.size() ? teile[item] : QStringLiteral("0");
}

namespace {
long double mbaZahl(const QString& text)
{
    const long double v = ParseNumberText(text);
    // Infinite, undefined and huge values become 0 rather than reaching the conversions to
    // integer.
    return std::isfinite(double(v)) && std::fabs(v) < 1e99L ? v : 0.0L;
}
uint32_t mbaGanz(long double v, long double lo, long double hi)
{
    // Rounds before limiting; in the default rounding mode halves go to the even neighbour, so 2.5
    // gives 2 and 3.5 gives 4.
    const long double g = std::clamp(std::nearbyint(v), lo, hi);
    // The step over int64_t is needed for negative values, as converting a negative floating value
    // straight to unsigned is undefined. -1 becomes 0xFFFFFFFF.
    return uint32_t(int64_t(g));
}
} // namespace

// The content of the n-th register to write, counted from 0 and before any byte swap. A single
// value without semicolons serves every variable, so it is repeated over all of them.
uint16_t TModbusRequest::getWriteValue(int n) const
{
    const QString text = WriteValues.isEmpty() ? DefaultWriteValue : WriteValues;
    QString wert = text;
    if (text.contains(QLatin1Char(';'))) {
        if (ModbusFunctionType == mbWriteCoils) {
            uint16_t maske = 0;
            // Packs the first 16 list items into bits, the first item lowest: "1;0;1" gives 5.
            for (int i = 0; i < 16; ++i)
                if (mbaZahl(ParseWriteValues(i)) != 0)
                    maske |= uint16_t(1u << i);
            return maske;
        }
        if (ModbusFunctionType == mbWriteRegs)
            wert = ParseWriteValues(Ist32Bit() ? n / 2 : n);
    }
    const long double v = mbaZahl(wert);
    uint32_t bits = 0;
    switch (VarType) {
    case mbWORD: return uint16_t(mbaGanz(v, 0, 65535));
    case mbINT16: return uint16_t(mbaGanz(v, -32768, 32767));
    case mbDWORD: bits = mbaGanz(v, 0, 4294967295.0L); break;
    case mbINT32: bits = mbaGanz(v, -2147483648.0L, 2147483647.0L); break;
    case mbIEEE742: {
        // Copies the bit pattern of the float; a cast to integer would convert its value instead.
        const float f = float(v);
        std::memcpy(&bits, &f, 4);
        break;
    }
    }
    // The high word goes first unless SwapWords is set. 0x12345678 gives 0x1234 for register 0 and
    // 0x5678 for register 1, and the other way round with SwapWords.
    const bool hoch = (n % 2 == 0) != SwapWords;
    return uint16_t(hoch ? bits >> 16 : bits & 0xFFFF);
}

bool TModbusRequest::SpuleSchreiben(int k) const
{
    const QString text = WriteValues.isEmpty() ? DefaultWriteValue : WriteValues;
    // With a list every coil takes its own item, the seventeenth and later ones too.
    if (text.contains(QLatin1Char(';')))
        return mbaZahl(ParseWriteValues(k)) != 0;
    // Without a list the one value is a bit mask: with a 16-bit type, 5 switches on coils 0 and 2.
    // Coils from the seventeenth on are off.
    return k < 16 && (getWriteValue(0) >> k & 1);
}

// Writes the request without unit address or checksum to out and returns its length. 0 means the
// request cannot be built, which Execute reports as invalid; out must hold modbus::MaxPdu bytes.
int TModbusRequest::AnfragePdu(uint8_t* out) const
{
    const int q = getNumRegs();
    if (q < 1 || q > modbus::MaxSchreibBits)
        return 0;
    // Stays all zero for the read functions, which have no values to send.
    std::vector<uint16_t> werte(size_t(std::max(q, 1)), 0);
    switch (ModbusFunctionType) {
    case mbWriteSingleCoil: werte[0] = getWriteValue(0); break;
    case mbWriteSingleReg: werte[0] = SwapBytes ? mbaTausch(getWriteValue(0)) : getWriteValue(0); break;
    case mbWriteCoils:
        for (int k = 0; k < q; ++k)
            werte[size_t(k)] = SpuleSchreiben(k);
        break;
    case mbWriteRegs:
        for (int k = 0; k < q; ++k)
            werte[size_t(k)] = SwapBytes ? mbaTausch(getWriteValue(k)) : getWriteValue(k);
        break;
    default: break;
    }
    return modbus::AnfragePdu(uint8_t(FunktionsCode()), Adresse(), uint16_t(q), werte.data(), out);
}

// Returns 0 for a good answer, already stored in ResultRegs, 256 plus the code for an exception
// answer, and -1 for none that can be used. The offset keeps exceptions positive whatever their
// code.
int TModbusRequest::empfangen(const uint8_t* anfrage, int anfrageLaenge, uint16_t transaktion,
                              const std::atomic<bool>* abbruch)
{
    TModbusConnectData& c = *ConnectData;
    // One deadline covers the whole answer, so pieces that trickle in or foreign replies that are
    // skipped do not lengthen the wait.
    const int64_t ende = JetztMs() + std::max(ResponseTimeout, 0);
    const uint8_t einheit = uint8_t(UnitID);
    std::array<uint8_t, modbus::MaxTcpAdu> f{};
    int pduStart = 0;
    int laenge = 0;
    if (c.ConnectionType == mbTCP) {
        for (;;) {
            if (!c.Empfangen(f.data(), modbus::MbapKopfLaenge, ende, abbruch))
                return -1;
            // Without a valid header the start of the next frame is unknown, so the rest of the
            // input is dropped rather than searched.
            if (modbus::MbapKopf(f.data(), modbus::MbapKopfLaenge, laenge) != modbus::TKopf::Gueltig) {
                c.Verwerfen();
                return -1;
            }
            if (!c.Empfangen(f.data() + modbus::MbapKopfLaenge, laenge - modbus::MbapKopfLaenge, ende, abbruch))
                return -1;
            // A reply to an earlier request (or of another unit) answers nothing here: the wait goes on.
            if (modbus::TransaktionVon(f.data()) == transaktion && f[6] == einheit)
                break;
        }
        pduStart = modbus::MbapKopfLaenge;
    } else if (c.ConnectionType == mbRTU) {
        // Three bytes settle the length: unit, function, and for a read the byte count. An answer
        // with three registers has 3 + 6 + 2 = 11 bytes, so 8 more are fetched below.
        if (!c.Empfangen(f.data(), 3, ende, abbruch))
            return -1;
        laenge = modbus::RtuAntwortLaenge(anfrage[0], f.data(), 3);
        // The length comes from received bytes, so it is limited before it decides how much is
        // read into f.
        if (laenge < 4 || laenge > modbus::MaxRtuAdu) {
            c.Verwerfen();
            return -1;
        }
        if (!c.Empfangen(f.data() + 3, laenge - 3, ende, abbruch))
            return -1;
        if (c.ChecksumEnabled && !modbus::RtuCrcGut(f.data(), laenge))
            return -1;
        if (f[0] != einheit)
            return -1;
        // Leaves out the two CRC bytes; the unit byte is skipped by pduStart. Of 11 bytes, 8
        // remain as PDU.
        laenge -= 2;
        pduStart = 1;
    } else {
        // ":" then hexadecimal pairs up to CR LF; the last pair is the LRC of the others.
        QByteArray text;
        uint8_t z = 0;
        for (;;) {
            // Read byte by byte, because an ASCII frame tells its length only through its end
            // mark.
            if (!c.Empfangen(&z, 1, ende, abbruch))
                return -1;
            text.append(char(z));
            if (text.endsWith("\r\n"))
                break;
            // Stops a line that never sends CR LF from growing the text until the deadline.
            if (text.size() > 2 * modbus::MaxRtuAdu + 5)
                return -1;
        }
        // A colon, whole pairs and two end characters always make an odd length.
        if (text[0] != ':' || text.size() % 2 != 1)
            return -1;
        // Example: ":01030200 0AF0" written without the blank and closed by CR LF has 15
        // characters, so (15 - 3) / 2 = 6 pairs, the last being the LRC. At least unit, function
        // and LRC must be there.
        const int paare = int(text.size() - 3) / 2;
        if (paare < 3 || paare > modbus::MaxRtuAdu)
            return -1;
        for (int i = 0; i < paare; ++i) {
            const int hi = HexZiffer(text[1 + 2 * i]);
            const int lo = HexZiffer(text[2 + 2 * i]);
            if (hi < 0 || lo < 0)
                return -1;
            f[size_t(i)] = uint8_t(hi << 4 | lo);
        }
        if (c.ChecksumEnabled && mbaLrc(f.data(), paare - 1) != f[size_t(paare - 1)])
            return -1;
        if (f[0] != einheit)
            return -1;
        laenge = paare - 1;
        pduStart = 1;
    }
    const uint8_t* pdu = f.data() + pduStart;
    const int pduLaenge = laenge - pduStart;
    // The answer is checked against the request that was sent, and only a good one reaches
    // Uebernehmen, which relies on that for its fixed offsets.
    switch (modbus::PduPruefen(anfrage, anfrageLaenge, pdu, pduLaenge)) {
    case modbus::TAntwort::Gut: Uebernehmen(pdu, pduLaenge); return 0;
    case modbus::TAntwort::Ausnahme: return 256 + modbus::AusnahmeCode(pdu);
    default: return -1;
    }
}

// Replaces the earlier results. Reads take as many values as were asked for but never go past the
// n bytes; values missing there read as 0 in FormatResult.
void TModbusRequest::Uebernehmen(const uint8_t* pdu, int n)
{
    ResultRegs.clear();
    const int q = getNumRegs();
    switch (ModbusFunctionType) {
    case mbReadCoils:
    case mbReadInputs:
        // The bits begin at byte 2, after function and byte count, eight to a byte.
        for (int k = 0; k < q && 2 + k / 8 < n; ++k)
            ResultRegs.append(modbus::BitAus(pdu, k) ? 1 : 0);
        break;
    case mbReadHoldingRegs:
    case mbReadInputRegs:
        for (int k = 0; k < q && 3 + 2 * k < n; ++k)
            ResultRegs.append(modbus::RegisterAus(pdu, k));
        break;
    // The echo carries FF 00 for on and 00 00 for off, so the lowest bit of its first value byte
    // is the state.
    case mbWriteSingleCoil: ResultRegs.append(pdu[3] & 1); break;
    case mbWriteSingleReg: ResultRegs.append(uint16_t(pdu[3] << 8 | pdu[4])); break;
    default:
        // The echoed quantity, whole: up to 1968 coils are written at once.
        ResultRegs.append(uint16_t(pdu[3] << 8 | pdu[4]));
        break;
    }
}

// bits is the raw pattern, wert the same value as a signed number, ziffern the width in bits.
// 0xFFFF as INT16 gives $FFFF in hexadecimal and -1 in decimal.
QString TModbusRequest::formatWert(uint64_t bits, int ziffern, bool vorzeichen, int64_t wert, bool gleitkomma,
                                   float f) const
{
    switch (OutputFormat) {
    case ofHEX: return QStringLiteral("$") + QStringLiteral("%1").arg(bits, ziffern / 4, 16, QLatin1Char('0')).toUpper();
    case ofBIN: return IntToBinText(int64_t(bits), ziffern);
    case ofBOOL: return (gleitkomma ? f != 0 : bits != 0) ? QStringLiteral("True") : QStringLiteral("False");
    case ofFLOAT: {
        const double v = gleitkomma ? double(f) : double(wert);
        if (std::isnan(v))
            return QStringLiteral("NAN");
        if (std::isinf(v))
            return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
        // Six significant digits: 1234567 appears as 1.23457e+06.
        return QString::number(v, 'g', 6);
    }
    default: return vorzeichen ? QString::number(wert) : QString::number(bits);
    }
}

QString TModbusRequest::FormatResult() const
{
    QVector<uint16_t> regs = ResultRegs;
    // The swap is made on a copy, so ResultRegs keeps the order received and formatting twice
    // gives the same text.
    if (isReadRequest() && SwapBytes)
        for (uint16_t& v : regs)
            v = mbaTausch(v);
    auto reg = [&](int i) -> uint16_t { return i >= 0 && i < regs.size() ? regs[i] : 0; };
    QString text = QStringLiteral("SUCCESS!");
    bool erster = true;
    // Appended in place: one pass over the registers, however many there are.
    auto anhaengen = [&](const QString& t) {
        if (erster) {
            text = t;
        } else {
            text += QLatin1Char(';');
            text += t;
        }
        erster = false;
    };
    switch (ModbusFunctionType) {
    case mbReadCoils:
    case mbReadInputs: {
        uint64_t maske = 0;
        // All coils form one number, the first in the lowest bit: on, off, on gives 5. Only the
        // first 64 fit.
        for (int r = 0; r < NumVars && r < 64; ++r)
            if (reg(r))
                maske |= uint64_t(1) << r;
        // At least 16 digits, beyond that rounded up to a multiple of four so hexadecimal comes
        // out even: 18 coils give 20 binary or 5 hexadecimal digits.
        const int ziffern = std::max(16, ((std::min(NumVars, 64) + 3) / 4) * 4);
        anhaengen(formatWert(maske, ziffern, false, int64_t(maske), false, 0));
        return text;
    }
    case mbWriteCoils: return QString::number(reg(0)) + QStringLiteral(" coil(s) written.");
    case mbWriteRegs: return QString::number(reg(0)) + QStringLiteral(" register(s) written.");
    default: break;
    }
    for (int r = 0; r < NumVars; ++r) {
        switch (VarType) {
        case mbWORD: anhaengen(formatWert(reg(r), 16, false, reg(r), false, 0)); break;
        case mbINT16: anhaengen(formatWert(reg(r), 16, true, int16_t(reg(r)), false, 0)); break;
        default: {
            // The first register is the high word unless SwapWords is set, matching getWriteValue:
            // 0x1234 and 0x5678 make 0x12345678.
            uint16_t hi = reg(2 * r), lo = reg(2 * r + 1);
            if (SwapWords)
                std::swap(hi, lo);
            const uint32_t bits = uint32_t(hi) << 16 | lo;
            float f;
            std::memcpy(&f, &bits, 4);
            // In decimal format a float shows its bit pattern as an integer, 1.0 as 1065353216;
            // ofFLOAT shows its value.
            if (VarType == mbIEEE742)
                anhaengen(formatWert(bits, 32, false, bits, OutputFormat != ofDEZ, f));
            else if (VarType == mbINT32)
                anhaengen(formatWert(bits, 32, true, int32_t(bits), false, 0));
            else
                anhaengen(formatWert(bits, 32, false, bits, false, 0));
        }
        }
    }
    return text;
}

// Blocks the calling thread until the answer, a timeout or an abort. A missing connection, an
// invalid request, silence and exception answers come back as text in place of the result.
QString TModbusRequest::Execute(const std::atomic<bool>* abbruch)
{
    TModbusConnectData& c = *ConnectData;
    const QString geraet = c.Name + QStringLiteral(" (") + c.VerboseData() + QLatin1Char(')');
    if (!c.DataConnected())
        c.DataConnect(abbruch);
    if (!c.DataConnected()) {
        // Also frees the client of the failed attempt, so the next call begins with a new one.
        c.DataDisconnect();
        return mbaText("Error: No Connection! ", "Error: Keine Verbindung! ") + geraet;
    }
    std::array<uint8_t, modbus::MaxPdu> pdu{};
    const int n = AnfragePdu(pdu.data());
    QString ergebnis;
    if (n == 0) {
        ergebnis = mbaText("Error: Invalid Request ", "Error: Ungültige Abfrage ") + Name;
    } else {
        std::array<uint8_t, 2 * modbus::MaxRtuAdu + 8> rahmen{};
        int laenge = 0;
        uint16_t transaktion = 0;
        const uint8_t einheit = uint8_t(UnitID);
        if (c.ConnectionType == mbTCP) {
            transaktion = NextRequestTransactionID();
            laenge = modbus::TcpRahmen(transaktion, einheit, pdu.data(), n, rahmen.data());
        } else if (c.ConnectionType == mbRTU) {
            laenge = modbus::RtuRahmen(einheit, pdu.data(), n, rahmen.data());
        } else {
            // ASCII sends every byte as two digits, and the LRC covers unit and PDU, so both are
            // first joined in roh. A PDU of 5 bytes becomes 1 + 2 * 7 + 2 = 17 characters.
            std::array<uint8_t, modbus::MaxPdu + 1> roh{};
            roh[0] = einheit;
            std::memcpy(roh.data() + 1, pdu.data(), size_t(n));
            rahmen[laenge++] = ':';
            auto paar = [&](uint8_t b) {
                rahmen[size_t(laenge++)] = uint8_t(mbaHex(b >> 4));
                rahmen[size_t(laenge++)] = uint8_t(mbaHex(b));
            };
            for (int i = 0; i <= n; ++i)
                paar(roh[size_t(i)]);
            paar(mbaLrc(roh.data(), n + 1));
            rahmen[size_t(laenge++)] = '\r';
            rahmen[size_t(laenge++)] = '\n';
        }
        // Must come before sending; afterwards it could throw away the answer itself.
        c.Verwerfen();
        const int r = c.Senden(rahmen.data(), laenge) ? empfangen(pdu.data(), n, transaktion, abbruch) : -1;
        if (r > 0)
            ergebnis = QStringLiteral("Modbus Error: ") + ModbusExceptionText(r - 256);
        else if (r < 0)
            ergebnis = mbaText("Error: No Response ", "Error: Keine Antwort ") + geraet;
        else
            ergebnis = FormatResult();
    }
    // The socket is made, used and freed within this call and so in one thread, as Qt demands of
    // its sockets.
    c.DataDisconnect();
    // Runs after the connection is closed, so the line is free for others meanwhile; an abort cuts
    // it short.
    mbaPause(PauseAfter, abbruch);
    return ergebnis;
}

// The connection comes first, then the request's fields, in the order ReadFromStream expects.
// WriteValues and the results are not stored.
void TModbusRequest::WriteToStream(TWriter& w) const
{
    ConnectData->WriteToStream(w);
    w.WriteString(Name);
    w.WriteString(IDString);
    w.WriteInteger(int32_t(ModbusFunctionType));
    w.WriteInteger(StartRegAddress);
    w.WriteInteger(int32_t(VarType));
    w.WriteInteger(NumVars);
    w.WriteInteger(ResponseTimeout);
    w.WriteInteger(int32_t(OutputFormat));
    w.WriteBoolean(AddrOffset);
    w.WriteInteger(UnitID);
    w.WriteBoolean(SwapWords);
    w.WriteBoolean(SwapBytes);
    w.WriteInteger(PauseAfter);
    w.WriteString(DefaultWriteValue);
    w.WriteInteger(Reserved);
}

void TModbusRequest::ReadFromStream(TReader& r)
{
    ConnectData->ReadFromStream(r);
    Name = r.ReadString();
    IDString = r.ReadString();
    ModbusFunctionType = TModbusFunctionType(mbaBereich(r.ReadInteger(), 0, 7));
    // 65536 is allowed because it is the last address when counting from 1; Adresse brings it down
    // to 65535.
    StartRegAddress = mbaBereich(r.ReadInteger(), 0, 65536);
    VarType = TModbusVarType(mbaBereich(r.ReadInteger(), 0, 4));
    NumVars = mbaBereich(r.ReadInteger(), 1, modbus::MaxLeseBits);
    ResponseTimeout = std::clamp(r.ReadInteger(), 0, 3600000);
    OutputFormat = TModbusOutputFormat(mbaBereich(r.ReadInteger(), 0, 4));
    AddrOffset = r.ReadBoolean();
    UnitID = r.ReadInteger();
    SwapWords = r.ReadBoolean();
    SwapBytes = r.ReadBoolean();
    PauseAfter = std::clamp(r.ReadInteger(), 0, 3600000);
    DefaultWriteValue = r.ReadString();
    Reserved = r.ReadInteger();
}

// The list owns the new entry. The pointer stays valid while the list grows, since only the owning
// pointers move, and ends with the entry.
TModbusRequest* TModbusRequestList::AddNewRequest()
{
    push_back(std::make_unique<TModbusRequest>());
    return back().get();
}

TModbusRequest* TModbusRequestList::AddNewPreset()
{
    push_back(std::make_unique<TPreset>());
    return back().get();
}

TModbusConnectData* TModbusConnectDataList::AddNewConnectData()
{
    push_back(std::make_unique<TModbusConnectData>());
    return back().get();
}

// ---------------------------------------------------------------------------------------------
// Thread

TModbusThread::TModbusThread(const TModbusRequest& request, Fertig fertig) : fRequest(request.Kopie())
{
    // The copy in fRequest is made before the thread starts, so the caller may change or delete
    // its request at once. fertig runs on the new thread, not the caller's, and must not destroy
    // this object, as the thread would then wait for itself.
    fThread = std::thread([this, fertig = std::move(fertig)] {
        const QString ergebnis = fRequest->Execute(&fAbbruch);
        // An aborted request reports nothing. An abort arriving after this test no longer holds
        // the call back.
        if (!fAbbruch)
            fertig(ergebnis);
    });
}

// The abort comes before the wait so that the join need not sit out the request's timeouts. The
// join is a must: destroying a std::thread that is still joinable ends the program.
TModbusThread::~TModbusThread()
{
    Abbrechen();
    Warten();
}

void TModbusThread::Warten()
{
    // After the first join the thread is no longer joinable, so calling this again does nothing.
    if (fThread.joinable())
        fThread.join();
}
