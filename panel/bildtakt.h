#pragma once
// The front panel's frame clock. Values that change in every pass reach the screen at most once
// a frame of the screen (its refresh rate, 60 Hz where it gives none): an element given a new
// value asks for a frame (TFP_Element::BildAnfordern, a flag test once it has asked), and at the
// next tick each element that asked brings its picture up to date once
// (TFP_Element::BildAuffrischen), invalidating only what changed. A window handed to Takten
// paints only on the ticks, so whatever asked for a repaint in between (elements, their timers,
// the mouse) is painted together, at most once a frame. The clock runs only while something
// waits for it; after a pause the first request is served at once.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <vector>

class QTimer;
class QWidget;
class TFP_Element;

class TBildTakt : public QObject {
public:
    // The program's one clock, owned by the application object.
    static TBildTakt& Instanz();

    // E's BildAuffrischen at the next tick; E keeps the flag that says it asked.
    void Anmelden(TFP_Element& E);
    // The top-level window Fenster paints only on the ticks from now on.
    void Takten(QWidget& Fenster);
    // Everything that waits, now: the elements' refreshes and the paced windows' paints.
    void Jetzt();
    // The time between two ticks: one frame of the primary screen.
    int64_t IntervallNs() const;
    // Ticks made so far.
    uint64_t Takte() const { return fTakte; }

protected:
    bool eventFilter(QObject* Objekt, QEvent* Ereignis) override;

private:
    TBildTakt();
    void weiter();
    void takt();

    QTimer* fTimer;
    QElapsedTimer fUhr;
    int64_t fLetzterTakt = -1; // ns on fUhr, -1 before the first
    uint64_t fTakte = 0;
    bool fDurchlassen = false;
    std::vector<QPointer<TFP_Element>> fElemente;
    std::vector<QPointer<QWidget>> fFenster;  // every paced window
    std::vector<QPointer<QWidget>> fWartende; // paced windows whose paint waits
};
