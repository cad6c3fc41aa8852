/*
 * Chooses the printer and orientation for a print-out and starts the painter on it. DruckerWaehlen
 * must run first, because DruckBeginnen judges by the printer and file names it finds whether
 * anything can be printed on. When both are empty, the user is led to a PDF file through the print
 * dialog. ProgrammEndet is asked before each box or dialog opens, since a box runs its own event
 * loop in which the program can be closed.
 */
#include "core/ui/druckerwahl.h"

#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"

#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

std::function<void(QPrinter&)> DruckerUmleitung;

// With three printers installed, index 2 is kept, while 3 and -1 both give -1.
int32_t DruckerIndex(int32_t PrinterInt, int32_t Anzahl) { return PrinterInt >= 0 && PrinterInt < Anzahl ? PrinterInt : -1; }

void DruckerWaehlen(QPrinter& Drucker, int32_t PrinterInt, int32_t PrinterOrient)
{
    const QStringList drucker = QPrinterInfo::availablePrinterNames();
    const int32_t i = DruckerIndex(PrinterInt, int32_t(drucker.size()));
    // If the index is out of range and the system names no default either, the printer's name
    // stays as it was.
    if (i >= 0)
        Drucker.setPrinterName(drucker[i]);
    else if (const QString standard = QPrinterInfo::defaultPrinterName(); !standard.isEmpty())
        Drucker.setPrinterName(standard);
    Drucker.setPageOrientation(PrinterOrient == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (DruckerUmleitung)
        DruckerUmleitung(Drucker);
}

bool DruckBeginnen(QPainter& p, QPrinter& Drucker, QWidget* Eltern)
{
    const QString titel = SprachText("Drucken", "Print", "Imprimer");
    // A print asked for while the program ends, or ended while its box was open, opens nothing
    // more: the close would free the window the next dialog stands on.
    if (ProgrammEndet())
        return false;
    // A file name alone is enough to go on, so output redirected to a file needs no installed
    // printer.
    if (Drucker.outputFileName().isEmpty() && Drucker.printerName().isEmpty()) {
        QMessageBox::information(
            Eltern, titel,
            SprachText("Es ist kein Drucker eingerichtet. Im folgenden Fenster können Sie in eine PDF-Datei drucken.",
                       "No printer is set up. In the following window you can print to a PDF file.",
                       "Aucune imprimante n'est installée. Dans la fenêtre suivante, vous pouvez imprimer dans un "
                       "fichier PDF."));
        if (ProgrammEndet())
            return false;
        QString ordner = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents folder can be unknown or not yet created; the home folder then takes its
        // place in the suggested path.
        if (ordner.isEmpty() || !QDir(ordner).exists())
            ordner = QDir::homePath();
        const QString name = Drucker.docName().isEmpty() ? QStringLiteral("Tessel") : Drucker.docName();
        Drucker.setOutputFormat(QPrinter::PdfFormat);
        Drucker.setOutputFileName(QDir(ordner).filePath(name + QStringLiteral(".pdf")));
        QPrintDialog dialog(&Drucker, Eltern);
        dialog.setWindowTitle(titel);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // On success the painter stays active, and the caller draws with it and ends it.
    if (p.begin(&Drucker))
        return true;
    if (!ProgrammEndet())
        QMessageBox::warning(Eltern, titel,
                         SprachText("Der Ausdruck konnte nicht gestartet werden.", "The print-out could not be started.",
                                    "L'impression n'a pas pu être lancée."));
    return false;
}
