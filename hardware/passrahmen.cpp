#include "hardware/passrahmen.h"

#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWindow>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>

namespace {

int sTiefe = 0;        // passes under way, nested ones counted
int sStart = 0;        // run starts under way
bool sStartZu = false; // the start under way was stopped: input is dropped until it has ended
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

// A mouse or wheel event held as its values. Qt's pointer events share their point with the
// device's current one, so a copy kept until later would tell where the pointer is by then, not
// where it was; the event is made anew from these when it is given back.
struct TZeiger {
    QEvent::Type Art = QEvent::None;
    QPointF Pos, SzenenPos, GlobalPos;
    Qt::MouseButton Knopf = Qt::NoButton;
    Qt::MouseButtons Knoepfe;
    Qt::KeyboardModifiers Tasten;
    QPointer<QPointingDevice> Geraet;
    quint64 Zeit = 0;
    // The wheel's.
    QPoint PixelDelta, WinkelDelta;
    Qt::ScrollPhase Phase = Qt::NoScrollPhase;
    bool Umgekehrt = false;
    Qt::MouseEventSource Quelle = Qt::MouseEventNotSynthesized;
    // The press of a double click: Qt's window lets it take the mouse for the widget under the
    // pointer, but hands on only the double click that follows, not the press.
    bool Doppelklick = false;
};

TZeiger zeigerVon(const QSinglePointEvent& e)
{
    TZeiger z;
    z.Art = e.type();
    z.Pos = e.position();
    z.SzenenPos = e.scenePosition();
    z.GlobalPos = e.globalPosition();
    z.Knopf = e.button();
    z.Knoepfe = e.buttons();
    z.Tasten = e.modifiers();
    z.Geraet = const_cast<QPointingDevice*>(e.pointingDevice());
    z.Zeit = e.timestamp();
    if (z.Art == QEvent::Wheel) {
        const auto& r = static_cast<const QWheelEvent&>(e);
        z.PixelDelta = r.pixelDelta();
        z.WinkelDelta = r.angleDelta();
        z.Phase = r.phase();
        z.Umgekehrt = r.inverted();
        z.Quelle = r.source();
    }
    return z;
}

// What waits for the end of the outermost pass: held input for its receiver (a mouse or wheel
// event as its values, anything else as a copy), or a call.
struct TNachher {
    QPointer<QObject> Ziel;
    std::unique_ptr<QEvent> Ereignis;
    std::optional<TZeiger> Zeiger;
    std::function<void()> Aufruf;
    bool HatZiel = false;
};

std::deque<TNachher> sNachher;

std::deque<TNachher>& nachher() { return sNachher; }

// Input from the operator that is held. Touch and tablet input is not: Qt makes mouse input of
// what no widget takes, and that is held; touch held and given back would bring no mouse input.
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
        return true;
    default:
        return false;
    }
}

bool istZeiger(QEvent::Type t)
{
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick ||
           t == QEvent::MouseMove || t == QEvent::Wheel;
}

// A held wheel turn is being given back to its window: the widget the window hands it to passes
// it on (THardwareDienste::RadWeitergeben), as Qt does with the window system's own input only.
QPointer<QObject> sRadFenster;
// The press of a double click is being given back to its window: it reaches no widget.
QPointer<QObject> sDoppelFenster;

void abarbeiten();

// What waits is held: a pass, a driver's step or wait, or a run start is under way.
bool wartet() { return TPassRahmen::Unterwegs() || sStart > 0; }

// The modal window when the start began, and whether one the start opened is up now.
QPointer<QWindow> sModalVorDemStart;
QWindow* modalesFenster()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::modalWindow() : nullptr;
}
bool startDialog()
{
    QWindow* m = modalesFenster();
    return m && m != sModalVorDemStart;
}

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
        const QEvent::Type t = e->type();
        if (t == QEvent::Wheel && sRadFenster && o != sRadFenster) {
            // The widget the window chose for a wheel turn given back.
            sRadFenster = nullptr;
            if (HardwareDienste().RadWeitergeben) {
                HardwareDienste().RadWeitergeben(o, *static_cast<QWheelEvent*>(e));
                return true;
            }
            return false;
        }
        if (sStartZu && (istEingabe(t) || t == QEvent::MouseMove))
            return true;
        if (t == QEvent::MouseButtonPress && sDoppelFenster && o != sDoppelFenster) {
            sDoppelFenster = nullptr;
            return true;
        }
        // A start holds all the operator's input to its end, not only a driver's step's; a pass
        // (run from a driver's wait) opens the door again for what it asks, and so does a dialog
        // the start itself opened between its steps (the windows behind it get no input then).
        if (!sTuerZu && (sStart == 0 || sTiefe > 0 || startDialog()))
            return false;
        // Input from the window system goes to the window (the widget under it follows from
        // there), or for a key sequence to the shortcut's owner; what is handed to a widget
        // straight away comes marked as spontaneous. A move is held only behind held input, so a
        // drag keeps its order and hovering costs nothing.
        const bool halten = istEingabe(t) ? (o->isWindowType() || e->spontaneous() || t == QEvent::Shortcut)
                                          : t == QEvent::MouseMove && o->isWindowType() && !nachher().empty();
        if (!halten)
            return false;
        // A start holds input to its step's end; the operator's stop ends it now, so a driver's
        // search over many devices stops at the next one.
        if (sStart > 0 && HardwareDienste().IstStop && HardwareDienste().IstStop(o, *e))
            TPassRahmen::StartAbbrechen();
        TNachher n;
        n.Ziel = o;
        n.HatZiel = true;
        if (istZeiger(t)) {
            n.Zeiger = zeigerVon(*static_cast<QSinglePointEvent*>(e));
            // Qt marks the press of a double click in a way only Qt can set; the double
            // click comes right after it.
            if (t == QEvent::MouseButtonDblClick && !nachher().empty()) {
                TNachher& v = nachher().back();
                if (v.Ziel == o && v.Zeiger && v.Zeiger->Art == QEvent::MouseButtonPress && v.Zeiger->Knopf == n.Zeiger->Knopf)
                    v.Zeiger->Doppelklick = true;
            }
        } else {
            n.Ereignis.reset(e->clone());
        }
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

