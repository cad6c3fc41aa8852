/*
 * Prepares a QPrinter in a fixed order, with the name first, then the orientation, and
 * DruckerUmleitung last so that it can override both.
 */
#include "panel/druckerwahl.h"

#include <QPrinter>
#include <QPrinterInfo>

std::function<void(QPrinter&)> DruckerUmleitung;

// With three printers, index 2 stays 2, while 3 and -1 give -1; an empty list gives -1 for every
// index.
int32_t DruckerIndex(int32_t PrinterInt, int32_t Anzahl) { return PrinterInt >= 0 && PrinterInt < Anzahl ? PrinterInt : -1; }

void DruckerWaehlen(QPrinter& Drucker, int32_t PrinterInt, int32_t PrinterOrient)
{
    const QStringList drucker = QPrinterInfo::availablePrinterNames();
    const int32_t i = DruckerIndex(PrinterInt, int32_t(drucker.size()));
    if (i >= 0)
        Drucker.setPrinterName(drucker[i]);
    else if (const QString standard = QPrinterInfo::defaultPrinterName(); !standard.isEmpty())
        Drucker.setPrinterName(standard);
    Drucker.setPageOrientation(PrinterOrient == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (DruckerUmleitung)
        DruckerUmleitung(Drucker);
}
