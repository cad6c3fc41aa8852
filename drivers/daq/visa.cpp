/*
 * Queries an instrument through the VISA library, one text query per falling clock edge of the
 * circuit. The driver owns one session and lends its pointer to its ports; the function port hands
 * the query text to a worker thread, and a later step takes the finished answer to the result pin.
 * The session records the status of its library calls, which the driver copies to the error pins
 * and uses to tell an answer from a failure. The worker uses the session, so it has to end before
 * the session is closed or replaced. A session found closed during the run is reopened at most
 * once a minute.
 */
#include "drivers/daq/visa.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cstring>
#include <array>

namespace {

// Looked up by TVisaEintrag, so the order has to match that enumeration: a name moved here would
// give a caller another function under its own signature.
const char* const visaNamen[visaEintragAnzahl] = {
    "viOpenDefaultRM", "viFindRsrc", "viFindNext", "viParseRsrc", "viParseRsrcEx", "viOpen",  "viClose", "viStatusDesc",
    "viSetAttribute",  "viLock",     "viUnlock",   "viRead",      "viWrite",       "viClear", "viReadSTB",
};

// Fn has to be the signature of exactly the entry `e`; nothing here checks that the two belong
// together.
template <typename Fn>
Fn visaEntry(TVisaEintrag e)
{
    return VisaBibliothek().entry<Fn>(e);
}

// Directions are seen from the circuit: Clock is pdOutput although the driver reads it, Busy and
// the results are pdInput although the driver sets them.
TPin* visaPin(TIOPort& port, const QString& name, const QString& kurz, TPinDirection richtung)
{
    TPin* p = port.neuerPin(name, kurz, 0, 5.0L, false);
    p->PinType = ptDigital;
    p->Direction = richtung;
    return p;
}

} // namespace

// Built on the first call and shared from then on by the sessions, the dialog and the start check.
platform::VendorLibrary& VisaBibliothek()
{
    static platform::VendorLibrary lib(VisaLibName, visaNamen);
    return lib;
}

bool LoadVisaLibrary() { return VisaBibliothek().load(); }

// --- session -------------------------------------------------------------------------------

TVisaSession::TVisaSession() = default;

// Switching fThrowException off first keeps pruefe() from asking the library for an error text
// while the session closes.
TVisaSession::~TVisaSession()
{
    fThrowException = false;
    set_vi_Active(false);
}

// Records the status and passes it on unchanged, so a call can be wrapped in place. Zero and
// positive values count as success; negative ones are errors.
visa::Status TVisaSession::pruefe(visa::Status status)
{
    bool verloren = false;
    {
        std::lock_guard lock(fStatusLock);
        fLastError = status;
    }
    if (status >= 0)
        return status;
    // These two errors end the session from inside: vi_Active() turns false at once, for the other
    // threads too, before the text is fetched or the owner told.
    if (status == visa::ErrorConnLost || status == visa::ErrorSystemError) {
        verloren = true;
        fActive.store(false, std::memory_order_release);
    }
    // Despite its name nothing is thrown: the flag decides whether an error text is built. Without
    // the flag the previous text stays.
    if (fThrowException) {
        QString text;
        // One byte more than the library is allowed for, zeroed, and strnlen stops at DescLaenge,
        // so a text without a terminator is not read past its end.
        std::array<char, visa::DescLaenge + 1> desc{};
        auto statusDesc = visaEntry<visa::StatusDesc>(viStatusDescSlot);
        if (!statusDesc || statusDesc(fHandle, status, desc.data()) < 0)
            text = QStringLiteral("VISA Unknown error %1").arg(status);
        else
            text = QStringLiteral("VISA Error(%1) \"%2\"")
                       .arg(status)
                       .arg(platform::fromAnsi(desc.data(), qsizetype(strnlen(desc.data(), visa::DescLaenge))));
        std::lock_guard lock(fStatusLock);
        fLastErrorString = text;
    }
    // Called with fStatusLock released, so the handler may ask viLastError() without blocking
    // itself. It runs on the thread that made the failing call, which can be a query's worker.
    if (verloren && viOnClose)
        viOnClose(*this);
    return status;
}

int32_t TVisaSession::viLastError() const
{
    std::lock_guard lock(fStatusLock);
    return fLastError;
}

QString TVisaSession::viLastErrorString() const
{
    std::lock_guard lock(fStatusLock);
    return fLastErrorString;
}

