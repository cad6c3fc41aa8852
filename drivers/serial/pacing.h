#pragma once
// How a serial driver paces its requests within its step: at most one request per step, never
// waiting for the answer. A driver composes the pieces it needs and states only its numbers:
//
//   TDelayForm   one request every RequestDelay ms, none while one is outstanding
//   TExpectForm  an input port asks only when it awaits no answer (ErwartetWerte)
//   QueueGate    output frames only when the transmit queue is empty
//   TChangeGate  an output frame only when the outputs differ from those last sent
//   TStaleAnswer an outstanding request is given up after a time-out, so the next step asks again
//   TAntwortPuffer  collects the bytes of one answer up to its length or terminator
//   TAntwortStand   whether the device answers in time, late or at all: refused answers count as none
//   TLeitungsRuhe   after a give-up, the next request waits for a quiet line
//   TNachlaufRuhe   after an answer, the next question waits until nothing trails it
//   TAntwortHalt    an answer is taken no sooner after its ask than the device's answer time allows
//   TLeitungsZug    whose question holds a line that several drivers share
//   TNachfrage      a question whose answer carries nothing of it, asked again until answered
//
// Matching answers that carry nothing of their question (DLP-IO8, CompuLAB, SIOS, AD210, RD30,
// Motech, fischertechnik, Elexol USB I/O 24, Modbus RTU, UAD8, Top16) rests on one invariant,
// kept by TNachfrage and nowhere else:
//
//   A question other than the one still out goes only when every earlier ask's reply has come
//   or can no longer come: SpaetMs (the lateness the device is allowed) has passed since that
//   ask. This holds across a stop and the next start. The question held may be asked again at
//   any time, since its replies are interchangeable; outputs never wait for it.
//
// Nothing about timing decides which question a reply answers: not how fast the device usually
// answers, not how late this reply came, not the lateness the device showed so far. A reply
// while a question is held belongs to that question; the first taken is its answer, the rest are
// twins, dropped and never applied (a twin may be the older reading), except from a device that
// answers every frame whole and in order (Zaehlen): there a twin answers a later ask of the same
// question, so it is the newer reading and is applied (but one that came in one look with the
// reply before it is not applied, and in the same bytes it may be that reply's copy: it counts
// for no ask). Bytes alone cannot tell a twin from a
// stray byte that trails an answer, so a twin never ends the wait: a question asked more than
// once is held until its last ask's reply can no longer come. Refused bytes (spoiled, or more
// bytes than an answer) stand for no reply: they may have been strays ahead of it, so the ask
// stays out and the question, asked again at once, is held until that reply can no longer come
// (only a checked frame of its own, Gerahmt, is its ask's reply, spoiled). Time only
// decides how long to wait, never a value: a lost reply costs the other questions up to SpaetMs
// after the ask again, and the ask again goes one stale time (for a device known to answer late,
// its lateness) after the lost one. Where every ask carries outputs (a device that takes its
// outputs only with a question), an output frame asks the held question again only while at
// most one ask is out and until SpaetMs after its first ask; then one output frame waits until SpaetMs after the last ask, so
// a lost reply costs the other questions SpaetMs once, whatever the outputs do.
//
// A stop keeps what the line holds: while a question is held the port stays open over the stop
// (TCateTabelle::Ruht), nothing is flushed, and the next start judges what came before it asks;
// the held ask keeps its time, so a start asks nothing that restarts a wait.
//
// Stray bytes. A stray that trails an answer (in a write of its own, 5-200 ms later) and the
// answer to the next question look the same: (stray, real 1 ms later) and (real, stray 40 ms
// later) are the same two bytes. So an answer without a check of its own is held before it is
// taken, until both:
//   - as long after its ask as the device's replies lately took (TAntwortHalt): a stray that
//     came ahead of the real answer is then followed by it;
//   - the line has been quiet behind it as long as the line has shown bytes to trail answers
//     (TNachlaufRuhe::Still): a stray behind it falls inside that.
// Whatever comes while it is held makes more bytes than an answer: all are refused, the question
// asked again. After an answer the next question waits the same quiet (from the answer's arrival,
// so the hold counts), and what comes meanwhile is dropped, as are bytes that come inside that
// wait behind a refused reply while its question is still held. Every byte that answers nothing (a
// twin too), whenever it comes, teaches that wait twice its delay behind the last answer taken;
// it shrinks by a sixteenth with every clean answer, never below the longest delay such a byte has
// shown on the line. So a device that trails every answer with a stray inside that wait is not
// read while it does (every answer refused with its stray: a guess may cost time, never a value),
// and read again at the first answer with nothing behind it. What no rule can tell: a lone byte
// that came after the device's usual answer time and had nothing behind it for the learnt wait
// reads as the answer (an honest device may have sent just that). A device that turns prompt
// after slow replies pays the hold once: its first prompt answer waits as long as the last slow
// one took and a quarter more (at most its tolerated lateness; a reply later than its stale time
// answers a question asked again, which is not timed).
//
// Times are tick counts in ms (platform::tickCount64), read once per step by the driver and
// passed in. A tick below the remembered one (a clock that went back, a 32-bit count that
// wrapped) restarts the wait from now instead of blocking for ages. Nothing here allocates after
// construction: these run in every simulation pass.

#include "drivers/serial/cate.h"

#include <cstdint>
#include <vector>

class TDelayForm {
public:
    uint64_t RequestTime = 0;  // tick of the last request
    uint32_t RequestDelay = 0; // ms between requests
    bool Ausstehend = false;   // a request is out and its answer awaited

