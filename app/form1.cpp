#include "app/form1.h"
#include "app/form1befehle.h"
#include "app/hardwaredlg.h"
#include "app/iupdater.h"
#include "app/newsdlg.h"
#include "app/infodlg.h"

#include "app/klassenanmeldung.h"
#include "app/kommandozeile.h"
#include "components/analog/analogregister.h"
#include "components/system/systemmail.h"
#include "components/system/systemregister.h"
#include "components/analog/ui/korrekturtabelledlg.h"
#include "components/logic/ui/i2cdlg.h"
#include "components/analog/ui/dlldlg.h"
#include "components/logic/ui/speichereditor.h"
#include "components/logic/logikregister.h"
#include "hardware/iointerface.h"
#include "hardware/iopin.h"
#include "hardware/passrahmen.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "drivers/serial/cominterface.h"
#include "drivers/dmm/dmminterface.h"
#include "drivers/serial/comports.h"
#include "drivers/serial/ports/portklassen.h"
#include "drivers/serialdev/serialdevklassen.h"
#include "drivers/net/netklassen.h"
#include "drivers/usb/midi.h"
#include "drivers/usb/usbklassen.h"
#include "drivers/daq/daqklassen.h"
#include "drivers/modules/modulklassen.h"
#include "drivers/modules/ui/modrixkonfigform.h"
#include "drivers/modules/ui/selectlanboxdlg.h"
#include "drivers/modules/ui/thermikconfigdlg.h"
#include "drivers/net/ui/modbusrequestlistdlg.h"
#include "drivers/net/ui/opcclientdlg.h"
#include "drivers/serial/ui/byte_dlg.h"
#include "drivers/serial/ui/lcddlg.h"
#include "core/lauf.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/ui/platinenansicht.h"
#include "hardware/ui/dialoghelpers.h"
#include "hardware/ui/scrollboxex.h"
#include "panel/anzeigebauteile.h"
#include "panel/stellerbauteile.h"
#include "panel/wertanzeigen.h"
#include "panel/design.h"
#include "panel/fpprint.h"
#include "panel/frontplatte.h"
#include "panel/frontplattenprojekt.h"
#include "panel/fpshared.h"
#include "panel/hintbox.h"
#include "panel/ledbauteile.h"
#include "panel/elements/tabelle.h"
#include "panel/medienbauteile.h"
#include "panel/recorders/fpgraf.h"
#include "panel/schreiberbauteile.h"
#include "panel/uhrenbauteile.h"
#include "panel/storedcolor.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/vendorlib.h"
#include "platform/winpath.h"

#include <cstdio>
#include <QApplication>
#include <QLabel>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QProgressBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryFile>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

TForm1* Form1 = nullptr;

TForm1::TForm1(const TStartParameter& P, QWidget* parent) : QMainWindow(parent), fStart(P)
{
    Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    // What the close left behind, when the window goes without one (tests, a failed start).
    if (SimTimer)
        SimTimer->stop();
    if (LMDHiTimer1)
        LMDHiTimer1->stop();
    // The vendor libraries bound by the drivers, freed once at the program's end.
    platform::unloadVendorLibraries();
    // The views go before their circuits; the main circuit takes the macros' circuits with it.
    ProjektFreigeben();
    delete HardwareLinksIni;
    HardwareLinksIni = nullptr;
    if (TSIniFile)
        TSIniFile->updateFile();
    for (const QPointer<QWidget>& b : fHinweisBoxen)
        delete b.data();
    if (Form1 == this)
        Form1 = nullptr;
    ProgrammEndeVorbei();
}