// Takes number and text under a single lock, where two separate getters would let another thread
// write in between.
void TVisaSession::letzterFehler(int32_t& status, QString& text) const
{
    std::lock_guard lock(fStatusLock);
    status = fLastError;
    text = fLastErrorString;
}

// Clears the number only; the old text stays stored, and fehlerZeigen() hides it as long as the
// status is 0.
void TVisaSession::fehlerLoeschen()
{
    std::lock_guard lock(fStatusLock);
    fLastError = 0;
}

// Opening takes three steps: resource manager, instrument, timeout. fAddress and fConnectTimeout
// must be set before. A request for the state already held does nothing. Success is read from
// vi_Active() afterwards, since nothing is returned.
void TVisaSession::set_vi_Active(bool aktiv)
{
    if (aktiv == vi_Active())
        return;
    if (!aktiv) {
        fActive.store(false, std::memory_order_release);
        if (auto close = visaEntry<visa::Close>(viCloseSlot)) {
            // The instrument's handle is closed before the resource manager it was opened from.
            if (fHandle)
                pruefe(close(fHandle));
            if (fRM)
                close(fRM); // the resource manager goes with its session
        }
        fHandle = 0;
        fRM = 0;
        return;
    }
    if (!VisaBibliothek().isLoaded())
        return;
    // An abort left from an earlier use would stop the first transfer of the new session.
    fAbbruch.store(false, std::memory_order_release);
    fActive.store(true, std::memory_order_release);
    // Each step runs only if the one before returned exactly Success; a positive status, which
    // pruefe() lets pass as no error, also ends the opening.
    bool ok = pruefe(visaEntry<visa::OpenDefaultRM>(viOpenDefaultRMSlot)(&fRM)) == visa::Success;
    if (ok)
        ok = pruefe(visaEntry<visa::Open>(viOpenSlot)(fRM, fAddress.constData(), 0, fConnectTimeout, &fHandle)) ==
             visa::Success;
    if (ok)
        ok = pruefe(visaEntry<visa::SetAttribute>(viSetAttributeSlot)(fHandle, visa::AttrTmoValue, fConnectTimeout)) ==
             visa::Success;
    // Undoes a partial opening. close() is called without pruefe() here, so viLastError() keeps
    // the reason the opening failed and not the result of the clean-up.
    if (!ok) {
        fActive.store(false, std::memory_order_release);
        auto close = visaEntry<visa::Close>(viCloseSlot);
        if (fHandle)
            close(fHandle);
        if (fRM)
            close(fRM);
        fHandle = 0;
        fRM = 0;
    }
}

// Repeats until the library has taken all bytes: of 10 bytes with 6 taken, the next call gets the
// last 4. True only when nothing is left, so an empty text succeeds without a call.
bool TVisaSession::vi_Write(const QByteArray& daten)
{
    auto write = visaEntry<visa::Write>(viWriteSlot);
    const auto* p = reinterpret_cast<const unsigned char*>(daten.constData());
    uint32_t rest = uint32_t(daten.size());
    while (rest > 0 && weiter() && write) {
        uint32_t geschrieben = 0;
        // A refusal, or a call that took nothing, would repeat for ever.
        if (pruefe(write(fHandle, p, rest, &geschrieben)) < 0 || geschrieben == 0)
            break;
        // Never more than was offered; otherwise the unsigned `rest` would wrap round to a huge
        // count.
        geschrieben = std::min(geschrieben, rest);
        p += geschrieben;
        rest -= geschrieben;
    }
    return rest == 0;
}

// SuccessMaxCnt means the chunk was filled and more is waiting, so reading goes on until another
// status comes. After an error the part received so far is returned; the caller tells the two
// apart by viLastError().
QByteArray TVisaSession::vi_Read()
{
    QByteArray antwort;
    auto read = visaEntry<visa::Read>(viReadSlot);
    if (!read)
        return antwort;
    std::array<unsigned char, visa::ReadChunk> puffer;
    visa::Status status = visa::SuccessMaxCnt;
    // The size is tested before a chunk is read, so an answer can exceed MaxAntwort by less than
    // one chunk.
    while (status == visa::SuccessMaxCnt && weiter() && antwort.size() < visa::MaxAntwort) {
        uint32_t gelesen = 0;
        status = pruefe(read(fHandle, puffer.data(), visa::ReadChunk, &gelesen));
        if (status < 0)
            break;
        antwort.append(reinterpret_cast<const char*>(puffer.data()), qsizetype(std::min(gelesen, visa::ReadChunk)));
    }
    return antwort;
}