    // True when a request is due: none outstanding and RequestDelay passed since the last one
    // (or the first since Neustart). Then the request counts as sent now and outstanding.
    bool Faellig(uint64_t jetzt)
    {
        if (Ausstehend)
            return false;
        if (jetzt < RequestTime)
            RequestTime = jetzt;
        if (!sofort_ && jetzt - RequestTime < RequestDelay)
            return false;
        sofort_ = false;
        RequestTime = jetzt;
        Ausstehend = true;
        return true;
    }
    void Beantwortet() { Ausstehend = false; }
    // At a run start: the first request goes out at the first step.
    void Neustart()
    {
        Ausstehend = false;
        sofort_ = true;
    }

private:
    bool sofort_ = true;
};

// The expect form of an input port: it writes its request only while it awaits no answer; the
// reader of the answer clears the flag.
struct TExpectForm {
    bool ErwartetWerte = false;
    // True when the port may ask now; it then awaits the answer.
    bool Fragen()
    {
        if (ErwartetWerte)
            return false;
        ErwartetWerte = true;
        return true;
    }
    void Erhalten() { ErwartetWerte = false; }
};

// Output frames wait until the port object has sent everything queued before.
inline bool QueueGate(TCate& c) { return c.OutQueLen() == 0; }

// After an answer of fixed length is complete: bytes already waiting behind it make it no answer
// of the device (line noise, a doubled or foreign frame), since none of it can be told apart.
// They are flushed; true when there were any, and the driver refuses the answer.
inline bool RestVerwerfen(TCate& c)
{
    if (c.InQueLen() <= 0)
        return false;
    c.FlushInQue();
    return true;
}

// Remembers what was last sent. Unbekannt (after construction or Vergessen) lets the next value
// through whatever it is, so the first frame of a run is certain to go out.
template <class T>
class TChangeGate {
public:
    bool Anders(const T& wert) const { return !bekannt_ || !(wert == alt_); }
    void Gesendet(const T& wert)
    {
        alt_ = wert;
        bekannt_ = true;
    }
    void Vergessen() { bekannt_ = false; }
    const T& Alt() const { return alt_; }

private:
    T alt_{};
    bool bekannt_ = false;
};

// The time-out of an outstanding request, counted from the request or the last byte received.
class TStaleAnswer {
public:
    explicit TStaleAnswer(uint32_t fristMs = 2000) : FristMs(fristMs) {}
    uint32_t FristMs;

    void Start(uint64_t jetzt) { seit_ = jetzt; }
    // True once FristMs passed since Start; a tick below the start restarts the count.
    bool Abgelaufen(uint64_t jetzt)
    {
        if (jetzt < seit_)
            seit_ = jetzt;
        return jetzt - seit_ >= FristMs;
    }

private:
    uint64_t seit_ = 0;
};

// Whether a device answers, and how: in time, late, or not at all.
enum class TAntwortZustand : uint8_t {
    Antwortet, // its answers come within the stale time
    Spaet,     // its answers come, but after their question's stale time (TNachfrage)
    Stumm      // no answer, or only refused ones
};

// Whether a device answers. Only an accepted answer counts: one that arrives but is refused
// (garbage, wrong length, failed check, too late for its request) is no answer; the driver's
// frame counts it.
// Refused answers for FristMs without an accepted one, or the driver's own time-out of a silent
// request, make the device silent (Stumm) until its next accepted answer. A driver that asks a
// question again until answered (TNachfrage) tells more: an answer that came after its
// question's stale time shows a device that answers late (Spaet); while it does, a give-up is
// what it is known for, no outage. It is silent again only once a question stays unanswered past
// its tolerated lateness (or by refused answers), and answering once a question is answered in
// time. Every transition returns true once, so the driver logs one line for each change of state.
class TAntwortStand {
public:
    explicit TAntwortStand(uint32_t fristMs = 2000) : FristMs(fristMs) {}
    uint32_t FristMs; // the device's stale time

    // At a run start: answering, nothing refused.
    void Neustart()
    {
        zustand_ = TAntwortZustand::Antwortet;
        verweigert_ = false;
    }
    // An accepted answer; `spaet`: it came after its question's stale time. True when the state
    // changes: an outage ends, or the device is seen to answer late or in time again.
    bool Angenommen(bool spaet = false)
    {
        verweigert_ = false;
        return wechsel(spaet ? TAntwortZustand::Spaet : TAntwortZustand::Antwortet);
    }
    // An accepted answer of which nobody knows yet whether it came in time (the reply to a
    // question asked twice): an outage ends, the rest stays. True when an outage ends.
    bool Da()
    {
        verweigert_ = false;
        return zustand_ == TAntwortZustand::Stumm && wechsel(TAntwortZustand::Antwortet);
    }
    // A refused answer at `jetzt`; true when it begins an outage.
    bool Abgelehnt(uint64_t jetzt)
    {
        if (!verweigert_) {
            verweigert_ = true;
            seit_ = jetzt;
        }
        if (jetzt < seit_)
            seit_ = jetzt;
        return jetzt - seit_ >= FristMs && Ausgeblieben();
    }
    // The driver gave up a request that got no answer (or a question its tolerated lateness);
    // true when it begins an outage.
    bool Ausgeblieben() { return wechsel(TAntwortZustand::Stumm); }
    // A request given up; `nochmal`: a held question asked again, whose late reply may still come.
    // That is no outage for a device known to answer late, nor, at its `erstes` give-up, for one
    // that answered in time so far: its reply may just have been lost, which the ask again tells.
    // Asked again in vain, such a device is silent. True when an outage begins.
    bool Aufgegeben(bool nochmal, bool erstes = false)
    {
        if (nochmal && (zustand_ != TAntwortZustand::Antwortet || erstes))
            return false;
        return Ausgeblieben();
    }
    TAntwortZustand Zustand() const { return zustand_; }
    bool Stumm() const { return zustand_ == TAntwortZustand::Stumm; }
    bool Spaet() const { return zustand_ == TAntwortZustand::Spaet; }

private:
    bool wechsel(TAntwortZustand neu)
    {
        const bool anders = zustand_ != neu;
        zustand_ = neu;
        return anders;
    }

