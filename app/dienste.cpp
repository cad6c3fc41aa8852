/*
 * Lets the circuits and hardware drivers reach the program's windows by filling two service tables
 * with callbacks. A request runs through a stored lambda to the main window or the front panel,
 * and the lambdas hold guarded pointers that turn null when a window is destroyed. Notices from
 * drivers and library loads are handed to the main window's thread. Removal resets both tables and
 * the library reporter.
 */
#include "app/dienste.h"

#include "app/form1.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "core/bauteil.h"
#include "core/dienste.h"
#include "core/makro.h"
#include "core/platine.h"
#include "drivers/serial/portio.h"
#include "hardware/ui/default_dlg.h"
#include "hardware/ui/makerinfodlg.h"
#include "hardware/ui/radweitergabe.h"
#include "panel/design.h"
#include "panel/frontplatte.h"
#include "panel/frontplattenprojekt.h"
#include "platform/library.h"

#include <QMessageBox>
#include <QPointer>

namespace {

// What the circuits ask of the panels.
void panelDiensteInstallieren(TDienste& d, QPointer<TForm1> F, QPointer<TFrontplatte> P)
{
    // For a macro both pointers are replaced: its own surface is the element to mark, and the
    // surface that contains it holds the selection. A component without a panel element ends at
    // the null test.
    d.ElementMarkieren = [](TIOBauteil* B, bool Status) {
        TFP_Element* element = dynamic_cast<TFP_Element*>(B->FrontplattenPointer());
        TDesign* flaeche = element ? element->Designer : nullptr;
        if (auto* m = dynamic_cast<TMakro*>(B)) {
            element = AlsDesign(m->Designer);
            flaeche = AlsDesign(m->ParentDesigner);
        }
        if (!element || !flaeche)
            return;
        // Selecting goes by list index: a negative one means the surface does not list the
        // element, and an element already selected is left alone.
        if (!Status)
            flaeche->DeSelectBauteil(element);
        else if (const int i = flaeche->GetListenIndex(element); i >= 0 && !flaeche->Selected(element))
            flaeche->select(i);
    };
    // The number must be set before this call, since the label is built from it: prefix "X" and
    // number 3 give "X3".
    d.BauteilNumeriert = [](TIOBauteil* B) {
        if (auto* element = dynamic_cast<TFP_Element*>(B->FrontplattenPointer()))
            element->Bezeichner = B->Praefix + QString::number(B->PRIndex());
        // A macro's panel surface is named by the macro's number and name.
        if (auto* m = dynamic_cast<TMakro*>(B); m && m->Designer)
            AlsDesign(m->Designer)->Bezeichner = QStringLiteral("Makro %1: %2").arg(m->PRIndex()).arg(m->Name);
        // A macro pin's number is the macro pin it stands for.
        if (dynamic_cast<TBTPin*>(B) && B->Schaltung && B->Schaltung->BenutztVonMakro)
            MakroPinsAbgleichen(*B->Schaltung->BenutztVonMakro, B->Schaltung->BauteilListe);
    };
    d.WebServerTrennen = [F] {
        if (F)
            F->DisconnectFromWebServer();
    };
    d.WebServerVerbinden = [F, P] {
        // Mode 2 connects at any time, mode 1 only during a run. TForm1::Timer10SecTimer tests the
        // same modes for its retries, so both conditions must change together.
        if (F && P && (P->WebPublishMode() == 2 || (P->WebPublishMode() == 1 && SimLaeuft)))
            F->ConnectToWebServer();
    };
    d.FrontplatteAktivieren = [P](int32_t Anfrage) {
        if (P)
            P->wm_FPActivate(Anfrage);
    };
    d.EinstellungLaden = [P](const QString& Datei) {
        if (P)
            P->EinstellungLaden(Datei);
    };
    d.FrontplattenTitel = [P] { return P ? P->windowTitle() : QString(); };
    // An index of 0 is reported as 1, which leaves 0 for a missing window or main module.
    d.AktiveFrontplatte = [P] { return P && P->MainModul ? int32_t(P->MainModul->AktiveFrontplatte() + 1) : 0; };
    d.FrontplatteTaste = [P](bool Gedrueckt, uint16_t& Key, platform::TShiftState Shift) {
        if (!P)
            return;
        if (Gedrueckt)
            P->FormKeyDown(Key, Shift);
        else
            P->FormKeyUp(Key, Shift);
    };
    // Closing the window ends the run (or the compiled program); queued, because the request
    // comes from inside a pass that must finish first. A run ended meanwhile keeps the window.
    d.LaufBeenden = [P] {
        if (P)
            QMetaObject::invokeMethod(P.data(), [P] {
                // Tested when the queued call runs, not when it was requested. A compiled program
                // closes even if its run has ended by then.
                if (P && (SimLaeuft || CompiledFlag))
                    P->close();
            }, Qt::QueuedConnection);
    };
}

} // namespace

void DiensteInstallieren(TForm1& F, TFrontplatte& P)
{
    const QPointer<TForm1> form(&F);
    TDienste& d = Dienste();
    d.Frage = [form](const QString& Caption, const QString& Text) {
        return QMessageBox::question(form, Caption, Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    panelDiensteInstallieren(d, form, QPointer<TFrontplatte>(&P));
    MakroFlaechenDiensteEintragen(d);

    THardwareDienste& hw = d.Hardware();
    InstallPropDialogs();
    InstallHerstellerDlg();
    hw.RadWeitergeben = &RadWeitergeben;
    hw.IstStop = [form](QObject* Ziel, const QEvent& Eingabe) { return form && form->IstStopEingabe(Ziel, Eingabe); };
    hw.OpenLink = [](const QString& Link) { OpenLink(Link); };
    hw.PortZugang = &NT40Zugang();
    // Drivers and library loads may report from any thread; the window shows each text once
    // per run.
    const auto zeigen = [form](const QString& Caption, const QString& Text) {
        // The default connection type runs the call at once in the window's own thread and queues
        // it from any other. The texts are captured by value because a queued call outlives the
        // reporting function.
        if (form)
            QMetaObject::invokeMethod(form.data(), [form, Caption, Text] {
                if (form)
                    form->WarnungEinmal(Caption, Text);
            });
    };
    hw.Warnung = zeigen;
    // Unlike a warning, a state is recognised by its key: ZustandZeigen rewrites the box still
    // open for the same caption and key instead of opening another.
    hw.Zustand = [form](const QString& Caption, const QString& Schluessel, const QString& Text) {
        if (form)
            QMetaObject::invokeMethod(form.data(), [form, Caption, Schluessel, Text] {
                if (form)
                    form->ZustandZeigen(Caption, Schluessel, Text);
            });
    };
    // The reporter keeps its own copy of zeigen, which is local to this function.
    platform::setLibraryReporter([zeigen](const QString& Text) { zeigen(QStringLiteral("Tessel"), Text); });
}

void DiensteEntfernen()
{
    platform::setLibraryReporter(nullptr);
    FreePropDialogs();
    HardwareDienste() = THardwareDienste{};
    Dienste() = TDienste{};
}
