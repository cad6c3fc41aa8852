// Run control: start and stop of a run, the fast loop and the 1 ms simulation timer, the 50 ms
// clock pass with the pass rate, the speed box, and the value of the wire under the mouse.

#include "app/einstellungen.h"
#include "app/form1.h"
#include "core/bauteil.h"
#include "core/lauf.h"
#include "base/format.h"
#include "base/translate.h"
#include "core/platine.h"
#include "base/publics.h"
#include "core/segment.h"
#include "core/ui/bibo.h"
#include "core/ui/platinenansicht.h"
#include "hardware/passrahmen.h"
#include "hardware/ui/scrollboxex.h"
#include "panel/design.h"
#include "panel/frontplatte.h"
#include "panel/hintbox.h"
#include "platform/winpath.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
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

// The fast loop's tick: an event posted to itself, posted again after each turn, so every event
// loop delivers it, the program's, a dialog's, a menu's (a timer would not come again while its
// own handler runs). Not before the turn: a driver's wait or vendor library in it serves events,
// and no turn may start from there.
class TSchleifenTakt : public QObject {
public:
    explicit TSchleifenTakt(TForm1& F) : fF(F) {}
    void Setzen(bool An)
    {
        fAn = An;
        if (fAn && !fUnterwegs)
            posten();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kTyp)
            return QObject::event(e);
        fUnterwegs = false;
        if (!fAn)
            return true;
        const QPointer<TSchleifenTakt> lebt(this);
        if (TLauf* l = fF.LaufOderNichts())
            l->SchnelleSchleife();
        if (lebt && fAn && !fUnterwegs)
            posten();
        return true;
    }

private:
    static constexpr QEvent::Type kTyp = QEvent::Type(QEvent::User + 123);
    void posten()
    {
        fUnterwegs = true;
        // Below the window system's events: clicks and paints come first.
        QCoreApplication::postEvent(this, new QEvent(kTyp), Qt::LowEventPriority);
    }
    TForm1& fF;
    bool fAn = false;
    bool fUnterwegs = false;
};

// The ticks on the window's timers, the fast loop's on its own event.
class TFensterUhr : public TLaufUhr {
public:
    explicit TFensterUhr(TForm1& F) : fF(F), fSchleife(F) {}
    void SimTaktSetzen(bool An) override { An ? fF.SimTimer->start() : fF.SimTimer->stop(); }
    void UhrTaktSetzen(bool An) override { An ? fF.LMDHiTimer1->start() : fF.LMDHiTimer1->stop(); }
    void SchleifenTaktSetzen(bool An) override { fSchleife.Setzen(An); }
    void Spaeter(std::function<void()> F) override { QTimer::singleShot(0, &fF, std::move(F)); }

private:
    TForm1& fF;
    TSchleifenTakt fSchleife;
};

} // namespace

void TForm1::LaufEinrichten()
{
    fUhr = std::make_unique<TFensterUhr>(*this);
    fLauf = std::make_unique<TLauf>(*fProjekt, *fUhr);
    // While a close is pending no pass is made.
    fLauf->Angehalten = [this] { return CloseTimer->isActive(); };
    fLauf->OnStoppen = [this] { SB_StopClick(); };
    fLauf->OnFehler = [this](const QString& Text) { Meldung(QStringLiteral("Tessel"), Text); };
    fLauf->OnFrequenz = [this](int32_t Frequenz) {
        Status->setText(FrequenzText(Frequenz));
        Status->repaint();
    };
    // The box shows a measured pin's value while one is chosen; a component's hint under the mouse
    // (a driver's state in a run) stays until the mouse moves on.
    fLauf->OnTakt = [this, misst = false]() mutable {
        if (MeterPin) {
            const QString label = MeterPin->Text.str();
            const QString wert =
                label.startsWith(QLatin1Char('$')) ? MeterPin->StringValue() : NumberToText(MeterPin->Value);
            HintBox->SetText(label + QStringLiteral(" = ") + wert);
            HintBox->show();
            HintBox->raise();
            misst = true;
        } else if (misst) {
            HintBox->hide();
            misst = false;
        }
    };
    // The panel's settings are loaded before the components' retained state, as they were kept.
    fLauf->OnGestartet = [this] {
        if (AktSchaltung)
            AktSchaltung->Invalidate();
        SB_Start->setChecked(true);
        SB_Stop->setChecked(false);
        if (Frontplatte) {
            if (Frontplatte->WillsteAutoSave)
                Frontplatte->LoadDefaults(AktDatei());
            else if (Frontplatte->MainModul)
                Frontplatte->MainModul->SetDefault();
            Frontplatte->show();
        }
    };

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
        SB_StopClick();
        SB_Stop->setChecked(!SimLaeuft);
    });
    connect(SB_HILO, &QToolButton::clicked, this, [this] { SB_HILOClick(); });
}