void TForm1::FormCreate()
{
    // Translations; the DDE client list and the shared COM port table come with the drivers
    // that use them.
    InitTranslations();
    // The MIDI administrator; the hardware-links dialog lists the devices of the same backend.
    MidiAdministrator();
    MidiGeraeteQuelle = [](bool Eingaenge) {
        FillMidiDeviceLists();
        return (Eingaenge ? MidiInDeviceNames() : MidiOutDeviceNames()).mid(1);
    };
    FarbigZeichnen = true;

    // The two run timers, off; the run control binds their work.
    SimTimer = new QTimer(this);
    SimTimer->setObjectName(QStringLiteral("SimTimer"));
    SimTimer->setTimerType(Qt::PreciseTimer);
    SimTimer->setInterval(1);
    connect(SimTimer, &QTimer::timeout, this, [this] { SimTimerTimer(); });
    LMDHiTimer1 = new QTimer(this);
    LMDHiTimer1->setObjectName(QStringLiteral("LMDHiTimer1"));
    LMDHiTimer1->setTimerType(Qt::PreciseTimer);
    LMDHiTimer1->setInterval(50);
    connect(LMDHiTimer1, &QTimer::timeout, this, [this] { LMDHiTimer1Timer(); });
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(1000);
    connect(CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    Timer10Sec = new QTimer(this);
    Timer10Sec->setInterval(10000);
    connect(Timer10Sec, &QTimer::timeout, this, [this] { Timer10SecTimer(); });

    // Edition, language, mode.
    Programm = TProgramm::Vorrak;
    SprachIndex = ReadLanguageIndex();
    QtTexteLaden(SprachIndex);
    CompiledFlag = fStart.Compiled;

    // Folders and settings files. The settings live in the program folder when it is
    // writable, otherwise in the user's own folder.
    ProgrammPfad = platform::programDir();
    EinstellungsPfad = platform::settingsBaseDir();
    delete HardwareLinksIni;
    HardwareLinksIni = new platform::IniFile(HardwareLinksDateiName());
    TSIniFile = std::make_unique<platform::IniFile>(EinstellungsDateiName(QStringLiteral("VORTES.INI")));
    // COM numbers name device paths through a table gaugette shares.
    ComPortsLaden();
    DateiKennung.Programm = TProgramm::Vorrak;
    // The program's icon: on the desktop, and the picture the web server's home page shows for a
    // published panel that has no icon of its own.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/werkzeuge/TESSEL40")));
    if (CompiledFlag) {
        // The icon of the stand-alone program, from its own folder (never the working folder).
        const QString icon = platform::resolveWinPath(ProgrammPfad, QStringLiteral("ICON.ICO"));
        if (QFileInfo::exists(icon))
            QApplication::setWindowIcon(QIcon(icon));
        // Only the front panel is seen. The start of the run pumps messages while this window is
        // being shown, so hiding it then would leave an empty frame on the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
    }

    // The title picture while the rest is made.
    if (!CompiledFlag && fStart.Splash) {
        const QPixmap titel(platform::resolveWinPath(ProgrammPfad, QStringLiteral("TITEL.BMP")));
        if (!titel.isNull()) {
            // The about box in its splash form.
            auto* splash = new TInfoDlg();
            splash->Titel->setPixmap(titel);
            splash->MachKlein(false);
            fSplash = splash;
            fSplash->show();
            QCoreApplication::processEvents();
        }
    }

    // File version; the classes every stream may name. The front-panel window registers
    // the element classes itself.
    DateiKennung.Version = AktuelleDateiVersion;
    RegisterAlleKlassen();
    InstalliereKorrekturtabelleDlg(this);
    InstalliereDLLDlg(this);
    InstalliereSpeicherEditor(this);
    InstalliereI2CDialog(this);
    ErzeugeSelectLanboxDlg(this);
    ErzeugeThermikDialoge(this);
    ModrixKonfigFormEinrichten(this);
    ErzeugeModbusRequestListDlg(this);
    ErzeugeOPCclientDlg(this);
    ErzeugeByte_Dlg(this);
    ErzeugeLCDDlg(this);

    // Clipboard stream, the project with its main circuit, the list of open circuits.
    AblageStream = new QBuffer(this);
    AblageStream->open(QIODevice::ReadWrite);
    fProjekt = std::make_unique<TProjekt>(std::make_unique<TFrontplattenProjekt>());
    fProjekt->OnNeueSchaltung = [this](TPlatine& S) { SchaltungEinrichten(S); };
    fProjekt->OnBauteilEntfernt = [this](TPlatine* S, TIOBauteil* B) { BauteilEntfernt(S, B); };
    fProjekt->OnSchaltungEntfernt = [this](TPlatine* S) { SchaltungsFensterEntfernen(S); };
    // A project read whole replaces the open one: the views of its circuits go first.
    fProjekt->OnWechsel = [this] {
        AnsichtenFreigeben();
        MeterPin = nullptr;
        SchaltungsListe.clear();
        HauptSchaltung = AktSchaltung = nullptr;
    };
    SchaltungEinrichten(fProjekt->Haupt());
    if (auto* fp = dynamic_cast<TFrontplattenProjekt*>(&fProjekt->Frontplatte()))
        fp->Gezeigt = [this]() -> TDesign* { return AktDesigner; };
    HauptSchaltung = AktSchaltung = &fProjekt->Haupt();
    SchaltungsListe = {HauptSchaltung};

    // The palette's place; the palette control itself comes with the palette host.
    BiboVerz = platform::resolveWinPath(ProgrammPfad, QStringLiteral("VOR_BIBO\\"));
    ErzeugeFenster();
    BiboErzeugen();
    SetzeSprache();
    BearbeitenEinrichten();
    LaufEinrichten();
    form1BefehleEinrichten(*this);

    SetAktDatei(QString());
    SimLaeuft = false;
    LoadFlag = false;
    Compiling = false;
    TasteNochGedrueckt = false;
    ReadHistory();
    ProjektPfad = ProgrammPfad;
    ImportModus = false;
    WillsteSimulieren = false;

    // The SetupAPI and HID bindings and the I/O-permission driver service have no
    // counterpart here: HID goes through its own library, and port access installs nothing.

    QPCFrequenz = platform::perfFrequency();
    HintBox = new THintBox(PlatineScrollbox->viewport());
    HintBox->hide();
    fLauf->SetSchnell(LeseSimSchnell());
    {
        const QSignalBlocker sperre(cbSpeed);
        cbSpeed->setCurrentIndex(fLauf->Schnell() ? 0 : 1);
    }
    connect(cbSpeed, &QComboBox::currentIndexChanged, this, [this](int) { cbSpeedChange(); });
    qApp->installEventFilter(this);
    Timer10Sec->start();
}

void TForm1::SchaltungEinrichten(TPlatine& S)
{
    S.AblageStream = AblageStream;
    SchaltungsEreignisseBinden(S);
    S.OnEinfuegenBeginnen = [this](TPlatine* p) {
        // The view also confines the cursor and puts the mouse pointer on the pasted block.
        if (Ansicht && &Ansicht->Platine() == p)
            Ansicht->EinfuegenBeginnen();
        else
            p->EinfuegenBeginnen();
    };
    // The preparation of a run shows its progress beside the palette and keeps the window alive.
    S.OnFortschritt = [this](int32_t Position, const QString&) {
        ProgressBar1->setValue(Position);
        ProgressBar1->show();
    };
    S.OnFortschrittEnde = [this] { ProgressBar1->hide(); };
    S.OnNachrichtenPumpen = [] { QCoreApplication::processEvents(); };
    S.OnHinweisText = [this](const QString& Text) { form1HinweisText(*this, Text); };
}

void TForm1::BauteilEntfernt(TPlatine* S, TIOBauteil* B)
{
    BauteilEntferntEditor(S, B);
    // A macro's surface shown goes with it: the main surface is shown instead.
    if (auto* m = dynamic_cast<TMakro*>(B); m && m->Designer && AktDesigner == AlsDesign(m->Designer))
        AktDesigner = HauptDesigner;
}

void TForm1::ProjektFreigeben()
{
    AnsichtenFreigeben(); // a view holds a reference to its circuit
    HauptSchaltung = AktSchaltung = nullptr;
    SchaltungsListe.clear();
    fLauf.reset(); // before the project it runs
    fProjekt.reset();
}

// --- showing ---

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (fErsteAnzeige) {
        fErsteAnzeige = false;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // The search lists and the displays page of the palette; the compiled program has neither.
    if (!CompiledFlag) {
        SammleBauteilNamen();
        SearchEditChange();
    }
    if (fSplash) {
        fSplash->close();
        delete fSplash;
        fSplash = nullptr;
    }
    if (!CompiledFlag)
        BiboSeiteClick(nullptr);
    // Does not wait: a newer installer opens the updater when its answer comes.
    form1AutoUpdateCheck(*this);

    // The front-panel window and its requests.
    if (Frontplatte) {
        Frontplatte->hide();
        Frontplatte->fOnEscape = [this](TFrontplatte*) {
            if (LaufOderStart())
                SB_StopClick();
        };
        Frontplatte->fOnSimStart = [this](TFrontplatte*) {
            if (!SimLaeuft)
                StarteLauf();
        };
        Frontplatte->WebServerProgramm =
            platform::resolveWinPath(ProgrammPfad, QStringLiteral("TSWebServer10"));
        Frontplatte->WebRefresh = 5;
        HauptDesigner = AktDesigner = Frontplatte->MainModul;
        form1FrontplattenAnfragen(*this);
    }

    // Folders.
    const THauptEinstellungen e = LeseHauptEinstellungen(*TSIniFile, [] {
        THauptEinstellungen v;
        v.Macros = VorgabeMakroPfad();
        v.Projects = ProgrammPfad;
        return v;
    }(), CompiledFlag);
    MakroPfad = e.Macros;
    ProjektPfad = e.Projects;
    MakroPathEdit->setText(MakroPfad);

    // A compiled program runs its "comp.mod" at once, or ends.
    if (CompiledFlag) {
        const QString comp = platform::resolveWinPath(ProgrammPfad, QStringLiteral("comp.mod"));
        bool geladen = false;
        if (QFileInfo::exists(comp)) {
            Compiling = true;
            geladen = LoadProjectFile(comp, false);
            Compiling = false;
        }
        if (!geladen) {
            fSofortGeschlossen = true;
            QTimer::singleShot(0, this, [this] { close(); });
            return;
        }
        if (Frontplatte)
            Frontplatte->OnEnde = [this](TFrontplatte*) { close(); };
        // Only the front panel is seen; the main window goes out of sight once it is shown.
        QTimer::singleShot(0, this, [this] {
            if (!fGeschlossen)
                hide();
        });
        StarteLauf();
        return;
    }

    // The compiler's commands.
    N3->setVisible(true);
    Compilieren->setVisible(true);
    tb_Compile->setVisible(true);

    // Options and the window's place.
    EinstellungenLesen();
    form1CheckNews(*this);

    // Command line.
    const TKommandozeile k = WerteKommandozeileAus(fStart.Argumente);
    AutoRun = k.AutoRun;
    const bool geladen = !k.Datei.isEmpty() && LoadProjectFile(k.Datei);

    // A panel that no project placed keeps clear of the main window: without a window
    // manager it would open at the screen's corner, over the menu.
    if (Frontplatte) {
        Frontplatte->show();
        // Placed once shown, when its size is final.
        const QScreen* bildschirm = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!geladen && bildschirm)
            Frontplatte->move(FrontplattenVorgabePlatz(frameGeometry(),
                                                       ToolBar1->mapToGlobal(QPoint(0, ToolBar1->height())).y(),
                                                       Frontplatte->frameGeometry().size(),
                                                       bildschirm->availableGeometry()));
        if (Frontplatte->AktiverDesigner)
            Frontplatte->AktiverDesigner->MachTransparent();
    }
    if (AutoRun)
        StarteLauf();
}

