#pragma once
// The one place every print-out gets its printer from: the stored printer index when it still
// names an installed printer, otherwise the default printer, and the stored orientation.

#include <cstdint>
#include <functional>

class QPrinter;

// The index into the installed printers, or -1 for the default printer.
int32_t DruckerIndex(int32_t PrinterInt, int32_t Anzahl);
void DruckerWaehlen(QPrinter& Drucker, int32_t PrinterInt, int32_t PrinterOrient);
// Applied last to every printer DruckerWaehlen sets up; tests point it at a PDF file.
extern std::function<void(QPrinter&)> DruckerUmleitung;
