// The answer table's cases of time: answers in time, late, jittered, beyond their tolerated
// lateness, lateness that turns, twins, lost answers, stalls of the program, stops and new starts
// while answers are late or were just refused, the adapter unplugged with answers on their way;
// and outputs that never wait for an answer. Each over every device of the table.

#include "tests/drivers/serialdev/antwortgeraete_testhelper.h"

#include <cctype>
#include <string>

namespace {

using namespace antwortfolge;

TEST_P(AntwortFolgeJe, AnswersInTimeAreTakenAndNothingRefused) { faelle({{TFgArt::Puenktlich}}); }

// Constantly late and jittered within the tolerated lateness: every answer lands on its question.
TEST_P(AntwortFolgeJe, LateAnswersLandOnTheirOwnQuestion)
{
    faelle({{TFgArt::Spaet, 0, 1, 5}, {TFgArt::Spaet, 0, 1, 10}, {TFgArt::Spaet, 0, 1, 20}, {TFgArt::Spaet, 0, 1, 30},
            {TFgArt::Spaet, 0, 1, 50}, {TFgArt::Zitter, 0, 1, 0, 20}, {TFgArt::Zitter, 0, 1, 10, 30}});
}

// Replies later than the tolerated lateness: once it passed, another question may go, so such a
// reply may land on it; the device shows silent or late meanwhile, and once its replies come in
// time again every channel is read and its own.
TEST_P(AntwortFolgeJe, AnswersBeyondTheToleratedLatenessShowAsSilenceOrLate)
{
    const int spaet = geraet().spaet;
    faelle({{TFgArt::Zitter, 0, 1, 10 * spaet + 10, 10 * spaet + 40, -1, 0, true}});
}

// Prompt for a while, then 1-2 stale times late, again and again; also with stray bytes behind
// the late answers, and with the first answer after each turn lost.
TEST_P(AntwortFolgeJe, LatenessThatTurnsKeepsEveryChannelItsOwn)
{
    faelle({{TFgArt::Wechsel}, {TFgArt::Wechsel, 2}, {TFgArt::WechselVerlust}});
}

TEST_P(AntwortFolgeJe, LateTwinNeverOverwritesTheNewerAnswer) { faelle({{TFgArt::Zwilling, 0, 1, 25}}); }

TEST_P(AntwortFolgeJe, StallWithTheAnswerWaitingIsNoSilence) { faelle({{TFgArt::Stau}}); }

// Escape and F9 while answers are late, right after the device turned late, and right after its
// first late reply was refused: a reply to the last run's question never answers the new run's.
TEST_P(AntwortFolgeJe, StopAndStartWhileAnswersAreLate)
{
    faelle({{TFgArt::Neustart}, {TFgArt::StopNachWende, 0, 0}, {TFgArt::StopNachWende, 0, 1}});
}

// The adapter unplugged while late answers are on their way: those that come once it is back
// answer only their own questions.
TEST_P(AntwortFolgeJe, ReplugWithAnswersOnTheirWay) { faelle({{TFgArt::Umstecken}}); }

// Lost now and then, after many answers, the first of a run: a loss costs time, never a value.
TEST_P(AntwortFolgeJe, LostAnswersCostTimeNeverAValue)
{
    faelle({{TFgArt::Verluste, 0, 5}, {TFgArt::Verluste, 0, 20}, {TFgArt::Verluste, 0, 30}, {TFgArt::Verluste, 0, 100},
            {TFgArt::ErsteVerloren}});
}

// One answer lost among answers in time: the asked channel is asked again at once and stays live;
// the other questions wait at most until the lost ask's reply can no longer come (its tolerated
// lateness); the loss is one log line, not a late device and not an outage.
TEST_P(AntwortFolgeJe, OneLostAnswerCostsAtMostTheToleratedLateness)
{
    const TFgGeraet& g = geraet();
    if (g.nurBeimStart)
        GTEST_SKIP() << g.name << " asks only once its port opened";
    TFgErgebnis e;
    lauf(g, {TFgArt::EinVerlust}, e);
    if (HasFatalFailure() || HasNonfatalFailure())
        return;
    if (g.kanaele.size() - g.feste.size() - g.ausgaenge.size() > size_t(g.breite)) {
        ASSERT_GE(e.wiederLesenMs, 0) << g.name << ": no other channel read again after the lost answer";
        EXPECT_LE(e.wiederLesenMs, int64_t((e.spaet + 1) * e.frist + 3 * e.takt))
            << g.name << ": another channel read again " << e.wiederLesenMs << " ms after the lost answer, stale time "
            << e.frist << " ms, tolerated lateness " << e.spaet << " stale times";
    }
    ASSERT_GE(e.eigenMs, 0) << g.name << ": the asked channel was not read again after its lost answer";
    EXPECT_LE(e.eigenMs, int64_t((g.benannt ? 1 : 2) * e.frist + 3 * e.takt))
        << g.name << ": the asked channel read again " << e.eigenMs << " ms after its lost answer, stale time " << e.frist << " ms";
    const std::string log = e.verlustLog.join('\n').toStdString();
    EXPECT_FALSE(e.verlustLog.join('\n').contains(QStringLiteral("antwortet verspätet")))
        << g.name << ": the lost answer reads as a late device:\n" << log;
    EXPECT_FALSE(e.verlustLog.join('\n').contains(QStringLiteral("keine Antwort")))
        << g.name << ": the lost answer reads as a silent device:\n" << log;
    EXPECT_EQ(e.verlustLog.size(), g.benannt ? 0 : 1) << g.name << ": the lost answer should be " << (g.benannt ? "no" : "one")
                                                      << " log line:\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Geraete, AntwortFolgeJe, ::testing::Range(0, int(std::size(fgGeraete))),
                         [](const ::testing::TestParamInfo<int>& i) {
                             std::string n;
                             for (char c : std::string(fgGeraete[i.param]->name))
                                 if (std::isalnum(uint8_t(c)))
                                     n += c;
                                 else if (c == '(')
                                     break;
                             return n;
                         });

// The DLP-IO8 with channel 1 a digital output and channels 2..8 analog inputs.
const TFgGeraet fgDlpAusgang{
    "DLP-IO8 with an output",
    {"CH1 (output)", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"},
    4,
    62,
    fgDlpFrage,
    fgDlpAntwort,
    [](TFgTreiber& ds) {
        std::vector<int> c{0};
        for (int i = 0; i < 7; ++i)
            c.push_back(fgWort(*ds[0], i, 5.0, 1023));
        return c;
    },
    [](AntwortFolge& f) {
        auto& t = static_cast<TDLP_IO8&>(f.neuerTreiber("TDLP_IO8"));
        TPin& aus = *t.Port().PinListe[0];
        aus.PinType = ptDigital;
        aus.Direction = pdOutput;
        t.getPinListe();
        t.setOutput(0, 0);
    },
    {},
    {},
    {},
    1,
    {},
    {0},
};

// Outputs of the devices, each with what the line carries when it goes low and when it goes high.
struct TFgAusgang {
    const TFgGeraet* geraet;
    const char* name;
    int index; // its output index
    long double tief, hoch;
    std::vector<QByteArray> aufTief, aufHoch; // any of them on the line
    int takte; // ticks it may take (0: the passes of the tick that changed it), well short of a stale time
    // Every output frame asks the question held once more: after a lost reply the other questions
    // wait until the outputs rest for the tolerated lateness, so the clock stops with the fault.
    bool fragt;
};
const TFgAusgang fgAusgaenge[] = {
    {&fgDlpAusgang, "CH1", 0, 0, 5.0L, {"Q"}, {"1"}, 0, false},
    {&fgCompulab, "DO0", 0, 0, 5.0L, {fgBytes({0x48, 0x00})}, {fgBytes({0x48, 0x01})}, 0, false},
    {&fgSios, "DO0", 0, 0, 5.0L, {fgBytes({0x10, 0x00})}, {fgBytes({0x10, 0x01})}, 0, false},
    // In its turn among the requests, at one a step (an answer read a byte a step).
    {&fgAd210, "PWM", 0, 10, 20, {fgBytes({'@', 10})}, {fgBytes({'@', 20})}, 3, false},
    // The motor byte goes with every frame, a frame at most every 21 ms and after what trails an answer.
    {&fgFtIntelligent, "M1L", 0, 0, 5.0L, {fgBytes({197, 0}), fgBytes({201, 0})}, {fgBytes({197, 1}), fgBytes({201, 1})}, 6, true},
    // After the pause that follows each command (up to 150 ms), in the control port's turn.
    {&fgMotech, "V1+", 0, 1, 2, {"VSET1 1\r"}, {"VSET1 2\r"}, 3, false},
    // Outputs and inputs take turns, 10 ms apart.
    {&fgUio88, "DO0", 0, 0, 5.0L, {fgBytes({0x02, 0x6F, 0x00, 0x03})}, {fgBytes({0x02, 0x6F, 0x01, 0x03})}, 1, false},
};

class AusgangFolge : public AntwortFolge, public ::testing::WithParamInterface<int> {};

// A write carries no answer: an output on a 1 Hz clock goes out at once, in the passes that see
// the change (or the device's next frame), whatever question the inputs hold, while they answer
// late, lose answers, or turn late, for six seconds at least.
TEST_P(AusgangFolge, AnOutputNeverWaitsForAnAnswer)
{
    const TFgAusgang& a = fgAusgaenge[GetParam()];
    constexpr uint32_t sechs = 6000;
    for (const TFgFall& f : {TFgFall{TFgArt::Puenktlich, 0, 1, 0, 0, -1, 0, false, sechs},
                             TFgFall{TFgArt::Spaet, 0, 1, 25, 0, -1, 0, false, sechs},
                             TFgFall{TFgArt::Verluste, 0, 5, 0, 0, -1, 0, false, sechs},
                             TFgFall{TFgArt::Wechsel, 0, 1, 0, 0, -1, 0, false, sechs}}) {
        SCOPED_TRACE(f.name());
        bool hoch = false;
        int wechsel = 0, spaete = 0;
        int offenSeit = -1; // the tick of a change not on the line yet
        qsizetype ab = 0;   // what the line carried before it
        TFgErgebnis e;
        const auto gesehen = [&] {
            const QByteArray neu = leitung->empfangen().mid(ab);
            const auto& muster = hoch ? a.aufHoch : a.aufTief;
            return std::any_of(muster.begin(), muster.end(), [&](const QByteArray& m) { return neu.contains(m); });
        };
        // Where every output frame asks, a frame may wait once after a lost reply, until the
        // line was quiet for the tolerated lateness (the question held is over then): it must
        // not keep the other questions waiting for ever.
        int warten = a.takte;
        const auto melden = [&] {
            ADD_FAILURE() << a.geraet->name << ": change " << wechsel << " of " << a.name << " (to " << (hoch ? "high" : "low")
                          << ") was not on the line " << warten << " ticks after the change (a tick every " << e.takt
                          << " ms, stale time " << e.frist << " ms)";
            return ++spaete < 3;
        };
        // Outputs that ask keep the question held: its replies, each the newer reading, keep
        // the inputs live meanwhile. Some input shows a new reading at least every tolerated
        // lateness and two stale times, or, where the output frames are the only asks and one
        // reply in five is lost, every two changes of the clock and a stale time.
        std::vector<int> stand;
        int neuSeit = 0, laengste = 0;
        lauf(*a.geraet, f, e, [&](int nr) {
            if (a.fragt && nr < e.fehlerBis) {
                TFgTreiber ds = alle();
                const std::vector<int> codes = a.geraet->codes(ds);
                if (codes != stand || nr < int(e.frist / e.takt))
                    neuSeit = nr;
                stand = codes;
                laengste = std::max(laengste, nr - neuSeit);
            }
            if (a.fragt)
                warten = a.takte + int(e.spaet * e.frist / e.takt) + 1;
            if (offenSeit >= 0) {
                if (gesehen())
                    offenSeit = -1;
                else if (nr - offenSeit < warten)
                    return true;
                else {
                    offenSeit = -1;
                    if (!melden())
                        return false;
                }
            }
            // Every half second (a 1 Hz clock), once the device talks.
            const int halbeSekunde = std::max(4, int(500 / e.takt));
            if (nr % halbeSekunde != halbeSekunde - 1 || nr < int(e.frist / e.takt) || (a.fragt && nr >= e.fehlerBis))
                return true;
            hoch = !hoch;
            ab = leitung->empfangen().size();
            TFgTreiber ds = alle();
            ds[0]->setOutput(a.index, hoch ? a.hoch : a.tief);
            for (int i = 0; i < 2; ++i)
                for (auto* d : ds)
                    d->MachEsJetzt();
            ++wechsel;
            EXPECT_TRUE(leitung->gelesen());
            if (gesehen())
                return true;
            if (a.takte > 0)
                offenSeit = nr;
            return a.takte > 0 || melden();
        });
        if (spaete == 0)
            EXPECT_GE(wechsel, 5) << a.geraet->name << ": the run saw too few changes";
        EXPECT_LE(laengste * e.takt, std::max<uint32_t>((e.spaet + 2) * e.frist, 2 * 500 + e.frist))
            << a.geraet->name << ": no input showed a new reading for " << laengste * e.takt << " ms while the output changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Geraete, AusgangFolge, ::testing::Range(0, int(std::size(fgAusgaenge))),
                         [](const ::testing::TestParamInfo<int>& i) {
                             std::string n;
                             for (const char* c = fgAusgaenge[i.param].geraet->name; *c && *c != '('; ++c)
                                 if (std::isalnum(uint8_t(*c)))
                                     n += *c;
                             return n;
                         });

} // namespace
