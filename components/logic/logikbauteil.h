#pragma once
// What every logic component does the same way: edges, palette names, the property dialog with
// its "Optionen" group, and the symbol drawn over the box. Components derive from TGrundBT
// directly and use these pieces; nothing here is virtual or allocates in the pass.

#include "core/bauteilhilfen.h"
#include "base/translate.h"
#include "core/grundbt.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

class QPainter;
class TPropSheet;

// The level of an input in the previous pass. Each check updates it in the same pass, so an
// edge is seen in exactly one pass. Components name the field after the input (CKAlt, E_Alt).
struct TFlanke {
    enum TArt : uint8_t { Keine, Steigend, Fallend };

    bool Alt = false;

    // Rising: high now, low in the previous pass.
    bool Steigt(bool jetzt)
    {
        const bool f = jetzt && !Alt;
        Alt = jetzt;
        return f;
    }
    // Falling: low now, high in the previous pass.
    bool Faellt(bool jetzt)
    {
        const bool f = !jetzt && Alt;
        Alt = jetzt;
        return f;
    }
    // Either edge, for components that act on both.
    TArt Pruefe(bool jetzt)
    {
        const TArt a = jetzt == Alt ? Keine : jetzt ? Steigend : Fallend;
        Alt = jetzt;
        return a;
    }
};

// The property dialog of a logic component, captioned with its palette name or its own name.
class TLogikDialog : public TBauteilDialog {
public:
    enum TTitel : uint8_t { TitelBiboName, TitelName };

    TLogikDialog(TIOBauteil& B, TTitel Titel);
};

// A polyline in pen width Breite.
void LogikSymbolLinie(QPainter& aCanvas, const TIOBauteil& B, std::initializer_list<QPoint> Punkte,
                      int Breite = 2);
// Counts per second of the performance counter (QPCFrequenz, which the main window reads at
// start; the clock's own frequency until it has).
int64_t LogikZaehlerFrequenz();
// A duration in seconds as performance-counter counts, to the nearest count.
int64_t LogikSekundenInZaehlern(long double Sekunden);

// The general floating text of a number (15 significant digits, the user's decimal separator),
// as hint texts show settings.
QString LogikZahlText(long double x);

// The centre of the box.
inline int LogikMitteX(const TIOBauteil& B) { return (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2; }
inline int LogikMitteY(const TIOBauteil& B) { return (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2; }
