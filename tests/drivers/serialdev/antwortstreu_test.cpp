// The answer table's cases of bytes: stray bytes behind answers (in the same write, a write of
// their own, beginning after hundreds of clean answers), noise, junk and echoes before replies,
// replies in pieces and doubled. Each over every device of the table.

#include "tests/drivers/serialdev/antwortgeraete_testhelper.h"

namespace {

using namespace antwortfolge;

TEST_P(AntwortFolgeJe, StrayBytesBehindAnswersAreRefusedAndCounted)
{
    faelle({{TFgArt::Nachlauf, 1, 1}, {TFgArt::Nachlauf, 2, 1}, {TFgArt::Nachlauf, 2, 7}, {TFgArt::Nachlauf, 1, 1, 0, 0, 0},
            {TFgArt::Nachlauf, 1, 3, 0, 0, 0}, {TFgArt::Nachlauf, 2, 7, 0, 0, 200}});
}

TEST_P(AntwortFolgeJe, StrayBytesAfterHundredsOfCleanAnswers)
{
    faelle({{TFgArt::EinStreu, 0, 1, 0, 0, -1, 200}, {TFgArt::Nachlauf, 1, 1, 0, 0, 40, 150}});
}

TEST_P(AntwortFolgeJe, NoiseBeginningMidRun)
{
    faelle({{TFgArt::Rauschen, 0, 1, 0, 0, -1, 100}});
}

TEST_P(AntwortFolgeJe, JunkEchoesSplitAndDoubledReplies)
{
    faelle({{TFgArt::Davor, 2, 3}, {TFgArt::Echo, 0, 3}, {TFgArt::Geteilt}, {TFgArt::Doppelt, 0, 5}});
}

} // namespace
