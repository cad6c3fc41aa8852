#pragma once
// What the hardware model needs of the program around it: the driver's configuration dialog,
// the maker-information dialog, message boxes, opening a web link and direct port access. It is
// the hardware part of the program's services (core/dienste.h); a program that links only the
// hardware layer installs it alone. Until installed there is no dialog, messages go to the log
// and links are not opened.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class QEvent;
class QObject;
class QWheelEvent;
class TIOInterface;

// Direct port access as the driver base opens it at the start of a run and closes it at the end;
// between Oeffnen and Aktivieren the driver declares its ports (enable_NT_Ports). The port-I/O
// layer supplies it (drivers/serial/portio.h); without it no driver has direct access.
class TDirektPortZugang {
public:
    virtual ~TDirektPortZugang() = default;
    virtual uint32_t Oeffnen() = 0;
    // Puts the declared ports into force: 0 on success.
    virtual uint32_t Aktivieren() = 0;
    // Whether the driver that just started may reach its ports directly.
    virtual void DirektSetzen(bool direkt) = 0;
    virtual void Schliessen() = 0;
};

// A driver's configuration dialog as the driver and the hardware component see it.
class TKonfigDialog {
public:
    virtual ~TKonfigDialog() = default;
    // Modal result: 1 OK, 2 cancel.
    virtual int ShowModal() = 0;
    virtual void SetHelpContext(int context) {}
};

struct THardwareDienste {
    // A new configuration dialog for the driver (its Name as caption, help topic 0, pins button
    // shown); none when unset.
    std::function<std::unique_ptr<TKonfigDialog>(TIOInterface& driver)> CreateKonfigDlg;
    // The maker-information dialog, modal, captioned; edits the three links in place. Returns
    // the modal result (2 cancelled; 6, 5, 4 open link 1, 2, 3).
    std::function<int(const QString& caption, std::array<QString, 3>& links)> HerstellerDlg;
    // Opens a web address in the desktop's browser.
    std::function<void(const QString& link)> OpenLink;
    // A warning for the user; the program shows each text once per run.
    std::function<void(const QString& caption, const QString& text)> Warnung;
    // A device's state for the user, one notice per device (caption and key) that says what is
    // true now: each call's text replaces what the notice said (the notice still open changes,
    // else a new one shows), so a device that fails, answers again and fails again is shown so
    // each time.
    std::function<void(const QString& caption, const QString& key, const QString& text)> Zustand;
    // Direct port access for every driver's run; none where the program links no port I/O.
    TDirektPortZugang* PortZugang = nullptr;
    // A wheel turn held during a driver's step and given back to its window, which handed it to
    // Ziel: passed on from there to the parents while none takes it, as Qt passes the window
    // system's own input (hardware/ui/radweitergabe.h). Unset, Ziel alone gets it.
    std::function<void(QObject* Ziel, const QWheelEvent& Rad)> RadWeitergeben;
    // Whether input from the window system to Ziel asks for the run's stop (Escape, the stop
    // button). A run start holds input until its end; held input that asks for the stop ends
    // the start at once (TPassRahmen::StartAbbrechen), so a search over many devices stops at the
    // next one.
    std::function<bool(QObject* Ziel, const QEvent& Eingabe)> IstStop;
};

THardwareDienste& HardwareDienste();

// The names of the members of D that are unset, for the program's check at start.
QStringList FehlendeDienste(const THardwareDienste& D);

// A service as the check at start sees it.
struct TDienstEintrag {
    bool Gesetzt;
    const char* Name;
};
// Appends the name of every unset entry to Fehlend.
void UngesetzteAnhaengen(QStringList& Fehlend, std::initializer_list<TDienstEintrag> Eintraege);

// Shows a warning through HardwareDienste().Warnung, or logs it when none is installed.
void IOWarnung(const QString& caption, const QString& text);
// Shows a device's state through HardwareDienste().Zustand (through Warnung when only that is
// installed, or logs it).
void IOZustand(const QString& caption, const QString& key, const QString& text);
// A driver's name as notices and log lines give it: a name that the palette shows on two lines
// ("Oak\r4 Rel") on one, the break a blank.
QString TreiberName(const QString& name);
