#pragma once
// The frame of every driver on a COM port: its COM number, the shared port object of that
// number (one TCate per number, held by count by the table, the drivers and their ports), the
// COM row of its dialog, its ini keys, and the recovery that keeps a run going when an adapter
// is unplugged: a failed read, write or line setting reopens the driver's port on a fresh port
// object; a closed port is tried again every 2000 ms. Either is a reconnect, not a run start:
// the driver's pins and state stay as they are, and Wiederverbunden tells the driver once its
// port is open again.
//
// A driver: sets EnableExceptionHandler when it wants the recovery, makes its ports (usually
// TSerialPort descendants), getPinListe, SetBasisAdresse; sets its fixed line settings in
// setComParams; in its own MachEsJetzt returns when TryReconnect acted, else does its I/O on
// getCate inside a guard that calls SerialExceptionHandler for ECommError (or through CateRead
// and CateWrite); polls InQueLen before reading and never keeps the port object across steps.
// A reply that fails the driver's own checks is no port error: it is dropped and counted
// (AntwortVerworfen), and the port stays as it is. Whether the device answers is one state for
// every driver (Antworten): an accepted answer (AntwortErhalten), a request given up in silence
// (AntwortAusgeblieben), and refused answers for the device's stale time all lead to it; a driver
// that asks a question again until answered (Nachfrage) also sees a device that answers late, and
// has its replies judged by the frame (AntwortPruefen: the one matching of pacing.h). The
// resource line shows "no answer" or "answers late" and the count of refused answers, the log one
// line per change: an outage, late answers, answers in time again; one per question whose reply
// was lost (once the question is over), and one when a port that was lost opens again.
// At most one request per step, never waiting for its answer: the pieces of pacing.h (delay,
// expect, queue gate, change gate, stale answer, answer buffer) give the usual forms.

#include "drivers/serial/cate.h"
#include "drivers/serial/pacing.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

class TComboProp;

// The values of the "Baud", "Parity", "Data" and "Stop" rows of a serial driver's dialog, as
// ordinals of TBaudRate, TParity, TDataBits, TStopBits; one set for all drivers.
extern int32_t KonfigBaudRate, KonfigParity, KonfigDatabits, KonfigStopbits;
// The items of those rows (built by BaueSerielleListen) and of the COM row.
extern QStringList BaudRateListe, ParityListe, DatabitsListe, StopbitsListe, ComListe;
// Builds the four item lists once.
void BaueSerielleListen();
// The resource line of a driver on COM `com`: "keine" without a port, the number, and why the
// port is not open when it is not (`nichtOffen` non-empty).
QString ComRessourcenZeile(const QString& name, int com, const QString& nichtOffen);
// What a resource line adds for a device that does not answer, answers late, or whose answers
// were refused: " (no answer)" or " (answers late)", and ", refused answers: n", in the current
// language; empty when it answers in time and nothing was refused.
QString AntwortZusatz(TAntwortZustand zustand, int32_t verworfen);

// The port object of each COM number 0 .. 100; slot 0 is that of drivers without a port and is
// never opened. Users of the user-interface thread only.
class TCateTabelle {
public:
    static constexpr int Anzahl = 101;
    std::shared_ptr<TCate>& operator[](int com) { return slots_[size_t(com)]; }
    // Drivers of the current run on a number; the last one to stop closes the port.
    int32_t& Laufnutzer(int com) { return laufnutzer_[size_t(com)]; }
    // Whose question holds the line of a number (TSerialInterface::Fragen).
    TLeitungsZug& Zug(int com) { return zuege_[size_t(com)]; }
    // The quiet after an answer on the line of a number (TSerialInterface::Fragen): the drivers
    // of a line share what trails an answer.
    TNachlaufRuhe& Nachlauf(int com) { return nachlaeufe_[size_t(com)]; }
    // The port of a number stayed open over a stop, its bytes kept: a question was held on its
    // line, whose reply must not be lost. The next start takes it as it is.
    bool& Ruht(int com) { return ruht_[size_t(com)]; }
    // The port rested so when this run's start took it. A start that is stopped leaves it so:
    // it did not open the port, and the reply the line may hold is judged by the next start.
    bool& RuhteBeimStart(int com) { return ruhteBeimStart_[size_t(com)]; }
    // Closes every port (threads joined) and lets the table's hold go; at program end.
    void Freigeben();

private:
    std::array<std::shared_ptr<TCate>, Anzahl> slots_;
    std::array<int32_t, Anzahl> laufnutzer_{};
    std::array<TLeitungsZug, Anzahl> zuege_{};
    std::array<TNachlaufRuhe, Anzahl> nachlaeufe_{};
    std::array<bool, Anzahl> ruht_{};
    std::array<bool, Anzahl> ruhteBeimStart_{};
};
extern TCateTabelle CateTabelle;

