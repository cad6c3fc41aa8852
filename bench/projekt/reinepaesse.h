#pragma once
// The bare pass rate of a project with its front panel and no main window: read into a project
// object with the panel's part (the one front-panel window must exist, hidden is enough, and
// must serve no other project), run by a run object whose ticks the caller makes, with the
// clock pass every 50 ms as the tick would make it. Zwischendurch, when given, runs after every
// 1000 passes, where the run loop serves events; Gestartet, when given, once the run has started,
// before the clock begins. Passes per second, or -1 (Fehler says why); ProRechensekunde, when
// given, receives the passes per second of this thread's processor time, which other work on a
// busy machine does not take away.

#include "benchanwendung.h"
#include "base/translate.h"
#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "core/lauf.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "panel/frontplattenprojekt.h"
#include "panel/ledbauteile.h"
#include "panel/schreiberbauteile.h"
#include "platform/clock.h"

#include <QApplication>
#include <QString>
#include <ctime>
#include <functional>
#include <memory>

// The texts and the component classes the example project needs.
inline void ReinePaesseKlassen()
{
    InitTranslations();
    RegisterKernKlassen();
    RegisterLogikBauteile();
    RegisterAnalogBauteile();
    RegisterBedienBauteile();
    RegisterSchreiberBauteile();
}

// The one application object of a bench program (offscreen unless told otherwise) and the
// component classes the example project needs.
inline void ReinePaesseApp()
{
    if (!BenchAnwendung<QApplication>("tessel_bench_projekt"))
        return;
    ReinePaesseKlassen();
}

// Seconds of processor time the calling thread has taken.
inline double ReinePaesseRechenzeit()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double ReinePaesseProSekunde(const QString& Datei, double Sekunden, QString* Fehler,
                                    const std::function<void()>& Zwischendurch = {},
                                    const std::function<void()>& Gestartet = {},
                                    double* ProRechensekunde = nullptr)
{
    TProjekt p(std::make_unique<TFrontplattenProjekt>());
    if (!p.Laden(Datei, Fehler))
        return -1;
    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false); // the passes are made here
    if (!lauf.Vorbereiten()) {
        if (Fehler)
            *Fehler = lauf.Fehler();
        return -1;
    }
    lauf.Starten(Datei);
    if (Gestartet)
        Gestartet();
    TPlatine& h = p.Haupt();
    const auto sekunden = [](int64_t von, int64_t bis) { return double(bis - von) / double(platform::perfFrequency()); };
    const int64_t start = platform::perfCounter();
    const double rechenStart = ReinePaesseRechenzeit();
    int64_t takt = start;
    int64_t paesse = 0;
    while (sekunden(start, platform::perfCounter()) < Sekunden) {
        for (int i = 0; i < 1000; ++i)
            h.Simuliere();
        paesse += 1000;
        if (Zwischendurch)
            Zwischendurch();
        if (sekunden(takt, platform::perfCounter()) >= 0.05) {
            lauf.UhrTakt();
            takt = platform::perfCounter();
        }
    }
    const double rate = double(paesse) / sekunden(start, platform::perfCounter());
    if (ProRechensekunde)
        *ProRechensekunde = double(paesse) / (ReinePaesseRechenzeit() - rechenStart);
    lauf.Stoppen(Datei);
    return rate;
}