// fLock is held over question and answer, so no other vi_Query, vi_Command or block call can slip
// between them and take the answer.
QByteArray TVisaSession::vi_Query(const QByteArray& frage)
{
    std::lock_guard lock(fLock);
    return vi_Write(frage) ? vi_Read() : QByteArray();
}

void TVisaSession::vi_Command(const QByteArray& befehl)
{
    std::lock_guard lock(fLock);
    vi_Write(befehl);
}

void TVisaSession::vi_Lock(uint32_t timeout)
{
    if (auto lock = visaEntry<visa::Lock>(viLockSlot))
        pruefe(lock(fHandle, visa::ExclusiveLock, timeout, nullptr, nullptr));
}

void TVisaSession::vi_Unlock()
{
    if (auto unlock = visaEntry<visa::Unlock>(viUnlockSlot))
        pruefe(unlock(fHandle));
}

void TVisaSession::vi_DeviceClear()
{
    if (auto clear = visaEntry<visa::Clear>(viClearSlot); clear && fHandle)
        pruefe(clear(fHandle));
}

// The library delivers 16 bits, of which the status byte is the low eight. Without the library
// entry the result is 0.
uint8_t TVisaSession::vi_ReadSTB()
{
    uint16_t stb = 0;
    if (auto readStb = visaEntry<visa::ReadSTB>(viReadSTBSlot))
        pruefe(readStb(fHandle, &stb));
    return uint8_t(stb & 0xFF);
}

// Returns the number of bytes copied, 0 for an answer that cannot be split. "#15HELLO" has one
// digit, a count of 5 and its data from offset 3. With "#3100" and only 40 bytes behind it, 40 are
// taken instead of 100. The copy gets no terminator.
int TVisaSession::vi_QueryBlock(const QByteArray& frage, char* daten, int laenge)
{
    QByteArray antwort;
    {
        std::lock_guard lock(fLock);
        if (vi_Write(frage))
            antwort = vi_Read();
    }
    // "#" n, then n digits of the byte count, then the data; n = 0: the rest is the data.
    if (antwort.size() < 2 || laenge <= 0)
        return 0;
    const char n = antwort[1];
    if (n < '0' || n > '9')
        return 0;
    qsizetype anfang = 2;
    qsizetype anzahl = antwort.size() - 2;
    if (n != '0') {
        const int ziffern = n - '0';
        bool ok = antwort.size() >= 2 + ziffern;
        const long long gemeldet = ok ? antwort.mid(2, ziffern).toLongLong(&ok) : 0;
        // toLongLong also accepts a sign, so digits such as "-5" convert but must be refused: a
        // negative count is no length.
        if (!ok || gemeldet < 0)
            return 0;
        anfang = 2 + ziffern;
        // The count comes from the instrument: never past what arrived.
        anzahl = qsizetype(std::min<long long>(gemeldet, antwort.size() - anfang));
    }
    const int kopiert = int(std::min<qsizetype>(anzahl, laenge));
    std::copy_n(antwort.constData() + anfang, kopiert, daten);
    return kopiert;
}

// Puts the block header between command and data: 5 bytes give "#15", 1024 bytes give "#41024".
// The data may contain zero bytes, as it is appended by length.
int TVisaSession::vi_CommandBlock(const QByteArray& befehl, const char* daten, int laenge)
{
    if (laenge < 0)
        return 0;
    const QByteArray zahl = QByteArray::number(laenge);
    QByteArray text = befehl + '#' + QByteArray::number(zahl.size()) + zahl;
    text.append(daten, laenge);
    std::lock_guard lock(fLock);
    vi_Write(text);
    return laenge;
}

// --- query thread ------------------------------------------------------------------------------

TQueryThread::TQueryThread(TVisaSession& session, QString anfrage)
    : TheSession(session), RequestString(std::move(anfrage)), fArbeiter([this] { Execute(); })
{
}

// Runs on the worker thread. The answer is collected in a local and published under fMutex in one
// move, so the lock is not held during the slow transfer.
void TQueryThread::Execute()
{
    QString antwort;
    if (TheSession.vi_Active()) {
        // A query that did not go out whole gets no answer read.
        if (TheSession.vi_Write(platform::toAnsi(RequestString)) && TheSession.vi_Active())
            antwort = platform::fromAnsi(TheSession.vi_Read());
    }
    std::lock_guard lock(fMutex);
    fResponse = std::move(antwort);
}

