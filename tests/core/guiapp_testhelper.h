#pragma once
// Text drawing needs a QGuiApplication (fonts). The test program shares one, made on first use.

#include <QGuiApplication>

inline bool ensureTestGuiApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_core";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv); // lives as long as the test program
    }
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
