#pragma once
// COM numbers name device paths through one table, section [COM] of "COMPORTS.INI" in the
// settings folder (COM1=/dev/serial/by-id/..., up to COM100), which tessel40 and gaugette
// share. A device the table does not know yet takes the lowest free number and keeps it: the
// table is written back, so numbers stay when another adapter goes. Devices are taken in a
// stable order: /dev/serial/by-id links first, then ttyS* with a UART, ttyUSB*, ttyACM*; a
// device with a by-id link is stored by that link. The user may set any number to any path.
// /dev and /sys are roots of their own so tests run on a fake tree. Thread-safe.

#include <QString>
#include <QStringList>
#include <array>
#include <mutex>

class TComPortTabelle {
public:
    static constexpr int MaxCom = 100;

    struct Wurzeln {
        QString Dev = QStringLiteral("/dev");
        QString Sys = QStringLiteral("/sys");
    };

    // Forgets the table, reads [COM] of `iniDatei` and numbers new devices (written back).
    // An empty name keeps the table in memory only.
    void Laden(const QString& iniDatei);
    QString IniDatei() const;

    void SetWurzeln(const Wurzeln& w);
    Wurzeln GetWurzeln() const;

    // The path of COM n; "" for none. An empty number first numbers newly found devices.
    QString Pfad(int com);
    // Names a number (an empty path frees it); written back.
    void SetPfad(int com, const QString& pfad);
    // The number whose path is `pfad` or leads to the same device; 0 when none.
    int Nummer(const QString& pfad) const;

    // Looks for devices and numbers the new ones; true when the table changed.
    bool Durchsuchen();
    // The devices present, in numbering order: the by-id link where there is one, else the node.
    QStringList Geraete() const;

    // Empties the table in memory (no file); for tests.
    void Leeren();

private:
    bool durchsuchen();
    void schreiben();
    QStringList geraete() const;

    mutable std::mutex lock_;
    std::array<QString, MaxCom + 1> pfade_;
    QString ini_;
    Wurzeln wurzeln_;
};

// The table of this program.
TComPortTabelle& ComPorts();

// What tessel40 and gaugette call at start: the table from COMPORTS.INI of the settings folder
// (ComPortsDatei: <settings folder>/Settings/COMPORTS.INI, the name matched without regard to
// case where it exists).
void ComPortsLaden();
QString ComPortsDatei();
// The table from another file (tests).
void ComPortsLaden(const QString& iniDatei);

// The device node a path leads to (links followed), "" when it does not exist.
QString GeraeteKnoten(const QString& pfad);
