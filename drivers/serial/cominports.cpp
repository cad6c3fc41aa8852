/*
 * Receives data from a serial port and shows it on pins, as single bits, a number or a text, or as
 * the answer to a request it sends. A clock starts a wait and raises the busy pin; MachEsJetzt,
 * called step by step, then takes what is already queued and ends the wait once the data is
 * complete. Text receivers append each byte to DatenPuffer, which keeps unfinished input between
 * steps, and compare its end with the separator in SyncBuffer. The separator is set as text and
 * parsed once by setSyncString. Bytes behind a finished section stay in the port's queue for the
 * next wait.
 */
#include "drivers/serial/cominports.h"

#include "base/format.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/cominterface.h"
#include "hardware/bytelist.h"
#include "platform/ansicodepage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

QString comBsyName(bool zahl)
{
    return zahl ? SprachText("BSY - Warten auf Zahl", "BSY - Wait for data", "BSY - Attente données")
                : SprachText("BSY - Warten auf Byte", "BSY - Wait for data", "BSY - Attente données");
}

// What a receive of this many bytes (less the separator) leaves as text.
QString comEmpfangsText(const QByteArray& bytes, int32_t ohne)
{
    return platform::fromAnsi(bytes.constData(), std::max<qsizetype>(0, bytes.size() - ohne));
}

} // namespace

// A sliding window: when N bytes are stored, the oldest is dropped to make room. With N = 250 the
// 251st byte pushes out the first, so overlong input loses its beginning while a separator at its
// end is still found.
template <int N>
void TEmpfangsPuffer<N>::Anhaengen(uint8_t b)
{
    if (laenge_ == N) {
        std::memmove(bytes_.data(), bytes_.data() + 1, size_t(N - 1));
        --laenge_;
    }
    bytes_[size_t(laenge_++)] = b;
}

// An empty separator never matches, so with n = 0 no section is ever completed by this test.
template <int N>
bool TEmpfangsPuffer<N>::EndetMit(const uint8_t* sep, int32_t n) const
{
    return n > 0 && laenge_ >= n && std::memcmp(bytes_.data() + laenge_ - n, sep, size_t(n)) == 0;
}

// The member templates are defined in this source file, so the sizes in use are instantiated here
// for other sources to link against.
template class TEmpfangsPuffer<250>;
template class TEmpfangsPuffer<TComRequestResponsePort::MaxAntwort>;

// ---------------------------------------------------------------------------------------------

TComByteInPort::TComByteInPort(TComInterface* owner) : TComInPort(owner)
{
    Name = SprachText("Byte empfangen", "Receive byte", "Recevoir octet");
    // The busy pin follows the eight data pins and is addressed as PinListe[8] below.
    neuerPin(comBsyName(false), QStringLiteral("BSY"), 0, 5.0L, false);
    setIstEingang(true);
}

void TComByteInPort::Clock()
{
    // A clock during a wait is ignored: one clock stands for one byte.
    if (isWaiting)
        return;
    isWaiting = true;
    PinListe[8]->SetStatus(5.0L);
}

void TComByteInPort::SimStart()
{
    TIOPort::SimStart();
    isWaiting = false;
    for (auto& pin : PinListe)
        pin->SetStatus(0);
}

void TComByteInPort::MachEsJetzt()
{
    // InQueLen gives -1 on a closed port, so this one test covers both closed and empty, and the
    // read below does not come up short for lack of data.
    if (!isWaiting || !Cate || Cate->InQueLen() < 1)
        return;
    uint8_t b = 0;
    if (Cate->Read(&b, 1) != 1)
        return;
    // Bit 0 goes to pin 0: the byte 0x41 raises pins 0 and 6 and lowers the other data pins.
    for (int i = 0; i < 8; ++i)
        PinListe[size_t(i)]->setBoolStatus((b >> i) & 1u);
    PinListe[8]->SetStatus(0);
    isWaiting = false;
}

void TComByteInPort::writeToStream(TWriter& w)
{
    TIOPort::writeToStream(w);
    // A fixed 0 that readFromStream reads and drops. Both sides have to keep it, or everything
    // stored behind it would be read from the wrong place.
    w.WriteInteger(int32_t(0));
}

void TComByteInPort::readFromStream(TReader& r)
{
    TIOPort::readFromStream(r);
    (void)r.ReadInteger();
}

// ---------------------------------------------------------------------------------------------

TComSyncPort::TComSyncPort(TComInterface* owner) : TComInPort(owner)
{
    // Removes the inherited pins, so that those added by the derived classes start at index 0.
    loeschePinListe();
    gesammelt_.reserve(1024);
    setSyncString(QByteArrayLiteral("13"));
}

