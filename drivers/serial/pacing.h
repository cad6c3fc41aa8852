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
//   TLeitungsZug    whose question holds a line that several drivers share
//   TNachfrage      a question whose answer carries nothing of it, asked again until answered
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
    Spaet,     // its answers come, but after their question was given up (TNachfrage)
    Stumm      // no answer, or only refused ones
};

// Whether a device answers. Only an accepted answer counts: one that arrives but is refused
// (garbage, wrong length, failed check, too late for its request) is no answer; the driver's
// frame counts it.
// Refused answers for FristMs without an accepted one, or the driver's own time-out of a silent
// request, make the device silent (Stumm) until its next accepted answer. A driver that asks a
// question again until answered (TNachfrage) tells more: the first reply to a question given up
// shows a device that answers late (Spaet); while it does, a give-up is what it is known for, no
// outage. It is silent again only once a question stays unanswered past its tolerated lateness
// (or by refused answers), and answering once a question is answered in time. Every transition
// returns true once, so the driver logs one line for each change of state.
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
    // An accepted answer; `spaet`: a reply to a question given up (TNachfrage::Spaet). True when
    // the state changes: an outage ends, or the device is seen to answer late or in time again.
    bool Angenommen(bool spaet = false)
    {
        verweigert_ = false;
        return wechsel(spaet ? TAntwortZustand::Spaet : TAntwortZustand::Antwortet);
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
// little later: asked at once, the next question would take them as the head of its answer (a
// foreign value, or a good device refused until it counts as silent). So once a question is
// answered the next waits until the line has been quiet for RuheMs; what arrives meanwhile answers
// nothing and is dropped. RuheMs follows what the line shows: twice as late as bytes came behind an
// answer, and every answer with nothing behind it takes a sixteenth off, so a line that trails
// nothing soon asks as fast as without the wait. Until the line has shown anything (a run start)
// it is the most, a fifth of the stale time; bytes later than that pass for the next answer's
// head, where the driver's checks and the ask again (TNachfrage) are all that is left. The drivers
// of a line share it: once it is over, one that waited goes before the one whose answer began it,
// which would otherwise take the line again and again at its first step.
class TNachlaufRuhe {
public:
    // At a run start: nothing known of the line, nothing awaited.
    void Neustart()
    {
        aktiv_ = false;
        RuheMs = kUnbekannt;
    }
    // The question of `wer` was answered at `jetzt` (its twins too), on a line whose stale time is
    // `fristMs`.
    void Beantwortet(uint64_t jetzt, uint32_t fristMs, const void* wer = nullptr)
    {
        hoechst_ = fristMs / 5;
        if (RuheMs > hoechst_)
            RuheMs = hoechst_;
        aktiv_ = true;
        nachlauf_ = false;
        wartet_ = false;
        seit_ = jetzt;
        antwort_ = jetzt;
        wer_ = wer;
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
            const uint64_t doppelt = 2 * (jetzt - antwort_);
            if (doppelt > RuheMs)
                RuheMs = doppelt < hoechst_ ? uint32_t(doppelt) : hoechst_;
            nachlauf_ = true;
            seit_ = jetzt;
            return false;
        }
        if (jetzt - seit_ < RuheMs)
            return false;
        if (wer == wer_ && wartet_) {
            wartet_ = false; // the other's turn; should it not come, the next look goes
            return false;
        }
        aktiv_ = false;
        if (!nachlauf_)
            RuheMs = RuheMs * 15 / 16;
        return true;
    }
    bool Aktiv() const { return aktiv_; }

    uint32_t RuheMs = kUnbekannt; // the wait the line shows it needs

private:
    static constexpr uint32_t kUnbekannt = ~uint32_t(0);
    uint64_t seit_ = 0; // the answer, or the last bytes behind it
    uint64_t antwort_ = 0;
    const void* wer_ = nullptr; // whose answer began the wait
    uint32_t hoechst_ = 0;
    bool aktiv_ = false;
    bool nachlauf_ = false; // bytes came behind this answer
    bool wartet_ = false;   // another driver of the line looked meanwhile
};

