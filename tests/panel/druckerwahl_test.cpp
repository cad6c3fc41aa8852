/*
 * Checks how a print-out starts when there is no printer, when the user cancels, and when a
 * redirection is set. DruckerWaehlen prepares a QPrinter and DruckBeginnen opens the painter on
 * it, with the dialogs answered by handlers set up beforehand. Success is read from the first
 * bytes of the PDF file written.
 */
#include "core/ui/druckerwahl.h"

#include "panel/frontplatte.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/oszillograph.h"
#include "panel/recorders/stiftplotter.h"
#include "panel_testsupport.h"
#include "tests/support/ohnedrucker.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives an empty array if the file cannot be opened, so a missing file fails the comparison.
QByteArray dwAnfang(const QString& Datei)
{
    QFile f(Datei);
    return f.open(QIODevice::ReadOnly) ? f.read(5) : QByteArray();
}

// "Drucken" in the chart, the front panel, the oscilloscope and the pen plotter on a machine
// with no print queue: the user is told so and prints to the PDF file chosen in the print
// dialog.
TEST(DruckBeginnen, WithoutAPrinterEveryPrintOutSaysSoAndWritesThePdfChosen)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    PanelGlobals globals;
    TGraf graf;
    TFrontplatte frontplatte;
    TOscillograph oszi;
    TStiftplotter plotter;
    const struct {
        const char* Name;
        std::function<bool()> Drucken;
    } faelle[] = {
        {"chart", [&] { return graf.PrintNow(); }},
        {"front panel", [&] { frontplatte.GetFormImage(); return frontplatte.DruckeFormImage(); }},
        {"oscilloscope", [&] { return oszi.PrintNow(); }},
        {"pen plotter", [&] { return plotter.PrintNow(); }},
    };
    QTemporaryDir ordner;
    for (const auto& f : faelle) {
        const QString pdf = ordner.filePath(QString::fromLatin1(f.Name) + QStringLiteral(".pdf"));
        QString meldung;
        // Set up before printing, since the dialogs block the call.
        OhneDruckerInPdf(pdf, &meldung);
        EXPECT_TRUE(f.Drucken()) << f.Name;
        EXPECT_TRUE(meldung.startsWith(QStringLiteral("Es ist kein Drucker eingerichtet."))) << f.Name;
        EXPECT_EQ(dwAnfang(pdf), QByteArray("%PDF-")) << f.Name;
    }
}

TEST(DruckBeginnen, CancellingThePrintDialogPrintsNothing)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    QPrinter drucker;
    DruckerWaehlen(drucker, -1, 0);
    WhenModal<QMessageBox>([](QMessageBox* m) {
        // The inner handler must be waiting before the message box is accepted, because the print
        // dialog follows it.
        WhenModal<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
        m->accept();
    });
    QPainter p;
    EXPECT_FALSE(DruckBeginnen(p, drucker, nullptr));
    EXPECT_FALSE(p.isActive());
}

TEST(DruckBeginnen, ARedirectedPrinterAsksNothing)
{
    QTemporaryDir ordner;
    const QString pdf = ordner.filePath(QStringLiteral("umgeleitet.pdf"));
    DruckerUmleitung = [pdf](QPrinter& d) {
        d.setOutputFormat(QPrinter::PdfFormat);
        d.setOutputFileName(pdf);
    };
    QPrinter drucker;
    DruckerWaehlen(drucker, -1, 0);
    // Cleared once DruckerWaehlen has run: the printer already carries the PDF settings.
    DruckerUmleitung = nullptr;
    QPainter p;
    ASSERT_TRUE(DruckBeginnen(p, drucker, nullptr));
    // Ending the painter completes the file before it is read.
    EXPECT_TRUE(p.end());
    EXPECT_EQ(dwAnfang(pdf), QByteArray("%PDF-"));
}

} // namespace