    uint64_t seit_ = 0;       // the first refusal since the last accepted answer
    bool verweigert_ = false; // refused answers since the last accepted one
    TAntwortZustand zustand_ = TAntwortZustand::Antwortet;
};

// The quiet line after a request was given up or its answer refused: the device may still answer
// it, and an answer that carries nothing of its request would pass for the next one's. So the
// next request goes out only once the line has been quiet for RuheMs; what arrives meanwhile
// belongs to no request and is dropped. RuheMs 0: a device that speaks unasked (a stream, a
// receiver), whose line is never held.
class TLeitungsRuhe {
public:
    uint32_t RuheMs = 0;

    // A request was given up at `jetzt`.
    void Abwarten(uint64_t jetzt)
    {
        if (RuheMs == 0)
            return;
        aktiv_ = true;
        seit_ = jetzt;
    }
    // At `jetzt`, with `gelesen` when bytes arrived (and were dropped) since the last look: true
    // when the next request may go, which ends the wait.
    bool Ruhig(uint64_t jetzt, bool gelesen)
    {
        if (!aktiv_)
            return true;
        if (gelesen || jetzt < seit_)
            seit_ = jetzt;
        if (jetzt - seit_ < RuheMs)
            return false;
        aktiv_ = false;
        return true;
    }
    bool Aktiv() const { return aktiv_; }
    void Neustart() { aktiv_ = false; }

private:
    uint64_t seit_ = 0;
    bool aktiv_ = false;
};

// The quiet after an answer, on a line whose answers carry nothing of their question (TNachfrage).
// A device or its adapter may trail an answer with a stray byte or two in a write of their own, a
// little later: asked at once, the next question would find them in its answer. So once a reply
// is judged (taken or refused) the next question waits until the line has been quiet for RuheMs;
// what arrives meanwhile answers nothing and is dropped. RuheMs follows what the line shows: every
// byte that answers nothing (trailing, glued to an answer, unasked, a refused reply), whenever it
// comes, makes it at least twice that byte's delay behind the last answer taken; every answer with
// nothing behind it takes a sixteenth off, never below the longest delay such a byte has shown on
// the line (a line that never trailed anything soon asks as fast as without the wait). It is at
// most a fifth of the stale time, and that on a new line, before it has shown anything. An answer
// without a check of its own is held as long (Still) once the line has shown such a byte. The
// drivers of a line share it: once it is over, one that waited goes before the one whose answer
// began it, which would otherwise take the line again and again at its first step.
class TNachlaufRuhe {
public:
    // A line not known yet (a port of another number): nothing known, nothing awaited.
    void Neustart()
    {
        Weiter();
        RuheMs = kUnbekannt;
        boden_ = 0;
        gezeigt_ = false;
    }
    // At a run start: nothing awaited; what the line showed stays, since the line is the same.
    // Forgotten, every start would wait its most behind each answer again, and a device of many
    // questions would not have them all answered within two stale times of the start.
    void Weiter()
    {
        aktiv_ = false;
        antwortDa_ = false;
    }
    // The question of `wer` was answered at `jetzt`, on a line whose stale time is `fristMs`;
    // `da`: when the answer was there (it may have been held a moment before it was taken). The
    // wait runs from `jetzt`, bytes behind it are timed from `da`: a stray trails the answer from
    // its arrival, not from the moment it was taken.
    void Beantwortet(uint64_t jetzt, uint32_t fristMs, const void* wer = nullptr, uint64_t da = ~uint64_t(0))
    {
        beginnen(jetzt, fristMs, wer);
        antwort_ = da <= jetzt ? da : jetzt;
        antwortDa_ = true;
        // The line was quiet behind the answer from its arrival (else it was refused): the wait
        // runs from there, so an answer held still (Still) does not pay it twice.
        seit_ = antwort_;
    }
    // A reply of `wer` was refused at `jetzt`: the line learns from it, and the next question
    // waits for a quiet line all the same (the rest of it may still come). `da`: when the reply
    // was there whole before the bytes behind it came: they are timed from there.
    void Verworfen(uint64_t jetzt, uint32_t fristMs, const void* wer = nullptr, uint64_t da = ~uint64_t(0))
    {
        beginnen(jetzt, fristMs, wer);
        verworfen_ = true;
        // Which of its bytes answered nothing is not known: the wait learns from the delay behind
        // the last answer taken (a stray ahead of the reply trails that answer) and from the
        // delay behind the reply's arrival; the floor only from the latter, which they surely
        // showed (the former may be the device's own answer time).
        lernen(jetzt, antwortDa_ && jetzt >= antwort_ ? antwort_ : ~uint64_t(0), da > jetzt);
        if (da <= jetzt)
            lernen(jetzt, da, true);
    }
    // A reply that ends nothing (a twin) came at `jetzt`: what trails it must not head the next
    // answer either.
    void Ruhe(uint64_t jetzt, uint32_t fristMs, const void* wer = nullptr) { beginnen(jetzt, fristMs, wer); }

