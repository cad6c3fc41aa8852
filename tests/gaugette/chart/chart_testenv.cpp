// One application object for the whole test program.

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ChartTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_gaugette_chart";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
    }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new ChartTestEnvironment);

} // namespace
