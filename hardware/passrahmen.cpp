#include "hardware/passrahmen.h"

#include "hardware/iointerface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <ctime>
#include <deque>
#include <memory>

namespace {

int sTiefe = 0;        // passes under way, nested ones counted
int sTreiber = 0;      // drivers' steps and waits under way
bool sTuerZu = false;  // the innermost event service is a driver's: user input is held

// The drivers' turns across passes cut for the operator: the first driver a cut turn left, and
// the one this turn's drivers begin with (those before it had their step in the cut turn).
const void* sAb = nullptr;
const void* sSuche = nullptr;

// Events served between two drivers' steps once none were for this long: a blocking call then
// delays the operator's input to its return, not to the end of the pass.
constexpr int64_t kDienstMs = 5;
int64_t sDienstMs = 0; // when events were last served in or around a pass

// A clock of a few milliseconds' grain that costs no more than a load.
int64_t grobMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What waits for the end of the outermost pass: held input for its receiver, or a call.
struct TNachher {
    QPointer<QObject> Ziel;
    std::unique_ptr<QEvent> Ereignis;
    std::function<void()> Aufruf;
    bool HatZiel = false;
};

std::deque<TNachher> sNachher;

std::deque<TNachher>& nachher() { return sNachher; }

bool istEingabe(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

void abarbeiten();

// Holds the input and runs what waited: an event filter on the application, installed with the
// first driver's step or wait.
class THalter : public QObject {
public:
    using QObject::QObject;
    static constexpr QEvent::Type kNachholen = QEvent::Type(QEvent::User + 124);
    void Ansetzen()
    {
        if (fAngesetzt)
            return;
        fAngesetzt = true;
        QCoreApplication::postEvent(this, new QEvent(kNachholen));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!sTuerZu)
            return false;
        const QEvent::Type t = e->type();
        // Input from the window system goes to the window (the widget under it follows from
        // there), or for a key sequence to the shortcut's owner; what is handed to a widget
        // straight away comes marked as spontaneous. A move is held only behind held input, so a
        // drag keeps its order and hovering costs nothing.
        const bool halten = istEingabe(t) ? (o->isWindowType() || e->spontaneous() || t == QEvent::Shortcut)
                                          : t == QEvent::MouseMove && o->isWindowType() && !nachher().empty();
        if (!halten)
            return false;
        TNachher n;
        n.Ziel = o;
        n.HatZiel = true;
        n.Ereignis.reset(e->clone());
        nachher().push_back(std::move(n));
        return true;
    }
    bool event(QEvent* e) override
    {
        if (e->type() != kNachholen)
            return QObject::event(e);
        fAngesetzt = false;
        abarbeiten();
        return true;
    }

private:
    bool fAngesetzt = false;
};

QPointer<THalter>& halter()
{
    static QPointer<THalter> h;
    return h;
}

void halterAnlegen()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || halter())
        return;
    halter() = new THalter(app);
    app->installEventFilter(halter());
}

void abarbeiten()
{
    // One at a time from the front: what runs may open a dialog whose loop makes passes, and
    // their ends carry on with the rest.
    while (!TPassRahmen::Unterwegs() && !nachher().empty()) {
        TNachher n = std::move(nachher().front());
        nachher().pop_front();
        if (n.HatZiel) {
            if (n.Ziel)
                QCoreApplication::sendEvent(n.Ziel, n.Ereignis.get());
        } else if (n.Aufruf) {
            n.Aufruf();
        }
    }
}

void nachDemEnde()
{
    if (nachher().empty() || TPassRahmen::Unterwegs())
        return;
    if (halter())
        halter()->Ansetzen();
    else if (!QCoreApplication::instance())
        abarbeiten(); // no event loop to come back to
    else {
        halterAnlegen();
        halter()->Ansetzen();
    }
}

} // namespace

TPassRahmen::TPassRahmen() : fVorher(sTuerZu)
{
    if (++sTiefe == 1) {
        // Come from the event loop.
        sSuche = sAb;
        sAb = nullptr;
        sDienstMs = grobMs();
    }
    sTuerZu = false;
}

TPassRahmen::~TPassRahmen()
{
    sTuerZu = fVorher;
    if (--sTiefe == 0) {
        sSuche = nullptr; // a driver no longer in the circuit: the next turn steps them all
        nachDemEnde();
    }
}

bool TPassRahmen::Darf(const void* Treiber)
{
    if (sAusWarten > 0)
        return false;
    if (!sNachher.empty()) {
        if (!sAb)
            sAb = Treiber;
        return false;
    }
    if (sSuche) [[unlikely]] {
        if (sSuche != Treiber)
            return false;
        sSuche = nullptr;
    }
    return true;
}

void TPassRahmen::Ende()
{
    if (sTiefe == 0 || sAusWarten > 0)
        return;
    const int64_t jetzt = grobMs();
    if (jetzt - sDienstMs < kDienstMs)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    sDienstMs = grobMs();
}

void TPassRahmen::Gedient() { sDienstMs = grobMs(); }

bool TPassRahmen::Unterwegs() { return sTiefe > 0 || sTreiber > 0 || TIOPort::EinerWartet(); }

bool TPassRahmen::BedienerWartet() { return !sNachher.empty(); }

bool TPassRahmen::TreiberUnterwegs() { return sTreiber > 0; }

void TPassRahmen::NachDemPass(std::function<void()> F)
{
    if (!Unterwegs() && nachher().empty()) {
        F();
        return;
    }
    TNachher n;
    n.Aufruf = std::move(F);
    nachher().push_back(std::move(n));
    nachDemEnde();
}

void TPassRahmen::WarteEnde() { nachDemEnde(); }

void TPassRahmen::TTreiberDienst::an()
{
    fVorher = sTuerZu;
    halterAnlegen();
    ++sTreiber;
    sTuerZu = true;
}

void TPassRahmen::TTreiberDienst::aus()
{
    sTuerZu = fVorher;
    if (--sTreiber == 0)
        nachDemEnde();
}