// Whose question holds a line (one per port object or module). While a driver holds it, no other
// driver on the line asks: a late reply to the held question must not pass for another's answer.
class TLeitungsZug {
public:
    bool Frei(const void* wer) const { return !halter_ || halter_ == wer; }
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
// channel, no id). Given up after FristMs, it is asked again before any other question, until an
// answer comes; asked n times, n replies may come, so after the first the question keeps the turn
// until its twins came or their time is up, and a twin is dropped, never taken over the answer
// (it may be the older reply). The twins are awaited as late as the device shows it answers: the
// answer's lateness from the first ask, and after a give-up at least that of the device's recent
// replies (twins too), with a quarter as margin, at most SpaetMs; one known to answer late waits
// for its late replies. A device that has answered kVertrauen questions in a row at their first
// ask shows how fast it answers: a reply that then comes within that time of the ask again is
// the ask again's, the first reply was lost (Verlust), and a twin is awaited only that long, so a
// lost reply costs about a stale time; a reply to the next question that comes later than the
// device answers, while the twin of a late first reply could still come, is taken for that twin
// (Verdacht). A reply up to SpaetMs late thus answers the question it belongs to; a later one
// cannot be told from the next question's answer. A refused reply is no answer: nobody knows
// whether it was the reply or bytes before it, so the ask stays out as if nothing came (given up
// at its stale time and asked again, every ask's reply awaited). Asking stops SpaetMs after the
// first ask, so a silent device does not hold a shared line for ever.
class TNachfrage {
public:
    enum class TStand : uint8_t {
        Frei,     // no question held: the next one may go out
        Wartet,   // an ask is out, its answer awaited
        Nochmal,  // given up or refused: the same question goes out again before any other
        Zwillinge // answered, or no longer asked: replies to its other asks may come, nothing is asked
    };

    TNachfrage(uint32_t fristMs, uint32_t spaetMs) : FristMs(fristMs), SpaetMs(spaetMs) {}
    uint32_t FristMs;
    uint32_t SpaetMs;

    // The state at `jetzt`; a twin wait whose time is up ends here.
    TStand Stand(uint64_t jetzt)
    {
        // Never answered, and every ask got a refused reply: none is out any more.
        const bool verweigertAlle = !beantwortet_ && verweigerteZahl_ >= offen_;
        if (stand_ == TStand::Zwillinge && (offen_ <= 0 || verweigertAlle || vorbei(jetzt, bis_)))
            freigeben();
        return stand_;
    }
    bool Gehalten() const { return stand_ != TStand::Frei; }
    int Frage() const { return frage_; }
    // The tick of the last ask.
    uint64_t Zuletzt() const { return letzte_; }
    // Asks out and not yet answered or refused.
    int Offen() const { return offen_; }
    // A reply now is late: the held question's first ask got no answer in FristMs (it was given
    // up, or awaits the late reply of a device known to answer late). Asked before Beantwortet,
    // which may end the question.
    bool Spaet() const { return stand_ != TStand::Frei && aufgegeben_; }

