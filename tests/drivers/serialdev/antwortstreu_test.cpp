// The answer table's cases of bytes: stray bytes behind answers (in the same write, a write of
// their own, beginning after hundreds of clean answers), noise, junk and echoes before replies,
// replies in pieces and doubled. Each over every device of the table.

#include "tests/drivers/serialdev/antwortgeraete_testhelper.h"

namespace {

using namespace antwortfolge;

// One or two stray bytes behind every answer, or every 3rd or 7th, in the same write or a write of
// their own a tick or 200 ms later: refused with the answer they trail and counted, never a value.
// Behind every answer within the wait the line learnt, no answer stands while they last: the
// device is shown silent then, and read again once they end.
TEST_P(AntwortFolgeJe, StrayBytesBehindAnswersAreRefusedAndCounted)
{
    faelle({{TFgArt::Nachlauf, 1, 1}, {TFgArt::Nachlauf, 2, 1}, {TFgArt::Nachlauf, 2, 7}, {TFgArt::Nachlauf, 1, 1, 0, 0, 0},
            {TFgArt::Nachlauf, 1, 3, 0, 0, 0}, {TFgArt::Nachlauf, 2, 7, 0, 0, 200}});
}

// The wait behind answers has shrunk on hundreds of clean answers when a stray byte comes a moment
// before the next answer: it is refused with the answer it heads, never taken for it; and when one
// byte trails every answer from then on, 40 ms later, the wait learns it and every answer is
// refused with its stray while they last (never a value), and read again once they end.
TEST_P(AntwortFolgeJe, StrayBytesAfterHundredsOfCleanAnswers)
{
    faelle({{TFgArt::EinStreu, 0, 1, 0, 0, -1, 200}, {TFgArt::Nachlauf, 1, 1, 0, 0, 40, 150}});
}

// Answers half a stale time late with a stray byte 40 ms behind each, or 0.3 to 0.6 stale times
// late (jittered) with two: a stray that reaches the port after the next ask, ahead of its slower
// answer, is never taken for it, nor one behind an answer; the channels are read again once the
// strays end.
TEST_P(AntwortFolgeJe, StrayBytesBehindSlowerAnswers)
{
    faelle({{TFgArt::Spaet, 1, 1, 5, 0, 40}, {TFgArt::Zitter, 2, 1, 3, 6, 40}});
}

// Noise behind every answer from mid-run on: every answer is refused with it while it lasts (the
// device shown silent, never a value), and read again once it ends.
TEST_P(AntwortFolgeJe, NoiseBeginningMidRun)
{
    faelle({{TFgArt::Rauschen, 0, 1, 0, 0, -1, 100}});
}

// Junk or another request's echo a moment before a reply, every reply late in two pieces, a reply
// doubled.
TEST_P(AntwortFolgeJe, JunkEchoesSplitAndDoubledReplies)
{
    faelle({{TFgArt::Davor, 2, 3}, {TFgArt::Echo, 0, 3}, {TFgArt::Geteilt}, {TFgArt::Doppelt, 0, 5}});
}

} // namespace
