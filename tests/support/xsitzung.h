#pragma once
// A private X server for programs under test (library tessel_testkit_x11): Xvfb on a display
// number it picks itself, and what a window manager does to the windows of the programs on it.
//
//   XSitzung x(QSize(1280, 1024));
//   env.insert("DISPLAY", x.Display()); env.insert("QT_QPA_PLATFORM", "xcb");
//   serialkit::waitUntil([&] { return !x.Fenster("Frontplatte").empty(); });
//   x.Schliessen("Frontplatte");   // as the close button of a window manager does
//   x.Taste("Frontplatte", 0xff1b); // Escape, pressed in that window

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QProcess;

class XSitzung {
public:
    explicit XSitzung(QSize Bildschirm = QSize(1280, 1024));
    ~XSitzung();
    XSitzung(const XSitzung&) = delete;
    XSitzung& operator=(const XSitzung&) = delete;

    // Empty when the server did not come up (Fehler says why).
    const QString& Display() const { return fDisplay; }
    const QString& Fehler() const { return fFehler; }

    // The shown top-level windows titled Titel.
    std::vector<uint32_t> Fenster(const QString& Titel) const;
    // The titles of all shown top-level windows, for messages.
    QStringList Titel() const;
    // Asks each of them to close (WM_DELETE_WINDOW); false when there was none.
    bool Schliessen(const QString& Titel) const;
    // Gives the first of them the input focus and presses and releases the key of an X keysym
    // there (0xff1b Escape, 0xffc6 F9), as a user would; false when there was none.
    bool Taste(const QString& Titel, uint32_t Keysym) const;

private:
    std::vector<std::pair<uint32_t, QString>> Gezeigt() const;

    std::unique_ptr<QProcess> fServer;
    QString fDisplay;
    QString fFehler;
};
