#pragma once
// A chosen device that is missing at the start or stops answering in a run: reported once per
// run, looked for again at most every 2 s while the run goes on.

#include "base/translate.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"

#include <QString>
#include <cstdint>

class TGeraeteSuche {
public:
    static constexpr uint64_t SuchMs = 2000;

    // A new run: nothing looked for, nothing reported.
    void start()
    {
        fSuchen = false;
        fGemeldet = false;
    }
    // From now on the device is looked for. True the first time in the run: the caller reports.
    bool verloren()
    {
        fSuchen = true;
        fSuchZeit = platform::passTickCount64();
        return melden();
    }
    // True the first time in the run that something is reported.
    bool melden()
    {
        const bool erstes = !fGemeldet;
        fGemeldet = true;
        return erstes;
    }
    bool sucht() const { return fSuchen; }
    // Whether a new look is due now; a clock that went back restarts the wait.
    bool faellig() { return platform::passDue(fSuchZeit, SuchMs); }
    // Found again, or the run ends.
    void beenden() { fSuchen = false; }

private:
    bool fSuchen = false;
    bool fGemeldet = false;
    uint64_t fSuchZeit = 0;
};

// An output-only device is sent nothing while its outputs hold, so nothing would show that it
// was unplugged and plugged back in (at its power-up state) or reset itself: its outputs go out
// again every AuffrischMs whatever they are. Over a handle of before the replug that write fails,
// the device is looked for and opened again, and gets every output the circuit holds. A module
// that reset under a live handle has them back with the write itself.
class TAuffrischung {
public:
    static constexpr uint64_t AuffrischMs = 1000;

    // A run starts, or the outputs went out: the next refresh is AuffrischMs from now.
    void start() { fZeit = platform::passTickCount64(); }
    // Whether the outputs are due again now (then the wait begins anew).
    bool faellig() { return platform::passDue(fZeit, AuffrischMs); }

private:
    uint64_t fZeit = 0;
};

// What a device that stopped answering is reported with; `geraet` names it ("#2", "HID 0ACD:0401 [1]").
inline QString GeraetAntwortetNicht(const QString& geraet)
{
    return SprachText("Das Gerät (%1) antwortet nicht mehr; es wird gesucht.",
                      "The device (%1) stopped responding; looking for it.",
                      "L´appareil (%1) ne répond plus ; recherche en cours.")
        .arg(geraet);
}
inline QString GeraetAntwortetNicht(int nummer) { return GeraetAntwortetNicht(QStringLiteral("#%1").arg(nummer)); }

// What a device that answers again after it stopped is reported with.
inline QString GeraetAntwortetWieder(const QString& geraet)
{
    return SprachText("Das Gerät (%1) antwortet wieder.", "The device (%1) responds again.",
                      "L´appareil (%1) répond de nouveau.")
        .arg(geraet);
}

// The log's lines of a device lost in a run: gone, failing, answering again, and open again;
// `geraet` names it.
inline QString GeraetGetrenntZeile(const QString& name, const QString& geraet)
{
    return TreiberName(name) + SprachText(": %1 getrennt", ": %1 disconnected", " : %1 déconnecté").arg(geraet);
}
inline QString GeraetAusfallZeile(const QString& name, const QString& geraet)
{
    return TreiberName(name) + SprachText(": %1 antwortet nicht", ": %1 does not respond", " : %1 ne répond pas").arg(geraet);
}
inline QString GeraetWiederZeile(const QString& name, const QString& geraet)
{
    return TreiberName(name) + SprachText(": %1 antwortet wieder", ": %1 responds again", " : %1 répond de nouveau").arg(geraet);
}
inline QString GeraetWiederOffenZeile(const QString& name, const QString& geraet)
{
    return TreiberName(name) + SprachText(": %1 wieder geöffnet", ": %1 open again", " : %1 de nouveau ouvert").arg(geraet);
}

// What a chosen device that is not there at the start is reported with.
inline QString GewaehltesGeraetFehlt(const QString& geraet)
{
    return SprachText("Das gewählte Gerät (%1) ist nicht angeschlossen.", "The chosen device (%1) is not connected.",
                      "L´appareil choisi (%1) n´est pas connecté.")
        .arg(geraet);
}
