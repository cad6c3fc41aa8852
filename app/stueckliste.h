#pragma once
// The bill of materials of a circuit: its components counted by kind in palette order, macros
// counted by name and, on request, broken down into their own contents.

#include <QString>
#include <QStringList>
#include <vector>

class TBauteil;
class TPlatine;

// One palette page as the palette gets it: the page's name and its components in order (not
// owned). Pages whose library is missing are not handed in.
struct TStuecklistenSeite {
    QString Name;
    std::vector<const TBauteil*> Bauteile;
};

struct TStuecklistenOptionen {
    bool Gruppen = false; // "Gruppenüberschriften"
    bool Makros = false;  // "Makros aufschlüsseln"
};

// Appends the list of S at Einzug blanks to Zeilen.
void StuecklisteSchreiben(const TPlatine& S, const std::vector<TStuecklistenSeite>& Seiten,
                          const TStuecklistenOptionen& Optionen, int Einzug, QStringList& Zeilen);
// The whole list as the window shows it: the title, an empty line, then the list of S.
QStringList Stueckliste(const TPlatine& S, const std::vector<TStuecklistenSeite>& Seiten,
                        const TStuecklistenOptionen& Optionen);
// "Stückliste" in the current language.
QString StuecklistenTitel();
