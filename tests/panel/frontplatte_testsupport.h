#pragma once
// Shared by the front-panel window tests: a window on a fresh set of globals (restored after
// every test), elements placed on pages, keys sent the way the window system delivers them, and
// a printer that writes a PDF into a temporary folder.

#include "core/panelservice.h"
#include "base/propdialog.h"
#include "panel/frontplatte.h"
#include "panel_testsupport.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

// The globals the window sets or a test changes beyond those of PanelGlobals.
class FensterGlobals {
public:
    FensterGlobals()
        : compiled_(CompiledFlag), sim_(SimLaeuft), rasterFarbe_(RasterFarbe), neuZeichnen_(DesignerNeuZeichnen),
          projekt_(ProjektDateiname), setliste_(SetlisteLaedt), empfaenger_(HotkeyEmpfaengerListe()),
          dialog_(Default_Dlg)
    {
        CompiledFlag = false;
        SimLaeuft = false;
        ProjektDateiname.clear();
        SetlisteLaedt = false;
    }
    ~FensterGlobals()
    {
        CompiledFlag = compiled_;
        SimLaeuft = sim_;
        RasterFarbe = rasterFarbe_;
        DesignerNeuZeichnen = neuZeichnen_;
        ProjektDateiname = projekt_;
        SetlisteLaedt = setliste_;
        HotkeyEmpfaengerListe() = empfaenger_;
        if (Default_Dlg != dialog_)
            SetDefaultDlg(nullptr); // the tests' dialogs are scripted ones of their own
    }

private:
    bool compiled_, sim_;
    QRgb rasterFarbe_;
    bool neuZeichnen_;
    QString projekt_;
    bool setliste_;
    std::vector<THotkey*> empfaenger_;
    TPropDialog* dialog_;
};

class FensterTest : public ::testing::Test {
protected:
    FensterTest() : fp(std::make_unique<TFrontplatte>()) {}
    ~FensterTest() override { fp.reset(); }

    // An element on page seite of the main surface, with tabs added up to that page.
    TTestElement* element(int seite, QRect g, const char* klasse = "TTestElement")
    {
        auto* e = static_cast<TTestElement*>(fp->MainModul->CreateComponent(QString::fromLatin1(klasse)));
        e->setFrontplattenNr(seite);
        e->SetBounds(g.x(), g.y(), g.width(), g.height());
        while (fp->TabCount() <= seite)
            fp->AddTab(fp->MainModul->GetNewTabName());
        // Elements of the other pages go to the hidden panel, as after a page change.
        fp->MainModul->MachElementeSichtbar(fp->MainModul->AktiveFrontplatte());
        return e;
    }
    void seiten(int n)
    {
        while (fp->TabCount() < n)
            fp->AddTab(fp->MainModul->GetNewTabName());
    }
    void zeigeSeite(int i)
    {
        fp->SetTabIndex(i);
        fp->TabControl1Change();
    }
    // A key pressed and let go, delivered where the window system would deliver it.
    void taste(Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QWidget* ziel = QApplication::focusWidget();
        if (!ziel || ziel->window() != fp.get())
            ziel = fp.get();
        QTest::keyClick(ziel, k, m);
    }
    // The window shown, running and active, as the operator has it; input goes where the window
    // system would deliver it.
    void laufendAktiv()
    {
        fp->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fp.get()));
        fp->SetSimulieren(true);
        fp->activateWindow();
        QApplication::setActiveWindow(fp.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(fp.get()));
    }
    // Printing goes into a PDF file of the test's own folder.
    QString druckNachPdf(const char* name = "panel.pdf")
    {
        const QString datei = ordner.filePath(QString::fromLatin1(name));
        fp->OnDruckerEinrichten = [datei](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(datei);
        };
        return datei;
    }

    PanelGlobals globals;
    FensterGlobals fensterGlobals;
    QTemporaryDir ordner;
    std::unique_ptr<TFrontplatte> fp;
};

// While it lives, closes and counts every modal dialog that comes up, so a test that expects
// none cannot hang and leaves no timer behind.
class ModalWaechter {
public:
    ModalWaechter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                ++Gesehen;
                m->close();
            }
        });
        timer_.start();
    }
    int Gesehen = 0;

private:
    QTimer timer_;
};

// Pages of a PDF as Qt writes it: one "/Type /Page" object each.
inline int PdfSeiten(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray daten = f.readAll();
    int n = 0;
    for (qsizetype i = daten.indexOf("/Type /Page"); i >= 0; i = daten.indexOf("/Type /Page", i + 1))
        if (daten.mid(i + 11, 1) != "s")
            ++n;
    return n;
}