// Keeps the text as entered for saving and derives the bytes to compare from it. The byte list 13,
// 0, 10 leaves only 13 as separator, and a leading zero leaves none. Returns true when the
// separator was longer than MaxRahmen and had to be cut.
bool TComSyncPort::setSyncString(const QByteArray& text)
{
    fSyncString = text;
    const std::vector<uint8_t> b = ParseByteList(QByteArrayView(text));
    // Compared as a zero-terminated string: a zero byte ends the separator.
    const auto ende = std::find(b.begin(), b.end(), uint8_t(0));
    const size_t n = std::min<size_t>(size_t(ende - b.begin()), size_t(TComInterface::MaxRahmen));
    SyncBuffer.fill(0);
    std::copy_n(b.begin(), n, SyncBuffer.begin());
    SyncBufferLength = int32_t(n);
    return n < size_t(ende - b.begin());
}

// The setting lives in the options of pin 0, not in a field of its own. Without pins it reads as
// off, and setting it has no effect.
bool TComSyncPort::SyncWait5ms() const { return !PinListe.empty() && PinListe[0]->Options[SyncWaitOption] == 1; }

void TComSyncPort::SetSyncWait5ms(bool on)
{
    if (!PinListe.empty())
        PinListe[0]->Options[SyncWaitOption] = on ? 1 : 0;
}

void TComSyncPort::writeToStream(TWriter& w)
{
    TIOPort::writeToStream(w);
    w.WriteInteger(int32_t(0));
    // Stores the entered text, not the parsed bytes; reading it back runs setSyncString again,
    // which rebuilds SyncBuffer and its length.
    w.WriteString(platform::fromAnsi(fSyncString));
}

void TComSyncPort::readFromStream(TReader& r)
{
    TIOPort::readFromStream(r);
    (void)r.ReadInteger();
    (void)setSyncString(platform::toAnsi(r.ReadString()));
}

bool TComSyncPort::offen() const { return Cate && Cate->Port() != NoPort && Cate->isOpen(); }

bool TComSyncPort::byteDa() const { return Cate && Cate->InQueLen() > 0; }

// Call only after byteDa has returned true: Cate is used unchecked, and a read that brings nothing
// would look like a zero byte.
uint8_t TComSyncPort::leseByte()
{
    uint8_t b = 0;
    Cate->Read(&b, 1);
    return b;
}

// Call after each appended byte. A section ending in the separator moves from the buffer to
// gesammelt_, which callers empty before their loop. With SyncWait5ms the thread then sleeps 5 ms,
// and if more bytes are queued the text is not finished yet. For "A", 13, "B", 13 queued together
// with separator 13, the option gives one text with the inner 13 kept; without it the result is
// "A", and the rest stays queued. Only the last separator is cut off.
template <int N>
bool TComSyncPort::abschnittFertig(TEmpfangsPuffer<N>& puffer, QString& ziel)
{
    if (!puffer.EndetMit(SyncBuffer.data(), SyncBufferLength))
        return false;
    gesammelt_.append(reinterpret_cast<const char*>(puffer.data()), puffer.Laenge());
    puffer.Leeren();
    if (SyncWait5ms()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (byteDa())
            return false; // more came: the text grows
    }
    ziel = comEmpfangsText(gesammelt_, SyncBufferLength);
    return true;
}

// ---------------------------------------------------------------------------------------------

void TComTextInPort::Clock()
{
    // Only the collected bytes are dropped, not the port's queue, so data that arrived before the
    // clock still counts for this wait.
    if (isWaiting)
        return;
    PinListe[1]->SetStatus(5.0L);
    isWaiting = true;
    DatenPuffer.Leeren();
}

void TComTextInPort::SimStart()
{
    TIOPort::SimStart();
    isWaiting = false;
    DatenPuffer.Leeren();
    PinListe[1]->SetStatus(0);
    PinListe[0]->SetStatus(0);
}

TComZahlInPort::TComZahlInPort(TComInterface* owner) : TComTextInPort(owner)
{
    Name = SprachText("Zahlenwert empfangen", "Receive value", "Valeur reçue");
    // Value first, busy second: the base class and MachEsJetzt address them as pins 0 and 1.
    neuerPin(SprachText("Zahlenwert", "Value", "Value"), QStringLiteral("Z"), -1e99L, 1e99L, false);
    neuerPin(comBsyName(true), QStringLiteral("BSY"), 0, 5.0L, false);
    setIstEingang(true);
}

