#pragma once
// The one place every print-out gets its printer from: the stored printer index when it still
// names an installed printer, otherwise the default printer, and the stored orientation; and the
// one way a print-out begins, which tells the user when there is nothing to print on.

#include <cstdint>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

// The index into the installed printers, or -1 for the default printer.
int32_t DruckerIndex(int32_t PrinterInt, int32_t Anzahl);
void DruckerWaehlen(QPrinter& Drucker, int32_t PrinterInt, int32_t PrinterOrient);
// Applied last to every printer DruckerWaehlen sets up; tests point it at a PDF file.
extern std::function<void(QPrinter&)> DruckerUmleitung;

// Begins painting on Drucker (set up by DruckerWaehlen) for a print-out the user asked for. With
// no printer installed it says so in the user's language and offers the print dialog, whose file
// output prints to a PDF file; a printer that cannot start is reported. False (the user was told,
// or cancelled): nothing is printed.
bool DruckBeginnen(QPainter& p, QPrinter& Drucker, QWidget* Eltern);
