#pragma once
// The main window's settings files below "Settings\": the main settings file (options, window
// places, folders, recent projects), the speed file, the hardware links and the hardware
// settings of a project, which a compiled program reads instead of its hardware records.

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

class TIOBauteil;
class TPlatine;
namespace platform {
class IniFile;
}

// A file of the settings folder ("VORTES.INI" -> <EinstellungsPfad>/Settings/VORTES.INI),
// matched without regard to case where it exists.
QString EinstellungsDateiName(const QString& Name);
// "HardwareLinks.ini": the settings folder's copy when there is one, else the one shipped in
// the program folder.
QString HardwareLinksDateiName();

// The four most recent projects, D[0] the newest ("D1" in the file).
class THistory {
public:
    // Only project files (".prj" in any case) enter, and only when no entry names the same file
    // (compared without regard to ASCII letter case): then the list moves down by one and the
    // name comes first. False when nothing changed.
    bool Add(const QString& Datei);
    void Lesen(const platform::IniFile& F);
    void Schreiben(platform::IniFile& F) const;

    std::array<QString, 4> D;
};

// The keys of [OPTIONS], [HAUPTFENSTER] and [DIRECTORIES] with their defaults.
struct THauptEinstellungen {
    bool Raster = false;
    bool FPGridVisible = false;
    int32_t FPGridColor = 12632256; // stored colour 0x00BBGGRR: silver
    int32_t FPGrid = 16;
    bool TextOnly = false;
    bool ComponentHint = true;
    bool Hint = true;
    bool FPMax = false;  // written only
    QRect FPBounds;      // written only
    bool Max = true;
    QRect Bounds;        // default: the window's own
    QString Macros;
    QString Projects;
};

// Missing keys keep the values of Vorgaben. A compiled program reads only [DIRECTORIES].
THauptEinstellungen LeseHauptEinstellungen(const platform::IniFile& F, const THauptEinstellungen& Vorgaben,
                                           bool Compiled);
// In the order of the close; only the editor writes them.
void SchreibeHauptEinstellungen(platform::IniFile& F, const THauptEinstellungen& E);
// The macro folder of a fresh installation: the program folder, plus "Makros\TTL\" when that
// folder exists.
QString VorgabeMakroPfad();

// "SPEED.INI" [Speed] Fast: the run mode, fast unless the file says otherwise.
bool LeseSimSchnell();
// False when the file could not be written.
bool SchreibeSimSchnell(bool Schnell);

// The section of a hardware component: circuit number, ".", prefix, component number.
QString HardwareIniSection(int32_t Schaltungsnummer, const TIOBauteil& B);
// Every hardware driver of the circuit writes (reads) its section, in list order; then each
// macro of the circuit, in list order, takes the next circuit number and its inner circuit is
// walked the same way. Callers start with Nummer 1: the main circuit is 1, and a project with
// two macros, the first holding one more, numbers 1, 2, 3 (inside the first), 4.
void WriteHardwareSettings(TPlatine& Schaltung, platform::IniFile& F, int32_t& Nummer);
void ReadHardwareSettings(TPlatine& Schaltung, platform::IniFile& F, int32_t& Nummer);
// "HARDWARE.INI" of a compiled program: written from scratch (nothing of an old file stays).
// Returns how many drivers it holds; a project without hardware leaves no file (0); -1 when the
// file could not be written or an old one not removed.
int32_t SchreibeHardwareIni(TPlatine& Haupt, const QString& Datei);
void LeseHardwareIni(TPlatine& Haupt, const QString& Datei);
