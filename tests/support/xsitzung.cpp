#include "tests/support/xsitzung.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

struct XVerbindung {
    explicit XVerbindung(const QString& Display) : c(xcb_connect(Display.toLocal8Bit().constData(), &bildschirm)) {}
    ~XVerbindung() { xcb_disconnect(c); }
    bool Ok() const { return c && !xcb_connection_has_error(c); }

    xcb_window_t Wurzel() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < bildschirm && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data ? it.data->root : 0;
    }
    xcb_atom_t Atom(const char* Name) const
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(Name)), Name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QString Text(xcb_window_t w, xcb_atom_t Eigenschaft, xcb_atom_t Typ) const
    {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, Eigenschaft, Typ, 0, 1024), nullptr);
        QString t;
        if (r && r->format == 8)
            t = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)),
                                  xcb_get_property_value_length(r));
        std::free(r);
        return t;
    }
    bool Sichtbar(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool ja = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return ja;
    }

    xcb_connection_t* c;
    int bildschirm = 0;
};

} // namespace

XSitzung::XSitzung(QSize Bildschirm) : fServer(std::make_unique<QProcess>())
{
    // The server names its display on the pipe once it accepts clients. It does not reset when
    // its last client leaves (each look at the windows is a client of its own): a program that
    // connects during a reset finds no display and ends.
    fServer->start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(Bildschirm.width()).arg(Bildschirm.height())});
    if (!fServer->waitForStarted(10000)) {
        fFehler = QStringLiteral("Xvfb does not start: ") + fServer->errorString();
        return;
    }
    QByteArray zeile;
    while (!zeile.contains('\n') && fServer->waitForReadyRead(20000))
        zeile += fServer->readAllStandardOutput();
    bool ok = false;
    const int nummer = zeile.trimmed().toInt(&ok);
    if (!ok) {
        fFehler = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(fServer->readAllStandardError());
        return;
    }
    // Clients are let in once the server takes a connection: on a loaded machine a program
    // started at once could otherwise find no display and end.
    const QString display = QStringLiteral(":%1").arg(nummer);
    QDeadlineTimer frist(20000);
    while (!XVerbindung(display).Ok()) {
        if (frist.hasExpired() || fServer->state() == QProcess::NotRunning) {
            fFehler = QStringLiteral("Xvfb takes no client on ") + display;
            return;
        }
        QThread::msleep(50);
    }
    fDisplay = display;
}

XSitzung::~XSitzung()
{
    if (fServer->state() != QProcess::NotRunning) {
        fServer->terminate();
        if (!fServer->waitForFinished(5000)) {
            fServer->kill();
            fServer->waitForFinished(5000);
        }
    }
}

std::vector<std::pair<uint32_t, QString>> XSitzung::Gezeigt() const
{
    std::vector<std::pair<uint32_t, QString>> gezeigt;
    if (fDisplay.isEmpty())
        return gezeigt;
    const XVerbindung x(fDisplay);
    if (!x.Ok())
        return gezeigt;
    const xcb_atom_t netName = x.Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x.Atom("UTF8_STRING");
    xcb_query_tree_reply_t* baum = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.Wurzel()), nullptr);
    if (!baum)
        return gezeigt;
    const xcb_window_t* kinder = xcb_query_tree_children(baum);
    for (int i = 0; i < xcb_query_tree_children_length(baum); ++i) {
        if (!x.Sichtbar(kinder[i]))
            continue;
        QString name = x.Text(kinder[i], netName, utf8);
        if (name.isEmpty())
            name = x.Text(kinder[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        gezeigt.emplace_back(kinder[i], name);
    }
    std::free(baum);
    return gezeigt;
}

std::vector<uint32_t> XSitzung::Fenster(const QString& Titel) const
{
    std::vector<uint32_t> gefunden;
    for (const auto& [fenster, name] : Gezeigt())
        if (name == Titel)
            gefunden.push_back(fenster);
    return gefunden;
}

QStringList XSitzung::Titel() const
{
    QStringList t;
    for (const auto& f : Gezeigt())
        t << f.second;
    return t;
}

namespace {

// Opens a connection to the session's server for the windows titled Titel and lets `tue` send to
// them; true when there were such windows and it sent.
template <class F> bool anDieFenster(const XSitzung& s, const QString& Titel, F&& tue)
{
    const std::vector<uint32_t> fenster = s.Fenster(Titel);
    if (fenster.empty())
        return false;
    const XVerbindung x(s.Display());
    if (!x.Ok() || !tue(x, fenster))
        return false;
    // A round trip before hanging up: a busy server may drop the last requests of a client
    // that has gone.
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    return true;
}

} // namespace

bool XSitzung::Schliessen(const QString& Titel) const
{
    return anDieFenster(*this, Titel, [](const XVerbindung& x, const std::vector<uint32_t>& fenster) {
        const xcb_atom_t protokolle = x.Atom("WM_PROTOCOLS");
        const xcb_atom_t loeschen = x.Atom("WM_DELETE_WINDOW");
        for (const uint32_t w : fenster) {
            // The message a window manager sends when its close button is pressed.
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = w;
            e.type = protokolle;
            e.data.data32[0] = loeschen;
            e.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(x.c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        }
        return true;
    });
}

bool XSitzung::Taste(const QString& Titel, uint32_t Keysym) const
{
    return anDieFenster(*this, Titel, [Keysym](const XVerbindung& x, const std::vector<uint32_t>& fenster) {
        // The key that carries the keysym in the server's keyboard map.
        const xcb_setup_t* setup = xcb_get_setup(x.c);
        const int anzahl = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* karte = xcb_get_keyboard_mapping_reply(
            x.c, xcb_get_keyboard_mapping(x.c, setup->min_keycode, uint8_t(anzahl)), nullptr);
        if (!karte)
            return false;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(karte);
        const int jeTaste = karte->keysyms_per_keycode;
        xcb_keycode_t code = 0;
        for (int i = 0; i < anzahl && !code; ++i)
            for (int k = 0; k < jeTaste; ++k)
                if (syms[i * jeTaste + k] == Keysym) {
                    code = xcb_keycode_t(setup->min_keycode + i);
                    break;
                }
        std::free(karte);
        if (!code)
            return false;
        const xcb_window_t w = fenster.front();
        // What a window manager does on a click into the window: it gets the focus, and the
        // program makes it its active window.
        xcb_set_input_focus(x.c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        for (const uint8_t art : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t e{};
            e.response_type = art;
            e.detail = code;
            e.time = XCB_CURRENT_TIME;
            e.root = x.Wurzel();
            e.event = w;
            e.child = XCB_NONE;
            e.event_x = e.event_y = 1;
            e.same_screen = 1;
            xcb_send_event(x.c, 0, w, art == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&e));
        }
        return true;
    });
}