void TForm1::FormActivate()
{
    if (!CompiledFlag || fSofortGeschlossen || fGeschlossen)
        return;
    if (Frontplatte) {
        Frontplatte->show();
        Frontplatte->activateWindow();
    }
    hide();
}

void TForm1::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TForm1::eventFilter(QObject* o, QEvent* e)
{
    if (LaufEreignis(o, e) || BearbeitenEreignis(o, e))
        return true;
    // The wheel reaches the main window before the control under the mouse.
    if (e->type() == QEvent::Wheel && form1MausRad(*this, o, static_cast<QWheelEvent*>(e)))
        return true;
    // The hint option switches the tool tips of this window off.
    if (e->type() == QEvent::ToolTip && !fHinweiseZeigen) {
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window() == this)
            return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TForm1::StarteLauf()
{
    if (!fLauf)
        return;
    SB_Start->setChecked(true);
    SB_Stop->setChecked(false);
    StartSimulation();
}

// --- settings ---

void TForm1::EinstellungenLesen()
{
    THauptEinstellungen v;
    v.Bounds = geometry();
    v.Macros = MakroPfad;
    v.Projects = ProjektPfad;
    const THauptEinstellungen e = LeseHauptEinstellungen(*TSIniFile, v, CompiledFlag);
    TabellenProgrammeLesen(*TSIniFile);
    // Certificates trusted besides the system's ones, for e-mail (a company's own CA).
    SetMailCaDatei(TSIniFile->readString(QStringLiteral("Internet"), QStringLiteral("CAFile"), QString()));
    HauptSchaltung->WillsteRaster = e.Raster;
    SB_Raster->setChecked(e.Raster);
    if (e.Raster)
        HauptSchaltung->Invalidate();
    RasterSichtbar = e.FPGridVisible;
    RasterFarbe = ColorFromStored(e.FPGridColor);
    if (Frontplatte) {
        Frontplatte->SB_ZeichneRaster->setChecked(e.FPGridVisible);
        QToolButton* stufe = e.FPGrid == 4    ? Frontplatte->SB_R4
                             : e.FPGrid == 8  ? Frontplatte->SB_R8
                             : e.FPGrid == 16 ? Frontplatte->SB_R16
                             : e.FPGrid == 32 ? Frontplatte->SB_R32
                                              : nullptr;
        // Any other step releases the grid snap instead.
        Frontplatte->SB_Raster->setChecked(stufe != nullptr);
        if (stufe)
            stufe->setChecked(true);
        Frontplatte->SB_RasterClick();
    } else {
        RasterWeite = e.FPGrid;
    }
    cb_NurText->setChecked(e.TextOnly);
    HintBtn->setChecked(e.ComponentHint);
    BauteilHinweise = e.ComponentHint;
    fHinweiseZeigen = e.Hint;
    if (e.Max) {
        showMaximized();
    } else {
        showNormal();
        setGeometry(e.Bounds);
    }
}

void TForm1::EinstellungenSchreiben()
{
    if (CompiledFlag)
        return;
    THauptEinstellungen e;
    e.FPGridColor = ColorToStored(RasterFarbe);
    e.FPGridVisible = RasterSichtbar;
    e.FPGrid = RasterWeite;
    if (Frontplatte) {
        const std::pair<QToolButton*, int> stufen[] = {
            {Frontplatte->SB_R4, 4}, {Frontplatte->SB_R8, 8}, {Frontplatte->SB_R16, 16}, {Frontplatte->SB_R32, 32}};
        for (const auto& [b, tag] : stufen)
            if (b->isChecked())
                e.FPGrid = tag;
        if (!Frontplatte->SB_Raster->isChecked())
            e.FPGrid = 1;
        e.FPMax = Frontplatte->isMaximized();
        e.FPBounds = Frontplatte->isMaximized() ? Frontplatte->normalGeometry() : Frontplatte->geometry();
    }
    e.Raster = AktSchaltung->WillsteRaster;
    e.TextOnly = cb_NurText->isChecked();
    e.Hint = fHinweiseZeigen;
    e.ComponentHint = HintBtn->isChecked();
    e.Max = isMaximized();
    e.Bounds = isMaximized() || normalGeometry().isValid() ? normalGeometry() : geometry();
    if (!e.Bounds.isValid())
        e.Bounds = geometry();
    e.Macros = MakroPfad;
    e.Projects = ProjektPfad;
    SchreibeHauptEinstellungen(*TSIniFile, e);
}

void TForm1::ReadHistory()
{
    HistoryList.Lesen(*TSIniFile);
    ShowHistory();
}

void TForm1::ShowHistory()
{
    for (size_t i = 0; i < History.size(); ++i)
        History[i]->setText(QStringLiteral("&%1 ").arg(i + 1) + HistoryList.D[i].toLower());
    if (!CompiledFlag)
        HistoryList.Schreiben(*TSIniFile);
}

void TForm1::AddHistory(const QString& Datei)
{
    if (!CompiledFlag && HistoryList.Add(Datei))
        ShowHistory();
}

// --- retained state and web link ---

void TForm1::SaveStandbyFile(const QString& ProjektDatei)
{
    QString fehler;
    if (!fProjekt->SaveStandby(ProjektDatei, &fehler))
        Meldung(QStringLiteral("Tessel"), fehler, TMeldungsArt::Warnung);
}

void TForm1::LoadStandbyFile(const QString& ProjektDatei)
{
    fProjekt->LoadStandby(ProjektDatei);
}

void TForm1::ConnectToWebServer()
{
    if (Frontplatte)
        Frontplatte->ConnectToWebServer();
}

void TForm1::DisconnectFromWebServer()
{
    if (Frontplatte)
        Frontplatte->DisconnectFromWebServer();
}

void TForm1::Timer10SecTimer()
{
    if (!Frontplatte || Frontplatte->WebClientConnected())
        return;
    const int32_t modus = Frontplatte->WebPublishMode();
    if (modus == 2 || (modus == 1 && SimLaeuft))
        ConnectToWebServer();
}

QPoint FrontplattenVorgabePlatz(const QRect& Hauptfenster, int LeistenUnten, QSize Frontplatte, const QRect& Bildschirm)
{
    const auto platz = [&](QPoint p) {
        QRect r(p, Frontplatte);
        r.moveLeft(std::max(Bildschirm.left(), std::min(r.left(), Bildschirm.right() + 1 - r.width())));
        r.moveTop(std::max(Bildschirm.top(), std::min(r.top(), Bildschirm.bottom() + 1 - r.height())));
        const bool ueberLeisten = r.left() <= Hauptfenster.right() && r.right() >= Hauptfenster.left() &&
                                  r.top() <= LeistenUnten && r.bottom() >= Hauptfenster.top();
        // Below the bars, unless that leaves the screen: a screen too small for both keeps the
        // whole panel in sight.
        if (ueberLeisten)
            r.moveTop(std::max(Bildschirm.top(), std::min(LeistenUnten + 1, Bildschirm.bottom() + 1 - r.height())));
        return r;
    };
    const auto verdeckt = [&](const QRect& r) {
        const QRect v = r.intersected(Hauptfenster);
        return v.isEmpty() ? 0LL : qint64(v.width()) * v.height();
    };
    const QRect daneben = platz({Hauptfenster.right() + 1, Hauptfenster.top()});
    const QRect darunter = platz({Hauptfenster.left(), Hauptfenster.bottom() + 1});
    return (verdeckt(darunter) < verdeckt(daneben) ? darunter : daneben).topLeft();
}

// --- the project's state ---

namespace {

// A driver pin's level is what the last run left there, not part of the project: the project's
// state is taken with every such level at 0, and the levels are put back after.
class TLaufwerteAusgelassen {
public:
    explicit TLaufwerteAusgelassen(const std::vector<TPlatine*>& Schaltungen)
    {
        const auto merken = [this](TIOPort& port) {
            for (const auto& pin : port.PinListe) {
                fPins.push_back({pin.get(), pin->fStatus, std::move(pin->StatusHistory)});
                pin->fStatus = 0;
                pin->StatusHistory.clear();
            }
        };
        for (TPlatine* s : Schaltungen)
            for (TBauteil* b : s->BauteilListe)
                if (auto* h = dynamic_cast<TBTHardware*>(b); h && h->Hardware) {
                    merken(*h->Hardware);
                    for (const auto& port : h->Hardware->PortListe)
                        merken(*port);
                }
    }
    ~TLaufwerteAusgelassen()
    {
        for (TPinWert& w : fPins) {
            w.Pin->fStatus = w.Status;
            w.Pin->StatusHistory = std::move(w.Verlauf);
        }
    }
    TLaufwerteAusgelassen(const TLaufwerteAusgelassen&) = delete;
    TLaufwerteAusgelassen& operator=(const TLaufwerteAusgelassen&) = delete;

private:
    struct TPinWert {
        TPin* Pin;
        long double Status;
        std::vector<long double> Verlauf;
    };
    std::vector<TPinWert> fPins;
};

} // namespace

QByteArray TForm1::ProjektStand()
{
    if (!HauptSchaltung)
        return {};
    // A file, so that the circuit writes everything a project file holds (its print block too).
    QTemporaryFile datei;
    if (!datei.open())
        return {};
    // Painting gives an element that follows the panel the panel's colours; given here first, a
    // paint between two states (the panel shown for a run) is no change.
    for (QWidget* flaeche : {static_cast<QWidget*>(Frontplatte), HiddenPanel})
        if (flaeche)
            for (TFP_Element* e : flaeche->findChildren<TFP_Element*>())
                e->FarbenWieFrontplatte();
    TDesign* haupt = Hauptflaeche();
    std::vector<TPlatine*> schaltungen = fProjekt->MakroSchaltungen();
    schaltungen.push_back(HauptSchaltung);
    const TLaufwerteAusgelassen ohneLaufwerte(schaltungen);
    try {
        TWriter w(datei, 2000);
        SchaltungsStream().Schreiben(*HauptSchaltung, w);
        if (haupt) {
            haupt->BelegeZPositionen();
            haupt->AlleVisuellenFPElementeSpeichern(w);
        }
        if (Frontplatte) {
            TFrontplattenRecord r;
            Frontplatte->RecordFuellen(r);
            // Moving, sizing or maximising the window and turning its pages edit nothing.
            r.Left = r.Top = r.Width = r.Height = 0;
            r.WindowState = 0;
            r.TabIndex = 0;
            WriteFrontplattenRecord(w, r);
        }
        w.FlushBuffer();
    } catch (const std::exception&) {
        return {};
    }
    QCryptographicHash summe(QCryptographicHash::Sha256);
    datei.seek(0);
    if (!summe.addData(&datei))
        return {};
    return summe.result();
}

bool TForm1::ProjektGeaendert()
{
    const QByteArray jetzt = ProjektStand();
    return jetzt.isEmpty() || fGemerkterStand.isEmpty() || jetzt != fGemerkterStand;
}

void TForm1::ProjektStandMerken()
{
    fGemerkterStand = ProjektStand();
}

void TForm1::PanelEinstellungenSpeichern(const QString& ProjektDatei)
{
    if (Frontplatte && Frontplatte->WillsteAutoSave && Frontplatte->SaveDefaults(ProjektDatei))
        Frontplatte->EinstellungsStandMerken();
}

// --- closing ---

void TForm1::closeEvent(QCloseEvent* e)
{
    // A close asked for while a pass is under way comes when the outermost pass has returned.
    if (!fGeschlossen && TPassRahmen::Unterwegs()) {
        e->ignore();
        // A start ends after its step in progress, not at its end.
        if (fLauf)
            fLauf->StartAbbrechen();
        TPassRahmen::NachDemPass([w = QPointer<TForm1>(this)] {
            if (w)
                w->close();
        });
        return;
    }
    if (fGeschlossen || FormCloseQuery()) {
        e->accept();
        if (!fGeschlossen) {
            fGeschlossen = true;
            if (OnGeschlossen)
                OnGeschlossen();
        }
    } else {
        e->ignore();
    }
}

void TForm1::SignalEnde()
{
    fSignalEnde = true;
    // A question open now goes as by Escape, and none opens after it; the close below then asks
    // nothing.
    ProgrammEndeBeginnen();
    // A start ends after its step in progress, a run as the user's stop ends it (after the pass
    // under way), not only once the dialogs have unwound.
    if (LaufOderStart())
        SB_StopClick();
    // The signal may come inside a pass or a chain of dialogs, which unwind first: the close frees
    // the project that a dialog of the chain may still show. A run is stopped by the close itself,
    // as when the user closes the window.
    NachAllenDialogen(this, [w = QPointer<TForm1>(this)] {
        if (w && !w->fGeschlossen)
            w->close();
    });
}

void TForm1::CloseTimerTimer()
{
    CloseTimer->stop();
    close();
}

bool TForm1::FormCloseQuery()
{
    DisconnectFromWebServer();
    if (!CloseTimer->isActive() && !LaufOderStart() && !fSofortGeschlossen && !AskSave())
        return false;
    AktDesigner = HauptDesigner;
    // A run, or a run's start, is stopped first; the close comes again a second later.
    if (LaufOderStart()) {
        SB_StopClick();
        CloseTimer->start();
        return false;
    }
    // Past its questions the close goes through: no dialog opens any more.
    ProgrammEndeBeginnen();
    SimLaeuft = false;
    SimTimer->stop();
    Compiling = true;
    if (CompiledFlag && !fSofortGeschlossen) {
        if (Frontplatte && Frontplatte->WillsteAutoSave) {
            CompiledFlag = false;
            SaveProjectFile(platform::resolveWinPath(ProgrammPfad, QStringLiteral("comp.mod")));
            CompiledFlag = true;
        }
        SchreibeHardwareIni(*HauptSchaltung, EinstellungsDateiName(QStringLiteral("HARDWARE.INI")));
    }
    Compiling = false;
    Timer10Sec->stop();
    if (!CompiledFlag) {
        ProjektLeeren();
        EinstellungenSchreiben();
    }
    TSIniFile->updateFile();
    LMDHiTimer1->stop();
    ProjektFreigeben();
    return true;
}

// --- messages ---

namespace {

QMessageBox::Icon meldungsSymbol(TMeldungsArt Art)
{
    return Art == TMeldungsArt::Fehler    ? QMessageBox::Critical
           : Art == TMeldungsArt::Warnung ? QMessageBox::Warning
                                          : QMessageBox::Information;
}

} // namespace

void TForm1::MeldungZeigen(const QString& Titel, const QString& Text, TMeldungsArt Art)
{
    // Ending, nobody answers a box: the text goes to the error output.
    if (ProgrammEndet()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Titel), qPrintable(Text));
        return;
    }
    QMessageBox box(meldungsSymbol(Art), Titel, Text, QMessageBox::Ok, this);
    box.exec();
}

