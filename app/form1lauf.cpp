// Run control: start and stop of a run, the fast loop and the 1 ms simulation timer, the 50 ms
// clock pass with the pass rate, the speed box, and the value of the wire under the mouse.

#include "app/einstellungen.h"
#include "app/form1.h"
#include "core/bauteil.h"
#include "base/format.h"
#include "core/platine.h"
#include "base/publics.h"
#include "core/segment.h"
#include "core/ui/bibo.h"
#include "core/ui/platinenansicht.h"
#include "hardware/ui/scrollboxex.h"
#include "panel/design.h"
#include "panel/frontplatte.h"
#include "panel/hintbox.h"
#include "platform/winpath.h"

#include <QElapsedTimer>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

QString FrequenzText(int32_t Frequenz)
{
    if (Frequenz < 10000)
        return QString::number(Frequenz) + QStringLiteral(" Hz");
    QString s = QString::number(Frequenz / 1000.0, 'f', 1);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s + QStringLiteral(" kHz");
}

namespace {

// The hourglass while the circuit is prepared, whichever way the start ends.
class LaufWarteCursor {
public:
    LaufWarteCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~LaufWarteCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TForm1::LaufEinrichten()
{
    Lauf.Starten = [this] { StartSimulation(); };
    Lauf.Stoppen = [this] { SB_StopClick(); };
    Lauf.SimTakt = [this] { SimTimerTimer(); };
    Lauf.UhrTakt = [this] { LMDHiTimer1Timer(); };

    // A click only asks for the run; moving the mouse over the button then starts it.
    QObject::disconnect(SB_Start, &QToolButton::clicked, this, nullptr);
    QObject::disconnect(SB_Stop, &QToolButton::clicked, this, nullptr);
    SB_Start->setMouseTracking(true);
    connect(SB_Start, &QToolButton::clicked, this, [this] {
        if (!SimLaeuft)
            WillsteSimulieren = true;
        SB_Start->setChecked(SimLaeuft || WillsteSimulieren);
    });
    connect(SB_Stop, &QToolButton::clicked, this, [this] {
        if (SimLaeuft && Lauf.Stoppen)
            Lauf.Stoppen();
        else
            SB_StopClick();
        SB_Stop->setChecked(!SimLaeuft);
    });
    connect(SB_HILO, &QToolButton::clicked, this, [this] { SB_HILOClick(); });

    // The preparation shows its progress beside the palette and keeps the window alive.
    HauptSchaltung->OnFortschritt = [this](int32_t Position, const QString&) {
        ProgressBar1->setValue(Position);
        ProgressBar1->show();
    };
    HauptSchaltung->OnFortschrittEnde = [this] { ProgressBar1->hide(); };
    HauptSchaltung->OnNachrichtenPumpen = [] { QCoreApplication::processEvents(); };
    HauptSchaltung->OnSimulationsFehler = [this](const QString& Text) { LaufFehler(Text); };
}

void TForm1::StartSimulation()
{
    if (!HauptSchaltung || fStartLaeuft)
        return;
    // 1.
    if (Frontplatte) {
        const QRect g = Frontplatte->frameGeometry();
        Frontplatte->NormalSize = {g.x(), g.y(), g.width(), g.height()};
    }
    // The backup goes through the ordinary writer (and so into the history); the project
    // keeps its name.
    if (!CompiledFlag) {
        const QString vorher = AktDatei();
        SaveProjectFile(platform::resolveWinPath(ProgrammPfad, QStringLiteral("Backup.prj")));
        SetAktDatei(vorher);
    }
    // At every start, so a changed file counts at once.
    if (CompiledFlag)
        LeseHardwareIni(*HauptSchaltung, EinstellungsDateiName(QStringLiteral("HARDWARE.INI")));
    // 4.
    WillsteSimulieren = false;
    if (SimLaeuft)
        return;

    // 5.
    Status->setText(QStringLiteral("Start..."));
    Status->repaint();
    fLaufFehler = false;
    fGezeigteWarnungen.clear();
    bool ok;
    {
        LaufWarteCursor warten;
        fStartLaeuft = true;
        ok = HauptSchaltung && HauptSchaltung->SimulationVorbereiten();
        fStartLaeuft = false;
    }
    if (!HauptSchaltung)
        return; // closed while the preparation pumped messages
    if (!ok) {
        // The circuit has stopped what it started; nothing runs.
        Status->setText(QStringLiteral("---"));
        SB_Start->setChecked(false);
        SB_Stop->setChecked(true);
        Meldung(QStringLiteral("Tessel"), HauptSchaltung->SimulationsFehler);
        return;
    }
    SimFrequenz = 0;

    // 6.
    if (AktDesigner) {
        AktDesigner->Deselect(-1);
        AktDesigner->SetzeZPositionen();
    }
    if (Frontplatte)
        Frontplatte->SetSimulieren(true);
    EditierElementeFreigeben(false);
    if (Frontplatte)
        Frontplatte->showNormal();

    // 7.
    HauptSchaltung->IdleCount = 0;
    TimerCount = 0;
    LMDHiTimer1->start();
    SimLaeuft = true;
    SimTimer->start();
    HauptSchaltung->SimFlag = true;
    if (AktSchaltung)
        AktSchaltung->Invalidate();
    SB_Start->setChecked(true);
    SB_Stop->setChecked(false);

    // 8.
    if (Frontplatte) {
        if (Frontplatte->WillsteAutoSave)
            Frontplatte->LoadDefaults(AktDatei());
        else if (Frontplatte->MainModul)
            Frontplatte->MainModul->SetDefault();
    }
    // 9.
    if (Frontplatte)
        Frontplatte->show();
    LoadStandbyFile(AktDatei());
    if (Frontplatte && Frontplatte->AktiverDesigner) {
        Frontplatte->AktiverDesigner->MachTransparent();
        Frontplatte->AktiverDesigner->update();
    }
    if (Frontplatte)
        Frontplatte->repaint();
    // The value-link and raw-TCP servers come with their drivers.
    ConnectToWebServer();

    // The fast loop begins from the event loop, not inside the caller: a start from the
    // window's first showing (/RUN), a key or a button handler returns first.
    if (SimSchnell) {
        QPointer<TForm1> selbst(this);
        QTimer::singleShot(0, this, [selbst] {
            if (selbst)
                selbst->SchnelleSchleife();
        });
    }
}

void TForm1::SchnelleSchleife()
{
    // A loop further down the stack goes on by itself once the current event returns.
    if (fSchleifenTiefe > 0)
        return;
    QPointer<TForm1> selbst(this);
    ++fSchleifenTiefe;
    // Serving the queue costs some microseconds, as much as hundreds of passes of a small
    // circuit: it is served at every 17th pass once 0.2 ms have gone by since it last was,
    // which no one at the window can tell from every 17th pass.
    QElapsedTimer seitEreignissen;
    seitEreignissen.start();
    while (selbst && SimLaeuft && SimSchnell && !fLaufFehler && HauptSchaltung && !CloseTimer->isActive()) {
        const int32_t vorher = HauptSchaltung->IdleCount;
        HauptSchaltung->Simuliere();
        // A pass that was refused counts nothing; the queue must still be served then.
        if (HauptSchaltung->IdleCount == vorher ||
            (HauptSchaltung->IdleCount % 17 == 0 && seitEreignissen.nsecsElapsed() >= 200000)) {
            QCoreApplication::processEvents();
            seitEreignissen.restart();
        }
    }
    if (selbst)
        --fSchleifenTiefe;
}

void TForm1::SimTimerTimer()
{
    if (BinInSimTimer || !HauptSchaltung || CloseTimer->isActive())
        return;
    QPointer<TForm1> selbst(this);
    BinInSimTimer = true;
    SimTimer->stop();
    for (int i = 0; i < 100 && selbst; ++i)
        QCoreApplication::processEvents();
    if (!selbst)
        return;
    if (SimLaeuft && !SimSchnell && !fLaufFehler && HauptSchaltung && !CloseTimer->isActive()) {
        HauptSchaltung->Simuliere();
        for (int i = 0; i < 100 && selbst; ++i)
            QCoreApplication::processEvents();
        if (!selbst)
            return;
    }
    BinInSimTimer = false;
    if (SimLaeuft && !fLaufFehler)
        SimTimer->start();
}

void TForm1::LMDHiTimer1Timer()
{
    if (!HauptSchaltung || CloseTimer->isActive() || !SimLaeuft || fLaufFehler)
        return;
    // Once a second: the passes counted since.
    if (++TimerCount >= 20) {
        SimFrequenz = HauptSchaltung->IdleCount;
        Status->setText(FrequenzText(SimFrequenz));
        Status->repaint();
        TimerCount = 0;
        HauptSchaltung->IdleCount = 0;
    }
    // 2.
    HauptSchaltung->Takt();
    if (!HauptSchaltung || !SimLaeuft)
        return;
    // 3.
    if (MeterPin) {
        const QString label = MeterPin->Text.str();
        const QString wert = label.startsWith(QLatin1Char('$')) ? MeterPin->StringValue() : NumberToText(MeterPin->Value);
        HintBox->SetText(label + QStringLiteral(" = ") + wert);
        HintBox->show();
        HintBox->raise();
    } else if (HintBox->isVisible()) {
        HintBox->hide();
    }
}

void TForm1::SB_StopClick()
{
    // 1.
    SimTimer->stop();
    if (!SimLaeuft)
        return;
    // 2.
    LMDHiTimer1->stop();
    SimLaeuft = false;
    BinInSimTimer = false;
    MeterPin = nullptr;
    HintBox->hide();
    // The panel's settings and the components' state share the retained-state file.
    if (Frontplatte && Frontplatte->WillsteAutoSave)
        Frontplatte->SaveDefaults(AktDatei());
    SaveStandbyFile(AktDatei());
    // 4.
    if (Frontplatte)
        Frontplatte->SetSimulieren(false);
    if (!CompiledFlag)
        EditierElementeFreigeben(true);
    // 5.
    Status->setText(QStringLiteral("---"));
    // 6.
    if (HauptSchaltung->WillsteHilo)
        HauptSchaltung->HiloAnzeigen(false);
    // 7.
    HauptSchaltung->SimulationStop();
    HauptSchaltung->SimFlag = false;
    if (AktSchaltung)
        AktSchaltung->Invalidate();
    SB_Start->setChecked(false);
    SB_Stop->setChecked(true);
    // 8.
    if (Frontplatte && AktDesigner)
        Frontplatte->AktiviereDesigner(AktDesigner);
    // The raw-TCP and value-link servers come with their drivers.
    // Mode 1 (only during runs) disconnects.
    if (Frontplatte)
        Frontplatte->SetWebPublishMode(Frontplatte->WebPublishMode());
    // 11.
    if (Frontplatte && !Frontplatte->WillsteAutoSave && Frontplatte->MainModul)
        Frontplatte->MainModul->SetDefault();
    // 12.
    if (Frontplatte)
        Frontplatte->raise();
    WerkzeugeAktualisieren();
}

void TForm1::LaufFehler(const QString& Text)
{
    // Called inside the pass: no pass runs from here on, the stop itself follows from the
    // event loop.
    if (fLaufFehler)
        return;
    fLaufFehler = true;
    SimTimer->stop();
    LMDHiTimer1->stop();
    QPointer<TForm1> selbst(this);
    QTimer::singleShot(0, this, [selbst, Text] {
        if (!selbst)
            return;
        if (SimLaeuft)
            selbst->SB_StopClick();
        selbst->fLaufFehler = false;
        selbst->Meldung(QStringLiteral("Tessel"), Text);
    });
}

void TForm1::cbSpeedChange()
{
    // 1.
    const bool schnell = cbSpeed->currentIndex() == 0;
    SchreibeSimSchnell(schnell);
    if (!schnell && SimSchnell) {
        // The fast loop ends at its next test.
        SimSchnell = false;
        BinInSimTimer = false;
        if (SimLaeuft && !fLaufFehler)
            SimTimer->start();
        else
            SimTimer->stop();
    } else if (schnell && !SimSchnell) {
        // 3.
        SimSchnell = true;
        BinInSimTimer = false;
        if (SimLaeuft && !fLaufFehler)
            SimTimer->start();
        else
            SimTimer->stop();
        if (SimLaeuft)
            SchnelleSchleife();
    }
}

void TForm1::SB_HILOClick()
{
    if (!HauptSchaltung)
        return;
    HauptSchaltung->WillsteHilo = SB_HILO->isChecked();
    if (SimLaeuft) {
        HauptSchaltung->HiloAnzeigen(HauptSchaltung->WillsteHilo);
        if (Frontplatte)
            Frontplatte->raise();
    }
}

void TForm1::EditierElementeFreigeben(bool Frei)
{
    if (!Frei) {
        if (!fGesperrteAktionen.empty() || !fGesperrteWidgets.empty())
            return; // already locked
        // Tool bar commands (the speed box and the rate stay usable), the menus.
        std::vector<QAction*> aktionen;
        for (QAction* a : ToolBar1->actions())
            if (qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a)))
                aktionen.push_back(a);
        for (QAction* a : menuBar()->actions())
            aktionen.push_back(a);
        for (QAction* a : aktionen) {
            fGesperrteAktionen.emplace_back(a, a->isEnabled());
            a->setEnabled(false);
        }
        // The palette side and the edit-mode buttons.
        const QList<QWidget*> widgets = {Bibo,        BiboButton,    SB_Bibliothek, cb_NurText,
                                         SearchBtn,   sb_BiboPlus,   sb_BiboMinus,  CloseBibo,
                                         StandardBtn, MakroPathEdit, LineBtn,       ZoomBtn};
        for (QWidget* w : widgets) {
            if (!w)
                continue;
            fGesperrteWidgets.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
        // The circuits only zoom while the run lasts; the magnifier shows it.
        fLaufEditModes.clear();
        for (TPlatine* s : SchaltungsListe) {
            fLaufEditModes.emplace_back(s, int(s->EditMode));
            s->EditMode = emZoom;
        }
        if (Ansicht)
            Ansicht->setCursor(Qt::CrossCursor);
        return;
    }
    for (auto& [a, an] : fGesperrteAktionen)
        if (a)
            a->setEnabled(an);
    fGesperrteAktionen.clear();
    for (auto& [w, an] : fGesperrteWidgets)
        if (w)
            w->setEnabled(an);
    fGesperrteWidgets.clear();
    for (TPlatine* s : SchaltungsListe) {
        const auto it = std::find_if(fLaufEditModes.begin(), fLaufEditModes.end(),
                                     [s](const auto& e) { return e.first == s; });
        s->EditMode = it != fLaufEditModes.end() ? TEditMode(it->second) : emStandard;
    }
    fLaufEditModes.clear();
    if (Ansicht)
        Ansicht->unsetCursor();
    if (AktSchaltung)
        EditModusKnoepfeNachfuehren(AktSchaltung->EditMode);
    if (SB_Bibliothek)
        SB_Bibliothek->update();
}

// --- the mouse ---

void TForm1::MeterPinSuchen(QPoint AnsichtPixel)
{
    MeterPin = nullptr;
    if (!Ansicht || Ansicht->Selektor())
        return;
    const QTransform abbildung = Ansicht->Abbildung();
    for (TBauteil* b : Ansicht->Platine().BauteilListe)
        if (auto* s = dynamic_cast<TSegment*>(b); s && s->angeklickt(AnsichtPixel, abbildung) && s->PotentialPtr)
            MeterPin = s->PotentialPtr; // the last one hit wins
    QWidget* klient = PlatineScrollbox->viewport();
    HintBox->move(Ansicht->mapTo(klient, AnsichtPixel) + QPoint(22, -6));
}

bool TForm1::LaufEreignis(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::MouseMove)
        return false;
    if (o == SB_Start) {
        if (WillsteSimulieren && !SimLaeuft)
            StarteLauf();
        return false;
    }
    if (SimLaeuft && Ansicht && o == Ansicht)
        MeterPinSuchen(static_cast<QMouseEvent*>(e)->position().toPoint());
    return false;
}
