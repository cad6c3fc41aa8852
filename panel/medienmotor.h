#pragma once
// The engines behind the media-player and web-browser elements. The elements hold the logic
// (what is opened when, which addresses are allowed, what the web page and the pins see) and
// talk to the engine only through these interfaces, so they run and are tested without one.
// The program installs the factories of the real engines (Qt Multimedia and Qt WebEngine, in a
// library of their own); without a factory an element simply has no engine.

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

// Plays one medium; times in milliseconds.
class TMedienMotor {
public:
    virtual ~TMedienMotor() = default;
    // Opens the file (asynchronously where the engine loads so); once its length is known the
    // position goes to the middle when ZurMitte is set. An empty name closes the medium.
    virtual void Oeffnen(const QString& Datei, bool ZurMitte) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // 0 while nothing is loaded.
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t Ms) = 0;
    virtual bool Spielt() const = 0;
    // The video output, a child of the element once created; may be null for sound only.
    virtual QWidget* Ausgabe() = 0;
};

// One embedded browser. Navigate starts a load and returns; Busy holds from then until the load
// has ended.
class TBrowserMotor {
public:
    virtual ~TBrowserMotor() = default;
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const QUrl& Adresse) = 0;
    virtual void Refresh() = 0;
    virtual void GoForward() = 0;
    virtual void GoBack() = 0;
    // Aborts a running load at once.
    virtual void Stop() = 0;
    virtual bool Busy() const = 0;
    virtual QUrl LocationURL() const = 0;
    virtual QString LocationName() const = 0;
    // The engine asks this before it follows any navigation of its own (link, redirect, form,
    // window.open); false refuses it.
    std::function<bool(const QUrl&)> Erlaubt;
    // Called when the address, the title or the busy state changed.
    std::function<void()> Geaendert;
};

using TMedienMotorFabrik = std::function<std::unique_ptr<TMedienMotor>(QWidget* Element)>;
using TBrowserMotorFabrik = std::function<std::unique_ptr<TBrowserMotor>(QWidget* Element)>;

// Set once at start by the program (or a test); empty: the elements have no engine.
TMedienMotorFabrik& MedienMotorFabrik();
TBrowserMotorFabrik& BrowserMotorFabrik();

// The start pages that come with the program, German and English; the engine library holds them.
inline constexpr char StartseiteDeutsch[] = "qrc:/tessel/browser/start_de.html";
inline constexpr char StartseiteEnglisch[] = "qrc:/tessel/browser/start_en.html";

// What a browser element opens: http and https addresses, and the program's own start pages.
// Everything else (file:, javascript:, data:, other programs' schemes) is refused.
bool BrowserAdresseErlaubt(const QUrl& Adresse);