    // Bytes that answer nothing came at `jetzt`: the wait grows to twice their delay behind the
    // last answer taken (before any, to its most), and never shrinks below that delay again.
    // `zwilling`: the reply to another ask of the answered question: the wait learns from it
    // (bytes alone cannot tell it from a stray), the hold and the floor do not (a question asked
    // again owes it).
    void Lernen(uint64_t jetzt, bool zwilling = false)
    {
        lernen(jetzt, antwortDa_ && jetzt >= antwort_ ? antwort_ : ~uint64_t(0), !zwilling);
    }
    // Whether an answer that was there at `da` (complete, nothing behind it) has had the line
    // quiet behind it long enough at `jetzt` to be taken: as long as the line has shown bytes to
    // trail answers (Ruhe). A line that has shown none holds nothing.
    bool Still(uint64_t jetzt, uint64_t da) const { return !gezeigt_ || jetzt < da || jetzt - da >= Ruhe(); }
    // Whether bytes there at `jetzt` trail a refused reply (within the wait behind it): they
    // belong to it and answer nothing, though its question is still held.
    bool Schleppt(uint64_t jetzt) const
    {
        return aktiv_ && verworfen_ && jetzt >= seit_ && jetzt - seit_ <= Ruhe();
    }
    // Such bytes were dropped at `jetzt`: the line learns from them, and the quiet starts anew.
    void Nachgelaufen(uint64_t jetzt)
    {
        Lernen(jetzt);
        seit_ = jetzt;
    }
    // `wer` looks at `jetzt`, with `gelesen` when bytes arrived (and were dropped) since the last
    // look: true when its next question may go, which ends the wait.
    bool Ruhig(uint64_t jetzt, bool gelesen, const void* wer = nullptr)
    {
        if (!aktiv_)
            return true;
        if (jetzt < seit_)
            seit_ = antwort_ = jetzt; // a clock that went back: from now
        if (wer != wer_)
            wartet_ = true;
        if (gelesen) {
            Lernen(jetzt);
            seit_ = jetzt;
            return false;
        }
        if (jetzt - seit_ < Ruhe())
            return false;
        if (wer == wer_ && wartet_) {
            wartet_ = false; // the other's turn; should it not come, the next look goes
            return false;
        }
        aktiv_ = false;
        if (!nachlauf_) {
            const uint32_t weniger = Ruhe() * 15 / 16;
            RuheMs = weniger > boden_ ? weniger : boden_;
        }
        return true;
    }
    bool Aktiv() const { return aktiv_; }
    // The wait now: what the line showed, at most a fifth of the stale time, never below the
    // longest delay a byte has shown behind an answer on this line.
    uint32_t Ruhe() const
    {
        const uint32_t r = RuheMs < hoechst_ ? RuheMs : hoechst_;
        return r > boden_ ? r : boden_;
    }

    uint32_t RuheMs = kUnbekannt; // the wait the line shows it needs

private:
    static constexpr uint32_t kUnbekannt = ~uint32_t(0);
    // Bytes at `jetzt` behind a reply that was there at `hinter` (~0: none known); `boden`: they
    // surely answer nothing, so the line has shown them, and their delay is the floor's.
    void lernen(uint64_t jetzt, uint64_t hinter, bool boden)
    {
        nachlauf_ = true;
        gezeigt_ = gezeigt_ || boden;
        const bool bezug = hinter <= jetzt;
        const uint64_t doppelt = bezug ? 2 * (jetzt - hinter) : hoechst_;
        const uint32_t jetzig = RuheMs < hoechst_ ? RuheMs : hoechst_;
        if (doppelt > jetzig)
            RuheMs = doppelt < hoechst_ ? uint32_t(doppelt) : hoechst_;
        // Only a delay behind a reply is known; bytes with none before them tell none.
        if (boden && bezug && jetzt - hinter > boden_)
            boden_ = jetzt - hinter < hoechst_ ? uint32_t(jetzt - hinter) : hoechst_;
    }
    void beginnen(uint64_t jetzt, uint32_t fristMs, const void* wer)
    {
        hoechst_ = fristMs / 5;
        aktiv_ = true;
        verworfen_ = false;
        nachlauf_ = false;
        wartet_ = false;
        seit_ = jetzt;
        wer_ = wer;
    }
    uint64_t seit_ = 0;    // the reply, or the last bytes behind it
    uint64_t antwort_ = 0; // the last answer taken
    const void* wer_ = nullptr; // whose reply began the wait
    uint32_t hoechst_ = 0;
    uint32_t boden_ = 0; // the longest delay a byte has shown behind an answer (at most hoechst_)
    bool gezeigt_ = false; // the line has shown a byte that answers nothing
    bool aktiv_ = false;
    bool verworfen_ = false; // the wait began with a refused reply
    bool antwortDa_ = false; // an answer was taken since the run started
    bool nachlauf_ = false;  // bytes came behind this reply
    bool wartet_ = false;    // another driver of the line looked meanwhile
};

// The moment an answer is held before it is taken: a stray byte that came ahead of the real
// answer is then still followed by it, and both are refused. An answer is taken no sooner after
// its last ask than the device's last reply took and a quarter more (from the ask to the reply's
// last byte, on the high-resolution counter; only replies to a question asked once that stood
// their moment count), at least 0.1 ms and at most `SpaetMs`, the lateness the device is allowed:
// a device that answered late is held that long, so a stray that comes while its next answer is
// on its way is followed by that answer. A device that answers faster than before pays that once,
// for its first faster answer; a run start forgets it, so does an ask more than the tolerated
// lateness after the last reply taken, and a reply the program read late (its steps stalled) is
// not timed. An answer read late (the program stalled) is taken at once: anything ahead of it
// would have come with it.
class TAntwortHalt {
public:
    uint32_t SpaetMs = 2000; // the lateness the device is allowed: no answer is held longer

