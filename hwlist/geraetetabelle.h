#pragma once
// The device table "DEVICES.DBF": read whole into memory, ordered and filtered by code, and in
// maintenance mode written back cell by cell.

#include <QString>
#include <array>
#include <vector>

enum class TFeld : int {
    MANUFACT, BORD, CONNECTION, DI, DO, PIO, AI, AO, REL, COUNT, OTHER,
    DIGITAL, DMM, VORRAK, SCOPEWELL, ALT
};
constexpr int FeldAnzahl = 16;
const char* feldName(TFeld feld);

// A connection as the user reads it: the table keeps one word for every language; the bus and
// port names read the same everywhere, "Library" is translated (0 German, 2 French).
QString anschlussText(const QString& wert, int sprache);

struct TGeraet {
    std::array<QString, FeldAnzahl> zelle;
    int satz = 0; // record number in the file
    const QString& operator[](TFeld f) const { return zelle[static_cast<int>(f)]; }
    bool veraltet() const { return (*this)[TFeld::ALT] == QLatin1String("1"); }
};

// The conditions of the window's filter boxes; every active one must hold.
struct TGeraeteFilter {
    QString anschluss; // empty: any connection
    bool anschlussAktiv = false;
    QString hersteller;
    bool herstellerAktiv = false;
    // Fields of which at least one must be filled, one entry per checked column box.
    std::vector<std::vector<TFeld>> gefuellt;
    bool veralteteAusblenden = false;

    bool aktiv() const { return anschlussAktiv || herstellerAktiv || !gefuellt.empty() || veralteteAusblenden; }
    bool passt(const TGeraet& g) const;
};

class TGeraeteTabelle {
public:
    // Reads the file; on failure the table stays as it was and fehler() says why.
    bool lade(const QString& dateiName);
    const QString& fehler() const { return fehler_; }
    const QString& dateiName() const { return datei_; }

    const std::vector<TGeraet>& geraete() const { return geraete_; }

    // Rows that pass the filter, ordered by the field (ties in file order); no field: file order.
    std::vector<int> auswahl(const TGeraeteFilter& filter, const TFeld* ordnung) const;

    // Writes one cell to the file (a copy renamed over it) and keeps it in memory on success.
    bool schreibe(int zeile, TFeld feld, const QString& text);

private:
    std::vector<TGeraet> geraete_;
    QString datei_;
    QString fehler_;
};