    // An ask of `frage` went out: a new question when none is held, else the held one again.
    void Gefragt(int frage, uint64_t jetzt)
    {
        if (stand_ == TStand::Frei) {
            frage_ = frage;
            erste_ = jetzt;
            offen_ = 0;
            beantwortet_ = false;
            aufgegeben_ = false;
            verlust_ = false;
            verweigerteZahl_ = 0;
        }
        ++offen_;
        letzte_ = jetzt;
        stand_ = TStand::Wartet;
    }
    // Whether the ask out is past its time now: Abgelaufen would give it up.
    bool Faellig(uint64_t jetzt) const { return stand_ == TStand::Wartet && vorbei(jetzt, letzte_ + frist()); }
    // True once when the ask out got no answer in its time: the question is given up and asked
    // again, or, after asking for SpaetMs, awaits only its late replies. An ask's time is FristMs;
    // for a device known to answer late (its late answers showed it), as late as it answers, with
    // a margin: asked again sooner, each ask would only add a twin to wait for. Past FristMs, a
    // reply is late all the same.
    bool Abgelaufen(uint64_t jetzt)
    {
        if (stand_ != TStand::Wartet || !vorbei(jetzt, letzte_ + FristMs))
            return false;
        aufgegeben_ = true;
        if (!vorbei(jetzt, letzte_ + frist()))
            return false;
        if (vorbei(jetzt, erste_ + SpaetMs))
            zwillinge(jetzt);
        else
            stand_ = TStand::Nochmal;
        return true;
    }
    // An accepted answer to the held question; true for its first, false for a twin.
    bool Beantwortet(uint64_t jetzt)
    {
        if (Verdacht(jetzt)) {
            // The twin of the question before: its first reply was late, not lost. This ask stays out.
            langsam_ = verdachtSpaet_ > langsam_ ? verdachtSpaet_ : langsam_;
            if (gezeigt_ != kUnbekannt && verdachtSpaet_ > gezeigt_)
                gezeigt_ = verdachtSpaet_;
            schnellZahl_ = 0;
            verdachtBis_ = 0;
            return false;
        }
        const bool erste = !beantwortet_;
        uint64_t spaet = jetzt - (jetzt < erste_ ? jetzt : erste_); // at most this late
        if (erste) {
            verlust_ = false;
            zweifel_ = false;
            if (!aufgegeben_) {
                // Answered in time: one more in a row, as late as the slowest of them.
                schnell_ = schnellZahl_ == 0 || spaet > schnell_ ? spaet : schnell_;
                if (schnellZahl_ < kVertrauen)
                    ++schnellZahl_;
                langsam_ = 0;
            } else if (offen_ == 2 && schnellZahl_ >= kVertrauen && jetzt >= letzte_ &&
                       jetzt - letzte_ <= bereit() && 2 * bereit() < FristMs) {
                // As fast as the device answers, after the ask again: the reply to it.
                verlust_ = true;
                // Had the device turned late instead, the ask again's reply would come as late as
                // this one came after the first ask: till then, a reply later than the device
                // answers is that one (Verdacht).
                verdachtSpaet_ = spaet;
                verdachtBis_ = letzte_ + mitRand(spaet);
                spaet = jetzt - letzte_;
            } else {
                schnellZahl_ = 0;
                // Late at its only ask, or after asks again that got nothing: late. After one ask
                // again, only a twin tells a late reply from a lost one.
                if (offen_ == 2)
                    zweifel_ = true;
                else
                    langsam_ = spaet;
            }
            spaet_ = spaet;
        } else if (verlust_ || zweifel_) {
            // A twin: the answer taken was the first ask's, late.
            verdachtBis_ = 0;
            verlust_ = false;
            zweifel_ = false;
            schnellZahl_ = 0;
            langsam_ = spaet_ > langsam_ ? spaet_ : langsam_;
        }
        // What the device shows: the lateness of this reply (a twin's too), or that of the
        // replies before, fading by a sixteenth a question. Unknown, it may be as late as
        // tolerated.
        uint64_t vorher = gezeigt_ == kUnbekannt ? SpaetMs : gezeigt_;
        if (erste)
            vorher -= vorher / 16;
        gezeigt_ = spaet > vorher ? spaet : vorher;
        beantwortet_ = true;
        antwort(jetzt);
        return erste;
    }
    // A reply now is a twin of the answer taken: the driver drops it (Zwilling).
    bool Zwilling() const { return stand_ == TStand::Zwillinge && beantwortet_; }
    // The answer taken came as fast as the device answers after the ask again: the reply to the
    // first ask was lost, unless a twin still comes (it then shows a late reply).
    bool Verlust() const { return verlust_; }
    // A reply now may be the twin of the question before, whose reply was taken for lost: it
    // comes while that twin may still come and later than the device answers an ask. The driver
    // drops it as a twin (Zwilling), and Beantwortet shows the device late; the ask stays out.
    bool Verdacht(uint64_t jetzt) const
    {
        return stand_ == TStand::Wartet && !beantwortet_ && verdachtBis_ != 0 && jetzt < verdachtBis_ &&
               jetzt >= letzte_ && jetzt - letzte_ > bereit();
    }
    // A reply now is to be dropped as a twin: of the answer taken, or of the question before.
    bool Zwilling(uint64_t jetzt) const { return Zwilling() || Verdacht(jetzt); }
    // A reply to the held question that was refused. Whether it was the reply or bytes before it,
    // nobody knows, so it counts as no reply at all: the ask stays out, its reply awaited until its
    // stale time, then given up and asked again as after silence; answered, the twins are still
    // awaited. Asked no more and never answered, a question whose every ask got a refused reply
    // is over: a device that answers garbage costs SpaetMs, not twice that.
    void Verworfen(uint64_t)
    {
        ++verweigerteZahl_;
    }
    // A reply to the held question was refused (Verworfen).
    bool Verweigert() const { return stand_ != TStand::Frei && verweigerteZahl_ > 0; }
    // Whether `rest` bytes waiting behind an answer of `laenge` bytes may be the replies the
    // question's other asks still owe, whole. Once a reply of the question was refused, the device
    // sends bytes that are no reply: what comes with an answer may be more of them, so nothing
    // behind it counts as a twin (the answer is refused, its ask stays out, and its real reply
    // can only ever answer it).
    bool ZwillingeDahinter(int32_t rest, int laenge) const
    {
        return Gehalten() && verweigerteZahl_ == 0 && rest <= (offen_ - 1) * laenge;
    }
    // Until when replies to the asks out may still come; 0 with none out. A run that stops keeps
    // the line quiet till then at its next start, or a reply of the old run would answer the new.
    uint64_t OffenBis() const
    {
        if (stand_ == TStand::Frei || offen_ <= 0)
            return 0;
        return stand_ == TStand::Zwillinge ? bis_ : letzte_ + warten();
    }
    // At a run start or when the line opens again: nothing held. What the device showed of its
    // lateness stays: it is the same device.
    void Neustart() { freigeben(); }

private:
    static constexpr uint64_t kUnbekannt = ~uint64_t(0);
    static bool vorbei(uint64_t jetzt, uint64_t bis) { return jetzt >= bis; }
    void antwort(uint64_t jetzt)
    {
        if (offen_ > 0)
            --offen_;
        if (offen_ <= 0)
            freigeben();
        else
            zwillinge(jetzt);
    }
    // How long after an ask its reply may come: as late as this answer came (from the first
    // ask), or, once a reply went missing for a stale time or none came, as late as the device
    // shows (SpaetMs while unknown); with a quarter, at least an eighth of a stale time, as margin,
    // and at most SpaetMs. After a lost reply (Verlust), as soon as the device answers.
    uint64_t warten() const
    {
        if (verlust_)
            return bereit();
        uint64_t l = spaet_;
        if (!beantwortet_ || aufgegeben_) {
            if (gezeigt_ == kUnbekannt)
                return SpaetMs;
            l = gezeigt_; // the answer's lateness is in it
        }
        l = mitRand(l);
        return l < SpaetMs ? l : SpaetMs;
    }
    // A lateness with a quarter, at least an eighth of a stale time, as margin.
    uint64_t mitRand(uint64_t l) const { return l + (l / 4 > FristMs / 8 ? l / 4 : FristMs / 8); }
    // How soon after an ask the device answers, as its questions answered in a row showed it.
    uint64_t bereit() const { return mitRand(schnell_); }
    // How long an ask waits before it is given up.
    uint64_t frist() const
    {
        if (langsam_ == 0)
            return FristMs;
        const uint64_t f = mitRand(langsam_);
        return f < FristMs ? FristMs : f < SpaetMs ? f : SpaetMs;
    }
    // Twins are awaited that long after the last ask; replies of a question never answered
    // SpaetMs after it.
    void zwillinge(uint64_t)
    {
        stand_ = TStand::Zwillinge;
        bis_ = letzte_ + (beantwortet_ ? warten() : SpaetMs);
    }
    void freigeben()
    {
        stand_ = TStand::Frei;
        offen_ = 0;
        beantwortet_ = false;
        aufgegeben_ = false;
    }

