#include "panel/bildtakt.h"

#include "panel/fp_element.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

TBildTakt& TBildTakt::Instanz()
{
    // Owned by the application object, so it goes before the event loop does.
    static QPointer<TBildTakt> takt;
    if (!takt)
        takt = new TBildTakt;
    return *takt;
}

TBildTakt::TBildTakt() : QObject(QCoreApplication::instance()), fTimer(new QTimer(this))
{
    fTimer->setSingleShot(true);
    fTimer->setTimerType(Qt::PreciseTimer);
    connect(fTimer, &QTimer::timeout, this, [this] { takt(); });
    fUhr.start();
}

int64_t TBildTakt::IntervallNs() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const double hz = s ? s->refreshRate() : 0;
    return int64_t(1e9 / (hz >= 1 && hz <= 1000 ? hz : 60));
}

void TBildTakt::Anmelden(TFP_Element& E)
{
    fElemente.emplace_back(&E);
    weiter();
}

void TBildTakt::Takten(QWidget& Fenster)
{
    if (std::find(fFenster.begin(), fFenster.end(), &Fenster) != fFenster.end())
        return;
    fFenster.erase(std::remove(fFenster.begin(), fFenster.end(), nullptr), fFenster.end());
    fFenster.emplace_back(&Fenster);
    Fenster.installEventFilter(this);
}

bool TBildTakt::eventFilter(QObject* Objekt, QEvent* Ereignis)
{
    // A paced window's repaint waits for the tick; the window's repaint manager asks no more
    // until it has painted.
    if (Ereignis->type() != QEvent::UpdateRequest || fDurchlassen)
        return false;
    auto* w = qobject_cast<QWidget*>(Objekt);
    if (!w)
        return false;
    if (std::find(fWartende.begin(), fWartende.end(), w) == fWartende.end())
        fWartende.emplace_back(w);
    weiter();
    return true;
}

void TBildTakt::weiter()
{
    if (fTimer->isActive())
        return;
    const int64_t frei = fLetzterTakt < 0 ? 0 : fLetzterTakt + IntervallNs() - fUhr.nsecsElapsed();
    fTimer->start(int(std::clamp<int64_t>((frei + 999'999) / 1'000'000, 0, 1000)));
}

void TBildTakt::takt()
{
    // Not sooner than a frame after the last one: a timer may come a fraction of a millisecond
    // early.
    if (fLetzterTakt >= 0 && fUhr.nsecsElapsed() < fLetzterTakt + IntervallNs()) {
        weiter();
        return;
    }
    Jetzt();
}

void TBildTakt::Jetzt()
{
    fTimer->stop();
    fLetzterTakt = fUhr.nsecsElapsed();
    ++fTakte;
    // What asks during the refreshes comes at the next tick.
    std::vector<QPointer<TFP_Element>> elemente;
    elemente.swap(fElemente);
    for (const QPointer<TFP_Element>& e : elemente)
        if (e)
            e->bildAuffrischenJetzt();
    // Every paced window paints what waits, with what the refreshes invalidated just now.
    fWartende.clear();
    fDurchlassen = true;
    for (const QPointer<QWidget>& w : fFenster)
        if (w && w->isVisible()) {
            QEvent malen(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(w, &malen);
        }
    fDurchlassen = false;
    if (!fElemente.empty() || !fWartende.empty())
        weiter();
}