QString TQueryThread::ResponseString() const
{
    std::lock_guard lock(fMutex);
    return fResponse;
}

// --- ports ---------------------------------------------------------------------------------

TVISA_ControlPort::TVISA_ControlPort()
{
    Name = QStringLiteral("Control");
    KanalArt = TKanalArt::Kein;
    visaPin(*this, QStringLiteral("Clock"), QStringLiteral("|clk"), pdOutput);
    visaPin(*this, QStringLiteral("Busy"), QStringLiteral("bsy"), pdInput);
    visaPin(*this, QStringLiteral("Error No."), QStringLiteral("err"), pdInput);
    visaPin(*this, QStringLiteral("Error"), QStringLiteral("$err"), pdInput);
}

TVISA_FunctionPort::TVISA_FunctionPort()
{
    Name = QStringLiteral("Query");
    KanalArt = TKanalArt::Kein; // an instrument's texts
    visaPin(*this, QStringLiteral("Read result"), QStringLiteral("$rd"), pdInput);
}

TVISA_FunctionPort::~TVISA_FunctionPort() { beenden(); }

// fWartenBis is the tick at which the pause ends, 0 for none: an answer taken at tick 10000 with
// WaitAfterQueryMS 500 blocks the steps up to 10499.
bool TVISA_FunctionPort::wartet() const { return fWartenBis && platform::passTickCount64() < fWartenBis; }

// Asks the session to abort before joining, because the join blocks the caller until the worker
// has returned. Without a worker it only clears Busy and the pause, so it may be called
// repeatedly.
void TVISA_FunctionPort::beenden()
{
    if (QueryThread)
        QueryThread->TheSession.abbrechen();
    QueryThread.reset(); // joins
    Busy = false;
    fWartenBis = 0;
}

// Two phases over several steps: the first call starts the worker, later calls look whether it is
// done and take its answer. It never waits for the instrument.
void TVISA_FunctionPort::MachEsJetzt()
{
    if (!SimGestartet || !aSession)
        return;
    // May change CommandString while a query is running; the worker has its own copy of the text.
    vorDerAnfrage();
    if (!QueryThread) {
        if (aSession->vi_Active()) {
            Busy = true;
            QueryThread = std::make_unique<TQueryThread>(*aSession, CommandString);
        }
        return;
    }
    // Busy stays true here, which makes the driver call again in the next step even without a
    // clock edge.
    if (!QueryThread->fertig())
        return;
    // Copied out first, because the reset destroys the object that holds the answer.
    const QString antwort = QueryThread->ResponseString();
    QueryThread.reset();
    TPin& rd = *RESPin();
    rd.StringStatus = antwort;
    rd.SetStatus(TextToNumber(antwort));
    Busy = false;
    // The pause runs on the pass's clock: the driver skips its steps until it is over.
    fWartenBis = WaitAfterQueryMS > 0 ? platform::passTickCount64() + uint64_t(WaitAfterQueryMS) : 0;
}

TVISA_FunctionPortEx::TVISA_FunctionPortEx()
{
    visaPin(*this, QStringLiteral("Query"), QStringLiteral("$qry"), pdOutput);
}

// A connected pin with text replaces the command; a connected but empty pin keeps the last one.
// "READ?" is used only with the pin open and no command set.
void TVISA_FunctionPortEx::vorDerAnfrage()
{
    const TPin& qry = *CMDPin();
    if (qry.angeschlossen && !qry.StringStatus.isEmpty())
        CommandString = qry.StringStatus;
    else if (!qry.angeschlossen && CommandString.isEmpty())
        CommandString = QStringLiteral("READ?");
}

// --- driver --------------------------------------------------------------------------------

TVisaInterface::TVisaInterface() : TVisaInterface(std::make_unique<TVISA_FunctionPort>()) {}

