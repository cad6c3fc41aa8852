// One application object for the whole test program: the window and the report need it.

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class HwlistTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_hwlist";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
    }
};

const auto* const hwlistTestEnvironment = ::testing::AddGlobalTestEnvironment(new HwlistTestEnvironment);

} // namespace