// A port whose I/O goes through its driver's port object (refreshed at every guarded step).
class TSerialPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("TSerialPort"); }
    // The port is open again after a hang-up or a port error (the device may have been
    // powered anew); nothing here.
    virtual void Wiederverbunden() {}
    std::shared_ptr<TCate> Cate;
};

class TSerialDOutPort : public TSerialPort {
public:
    TSerialDOutPort();
    QString ClassName() const override { return QStringLiteral("TSerialDOutPort"); }
};

class TSerialDInPort : public TSerialPort {
public:
    TSerialDInPort();
    QString ClassName() const override { return QStringLiteral("TSerialDInPort"); }
};

// The log's line when a device stops answering (verworfen: the refused answers that caused it,
// below 0 when silence did), answers late, answers (in time) again, lost an answer (verworfen:
// the lost answers so far), or sent a reply that was refused (verworfen: the refused answers so
// far), in the user's language. Every driver's answer state logs
// through it.
enum class TAntwortLog { Keine, Wieder, Spaet, Verloren, Verworfen };
QString AntwortLogZeile(const QString& wer, TAntwortLog art, int64_t verworfen = -1);
// The log's line when a driver's port does not open, and why, in the user's language.
QString NichtOffenLogZeile(const QString& wer, const QString& grund);

// What the frame says of a reply in the driver's buffer (TSerialInterface::AntwortPruefen).
enum class TAntwortUrteil : uint8_t { Halten, Nehmen, Zwilling, Verworfen };

class TSerialInterface : public TIOInterface {
public:
    TSerialInterface();
    ~TSerialInterface() override;
    QString ClassName() const override { return QStringLiteral("TSerialInterface"); }

    int16_t ComIndex() const { return fComIndex; }
    // The driver's name in its log lines.
    virtual QString LogName() const { return Name; }
    // The port object of the COM number, made on demand (taking over the line settings of a
    // set-aside object, then setComParams). Valid until the next getCate, setComIndex or recovery.
    virtual TCate* getCate();
    TCate* Cate() { return getCate(); }
    // The driver's fixed line settings on getCate; nothing here.
    virtual void setComParams() {}

