#pragma once
// The one application object of a fuzz target, made at its first input: offscreen unless the
// environment names a platform. Name must live as long as the program.

#include <QtGlobal>

template <class App>
void FuzzAnwendung(const char* Name)
{
    static const bool bereit = [Name] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(Name), nullptr};
        new App(argc, argv);
        return true;
    }();
    (void)bereit;
}