    // An ask went out at counter `zaehler`.
    void Gefragt(int64_t zaehler)
    {
        gefragt_ = zaehler;
        messen_ = true;
    }
    // The answer is complete; true once it may be taken at `zaehler` (counts of `frequenz` a
    // second), which ends the hold. The first look after it is complete begins it. `messen`:
    // its time tells how long the device takes (the reply to a question asked once: of one asked
    // again nobody knows which ask it answers, and a twin may have waited behind the answer while
    // that was held).
    // `still`: the line has been quiet behind it as long as it shows bytes to trail answers
    // (TNachlaufRuhe::Still); until then it is held as well.
    bool Reif(int64_t zaehler, int64_t frequenz, bool messen = true, bool still = true)
    {
        if (!haelt_) {
            haelt_ = true;
            probe_ = zaehler > gefragt_ ? zaehler - gefragt_ : 0;
        }
        if (zaehler < gefragt_)
            gefragt_ = zaehler; // a clock that went back: from now
        if (!still || zaehler - gefragt_ < Moment(frequenz))
            return false;
        haelt_ = false;
        if (messen_ && messen) {
            dauer_ = probe_;
            gemessen_ = zaehler;
        }
        return true;
    }
    bool Haelt() const { return haelt_; }
    // The answer held was refused, or its question asked again.
    void Ende() { haelt_ = false; }
    // The driver looks at its question or its answer at tick `jetzt` (ms). A gap of kStockMs or
    // more since its last look is a stall of the program: the reply to the ask out may have
    // waited unread meanwhile, so its time tells nothing of the device.
    void Blick(uint64_t jetzt)
    {
        if (jetzt > blick_ && jetzt - blick_ >= kStockMs)
            messen_ = false;
        blick_ = jetzt;
    }
    // At a run start: what the device's replies took in the last run says nothing of now (a
    // healthy device is read at its own pace from the start), and the reply to an ask of the
    // last run tells nothing either: the stop lies between.
    void Vergessen()
    {
        dauer_ = 0;
        messen_ = false;
    }
    // The hold in counts of `frequenz` a second, from the ask.
    int64_t Moment(int64_t frequenz) const
    {
        const int64_t wenigstens = frequenz / 10000, hoechstens = frequenz / 1000 * int64_t(SpaetMs);
        if (gefragt_ - gemessen_ > hoechstens)
            return wenigstens; // no reply lately: nothing to go by
        // A quarter more: an answer a little slower than the last, or read a look later than a
        // stray ahead of it, is still followed by it.
        const int64_t mit = dauer_ + dauer_ / 4;
        return mit < wenigstens ? wenigstens : mit > hoechstens ? hoechstens : mit;
    }

private:
    int64_t gefragt_ = 0, probe_ = 0, dauer_ = 0;
    int64_t gemessen_ = 0; // when dauer_ was taken: older than the tolerated lateness, it is no more
    uint64_t blick_ = ~uint64_t(0); // the driver's last look (Blick)
    bool haelt_ = false;
    bool messen_ = true; // the ask out is of this run, and no stall came since
    static constexpr uint64_t kStockMs = 100; // a gap between steps that counts as a stall
};

// Whose question holds a line (one per port object or module). While a driver holds it, no other
// driver on the line asks: a late reply to the held question must not pass for another's answer.
class TLeitungsZug {
public:
    bool Frei(const void* wer) const { return !halter_ || halter_ == wer; }
    bool Gehalten() const { return halter_ != nullptr; }
    void Nehmen(const void* wer) { halter_ = wer; }
    void Abgeben(const void* wer)
    {
        if (halter_ == wer)
            halter_ = nullptr;
    }

private:
    const void* halter_ = nullptr;
};

// A question whose answer carries nothing that tells it from the answer to another question (no
// channel, no id): the invariant at the top of this file. A question is held from its first ask
// until every ask's reply has come or can no longer come.
//   - Asked once: over when its reply came, taken or refused.
//   - Not answered within its time (FristMs; for a device known to answer late, as late as it
//     answers with a quarter, at most SpaetMs): asked again, and again at each such time, until
//     SpaetMs after its first ask. Once asked more than once, it is held until SpaetMs after its
//     last ask, whatever comes: its twins cannot be told from stray bytes. Once answered, it is
//     not asked again (each ask would push that end on).
//   - A refused reply (at least the answer's length came, and the check failed or more came)
//     stands for none: its ask stays out. The question is asked again at once, while refusals
//     last less than a stale time, else asked no more; either way held until its last ask's
//     reply can no longer come, unless a checked answer and every reply came. A piece shorter
//     than an answer is none either.
// What the replies showed is told once the question is over: a reply lost (an ask again answered
// and no twin by the end), or the device late (every ask answered, the first late).
class TNachfrage {
public:
    enum class TStand : uint8_t {
        Frei,     // no question held: the next one may go out
        Wartet,   // an ask is out, its answer awaited
        Nochmal,  // given up or refused: the same question goes out again before any other
        Zwillinge // answered, or asked no more: replies of its asks may still come, nothing is asked
    };
    // How the answer taken stands: in time, late, or, for a question asked more than once, not
    // known until its twins came or can no longer come.
    enum class TArt : uint8_t { Rechtzeitig, Spaet, Offen };

