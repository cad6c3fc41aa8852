// One application object for the element tests (widgets need it) and the translation table.

#include "base/translate.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ElementeTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_panel_elements";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
        InitTranslations();
    }
};

const auto* const elementeTestEnvironment = ::testing::AddGlobalTestEnvironment(new ElementeTestEnvironment);

} // namespace