void TComZahlInPort::MachEsJetzt()
{
    if (!offen())
        return;
    // Takes bytes until the first separator, and an incomplete number stays in DatenPuffer for the
    // next step. With a one-byte separator, "12.5" plus separator has length 5, and the first 4
    // characters are parsed. The separator is tested directly here and not through
    // abschnittFertig, so SyncWait5ms plays no part.
    while (isWaiting && byteDa()) {
        DatenPuffer.Anhaengen(leseByte());
        if (DatenPuffer.EndetMit(SyncBuffer.data(), SyncBufferLength)) {
            const QString text = platform::fromAnsi(reinterpret_cast<const char*>(DatenPuffer.data()),
                                                    DatenPuffer.Laenge() - SyncBufferLength);
            PinListe[0]->SetStatus(ParseNumberText(text));
            isWaiting = false;
            DatenPuffer.Leeren();
        }
    }
    if (!isWaiting)
        PinListe[1]->SetStatus(0);
}

// ---------------------------------------------------------------------------------------------

TComStringInPort::TComStringInPort(TComInterface* owner) : TComTextInPort(owner)
{
    Name = SprachText("String empfangen", "Receive String", "String reçue");
    neuerPin(QStringLiteral("String"), QStringLiteral("$"), 0, 5.0L, false);
    neuerPin(comBsyName(true), QStringLiteral("BSY"), 0, 5.0L, false);
    setIstEingang(true);
}

void TComStringInPort::SimStart()
{
    TComTextInPort::SimStart();
    // The base class resets only the numeric status of the pins; the text of the last run has to
    // be cleared separately.
    PinListe[0]->StringStatus.clear();
}

void TComStringInPort::MachEsJetzt()
{
    if (!offen())
        return;
    if (isWaiting) {
        // Emptied with resize so that the memory reserved in the constructor is kept for the next
        // text.
        gesammelt_.resize(0);
        while (isWaiting && byteDa()) {
            DatenPuffer.Anhaengen(leseByte());
            if (abschnittFertig(DatenPuffer, PinListe[0]->StringStatus))
                isWaiting = false;
        }
    }
    if (!isWaiting)
        PinListe[1]->SetStatus(0);
}

// ---------------------------------------------------------------------------------------------

TComRequestResponsePort::TComRequestResponsePort(TComInterface* owner) : TComSyncPort(owner)
{
    Name = QStringLiteral("Request/Response");
    const struct {
        const char* name;
        const char* kurz;
        long double hoch;
        TPinDirection richtung; // the driver's outputs are the component's inputs
    } pins[] = {{"Clock", "|CK", 5.0L, pdOutput},
                {"Break", "|BRK", 5.0L, pdOutput},
                {"Flush", "|FLSH", 5.0L, pdOutput},
                {"Request String", "$REQ", 5.0L, pdOutput},
                {"Read Length", "RDL", 100.0L, pdOutput},
                {"Response String", "$RES", 5.0L, pdInput},
                {"Error", "ERR", 5.0L, pdInput},
                {"Busy", "BSY", 5.0L, pdInput}};
    // The pins are later looked up by their Pin value, so the rows above have to stand in the
    // order of that enumeration.
    for (const auto& p : pins)
        neuerPin(QString::fromLatin1(p.name), QString::fromLatin1(p.kurz), 0, p.hoch, false)->Direction = p.richtung;
    PinTypenSetzen();
    fIstEingang = true;
}

// The edge inputs are logic lines (open, they read high) and the length a number: set with the
// pins and with their record, never by a run, which would change the project.
void TComRequestResponsePort::PinTypenSetzen()
{
    for (Pin p : {Clk, Flush, Brk})
        PinListe[size_t(p)]->PinType = ptDigital;
    PinListe[ReadLength]->PinType = ptNumeric;
}

// True when the line is low now and was high at the last merke. Test first and call merke
// afterwards, since merke overwrites the level that is compared.
bool TComRequestResponsePort::fallend(Pin p) const
{
    const TPin& pin = *PinListe[size_t(p)];
    return !pin.getBoolStatus() && pin.AltBoolStatus;
}

void TComRequestResponsePort::merke(Pin p)
{
    TPin& pin = *PinListe[size_t(p)];
    pin.AltBoolStatus = pin.getBoolStatus();
}

void TComRequestResponsePort::SimStart()
{
    isWaiting = false;
    for (Pin p : {Clk, Flush, Brk}) {
        TPin& pin = *PinListe[size_t(p)];
        pin.SetStatus(5.0L);
        // Stored as low, so a line that is already low in the first step is no falling edge; it
        // has to be seen high first.
        pin.AltBoolStatus = false;
    }
    PinListe[Busy]->SetStatus(0);
    PinListe[Error]->SetStatus(0);
    PinListe[Response]->StringStatus.clear();
    DatenPuffer.Leeren();
    TIOPort::SimStart();
}