    TNachfrage(uint32_t fristMs, uint32_t spaetMs, bool gerahmt = false)
        : FristMs(fristMs), SpaetMs(spaetMs), Gerahmt(gerahmt)
    {
    }
    uint32_t FristMs;
    uint32_t SpaetMs;
    // Replies are whole frames found by their own start and end and checked (a command byte in
    // them): no stray byte passes for one. Then a question whose every ask's reply has come is
    // over at once; no twin is awaited that can no longer come.
    bool Gerahmt = false;
    // Replies of a fixed length that a device sends whole, in order: a question whose every
    // ask's reply came, none of them refused (no byte that answers nothing showed meanwhile), is
    // over at once. A device that takes its outputs only with a question (each output frame one
    // more ask of the held question) is read on between output changes so. In order, a twin is
    // the reply to a later ask than the answer's: the driver applies it (the asked channel stays
    // live while outputs keep the question held).
    bool Zaehlen = false;
    // Replies name their question (a checked frame with the command of the driver's one
    // question): whichever ask a reply answers, it is that question's reading, and replies come
    // in order, so the first one is the answer and ends the question at once. A later one answers
    // the next ask, or comes while none is out and is dropped; nothing waits behind an answer,
    // and a lost reply costs one stale time (and goes untold: no later reply is awaited).
    bool Benannt = false;

    // The state at `jetzt`; a question whose replies can no longer come ends here.
    TStand Stand(uint64_t jetzt)
    {
        if (stand_ != TStand::Frei && gefragt_ > 0 && (vorbei(jetzt, letzte_ + SpaetMs) || alleGekommen()))
            ende();
        return stand_;
    }
    bool Gehalten() const { return stand_ != TStand::Frei; }
    int Frage() const { return frage_; }
    // Whether `frage` may be asked now: no question held, or it is the held one, due again.
    bool Darf(int frage, uint64_t jetzt)
    {
        const TStand s = Stand(jetzt);
        return s == TStand::Frei || (s == TStand::Nochmal && frage == frage_);
    }
    // The tick of the last ask.
    uint64_t Zuletzt() const { return letzte_; }
    // Asks of the held question so far, and those whose reply has not come.
    int Gefragt() const { return gefragt_; }
    // How often the held question was given up (its ask unanswered in its time).
    int Aufgaben() const { return aufgaben_; }
    int Offen() const { return gefragt_ > gekommen_ ? gefragt_ - gekommen_ : 0; }
    // A reply now is late: the held question's ask got no answer within FristMs. Asked before
    // Antwort, which may end the question.
    bool Spaet() const { return stand_ != TStand::Frei && aufgegeben_; }

