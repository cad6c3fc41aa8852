#pragma once
// What the component families (logic, analog, operator components) do the same way: the
// retained-state section, the symbol colour and text over the box, and one showing of the
// property dialog with its "Optionen" group.

#include <QColor>
#include <QString>
#include <QtCore/qcontainerfwd.h>
#include <cstdint>
#include <functional>

class QPainter;
class TIOBauteil;
namespace platform {
class IniFile;
}
class TPropSheet;

// The retained-state section of a component: S + "." + Praefix + number (e.g. "MAIN.RS3").
QString StandbySektion(const QString& S, const QString& Praefix, int32_t PRIndex);
QString StandbySektion(const TIOBauteil& B, const QString& S);

// Sections filed under a component's earlier names (AltePraefixe), in retained-state files and in
// panel settings files, whose section names have the same shape: Basis + "." + prefix + number.
// Vergeben holds the present sections of every object under Basis, case-folded (the files compare
// section names without regard to case). A section missing under its present name is taken over
// from the first earlier one the file holds that is no object's present name and holds the first
// key the object writes (Schreiben writes its keys as it would now; so a section of another class
// that had the same name in another language stays, and an object that keeps nothing takes
// nothing): renamed in the file with its keys, so it is read once more and written under the
// present name from then on. Entfernen drops such earlier sections once the present one has been
// written, so a stale copy is never read again.
void AlteSektionUebernehmen(platform::IniFile& f, const TIOBauteil& B, const QString& Basis,
                            const QSet<QString>& Vergeben, const std::function<void(platform::IniFile&)>& Schreiben);
void AlteSektionenEntfernen(platform::IniFile& f, const TIOBauteil& B, const QString& Basis,
                            const QSet<QString>& Vergeben);
// The prefixes a component had in the three languages (German, English, French), as AltePraefixe
// gives them where the prefix follows the language or once did.
QStringList PraefixeAllerSprachen(const char* de, const char* en, const char* fr);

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