    // Moves the driver to COM n (0 .. 100; others and the current number are ignored). The
    // object of n is made when missing (16000-byte receive buffer) and takes the line settings
    // of the old number's object; that object is freed once no other driver holds it.
    void setComIndex(int32_t n);
    // At most one reconnect attempt every 2000 ms, only while the port is closed
    // (PortWiederOeffnen). True when it attempted one.
    bool TryReconnect();
    // Opens the closed port of the COM number again during a run, with the driver's line
    // settings; Wiederverbunden once it is open. True when the port is open.
    virtual bool PortWiederOeffnen();
    // Read and Write on getCate; a port error runs the recovery and gives 0.
    int32_t CateRead(void* Buffer, int32_t Count);
    int32_t CateWrite(const void* Buffer, int32_t Count);
    // A port error: the port object is set aside (closed at once) and a fresh one with its line
    // settings is opened in its place.
    void SerialExceptionHandler();
    // A reply failed the driver's checks: dropped and counted, nothing restarted. Refused
    // answers for the stale time (Antworten.FristMs) without an accepted one are an outage. The
    // request it answered counts as given up: the line must be quiet before the next (Ruhe). For
    // a held question it is that ask's reply, refused (TNachfrage::Verworfen): the question is
    // asked again once the line was quiet behind it, and the line's wait learns from it.
    void AntwortVerworfen();
    // A reply of the held question passed the driver's checks after AntwortPruefen said Nehmen
    // (or, for a driver without questions, any accepted reply): an outage ends, and the device
    // shows whether it answers in time or late.
    void AntwortErhalten();
    // AntwortErhalten in two parts, for a driver that keeps answer states of its own: the held
    // question has its answer (how it stands: in time, late, or not known yet), and the device's
    // state follows it (one log line for a change).
    TNachfrage::TArt FrageBeantwortet();
    void Angenommen(TNachfrage::TArt art);
    // The reply of `laenge` bytes to the held question is in the driver's buffer, nothing read
    // past it. Halten: it is held until the line stayed quiet behind it (TAntwortHalt); look
    // again at the next step with the buffer as it is. Verworfen: more bytes came than the asks
    // out owe, so none of them can be told for the answer: all dropped and counted, the question
    // asked again. Zwilling: the question has its answer; this reply is dropped and counted.
    // Nehmen: the driver checks and takes it, then AntwortErhalten or AntwortVerworfen. `halten`
    // false: a frame whose own check (a CRC over unit and function) refuses a stray ahead of it
    // needs no moment.
    // `daten`: the reply's bytes, where a reply that came with the one before it in the same
    // bytes may be its copy (a reply doubled; Nachfrage.Zaehlen): such a twin ends nothing.
    TAntwortUrteil AntwortPruefen(TCate& c, int laenge, bool halten = true, const uint8_t* daten = nullptr);
    // AntwortPruefen, and for Nehmen the driver's own reading of the reply (`lesen`: whether it
    // passed the driver's checks, taken if so), told by AntwortErhalten or AntwortVerworfen. A
    // twin of a device that answers whole and in order (Nachfrage.Zaehlen) is read too: it is the
    // newer reading of the same question, unless bytes of the question were refused or it came
    // in one look with the reply before it (then strays of a reply's length may pass for a twin).
    // `daten`: as for AntwortPruefen.
    template <class Lesen>
    TAntwortUrteil AntwortUrteilen(TCate& c, int laenge, Lesen&& lesen, const uint8_t* daten = nullptr)
    {
        const TAntwortUrteil urteil = AntwortPruefen(c, laenge, true, daten);
        if (urteil == TAntwortUrteil::Nehmen) {
            if (lesen())
                AntwortErhalten();
            else
                AntwortVerworfen();
        } else if (urteil == TAntwortUrteil::Zwilling && Nachfrage.Zaehlen && !Nachfrage.Verweigert() &&
                   !fZwillingAngehaengt) {
            lesen();
        }
        return urteil;
    }
    // The same for a driver that reads its answer in lines or frames of its own and says itself
    // whether bytes came behind it (`dahinter`: they are already dropped).
    TAntwortUrteil AntwortHalten(bool dahinter, bool halten = true);
    // The driver gave up a request that got no answer: an outage begins.
    void AntwortAusgeblieben();
    // Before a request (the board frame and the port loop ask it at every step): false while the
    // line must stay quiet after a give-up or a refused answer (Ruhe); what arrives meanwhile
    // answers no request and is dropped and counted like a refused answer.
    bool LeitungRuhig(TCate& c, uint64_t jetzt);
    // After an accepted answer that has its own frame: bytes already waiting behind it are no
    // part of it. They are dropped and counted, and the line must be quiet before the next
    // request; true when there were any. (An answer without a frame of its own is refused
    // instead: AntwortPruefen, RestVerwerfen.)
    bool NachlaufVerwerfen(TCate& c);
    // Right before a request: what waits came unasked (stray bytes behind an earlier answer). It
    // is dropped and counted, and the line's wait behind answers learns from it; the request goes
    // out all the same.
    void UngefragtVerwerfen(TCate& c);
    // A question of a driver whose answers carry nothing of their question (Nachfrage.SpaetMs
    // above 0): sent unless the line is not the driver's to ask on now. Refused while the line
    // must be quiet, while another driver's question holds it, while this driver's question is
    // held and not due again (TNachfrage::Darf: any other question waits until every reply of the
    // held one has come or can no longer come), and after a reply until nothing trails it
    // (CateTabelle.Nachlauf: what arrives meanwhile is dropped and counted). A new question drops
    // what waits (it came unasked); the held one asked again keeps it (a late reply to the same
    // question). `ausgabe`: the question carries outputs that changed (a device that takes its
    // outputs only with a question): the held question goes again at once, whatever its state,
    // and its reply is one more of the same question's. True when sent.
    bool Fragen(TCate& c, const void* daten, int32_t anzahl, int frage, uint64_t jetzt, bool ausgabe = false);
    // Whether Fragen would send `frage` now.
    bool FrageMoeglich(TCate& c, int frage, uint64_t jetzt, bool ausgabe = false);
    // The held question's state at the start of a step; an ask that went unanswered for its time
    // is given up here (an outage unless the device is known to answer late or it is the
    // question's first give-up; AntwortVerworfen too when part of an answer came: `teilweise`),
    // a lost reply is told once its question is over, and the line's turn passes when no question
    // is held. A question the last run left out is held at the start of the next (its replies may
    // still come): the driver asks it first, or waits.
    TNachfrage::TStand FrageStand(uint64_t jetzt, bool teilweise = false);
    // The same for a driver collecting its answer in `antwort`. The bytes of one reply come within
    // a stale time of each other: a piece that had nothing more for longer, when bytes come at
    // last, is no beginning of what comes (a stray, or a reply whose rest was lost). It is refused
    // as a piece (its ask stays out) and the bytes now waiting begin a new answer.
    TNachfrage::TStand FrageStand(uint64_t jetzt, TAntwortPuffer& antwort);
    // A question is held on this driver's line (its own or another driver's): what waits in the
    // port may be its reply, so nothing flushes it.
    bool LeitungWartet() { return Nachfrage.Gehalten() || CateTabelle.Zug(fComIndex).Gehalten(); }
    // The device is in an outage; cleared by the next accepted answer.
    bool KeineAntwort() const { return Antworten.Stumm(); }
    // Rebuilds ComListe: "Kein", "COM 1" .. "COM 99", each with its device name.
    static void GetComStrings();