    // An ask of `frage` went out: a new question when none is held, else the held one again.
    void Gefragt(int frage, uint64_t jetzt)
    {
        if (stand_ == TStand::Frei) {
            frage_ = frage;
            anfang_ = jetzt;
            verweigert_ = 0;
            aufgaben_ = 0;
            frisch(jetzt);
        } else if (!beantwortet_ && gekommen_ >= gefragt_) {
            frisch(jetzt); // every reply came refused: a new ask, nothing of the old out
        }
        ++gefragt_;
        letzte_ = jetzt;
        stand_ = beantwortet_ ? TStand::Zwillinge : TStand::Wartet; // answered: its reply is a twin
    }
    // Whether the ask out is past its time now: Abgelaufen would give it up.
    bool Faellig(uint64_t jetzt) const { return stand_ == TStand::Wartet && vorbei(jetzt, letzte_ + frist()); }
    // True once when the ask out got no answer in its time: the question is asked again, or,
    // SpaetMs after its first ask, asked no more. Past FristMs a reply is late all the same.
    bool Abgelaufen(uint64_t jetzt)
    {
        if (stand_ != TStand::Wartet || !vorbei(jetzt, letzte_ + FristMs))
            return false;
        aufgegeben_ = true;
        if (!vorbei(jetzt, letzte_ + frist()))
            return false;
        ++aufgaben_;
        stand_ = vorbei(jetzt, anfang_ + SpaetMs) ? TStand::Zwillinge : TStand::Nochmal;
        return true;
    }
    // An accepted reply of the held question at `jetzt`: true for its answer (the driver applies
    // it), false for a twin (dropped, never applied: it may be older; but see Zaehlen).
    // `zaehlt`: false for a twin that may be a copy of the reply before it (a reply doubled) or
    // strays of a reply's length: where every ask's reply ends the question (Zaehlen), it counts
    // for none, and the question waits on for that ask's reply (a guess costs time).
    bool Antwort(uint64_t jetzt, bool zaehlt = true)
    {
        if (Benannt) {
            // Asked more than once, nobody knows whether the first ask's reply was late or lost:
            // nothing is told of it (the later replies that would tell are not awaited).
            art_ = gefragt_ > 1 ? TArt::Offen : aufgegeben_ ? TArt::Spaet : TArt::Rechtzeitig;
            freigeben();
            return true;
        }
        if (beantwortet_ && !zaehlt && Zaehlen)
            return false;
        ++gekommen_;
        if (beantwortet_) {
            if (gekommen_ == gefragt_ && !spaetGesagt_ && verweigert_ == 0) {
                // Every ask answered: the answer taken was the first ask's, late. (Beside refused
                // bytes a stray may pass for a twin: nothing is told then.)
                spaetGesagt_ = spaetGezeigt_ = true;
                langsamer(antwortUm_ - erste_);
            }
            if (alleGekommen())
                ende();
            return false;
        }
        beantwortet_ = true;
        antwortUm_ = jetzt < erste_ ? erste_ : jetzt;
        if (gefragt_ > 1) {
            art_ = TArt::Offen;
            stand_ = TStand::Zwillinge;
            return true;
        }
        // Late when its ask was past its stale time: a reply read late after a stall of the
        // program came in time (the frame gives nothing up while a reply waits).
        art_ = aufgegeben_ ? TArt::Spaet : TArt::Rechtzeitig;
        if (aufgegeben_)
            langsamer(antwortUm_ - erste_);
        else
            langsam_ -= langsam_ / 16;
        ende();
        return true;
    }
    // How the last answer taken stands.
    TArt Art() const { return art_; }
    // A reply now is a twin of the answer taken: the driver drops it.
    bool Zwilling() const { return stand_ != TStand::Frei && beantwortet_; }
    // A reply of the held question refused at `jetzt`; `ganz`: at least an answer's length came
    // (a piece is no reply: its ask stays out).
    void Verworfen(uint64_t jetzt, bool ganz = true)
    {
        if (stand_ == TStand::Frei)
            return;
        ++verweigert_;
        if (!ganz)
            return;
        // Refused bytes are no reply: they may have been strays ahead of it, and the real reply
        // may yet come. Only a checked frame of its own (Gerahmt) is that ask's reply, spoiled.
        if (Gerahmt)
            ++gekommen_;
        else
            ++abgelehnt_;
        if (beantwortet_)
            return; // twins awaited
        if (Gerahmt && gekommen_ < gefragt_)
            return; // other asks' replies may still come
        // Refused for a stale time: asked no more; held until its last ask's reply can no
        // longer come (Stand), or over at once where every ask's reply came.
        if (vorbei(jetzt, anfang_ + FristMs))
            Gerahmt ? ende() : void(stand_ = TStand::Zwillinge);
        else
            stand_ = TStand::Nochmal;
    }
    // Whether an output frame may ask the held question `frage` again now (a device that takes
    // its outputs only with a question). While at most one ask is out, and until SpaetMs after
    // the question's first ask, it may: its reply is one more of the same question's. With two
    // out it waits for their replies (about the device's answer time), so outputs faster than
    // the device answers never keep a question from ending by its count. Past SpaetMs each such
    // ask would hold the others for ever, so the frame waits until the question is over (SpaetMs
    // after its last ask, or every reply come) and goes as a question of its own.
    bool AusgabeDarf(int frage, uint64_t jetzt)
    {
        if (Stand(jetzt) == TStand::Frei || frage != frage_ || Offen() >= 2)
            return false;
        return !vorbei(jetzt, anfang_ + SpaetMs);
    }
    // Replies of the held question refused so far.
    bool Verweigert() const { return stand_ != TStand::Frei && verweigert_ > 0; }
    // Whether `rest` bytes waiting behind an answer of `laenge` bytes may be the replies the
    // question's other asks still owe, whole (a stall of the program let them come together).
    // Once a reply of the question was refused, nothing behind an answer counts as one.
    bool ZwillingeDahinter(int32_t rest, int laenge) const
    {
        return Gehalten() && verweigert_ == 0 && laenge > 0 && rest % laenge == 0 && rest <= (Offen() - 1) * laenge;
    }
    // Until when replies to the asks out may still come; 0 with none out. The next run keeps it
    // (Fortsetzen).
    uint64_t OffenBis() const
    {
        return stand_ != TStand::Frei && (Offen() > 0 || gefragt_ > 1) ? letzte_ + SpaetMs : 0;
    }
    // Once after a question ended: replies of its asks that never came though it was answered.
    int Verloren()
    {
        const int n = verloren_;
        verloren_ = 0;
        return n;
    }
    // Once after the twins of an answer showed it late.
    bool SpaetGezeigt()
    {
        const bool s = spaetGezeigt_;
        spaetGezeigt_ = false;
        return s;
    }
    // At a run start: a question the last run left out stays held (its replies may still come).
    // `behalten`: the port kept what came over the stop, so the ask out keeps its time and what
    // waits is judged before anything is asked; nothing here restarts a wait. Else the replies
    // that came while the run was stopped were emptied with the port's queues: one not yet
    // answered may be asked again at once, and what does not come of it is no longer told as lost
    // (the device may well have answered).
    void Fortsetzen(uint64_t jetzt, bool behalten = false)
    {
        // Asked no more SpaetMs after its first ask, as without the stop: each ask pushes the
        // end of the wait, so stops and starts must not keep the others waiting for ever.
        if (Stand(jetzt) == TStand::Wartet && !behalten)
            stand_ = vorbei(jetzt, anfang_ + SpaetMs) ? TStand::Zwillinge : TStand::Nochmal;
        unterbrochen_ = Gehalten() && !behalten;
        verloren_ = 0;
        spaetGezeigt_ = false;
    }
    // On another line: nothing held. What the device showed of its lateness stays.
    void Neustart()
    {
        freigeben();
        verloren_ = 0;
        spaetGezeigt_ = false;
    }

private:
    static bool vorbei(uint64_t jetzt, uint64_t bis) { return jetzt >= bis; }
    bool alleGekommen() const
    {
        return beantwortet_ && gekommen_ >= gefragt_ && (Gerahmt || (Zaehlen && verweigert_ == 0));
    }
    void frisch(uint64_t jetzt)
    {
        erste_ = jetzt;
        gefragt_ = gekommen_ = abgelehnt_ = 0;
        beantwortet_ = aufgegeben_ = spaetGesagt_ = unterbrochen_ = false;
    }
    void ende()
    {
        // Asks whose reply never came; one refused came, spoiled or astray: no loss to tell.
        if (beantwortet_ && gekommen_ + abgelehnt_ < gefragt_ && !unterbrochen_)
            verloren_ += gefragt_ - gekommen_ - abgelehnt_;
        freigeben();
    }
    void freigeben()
    {
        stand_ = TStand::Frei;
        gefragt_ = gekommen_ = abgelehnt_ = 0;
        beantwortet_ = aufgegeben_ = unterbrochen_ = false;
    }
    void langsamer(uint64_t l)
    {
        if (l > langsam_)
            langsam_ = l;
    }
    // How long an ask waits before it is asked again: a stale time, or for a device known to
    // answer late, as late as it answered with a quarter (at least an eighth of a stale time) as
    // margin, at most SpaetMs.
    uint64_t frist() const
    {
        if (langsam_ <= FristMs)
            return FristMs;
        const uint64_t f = langsam_ + (langsam_ / 4 > FristMs / 8 ? langsam_ / 4 : FristMs / 8);
        return f < SpaetMs ? f : SpaetMs;
    }

