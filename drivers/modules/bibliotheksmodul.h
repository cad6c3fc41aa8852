#pragma once
// A module reached call by call through a maker's library (the CH341 modules, the Relvo9): it
// is open or not, and while the run goes on a module that failed is opened again at most every
// 2000 ms. The driver closes it after a failed call, so the reopen starts from a clean handle,
// and sends its outputs anew once it is back. That it fails, and that it is back once it takes a
// call again, is said once per change (a line in the log, the module's notice): a module that
// opens but fails at once (its bus fails) is still the same outage, with no line every 2000 ms. A module that is only written hears its
// outputs again now and then (auffrischen), so one plugged in anew has them back.

#include "base/propdialog.h"
#include "hardware/geraetesuche.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"

#include <QDebug>
#include <QString>
#include <utility>

class TBibliotheksModul {
public:
    // A run starts: nothing open, nothing reported.
    void start()
    {
        fSuche.start();
        fAuffrischung.start();
        fOffen = false;
        fAusfall = false;
    }
    // Whether an output-only module's outputs are due to go out again, changed or not.
    bool auffrischen() { return fAuffrischung.faellig(); }
    bool offen() const { return fOffen; }
    // The open (or the first calls after it) succeeded.
    void geoeffnet()
    {
        fOffen = true;
        fSuche.beenden();
    }
    // The open or a call failed: reported once per outage (name of the driver, device index).
    void ausfall(const QString& name, int index)
    {
        fOffen = false;
        fSuche.verloren();
        if (std::exchange(fAusfall, true))
            return;
        const QString geraet = QStringLiteral("#%1").arg(index);
        qWarning().noquote() << GeraetAusfallZeile(name, geraet);
        IOZustand(name, geraet, GeraetAntwortetNicht(index));
    }
    // Closed and a new open is due now (2000 ms since the last try).
    bool wiederDran() { return !fOffen && fSuche.sucht() && fSuche.faellig(); }
    // A call on the module succeeded: after an outage, the line and the notice that it is back.
    void bedient(const QString& name, int index)
    {
        if (fAusfall) [[unlikely]] {
            fAusfall = false;
            const QString geraet = QStringLiteral("#%1").arg(index);
            qWarning().noquote() << GeraetWiederOffenZeile(name, geraet);
            IOZustand(name, geraet, GeraetAntwortetWieder(geraet));
        }
    }
    // The run ends.
    void ende()
    {
        fOffen = false;
        fSuche.beenden();
    }

private:
    TGeraeteSuche fSuche;
    TAuffrischung fAuffrischung;
    bool fOffen = false;
    bool fAusfall = false; // failed, and no call has gone through since
};

// The rows a module's dialog starts with after the base's: the pin dialog gets the ports, and
// "Gerät" (0 .. max) edits the device index. Null when the dialog is no property dialog.
inline TPropSheet* GeraetZeile(TIOInterface& t, int32_t max, int32_t breite)
{
    auto* dlg = dynamic_cast<TPropDialog*>(t.KonfigDlg.get());
    if (!dlg)
        return nullptr;
    dlg->PinPortListe = &t.PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddSpinProp(Translate(QStringLiteral("Gerät")), &t.BasisInt, 0, max, breite);
    return &s;
}

// The resource line of a driver whose opens or calls failed `n` times in the run.
inline QString FehlgeschlageneAufrufe(const QString& name, int32_t n)
{
    return name.simplified() + QStringLiteral(": %1 ").arg(n) +
           SprachText("Aufrufe fehlgeschlagen", "calls failed", "appels échoués");
}
