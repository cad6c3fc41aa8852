#pragma once
// The frame every analog computing component shares: palette captions by language, the symbol
// over the box, the property dialog with its "Optionen" group, the retained-state section and
// the record check of fixed pin counts. Nothing here runs in the pass.

#include "core/translate.h"
#include "core/grundbt.h"

#include <QString>
#include <cstdint>

class QPainter;
class TPropSheet;

// Red while selected, FunctionColor otherwise.
QColor AnalogSymbolFarbe(const TIOBauteil& B);
// Text in "ARIAL" of the given cell height, transparent, its top-left corner at (X, Y).
void AnalogSymbolText(QPainter& aCanvas, const TIOBauteil& B, int Hoehe, int X, int Y, const QString& Text);

// The retained-state section: S + "." + prefix + number (e.g. "MAIN.INC3").
QString AnalogStandbySektion(const TIOBauteil& B, const QString& S);

// One showing of the shared property dialog for an analog component: caption and help topic
// set by the constructor, rows added by the component, Optionen() where the Part offers the
// group, Zeigen() runs it. On OK the rows have written back and a changed name is taken over.
class TAnalogDialog {
public:
    TAnalogDialog(TIOBauteil& B, const QString& Caption);
    TAnalogDialog(const TAnalogDialog&) = delete;
    TAnalogDialog& operator=(const TAnalogDialog&) = delete;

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

// Refuses (EReadError) a record whose pin counts the class cannot have.
void AnalogPinAnzahlPruefen(const TIOBauteil& B, int32_t MinEin, int32_t MaxEin, int32_t Aus);
