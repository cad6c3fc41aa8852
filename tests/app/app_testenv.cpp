// One application object for the whole test program and the translation table.

#include "base/translate.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class AppTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_app";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
        InitTranslations();
    }
};

const auto* const appTestEnvironment = ::testing::AddGlobalTestEnvironment(new AppTestEnvironment);

} // namespace
