#pragma once
// A module reached call by call through a maker's library (the CH341 modules, the Relvo9): it
// is open or not, a failed open or call is reported once per run, and while the run goes on the
// module is opened again at most every 2000 ms. The driver closes it after a failed call, so the
// reopen starts from a clean handle, and sends its outputs anew once it is back. That it is back
// is logged once it takes a call again: a module that opens but fails at once (its bus fails)
// is still the same outage, with no line every 2000 ms.

#include "base/propdialog.h"
#include "hardware/geraetesuche.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"

#include <QDebug>
#include <QString>

class TBibliotheksModul {
public:
    // A run starts: nothing open, nothing reported.
    void start()
    {
        fSuche.start();
        fOffen = false;
        fWieder = false;
    }
    bool offen() const { return fOffen; }
    // The open (or the first calls after it) succeeded.
    void geoeffnet()
    {
        fOffen = true;
        fSuche.beenden();
    }
    // The open or a call failed: reported once per run (name of the driver, device index).
    void ausfall(const QString& name, int index)
    {
        fOffen = false;
        if (fSuche.verloren())
            IOWarnung(name, GeraetAntwortetNicht(index));
    }
    // Closed and a new open is due now (2000 ms since the last try).
    bool wiederDran()
    {
        if (fOffen || !fSuche.sucht() || !fSuche.faellig())
            return false;
        fWieder = true;
        return true;
    }
    // A call on the module succeeded: after a reopen in the run, the line that it is back (once).
    void bedient(const QString& name, int index)
    {
        if (fWieder) [[unlikely]] {
            fWieder = false;
            qWarning().noquote() << GeraetWiederOffenZeile(name, QStringLiteral("#%1").arg(index));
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
    bool fOffen = false;
    bool fWieder = false; // reopened in the run, not yet told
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