// The ports have to exist before SetBasisAdresse(), which walks over them; they get a null session
// until Verbinden() creates one.
TVisaInterface::TVisaInterface(std::unique_ptr<TVISA_FunctionPort> funktion)
{
    LoadVisaLibrary(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("NI-VISA");
    ControlPort = neuerPort(std::make_unique<TVISA_ControlPort>());
    FunctionPort = neuerPort(std::move(funktion));
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

TVisaInterface::~TVisaInterface() { Trennen(); }

TVisaInterfaceEx::TVisaInterfaceEx() : TVisaInterface(std::make_unique<TVISA_FunctionPortEx>()) {}

// The ports hold a plain pointer to the session, so this must run after each change of aSession,
// also after its reset, or they would keep a dangling one. The cast requires every port of the
// list to be a TVISA_Port.
void TVisaInterface::SetBasisAdresse()
{
    TIOInterface::SetBasisAdresse();
    for (auto& port : PortListe)
        static_cast<TVISA_Port*>(port.get())->aSession = aSession.get();
}

void TVisaInterface::SetConfig()
{
    SetBasisAdresse();
    getPinListe();
}

bool TVisaInterface::CheckDLL() { return BibliothekPruefen(VisaBibliothek(), Name); }

int TVisaInterface::DoKonfigDlg()
{
    // Said, and the dialog opens all the same: its "Bibliothek" row is where the path of a VISA
    // library installed outside the library folders is set.
    CheckDLL();
    return TIOInterface::DoKonfigDlg();
}

void TVisaInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddEditProp(QStringLiteral("Ressource:"), &OpenString, 0, 400);
    s.AddEditProp(QStringLiteral("Query:"), &FunctionPort->CommandString, 0, 400);
    BibliothekZeile.Hinzufuegen(s, VisaBibliothek());
}

void TVisaInterface::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(VisaBibliothek(), Name, Simulieren);
    BasisAdresse = BasisInt;
    SetConfig();
}

// True once per falling edge. The levels 0, 1, 1, 0 give false, false, false, true. The call
// stores the new level and so uses the edge up: a second call in the same step returns false.
bool TVisaInterface::triggered()
{
    TPin& clk = *ControlPort->CLKPin();
    const bool hoch = clk.getBoolStatus();
    if (hoch == clk.AltBoolStatus)
        return false;
    clk.AltBoolStatus = hoch;
    return !hoch;
}

// Needs a session. A status of 0 blanks the text, whatever text the session still stores.
void TVisaInterface::fehlerZeigen()
{
    int32_t status = 0;
    QString text;
    aSession->letzterFehler(status, text);
    ControlPort->ERRSPin()->StringStatus = status != 0 ? text : QString();
    ControlPort->ERRPin()->SetStatus(status);
}

// True means that opening was tried, not that it succeeded; verbunden() checks that. With an empty
// resource the session exists but stays closed.
bool TVisaInterface::Verbinden()
{
    aSession = std::make_unique<TVisaSession>();
    SetBasisAdresse();
    if (OpenString.isEmpty())
        return false; // no resource: the run goes on without the driver
    // The address has to be in place first, since set_vi_Active(true) opens it at once.
    aSession->fAddress = platform::toAnsi(OpenString);
    aSession->set_vi_Active(true);
    return true;
}

void TVisaInterface::verbunden()
{
    // Lets the function port start queries only if the session really opened.
    FunctionPort->SimGestartet = aSession->vi_Active();
    if (!aSession->vi_Active())
        fehlgeschlagen();
    fehlerZeigen();
}

// Each failure is counted through AufrufFehlgeschlagen(), but the message is built only when
// AusfallNeu() reports a new outage, so a dead instrument does not repeat it. If there is no text,
// the status number stands in.
void TVisaInterface::fehlgeschlagen()
{
    AufrufFehlgeschlagen();
    if (!AusfallNeu())
        return;
    int32_t status = 0;
    QString text;
    aSession->letzterFehler(status, text);
    Ausfall(OpenString, SprachText("Das Gerät %1 antwortet nicht (%2). Das Ergebnis behält seinen Wert.",
                                   "The instrument %1 does not respond (%2). The result keeps its value.",
                                   "L´instrument %1 ne répond pas (%2). Le résultat garde sa valeur.")
                            .arg(OpenString, text.isEmpty() ? QString::number(status) : text));
}

// Does nothing without a session, so stop, destructor and reconnect can each call it. The device
// clear needs the open handle and therefore comes before closing; the last call takes the pointer
// from the ports.
void TVisaInterface::Trennen()
{
    if (!aSession)
        return;
    FunctionPort->beenden(); // the worker ends before the session it uses
    ControlPort->ERRSPin()->StringStatus.clear();
    aSession->vi_DeviceClear();
    aSession->set_vi_Active(false);
    aSession->fAddress.clear();
    aSession.reset();
    SetBasisAdresse();
}

