// One application object for the whole test program: the help window needs it.

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class HilfeTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_help";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
    }
};

const auto* const hilfeTestEnvironment = ::testing::AddGlobalTestEnvironment(new HilfeTestEnvironment);

} // namespace