void TComRequestResponsePort::MachEsJetzt()
{
    // Break is handled before the port is checked, so it also ends a wait when the port is closed.
    // It only gives up waiting here and sends nothing on the line.
    if (fallend(Brk)) {
        isWaiting = false;
        PinListe[Busy]->SetStatus(0);
    }
    merke(Brk);
    if (!offen()) {
        // No answer comes on a closed port: the wait ends, the error shows why.
        isWaiting = false;
        DatenPuffer.Leeren();
        PinListe[Busy]->SetStatus(0);
        PinListe[Error]->SetStatus(1);
        return;
    }
    // Ends the wait as well, because the expected answer may just have been thrown away. Bytes
    // already moved to DatenPuffer are dropped by the next anfrage.
    if (fallend(Flush)) {
        Cate->FlushInQue();
        Cate->FlushOutQue();
        isWaiting = false;
    }
    merke(Flush);
    // After the early return the edge is still visible in the next step, but isWaiting keeps it
    // from sending twice, and merke then takes it. Busy thus stays up until the next step, even if
    // the answer is already queued. An edge that comes during a wait is used up by merke and
    // starts nothing later.
    if (fallend(Clk) && !isWaiting) {
        anfrage();
        return; // the clock's state is taken in the next step
    }
    if (isWaiting)
        antwort();
    merke(Clk);
    PinListe[Busy]->SetStatus(isWaiting ? 5.0L : 0.0L);
}

void TComRequestResponsePort::anfrage()
{
    const TPin& rdl = *PinListe[ReadLength];
    ReadLen = 0;
    if (rdl.angeschlossen) {
        const long double v = rdl.GetStatus();
        // Rounded and limited to 0 .. MaxAntwort: 4.6 gives 5, while 0.4, NaN and negative values
        // give 0, which means reading up to the separator. The upper limit matters because
        // DatenPuffer cannot hold more, so a greater length would never be reached.
        ReadLen = std::isnan(v) || v < 0 ? 0 : v > MaxAntwort ? MaxAntwort : int32_t(std::lround(double(v)));
    }
    PinListe[Error]->SetStatus(0);
    isWaiting = true;
    DatenPuffer.Leeren();
    try {
        const TComInterface& d = *COMInterface;
        // Write returns -1 for a full queue and 0 for a closed port; both differ from n and end
        // the request, so the parts after the failed one are not sent. Empty parts are skipped.
        auto schreibe = [this](const void* data, int32_t n) {
            if (n > 0 && Cate->Write(data, n) != n)
                throw ECommError(QStringLiteral("Write error"), -1);
        };
        schreibe(d.PrefixBuffer.data(), d.PrefixBuffer.Laenge);
        const QByteArray anfrage = platform::toAnsi(PinListe[Request]->StringStatus);
        schreibe(anfrage.constData(), int32_t(std::min<qsizetype>(anfrage.size(), TComInterface::MaxSendung)));
        schreibe(d.SuffixBuffer.data(), d.SuffixBuffer.Laenge);
    } catch (const ECommError&) {
        PinListe[Error]->SetStatus(1);
    }
    PinListe[Busy]->SetStatus(1);
}

void TComRequestResponsePort::antwort()
{
    gesammelt_.resize(0);
    // ReadLen was fixed when the request went out, so a change at the pin during the wait does not
    // count, though unplugging it switches to the separator.
    const bool festeLaenge = PinListe[ReadLength]->angeschlossen && ReadLen > 0;
    while (isWaiting && byteDa()) {
        DatenPuffer.Anhaengen(leseByte());
        if (festeLaenge) {
            // Equality is enough because the buffer was emptied at the request and grows by one
            // byte at a time. With ReadLen 4 and six bytes queued, four become the answer and two
            // stay in the queue. Separator bytes are ordinary data here and remain in the text.
            if (DatenPuffer.Laenge() == ReadLen) {
                PinListe[Response]->StringStatus =
                    platform::fromAnsi(reinterpret_cast<const char*>(DatenPuffer.data()), DatenPuffer.Laenge());
                DatenPuffer.Leeren();
                isWaiting = false;
            }
        } else if (abschnittFertig(DatenPuffer, PinListe[Response]->StringStatus)) {
            isWaiting = false;
        }
    }
}

void TComRequestResponsePort::readFromStream(TReader& r)
{
    TComSyncPort::readFromStream(r);
    PinTypenSetzen();
}