void TVisaInterface::SimStart()
{
    TPin& clk = *ControlPort->CLKPin();
    clk.SetStatus(0);
    // A stored high level from the last run would make the low clock of the first step look like a
    // falling edge.
    clk.AltBoolStatus = false;
    ControlPort->BSYPin()->SetStatus(0);
    FunctionPort->Busy = false;
    // No real minute is -1, so the first reconnect of the run is not held back.
    fVersuchMinute = -1;
    SetConfig();
    if (!CheckDLL() || !Verbinden())
        return;
    TIOInterface::SimStart();
    verbunden();
}

void TVisaInterface::SimStop()
{
    TIOInterface::SimStop();
    Trennen();
}

void TVisaInterface::MachEsJetzt()
{
    // During the pause the clock is not looked at. A fall within it is noticed in the first step
    // afterwards; a complete pulse within it is lost.
    if (!SimGestartet || !aSession || FunctionPort->wartet())
        return;
    // Tested before the reconnect below, so a system error lasts until the next start, whereas a
    // lost connection is tried again.
    if (aSession->viLastError() == visa::ErrorSystemError) {
        // The session is given up for the run; its query's answer is never taken.
        if (AusfallNeu())
            fehlgeschlagen();
        fehlerZeigen();
        FunctionPort->RESPin()->StringStatus.clear();
        return;
    }
    // A worker still present is first finished and taken through the normal path, so its failure
    // is reported before the session is replaced.
    if (!aSession->vi_Active() && !FunctionPort->QueryThread) {
        // Once in the first second of a minute: a new session on the same resource.
        const int64_t minute = platform::clockSource().utcMs() / 60000;
        // Many steps can fall into second 0; the remembered minute lets only the first of them
        // try. If an attempt at 12:05:00 fails, the next comes at 12:06:00 at the earliest.
        if (platform::secondOfMinute() == 0 && minute != fVersuchMinute) {
            fVersuchMinute = minute;
            // Within the run: a failure told stays told until a query goes through.
            Trennen();
            Verbinden();
            verbunden();
            return;
        }
    }
    ControlPort->MachEsJetzt();
    // Read in each step that gets here, also during a query, so the stored level stays current. An
    // edge during a query is used up and starts no second one.
    const bool flanke = triggered();
    // An edge starts a query only on an open session; the error of a closed one stays shown.
    if (flanke && aSession->vi_Active() && !FunctionPort->QueryThread) {
        aSession->fehlerLoeschen();
        ControlPort->ERRPin()->SetStatus(0);
        ControlPort->ERRSPin()->StringStatus.clear();
    }
    // Remembered before the port runs: a worker present before and gone after means that this very
    // step took an answer.
    const bool fragte = FunctionPort->QueryThread != nullptr;
    if (flanke || FunctionPort->Busy)
        FunctionPort->MachEsJetzt();
    if (fragte && !FunctionPort->QueryThread) {
        // An answer was taken: the query's status says whether the instrument answered.
        if (aSession->viLastError() < 0)
            fehlgeschlagen();
        else
            AufrufGelungen();
    }
    if (aSession) {
        fehlerZeigen();
        // Busy rises in the step whose edge started the query and falls in the step that took its
        // answer.
        ControlPort->BSYPin()->setBoolStatus(FunctionPort->Busy);
    }
}

// The record has no field names: readFromStream() must read the same values in the same order.
void TVisaInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteString(OpenString);
    w.WriteString(FunctionPort->CommandString);
    w.WriteInteger(FunctionPort->WaitAfterQueryMS);
    w.WriteInteger(int32_t(FunctionPort->TimeoutMS));
}

void TVisaInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    OpenString = r.ReadString();
    FunctionPort->CommandString = r.ReadString();
    // A negative pause in the record becomes 0, that is none.
    FunctionPort->WaitAfterQueryMS = std::max<int32_t>(0, r.ReadInteger());
    FunctionPort->TimeoutMS = uint32_t(r.ReadInteger());
    SetBasisAdresse();
    getPinListe();
}

void TVisaInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), OpenString);
}

void TVisaInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    // The present resource is the default, so a section without "Device" leaves it unchanged.
    OpenString = f.readString(s, QStringLiteral("Device"), OpenString);
}