    TStand stand_ = TStand::Frei;
    int frage_ = -1;
    int offen_ = 0;
    bool beantwortet_ = false;
    bool aufgegeben_ = false; // given up at least once
    int verweigerteZahl_ = 0; // replies refused
    uint64_t erste_ = 0, letzte_ = 0, bis_ = 0, spaet_ = 0;
    uint64_t gezeigt_ = kUnbekannt; // the lateness the device's answers show
    // Questions answered at their first ask in a row (up to kVertrauen), and the latest of those
    // answers: a device that answers in time shows how fast it does.
    static constexpr int kVertrauen = 8;
    int schnellZahl_ = 0;
    uint64_t schnell_ = 0;
    bool verlust_ = false; // the answer taken is the ask again's: the first reply was lost
    bool zweifel_ = false; // answered after one ask again: a lost reply or a late one
    // After a lost reply: till when the twin of a late one could still come, and how late it was.
    uint64_t verdachtBis_ = 0, verdachtSpaet_ = 0;
    uint64_t langsam_ = 0; // the lateness of the device's late answers; 0 while it answers in time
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
            anzahl_ += c.Read(puffer_.data() + anzahl_, n);
            fertig_ = anzahl_ >= laenge_;
            wache_.Nachsehen(!fertig_ && n < wartend);
            return fertig_;
        }
        // Up to the terminator: byte by byte, so nothing after it is taken.
        for (int32_t i = 0; i < wartend; ++i) {
            uint8_t b;
            if (c.Read(&b, 1) != 1)
                break;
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
    bool Fertig() const { return fertig_; }
    bool Ueberlang() const { return ueberlang_; }
    const uint8_t* Daten() const { return puffer_.data(); }
    int Anzahl() const { return anzahl_; }

private:
    std::vector<uint8_t> puffer_;
    int anzahl_ = 0;
    int laenge_ = 0;
    int terminator_ = -1;
    bool ueberlang_ = false;
    bool fertig_ = false;
    TAnkunftsWache wache_;
};
