#pragma once
// What the component families (logic, analog, operator components) do the same way: the
// retained-state section, the symbol colour and text over the box, and one showing of the
// property dialog with its "Optionen" group.

#include <QColor>
#include <QString>
#include <cstdint>

class QPainter;
class TIOBauteil;
class TPropSheet;

// The retained-state section of a component: S + "." + Praefix + number (e.g. "MAIN.RS3").
QString StandbySektion(const QString& S, const QString& Praefix, int32_t PRIndex);
QString StandbySektion(const TIOBauteil& B, const QString& S);

// A record whose pin counts the class cannot have is refused (EReadError), so the pass never
// reads pins a damaged file left out: exactly Eingaenge inputs and Ausgaenge (or Ausgaenge2)
// outputs; or, for classes with a choice of inputs, Min to Max of them.
void PinAnzahlPruefen(const TIOBauteil& B, int32_t Eingaenge, int32_t Ausgaenge, int32_t Ausgaenge2 = -1);
void EingangsAnzahlPruefen(const TIOBauteil& B, int32_t Min, int32_t Max);

// The symbol's colour: red while selected, FunctionColor otherwise.
QColor SymbolFarbe(const TIOBauteil& B);
// Symbol text in Arial of the given cell height, transparent, its top-left corner at (X, Y).
void SymbolText(QPainter& aCanvas, const TIOBauteil& B, int Hoehe, int X, int Y, const QString& Text);

// One showing of the shared property dialog (Default_Dlg) for a component: the constructor sets
// the caption and help topic; the component adds its rows to Sheet(), calls Optionen() where it
// may be changed at run time, and Zeigen() runs the dialog. On OK every row has written back and
// a changed name is taken over; on Cancel nothing changed.
class TBauteilDialog {
public:
    TBauteilDialog(TIOBauteil& B, const QString& Caption);
    TBauteilDialog(const TBauteilDialog&) = delete;
    TBauteilDialog& operator=(const TBauteilDialog&) = delete;

    TPropSheet& Sheet();
    // Caption row "Optionen", text row "Name" (width 120) and check row "Zur Laufzeit
    // einstellbar", only while no run is going on and the program is not compiled.
    void Optionen();
    // The modal result: 1 OK, 2 Cancel.
    int32_t Zeigen();

private:
    TIOBauteil& fBauteil;
    QString fName;
    bool fMitOptionen = false;
};

// The dialog of a component whose setting is its number of inputs (Min..Max): a list row
// "Eingänge" after what the component added; OK takes the chosen count, a list with nothing
// selected keeps it. Returns the modal result.
int32_t EingangsAnzahlZeigen(TBauteilDialog& Dlg, TIOBauteil& B, int32_t Min, int32_t Max);