void TForm1::StartSimulation()
{
    if (!fLauf || fLauf->StartLaeuft())
        return;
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
    WillsteSimulieren = false;
    if (SimLaeuft)
        return;
    // The start reads the retained-settings file: element settings edited since it was written
    // are not undone unasked. Kept, they go into the file first.
    if (Frontplatte && Frontplatte->WillsteAutoSave && !CompiledFlag && Frontplatte->EinstellungenGeaendert()) {
        const int antwort = EinstellungenFrage();
        if (antwort == QMessageBox::Cancel) {
            SB_Start->setChecked(false);
            return;
        }
        if (antwort == QMessageBox::Yes && Frontplatte->SaveDefaults(AktDatei()))
            Frontplatte->EinstellungsStandMerken();
    }

    Status->setText(QStringLiteral("Start..."));
    Status->repaint();
    fGezeigteWarnungen.clear();
    // What the drivers lack goes into one notice that the run does not wait for (queued once
    // the start is done: the preparation serves events).
    fStartHinweise.clear();
    fStartHinweiseSammeln = true;
    // The start is part of the run: the window's commands are locked from its first step, before
    // it serves events. A shortcut typed meanwhile is judged when it comes, as one typed in the
    // run (the menus' shortcuts do nothing), not taken for an idle window and carried out once
    // the run has begun.
    const bool warGesperrt = !fGesperrteAktionen.empty() || !fGesperrteWidgets.empty();
    EditierElementeFreigeben(false);
    TLauf* lauf = fLauf.get();
    bool ok;
    {
        LaufWarteCursor warten;
        ok = lauf->Vorbereiten();
    }
    if (!fLauf)
        return; // closed while the preparation pumped messages
    // Stopped by the operator: the notice would speak of a run that did not begin.
    const bool gestoppt = !ok && fLauf->Fehler().isEmpty();
    if (gestoppt)
        fStartHinweise.clear();
    // Warnings that threads queued meanwhile come before it.
    QMetaObject::invokeMethod(this, [this] { StartHinweiseZeigen(); }, Qt::QueuedConnection);
    if (!ok) {
        // The circuit has stopped what it started; nothing runs.
        if (!warGesperrt)
            EditierElementeFreigeben(true);
        Status->setText(QStringLiteral("---"));
        SB_Start->setChecked(false);
        SB_Stop->setChecked(true);
        if (!gestoppt)
            Meldung(QStringLiteral("Tessel"), fLauf->Fehler());
        return;
    }
    SimFrequenz = 0;

    if (AktDesigner) {
        AktDesigner->Deselect(-1);
        AktDesigner->SetzeZPositionen();
    }
    if (Frontplatte) {
        // Every element readies itself for the run (a chart starts empty, a player opens its
        // medium), nested surfaces included.
        Frontplatte->MainModul->SimPrepare();
        Frontplatte->SetSimulieren(true);
    }
    if (Frontplatte)
        Frontplatte->showNormal();

    // The run: timers, flags, the panel's settings (OnGestartet), the retained state, and in
    // fast mode the fast loop from the event loop. A stop since the preparation's last step has
    // stopped the drivers instead: the window goes back as it was.
    if (!fLauf->Starten(AktDatei())) {
        fStartHinweise.clear(); // of a run that did not begin
        if (Frontplatte)
            Frontplatte->SetSimulieren(false);
        if (!CompiledFlag)
            EditierElementeFreigeben(true);
        Status->setText(QStringLiteral("---"));
        SB_Start->setChecked(false);
        SB_Stop->setChecked(true);
        if (Frontplatte && AktDesigner)
            Frontplatte->AktiviereDesigner(AktDesigner);
        return;
    }
    if (Frontplatte && Frontplatte->AktiverDesigner) {
        Frontplatte->AktiverDesigner->MachTransparent();
        Frontplatte->AktiverDesigner->update();
    }
    if (Frontplatte)
        Frontplatte->repaint();
    // The value-link and raw-TCP servers come with their drivers.
    ConnectToWebServer();
}

void TForm1::StartHinweiseZeigen()
{
    fStartHinweiseSammeln = false;
    if (fStartHinweise.empty())
        return;
    const TStartHinweis h = StartHinweis(fStartHinweise);
    fStartHinweise.clear();
    HinweisZeigen(QStringLiteral("Tessel"), h.Text, TMeldungsArt::Warnung, h.Einzelheiten);
}

