#pragma once
// The quick search beside the palette: the names of every component the palette pages offer,
// collected once, filtered by words as the user types, and the chosen one added to the circuit
// shown as if it had been pasted. The main window's handlers live in app/schnellsuche.cpp; the
// parts below need no window.

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TBauteil;
struct TDateiKennung;

// Two parallel lists: the palette name of each component, each name once (case ignored), and
// what makes it: its class name, or for a hardware component "Hardware" and its driver's class.
class TSuchListen {
public:
    // Takes one palette entry. Skipped: objects without pins, and names already taken.
    void Aufnehmen(const TBauteil* B);
    void Leeren();
    QStringList Namen;
    QStringList Klassen;

private:
    QSet<QString> fGefaltet; // the names taken, case-folded
};

// The names of the pages (library file names), each as the palette gets it: the file in
// BiboVerz, else the page built from the component families' tables; a page with neither adds
// nothing. A file that breaks off adds the entries read before the break (opening the page
// reports it).
TSuchListen SammleBauteilNamen(const QStringList& Dateien, const QString& BiboVerz, const TDateiKennung& Kennung);

// The palette name as the search lists it: the first CR becomes a blank, later ones stay.
QString SuchName(const QString& BiboName);

// The words of a search text, cut at each blank; the empty words of extra blanks are left out.
QStringList SuchWoerter(const QString& Text);

// Only a to z upper-cased, and the superscript digits ¹ ² ³ read as 1 2 3 (a user types "I2C"
// for "I²C"): the search compares the other letters as they are.
QString SuchGross(const QString& Text);

// The names holding every word of Text (ASCII letters in any case), in list order; all names
// for a text without words.
QStringList FiltereBauteilNamen(const QStringList& Namen, const QString& Text);

// A new component for an entry of TSuchListen::Klassen: "Hardware" and a driver class makes a
// hardware component of that driver. An unknown class raises EClassNotFound.
std::unique_ptr<TBauteil> SuchBauteilErzeugen(const QString& Klasse);