    TStand stand_ = TStand::Frei;
    TArt art_ = TArt::Rechtzeitig;
    int frage_ = -1;
    int gefragt_ = 0, gekommen_ = 0; // asks of the held question, replies come (taken, twins; refused frames)
    int abgelehnt_ = 0;              // replies refused that stand for none (not Gerahmt)
    int verweigert_ = 0;             // replies of the held question refused
    int aufgaben_ = 0;               // its give-ups
    int verloren_ = 0;               // to tell: replies that never came of a question answered
    bool beantwortet_ = false;
    bool aufgegeben_ = false; // an ask went unanswered past FristMs: a reply now is late
    bool spaetGesagt_ = false, spaetGezeigt_ = false;
    bool unterbrochen_ = false; // a stop came between its asks and now: replies may have been emptied
    uint64_t anfang_ = 0; // the question's first ask
    uint64_t erste_ = 0;  // the first ask since the question's last refused reply
    uint64_t letzte_ = 0, antwortUm_ = 0;
    // The lateness of the device's late answers; fades by a sixteenth with every answer in time.
    uint64_t langsam_ = 0;
};

// RestVerwerfen for the answer to a question asked more than once (TNachfrage): the replies its
// other asks still owe may already wait behind it when a stall of the program let them come
// together (TNachfrage::ZwillingeDahinter). They stay queued, each read as a reply of its own.
// Anything else behind it refuses the answer, as RestVerwerfen does.
inline bool RestVerwerfen(TCate& c, const TNachfrage& frage, int laenge)
{
    const int32_t rest = c.InQueLen();
    if (rest <= 0)
        return false;
    if (frage.ZwillingeDahinter(rest, laenge))
        return false;
    c.FlushInQue();
    return true;
}

// Whether a port object has had new data since the last look. Asking its queue is a system call:
// an idle step asks only after new arrivals, on another port, or when a look is due anyway (bytes
// were left, or a wait begins afresh).
class TAnkunftsWache {
public:
    bool Neu(const TCate& c)
    {
        const uint32_t ankuenfte = c.Ankuenfte();
        if (!nachsehen_ && ankuenfte == gesehen_ && &c == quelle_)
            return false;
        gesehen_ = ankuenfte;
        quelle_ = &c;
        nachsehen_ = false;
        return true;
    }
    void Nachsehen(bool ja = true) { nachsehen_ = ja; }

private:
    bool nachsehen_ = true;
    uint32_t gesehen_ = 0;
    const TCate* quelle_ = nullptr;
};

// The bytes of one answer, collected over steps from a port object that never blocks. The answer
// is complete at `laenge` bytes or, with a terminator, at the first byte equal to it. Bytes past
// the capacity are dropped and the answer counts as complete and overlong (Ueberlang), which a
// driver treats like a failed check.
class TAntwortPuffer {
public:
    explicit TAntwortPuffer(int kapazitaet = 256) : puffer_(size_t(kapazitaet)) {}

    // Before each request: empty, expecting `laenge` bytes (0: up to the terminator).
    void Erwarte(int laenge, int terminator = -1)
    {
        anzahl_ = 0;
        laenge_ = laenge < int(puffer_.size()) ? laenge : int(puffer_.size());
        terminator_ = terminator;
        ueberlang_ = false;
        fertig_ = false;
        wache_.Nachsehen();
    }
    // Takes what the port object holds (nothing when closed or empty); true when complete. Only
    // as many bytes as the answer still needs are read, so a following frame stays queued.
    bool Sammle(TCate& c)
    {
        if (fertig_)
            return true;
        if (!wache_.Neu(c))
            return false;
        const int32_t wartend = c.InQueLen();
        if (wartend <= 0)
            return false;
        if (laenge_ > 0) {
            const int frei = laenge_ - anzahl_;
            const int32_t n = wartend < frei ? wartend : frei;
            const int32_t gelesen = c.Read(puffer_.data() + anzahl_, n);
            anzahl_ += gelesen;
            gelesen_ += uint32_t(gelesen);
            fertig_ = anzahl_ >= laenge_;
            wache_.Nachsehen(!fertig_ && n < wartend);
            return fertig_;
        }
        // Up to the terminator: byte by byte, so nothing after it is taken.
        for (int32_t i = 0; i < wartend; ++i) {
            uint8_t b;
            if (c.Read(&b, 1) != 1)
                break;
            ++gelesen_;
            if (anzahl_ < int(puffer_.size()))
                puffer_[size_t(anzahl_++)] = b;
            else
                ueberlang_ = true;
            if (int(b) == terminator_ || ueberlang_) {
                fertig_ = true;
                break;
            }
        }
        return fertig_;
    }
    // Empty again, expecting the same (a piece dropped).
    void Neu() { Erwarte(laenge_, terminator_); }
    bool Fertig() const { return fertig_; }
    bool Ueberlang() const { return ueberlang_; }
    const uint8_t* Daten() const { return puffer_.data(); }
    int Anzahl() const { return anzahl_; }
    // Bytes read since construction: whether it took any since a look.
    uint32_t Gelesen() const { return gelesen_; }

private:
    std::vector<uint8_t> puffer_;
    int anzahl_ = 0;
    int laenge_ = 0;
    int terminator_ = -1;
    uint32_t gelesen_ = 0;
    bool ueberlang_ = false;
    bool fertig_ = false;
    TAnkunftsWache wache_;
};
