#pragma once
// The bare pass rate of a project with its front panel and no main window: read into a project
// object with the panel's part (the one front-panel window must exist, hidden is enough, and
// must serve no other project), run by a run object whose ticks the caller makes, with the
// clock pass every 50 ms as the tick would make it. Passes per second, or -1 (Fehler says why).

#include "core/lauf.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "panel/frontplattenprojekt.h"
#include "platform/clock.h"

#include <QString>
#include <memory>

inline double ReinePaesseProSekunde(const QString& Datei, double Sekunden, QString* Fehler)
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
    TPlatine& h = p.Haupt();
    const auto sekunden = [](int64_t von, int64_t bis) { return double(bis - von) / double(platform::perfFrequency()); };
    const int64_t start = platform::perfCounter();
    int64_t takt = start;
    int64_t paesse = 0;
    while (sekunden(start, platform::perfCounter()) < Sekunden) {
        for (int i = 0; i < 1000; ++i)
            h.Simuliere();
        paesse += 1000;
        if (sekunden(takt, platform::perfCounter()) >= 0.05) {
            lauf.UhrTakt();
            takt = platform::perfCounter();
        }
    }
    const double rate = double(paesse) / sekunden(start, platform::perfCounter());
    lauf.Stoppen(Datei);
    return rate;
}
