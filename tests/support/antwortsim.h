#pragma once
// A seeded run of whole drivers whose devices answer without naming the question (one byte, or a
// frame of fixed length without channel or address), on an in-memory line with a fake clock, the
// same for the same seed: the drivers step on this thread, and the port's event thread is waited
// for after every arrival, as a pass on a real line comes long after it. A device model per row
// of the table answers every question after a lateness, and the faults of an episode (late,
// jittered, turning, beyond the tolerance; lost answers; stray bytes behind answers, with slower
// answers, noise, junk before, doubled and split replies; stops and starts; outputs at any pace;
// two drivers on one line) are drawn from its seed. Every byte on the line is tagged with where it
// comes from (the answer to the k-th ask of a question, a stray, noise), and after every step each
// value a driver shows must be one the device sent as the answer to that very question. A stop
// never discards a reply. Once the faults end, every question is answered again within the
// tolerated lateness and HeilFristen stale times; after a later stop and start with the device
// on time, within HeilFristen stale times.
//
// A failure names its row and seed; to replay one episode and print its byte timeline:
//   TESSEL_ANTWORTSIM_REIHE=<row> TESSEL_ANTWORTSIM_SAAT=<seed> TESSEL_ANTWORTSIM_ZEIGEN=1 <program>
// TESSEL_ANTWORTSIM_EPISODEN sets the episodes per row (the long run: millions), TESSEL_ANTWORTSIM_AB
// the number of the first, so that runs side by side take apart ranges.

#include <cstdint>
#include <string>
#include <vector>

namespace antwortsim {

// The devices, one row each.
struct Reihe;
const std::vector<const Reihe*>& reihen();
std::string reihenName(const Reihe& r);
// Episodes of the row in a test run (the rows cost differently: a stale time of 100 ms or 2 s).
uint64_t episodenImTest(const Reihe& r);
// By name (case-insensitive, a prefix is enough) or index; nullptr when none fits.
const Reihe* reiheNach(const std::string& name);

// The cost allowed once faults end: the tolerated lateness (one ask still out may yet be
// answered), then two stale times to ask every question again and take its answer, and what the
// row adds of its own (a port shown silent asked again only after a pause of its own).
constexpr uint32_t HeilFristen = 2;

struct Ergebnis {
    bool falsch = false;      // a value that was no answer to its question, or no answer in time
    enum class Art {
        Keine,
        Wert,   // a value shown that the device never sent as that question's answer
        Kosten, // after the faults, a question not answered again within the bound
        Stop,   // a stop or start discarded a reply waiting
        Start,  // with the device on time, a question not answered within two stale times of a start
    } art = Art::Keine;
    // The bytes the driver got could as well have come from a mix in which they were the answer
    // (a lone stray where a one-byte answer never came): no matching can tell, so not judged.
    bool ausgelassen = false;
    std::string fehler;       // one line: what went wrong, when
    // Art::Wert that only the wait for a one-byte answer "no sooner than the device's answers have
    // lately taken" tells (the last answer's lateness, at most the tolerated one): without it, an
    // honest device could have sent those bytes as the answer.
    bool nurSpaeteWarten = false;
    std::string stopVerwarf;  // a stop or start discarded a reply (counted apart, the run goes on)
    std::string mischung;     // the episode's faults
    uint64_t heilMs = 0;      // from the end of the faults until every question was answered again
    uint64_t startMs = 0;     // after a later stop and start with the device on time, until every question was answered
    uint64_t grenzeMs = 0;    // what it may cost: tolerated lateness + HeilFristen stale times + the row's own
    uint64_t schritte = 0;    // passes run
    std::string zeitleiste;   // with zeigen: every byte on the line, every ask, stop and value
};

// One episode of `r` from `saat`; `gesund`: a device without faults (prompt answers, no stops),
// which the kit itself must never find wrong; with `stops` as well, the operator stops and starts
// it all the same (at any moment, with a reply waiting or not). After the faults (and the cost
// they leave), the operator stops and starts the run once with the device on time (not with
// `gesund` alone); in every other episode a start stopped at once comes between.
Ergebnis episode(const Reihe& r, uint64_t saat, bool zeigen = false, bool gesund = false, bool stops = false);

// The environment's replay and size settings.
struct Einstellung {
    const Reihe* reihe = nullptr; // TESSEL_ANTWORTSIM_REIHE: only this row
    bool saatGesetzt = false;     // TESSEL_ANTWORTSIM_SAAT: only this seed
    uint64_t saat = 0;
    uint64_t episoden = 0;        // TESSEL_ANTWORTSIM_EPISODEN (0: the caller's default)
    uint64_t ab = 0;              // TESSEL_ANTWORTSIM_AB: the first episode's number (long runs split)
    bool zeigen = false;          // TESSEL_ANTWORTSIM_ZEIGEN
};
Einstellung ausUmgebung();
// The command that replays one episode with its timeline.
std::string wiederholung(const Reihe& r, uint64_t saat);

// Installs what the drivers need once per process (the driver table, the translations).
void vorbereiten();

} // namespace antwortsim