// A held mouse or wheel event made anew, to its receiver.
void zeigerGeben(QObject* Ziel, const TZeiger& z)
{
    if (z.Art == QEvent::Wheel) {
        QWheelEvent e(z.Pos, z.GlobalPos, z.PixelDelta, z.WinkelDelta, z.Knoepfe, z.Tasten, z.Phase, z.Umgekehrt, z.Quelle,
                      z.Geraet ? z.Geraet.data() : QPointingDevice::primaryPointingDevice());
        e.setTimestamp(z.Zeit);
        if (!Ziel->isWindowType() && HardwareDienste().RadWeitergeben) {
            // Held where a widget had it already: passed on from there.
            HardwareDienste().RadWeitergeben(Ziel, e);
            return;
        }
        sRadFenster = Ziel->isWindowType() ? Ziel : nullptr;
        QCoreApplication::sendEvent(Ziel, &e);
        sRadFenster = nullptr;
        return;
    }
    QMouseEvent e(z.Art, z.Pos, z.SzenenPos, z.GlobalPos, z.Knopf, z.Knoepfe, z.Tasten,
                  z.Geraet ? z.Geraet.data() : QPointingDevice::primaryPointingDevice());
    e.setTimestamp(z.Zeit);
    sDoppelFenster = z.Doppelklick && Ziel->isWindowType() ? Ziel : nullptr;
    QCoreApplication::sendEvent(Ziel, &e);
    sDoppelFenster = nullptr;
}

void abarbeiten()
{
    // One at a time from the front: what runs may open a dialog whose loop makes passes, and
    // their ends carry on with the rest.
    while (!wartet() && !nachher().empty()) {
        TNachher n = std::move(nachher().front());
        nachher().pop_front();
        if (n.HatZiel && sStartZu)
            continue;
        if (n.HatZiel) {
            // Given to the window as the window system gave it: the window finds the widget
            // under the pointer or with the focus and hands it on as Qt does with new input.
            if (!n.Ziel)
                continue;
            if (n.Zeiger)
                zeigerGeben(n.Ziel, *n.Zeiger);
            else if (QCoreApplication* app = QCoreApplication::instance(); app && n.Ereignis->spontaneous())
                app->notify(n.Ziel, n.Ereignis.get()); // keeps the mark sendEvent would drop
            else
                QCoreApplication::sendEvent(n.Ziel, n.Ereignis.get());
        } else if (n.Aufruf) {
            n.Aufruf();
        }
    }
}

void nachDemEnde()
{
    if (nachher().empty() || wartet())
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
    if (!wartet() && nachher().empty()) {
        F();
        return;
    }
    TNachher n;
    n.Aufruf = std::move(F);
    nachher().push_back(std::move(n));
    nachDemEnde();
}

void TPassRahmen::WarteEnde() { nachDemEnde(); }

TPassRahmen::TStart::TStart()
{
    if (++sStart == 1) {
        sStartZu = false;
        sModalVorDemStart = modalesFenster();
        halterAnlegen(); // the start holds input, with no driver in it too
    }
}

TPassRahmen::TStart::~TStart()
{
    if (--sStart > 0)
        return;
    if (sStartZu) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::erase_if(sNachher, [](const TNachher& n) { return n.HatZiel; });
    }
    sStartZu = false;
    // What was held (input of a start that went on, calls) comes from the event loop now.
    nachDemEnde();
}

bool TPassRahmen::StartLaeuft() { return sStart > 0; }

bool TPassRahmen::StartGehtWeiter()
{
    if (sStart == 0)
        return true;
    // Events are served (the operator's input is held meanwhile: a stop ends the start, the rest
    // waits for its end).
    if (!sStartZu && grobMs() - sDienstMs >= kDienstMs && QCoreApplication::instance()) {
        QCoreApplication::processEvents();
        sDienstMs = grobMs();
    }
    return !sStartZu;
}

bool TPassRahmen::SchleifeGehtWeiter()
{
    if (sStart > 0)
        return StartGehtWeiter();
    if (sTiefe == 0 && sTreiber == 0)
        return true;
    // Inside a pass or a driver's step: input is held while events are served.
    if (sAusWarten == 0 && grobMs() - sDienstMs >= kDienstMs && QCoreApplication::instance()) {
        const TTreiberDienst dienst;
        QCoreApplication::processEvents();
        sDienstMs = grobMs();
    }
    return sNachher.empty();
}

void TPassRahmen::StartAbbrechen()
{
    if (sStart > 0)
        sStartZu = true;
}

bool TPassRahmen::StartAbgebrochen() { return sStartZu; }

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
