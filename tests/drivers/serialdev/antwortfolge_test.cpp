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

// reply may land on it; the device shows silent meanwhile, and once its replies come in time

// again every channel is read and its own.

TEST_P(AntwortFolgeJe, AnswersBeyondTheToleratedLatenessShowAsSilence)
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

// The wait behind answers has shrunk on hundreds of clean answers when a stray byte comes: it is

// refused with the answer it heads, never taken for it; and when one byte trails every answer

// from then on, the wait learns it and the line goes on reading.

// Noise behind every answer from mid-run on slows the line to the pace the noise leaves, and the

// device that answers all the while is never shown silent.

// Junk or another request's echo before a reply, a reply in two late pieces, a reply doubled.

// The adapter unplugged while late answers are on their way: those that come once it is back

// answer only their own questions.

TEST_P(AntwortFolgeJe, ReplugWithAnswersOnTheirWay)
{
    faelle({{TFgArt::Umstecken}});
}

TEST_P(AntwortFolgeJe, StallWithTheAnswerWaitingIsNoSilence)
{
    faelle({{TFgArt::Stau}});
}

TEST_P(AntwortFolgeJe, LateTwinNeverOverwritesTheNewerAnswer) { faelle({{TFgArt::Zwilling, 0, 1, 25}}); }

// Escape and F9 while answers are late, right after the device turned late, and right after its

// first late reply was refused: a reply to the last run's question never answers the new run's.

TEST_P(AntwortFolgeJe, StopAndStartWhileAnswersAreLate)
{
    faelle({{TFgArt::Neustart}, {TFgArt::StopNachWende, 0, 0}, {TFgArt::StopNachWende, 0, 1}});
}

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
    EXPECT_LE(e.eigenMs, int64_t(2 * e.frist + 3 * e.takt))
        << g.name << ": the asked channel read again " << e.eigenMs << " ms after its lost answer, stale time " << e.frist << " ms";
    const std::string log = e.verlustLog.join('\n').toStdString();
    EXPECT_FALSE(e.verlustLog.join('\n').contains(QStringLiteral("antwortet verspätet")))
        << g.name << ": the lost answer reads as a late device:\n" << log;
    EXPECT_FALSE(e.verlustLog.join('\n').contains(QStringLiteral("keine Antwort")))
        << g.name << ": the lost answer reads as a silent device:\n" << log;
    EXPECT_EQ(e.verlustLog.size(), 1) << g.name << ": the lost answer should be one log line:\n" << log;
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

// A write carries no answer: an output changed goes out in the step that sees the change,
// whatever question the inputs hold, while they answer late, lose answers, or turn late.
TEST_F(AntwortFolge, DlpIo8OutputChangeGoesOutInTheStepThatSeesIt)
{
    for (const TFgFall& f : {TFgFall{TFgArt::Puenktlich}, TFgFall{TFgArt::Spaet, 0, 1, 25}, TFgFall{TFgArt::Verluste, 0, 5},
                             TFgFall{TFgArt::Wechsel}}) {
        SCOPED_TRACE(f.name());
        bool hoch = false;
        int wechsel = 0, spaete = 0;
        int offenSeit = -1; // the tick of a change not on the line yet
        qsizetype vorher = 0;
        TFgErgebnis e;
        const auto gesehen = [&] { return dev->received().count(hoch ? '1' : 'Q') > vorher; };
        lauf(fgDlpAusgang, f, e, [&](int nr) {
            if (offenSeit >= 0) {
                if (!gesehen())
                    return true;
                ADD_FAILURE() << "change " << wechsel << " of CH1 (to " << (hoch ? "high" : "low")
                              << ") was not on the line after the step that saw it; it went out " << nr - offenSeit
                              << " ticks later (a tick every " << e.takt << " ms, stale time " << e.frist << " ms)";
                offenSeit = -1;
                return ++spaete < 3;
            }
            if (nr % 4 != 3)
                return true;
            hoch = !hoch;
            vorher = dev->received().count(hoch ? '1' : 'Q');
            treiber->setOutput(0, hoch ? 5.0L : 0.0L);
            treiber->MachEsJetzt();
            ++wechsel;
            if (!serialkit::waitUntil(gesehen, 1000))
                offenSeit = nr;
            return true;
        });
        EXPECT_LT(offenSeit, 0) << "change " << wechsel << " of CH1 never went out in the run";
        if (spaete == 0)
            EXPECT_GE(wechsel, 10) << "the run saw too few changes";
    }
}

} // namespace
