#pragma once
// The one application object of a bench program (QApplication, or QGuiApplication where no
// widgets are linked), offscreen unless told otherwise; it lives as long as the program. True
// when this call made it, so the caller sets up what it needs once.

#include <QCoreApplication>

template <class TAnwendung> bool BenchAnwendung(const char* Name)
{
    if (QCoreApplication::instance())
        return false;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(Name), nullptr};
    new TAnwendung(argc, argv);
    return true;
}
