// One application object with widgets for the logger's tests, German texts unless a test sets
// another language; the meter timer thread is joined when the tests end.

#include "base/translate.h"
#include "drivers/dmm/mmtimer.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class GaugetteTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_gaugette";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
        InitTranslations();
    }
    void TearDown() override { MeterTimerThreadBeenden(); }
};

const auto* const gaugetteTestEnvironment = ::testing::AddGlobalTestEnvironment(new GaugetteTestEnvironment);

} // namespace
