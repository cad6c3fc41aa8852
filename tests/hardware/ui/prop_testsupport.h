#pragma once
// Shared by the tests of the property sheet and its dialogs: the application object, modal
// dialogs answered from the event loop, and the settings folder kept in a temporary folder
// (the colour dialog remembers its custom colours there).

#include "base/publics.h"
#include "base/translate.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include "tests/support/qtprint.h"

// Failure messages show texts as texts.

inline void PropTestEnsureApp()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_core_ui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives for the whole test program
    }
    InitTranslations();
}

template <class D>
void PropTestWhenModal(std::function<void(D*)> action)
{
    WhenModal<D>(std::move(action));
}

// The language and the settings folder of one test, restored afterwards.
class PropTestState {
public:
    explicit PropTestState(uint8_t language = 0)
        : language_(SprachIndex), settings_(EinstellungsPfad), separator_(DecimalSeparator)
    {
        SprachIndex = language;
        EinstellungsPfad = dir_.path() + QLatin1Char('/');
    }
    ~PropTestState()
    {
        SprachIndex = language_;
        EinstellungsPfad = settings_;
        DecimalSeparator = separator_;
    }

private:
    uint8_t language_;
    QString settings_;
    QChar separator_;
    QTemporaryDir dir_;
};
