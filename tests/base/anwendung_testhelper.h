#pragma once
// One QCoreApplication for the base tests that need Qt's translators or event loop, made when
// there is none; it lives for the whole test program.

#include <QCoreApplication>

inline void BaseTestAnwendung()
{
    static int argc = 1;
    static char name[] = "test_base";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
