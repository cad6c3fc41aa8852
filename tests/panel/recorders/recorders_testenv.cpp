// One application object for the whole test program, and the translation table.

#include "base/translate.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class RecordersTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_panel_recorders";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
        InitTranslations();
    }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new RecordersTestEnvironment);

} // namespace