    void MachEsJetzt() override;
    void reset() override;
    void setKonfigData() override;
    void getKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void getResources() override;
    void SetBasisAdresse() override;
    // The driver record, then the COM index as one raw byte (an index above 100 is ignored).
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    bool EnableExceptionHandler = false;
    std::shared_ptr<TCate> RecoverCate;
    int32_t ComInt = 0;        // the COM row's value while the dialog is open
    int64_t ReconnectTime = 0; // ms (64-bit tick count) of the last reconnect test
    TComboProp* ComPortCombo = nullptr;
    int32_t VerworfeneAntworten = 0; // in this run
    // Of them, the twins of answers taken (Zwilling): no fault of the device or the line.
    int32_t Zwillinge = 0;
    // Replies that never came, of questions answered after an ask again (Nachfrage), in this
    // run. Each question with one has its log line.
    int32_t VerloreneAntworten = 0;
    TAntwortStand Antworten; // the driver sets FristMs to its device's stale time
    // A driver whose device answers only when asked sets Ruhe.RuheMs to the time its device may
    // still answer a request given up (usually its stale time).
    TLeitungsRuhe Ruhe;
    // Questions asked again until answered (SpaetMs 0: not used by this driver).
    TNachfrage Nachfrage{2000, 0};
    // The moment an answer of a held question is held before it is taken.
    TAntwortHalt Halt;
    // Why the port of the COM index did not open at the last start (empty while open or with no
    // port chosen). The run goes on silently; the resource line shows it and the log has it once.
    QString NichtOffen;

protected:
    // The port is open again after a hang-up or a port error: what the device needs anew. Here
    // both queues are flushed and every TSerialPort is told.
    virtual void Wiederverbunden();

    int16_t fComIndex = 0;
    std::shared_ptr<TCate> fCate; // this driver's hold on the port object
    // The port was taken as it was at this run's start (kept over the stop, or opened by another
    // driver of the run): nothing was powered or opened anew, and what waits may be a reply.
    bool fPortBehalten = false;

private:
    void verworfenZaehlen(uint64_t jetzt); // one refused answer counted (an outage may begin)
    // While the line waits for what trails an answer, what arrives is dropped and counted; true
    // once this driver may ask.
    bool nachlaufRuhig(TCate& c, uint64_t jetzt);
    void zwilling(uint64_t jetzt); // a twin of the answer taken: dropped and counted
    // A lost reply is told once its question is over; the line's turn passes once no question
    // of this driver is held.
    void zugPruefen();
    void portOeffnen(TCate& c); // opens c on the COM number; NichtOffen says why it did not
    void laufEnde(); // this driver leaves the run's users of its number
    static void portSchliessen(int com, TCate& c); // closes the port of `com`, which rests no more
    void serialPortsAuffrischen();
    int16_t fLaufCom = -1; // the number this driver counts as a run user of
    // When the answer being held was there (AntwortHalten), for the wait behind it; none: ~0.
    uint64_t fAntwortDaUm = ~uint64_t(0);
    bool fMitGekommen = false;        // bytes came in one look with the last answer held
    bool fAngehaengt = false;         // the answer held came in one look with the one before
    bool fKopie = false;              // ... and in the same bytes
    bool fZwillingAngehaengt = false; // the last twin came in one look with the reply before it
    static constexpr int kVorigeMax = 8;
    uint8_t fVorige[kVorigeMax] = {}; // the last reply's bytes (AntwortPruefen with `daten`)
    int fVorigeLaenge = 0;
    // The answer being collected (FrageStand with its buffer): the bytes it had read at the last
    // look, and when it last took some.
    uint32_t fStueckGelesen = 0;
    uint64_t fStueckUm = 0;
    const TCate* fPortsCate = nullptr; // the object the ports were last given
};