QMessageBox* TForm1::HinweisZeigen(const QString& Titel, const QString& Text, TMeldungsArt Art,
                                   const QString& Einzelheiten)
{
    if (ProgrammEndet()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Titel), qPrintable(Text));
        return nullptr;
    }
    // Over the window the user sees: the main window, or in a compiled program the front panel.
    QWidget* eltern = isVisible() ? static_cast<QWidget*>(this)
                      : Frontplatte && Frontplatte->isVisible() ? static_cast<QWidget*>(Frontplatte)
                                                                : nullptr;
    auto* box = new QMessageBox(meldungsSymbol(Art), Titel, Text, QMessageBox::Ok, eltern);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    if (!Einzelheiten.isEmpty())
        box->setDetailedText(Einzelheiten);
    if (!eltern) {
        std::erase_if(fHinweisBoxen, [](const QPointer<QWidget>& b) { return b.isNull(); });
        fHinweisBoxen.emplace_back(box);
    }
    box->show();
    return box;
}

void TForm1::WarnungEinmal(const QString& Titel, const QString& Text)
{
    const QString schluessel = Titel + QLatin1Char('\n') + Text;
    if (fGezeigteWarnungen.contains(schluessel))
        return;
    fGezeigteWarnungen.insert(schluessel);
    if (fStartHinweiseSammeln) {
        fStartHinweise.emplace_back(Titel, Text);
        return;
    }
    // Without a run nothing waits for the box; it may come from a modal dialog (a driver's
    // settings), which a box beside it could not be answered over.
    if (!SimLaeuft) {
        Meldung(Titel, Text, TMeldungsArt::Warnung);
        return;
    }
    HinweisZeigen(Titel, Text, TMeldungsArt::Warnung, QString());
}