TStartHinweis StartHinweis(const std::vector<std::pair<QString, QString>>& Warnungen)
{
    // Drivers of one kind lacking the same library share their entry.
    std::vector<std::pair<QStringList, QString>> gruppen;
    for (const auto& [roh, text] : Warnungen) {
        QString t = text;
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // A driver's caption of two lines ("Oak" / "Humidity") is one name; a warning captioned
        // with the program's name belongs to no driver and is listed without one.
        QString titel = roh.simplified();
        if (titel == QLatin1String("Tessel"))
            titel.clear();
        const auto g = std::find_if(gruppen.begin(), gruppen.end(), [&t](const auto& x) { return x.second == t; });
        if (g == gruppen.end())
            gruppen.emplace_back(QStringList{titel}, t);
        else if (!g->first.contains(titel))
            g->first << titel;
    }
    const QString kopf = SprachText(
        "Beim Start fehlt diesen Treibern etwas; der Lauf geht ohne das Fehlende weiter.",
        "At the start these drivers lack something; the run goes on without what is missing.",
        "Au démarrage, il manque quelque chose à ces pilotes ; la simulation continue sans ce qui manque.");
    QStringList eintraege, namen;
    for (auto& [titel, text] : gruppen) {
        if (titel == QStringList{QString()}) {
            eintraege << text;
            namen << QStringLiteral("- ") + text.section(QLatin1Char('\n'), 0, 0);
            continue;
        }
        titel.removeAll(QString());
        eintraege << titel.join(QStringLiteral(", ")) + QStringLiteral(":\n") + text;
        namen << QStringLiteral("- ") + titel.join(QStringLiteral(", "));
    }
    const QString voll = eintraege.join(QStringLiteral("\n\n"));
    // About what a box shows on a small screen without being cut.
    constexpr int kMaxZeilen = 30;
    if (voll.count(QLatin1Char('\n')) < kMaxZeilen)
        return {kopf + QStringLiteral("\n\n") + voll, QString()};
    return {kopf + QStringLiteral("\n\n") + namen.join(QLatin1Char('\n')), voll};
}

bool TForm1::LaufOderStart() const { return SimLaeuft || (fLauf && fLauf->StartLaeuft()); }

bool TForm1::IstStopEingabe(QObject* Ziel, const QEvent& Eingabe) const
{
    // The window the input came to: the window system's goes to the window, or else to a widget.
    const auto inFenster = [Ziel](const QWidget* W) {
        if (!W)
            return false;
        if (const auto* w = qobject_cast<const QWidget*>(Ziel))
            return w->window() == W;
        return Ziel == W->windowHandle();
    };
    if (Eingabe.type() == QEvent::KeyPress) {
        const auto& k = static_cast<const QKeyEvent&>(Eingabe);
        return k.key() == Qt::Key_Escape && (inFenster(this) || inFenster(Frontplatte));
    }
    if (Eingabe.type() == QEvent::MouseButtonPress && Ziel == windowHandle() && SB_Stop->isVisible() &&
        SB_Stop->isEnabled()) {
        const auto& m = static_cast<const QMouseEvent&>(Eingabe);
        return m.button() == Qt::LeftButton && SB_Stop->rect().contains(SB_Stop->mapFrom(this, m.position().toPoint()));
    }
    return false;
}

void TForm1::SimTimerTimer()
{
    if (fLauf)
        fLauf->SimTakt();
}

void TForm1::LMDHiTimer1Timer()
{
    if (fLauf)
        fLauf->UhrTakt();
}

void TForm1::SB_StopClick()
{
    if (!fLauf || !fLauf->Laeuft() || fLauf->StartLaeuft()) {
        // A start is one step: it ends after its step in progress, also past the preparation.
        if (fLauf)
            fLauf->StartAbbrechen();
        SimTimer->stop();
        return;
    }
    // Asked for while a pass is under way (from an event a driver's wait served, or from a
    // component in the pass): the stop clears what the waiting driver goes on using once its
    // wait returns, so it comes when the outermost pass has returned.
    if (TPassRahmen::Unterwegs()) {
        TPassRahmen::NachDemPass([w = QPointer<TForm1>(this)] {
            if (w)
                w->SB_StopClick();
        });
        return;
    }
    MeterPin = nullptr;
    HintBox->hide();
    // The panel's settings and the components' state share the retained-state file.
    if (Frontplatte && Frontplatte->WillsteAutoSave)
        Frontplatte->SaveDefaults(AktDatei());
    QString fehler;
    fLauf->Stoppen(AktDatei(), &fehler);
    if (!fehler.isEmpty())
        Meldung(QStringLiteral("Tessel"), fehler);
    if (Frontplatte)
        Frontplatte->SetSimulieren(false);
    if (!CompiledFlag)
        EditierElementeFreigeben(true);
    Status->setText(QStringLiteral("---"));
    if (AktSchaltung)
        AktSchaltung->Invalidate();
    SB_Start->setChecked(false);
    SB_Stop->setChecked(true);
    if (Frontplatte && AktDesigner)
        Frontplatte->AktiviereDesigner(AktDesigner);
    // The raw-TCP and value-link servers come with their drivers.
    // Mode 1 (only during runs) disconnects.
    if (Frontplatte)
        Frontplatte->SetWebPublishMode(Frontplatte->WebPublishMode());
    if (Frontplatte && !Frontplatte->WillsteAutoSave && Frontplatte->MainModul)
        Frontplatte->MainModul->SetDefault();
    if (Frontplatte) {
        Frontplatte->EinstellungsStandMerken();
        Frontplatte->raise();
    }
    WerkzeugeAktualisieren();
}

void TForm1::cbSpeedChange()
{
    // As a stop: the mode a pass began in holds until the outermost pass has returned.
    if (TPassRahmen::Unterwegs()) {
        TPassRahmen::NachDemPass([w = QPointer<TForm1>(this)] {
            if (w)
                w->cbSpeedChange();
        });
        return;
    }
    const bool schnell = cbSpeed->currentIndex() == 0;
    SchreibeSimSchnell(schnell);
    if (fLauf)
        fLauf->SetSchnell(schnell);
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