void TForm1::ZustandZeigen(const QString& Titel, const QString& Schluessel, const QString& Text)
{
    const QString schluessel = Titel + QLatin1Char('\n') + Schluessel;
    if (const auto it = fZustandsBoxen.find(schluessel); it != fZustandsBoxen.end()) {
        if (QMessageBox* box = it->second) {
            box->setText(Text);
            return;
        }
        fZustandsBoxen.erase(it);
    }
    if (fStartHinweiseSammeln || !SimLaeuft) {
        // Nothing to change later: a notice of the start, or a box over a dialog.
        fGezeigteWarnungen.remove(Titel + QLatin1Char('\n') + Text);
        WarnungEinmal(Titel, Text);
        return;
    }
    if (QMessageBox* box = HinweisZeigen(Titel, Text, TMeldungsArt::Warnung, QString()))
        fZustandsBoxen[schluessel] = box;
}

int TForm1::EinstellungenFrage()
{
    return QMessageBox::question(
        nullptr, QStringLiteral("Tessel"),
        SprachText("Die Einstellungen der Frontplatte wurden seit dem letzten Speichern geändert.\n"
                   "Sonst lädt der Start die gespeicherten Einstellungen.\n\nÄnderungen behalten?",
                   "The front panel's settings were changed since they were last saved.\n"
                   "Otherwise the start loads the saved settings.\n\nKeep the changes?",
                   "Les réglages du panneau de contrôle ont été modifiés depuis le dernier enregistrement.\n"
                   "Sinon, le démarrage charge les réglages enregistrés.\n\nConserver les modifications ?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

int TForm1::SpeichernFrage()
{
    return QMessageBox::question(nullptr, QStringLiteral("Tessel"),
                                 SprachText("Möchten Sie die aktuelle Schaltung speichern?", "Save changes?",
                                            "Sauvegarder modifications ?"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}
