#include "app/form1.h"

#include "app/apptexte.h"
#include "app/kommandozeile.h"
#include "app/standbydatei.h"
#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "core/iointerface.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/publics.h"
#include "core/translate.h"
#include "core/ui/platinenansicht.h"
#include "core/ui/scrollboxex.h"
#include "panel/design.h"
#include "panel/frontplatte.h"
#include "panel/fpshared.h"
#include "panel/hintbox.h"
#include "panel/ledbauteile.h"
#include "panel/storedcolor.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSplashScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

TForm1* Form1 = nullptr;

namespace {

// A macro's block in a circuit stream carries its panel area: position, size, stacking,
// transparency, panel number and decorative elements.
void form1MakroFlaechenBinden()
{
    TMakroFlaechenDienste& d = MakroFlaechenDienste();
    d.Lesen = [](TMakro* m) {
        TMakroFlaeche f;
        TDesign* flaeche = m->Designer;
        if (TDesign* eltern = m->ParentDesigner) {
            eltern->DeSelectBauteil(flaeche);
            eltern->BelegeZPositionen();
        }
        f.ZPos = flaeche->ZPos;
        f.Transparent = flaeche->GetTransparent();
        f.Left = flaeche->x();
        f.Top = flaeche->y();
        f.Width = flaeche->width();
        f.Height = flaeche->height();
        f.FrontplattenNr = flaeche->FrontplattenNR();
        return f;
    };
    d.DekorSchreiben = [](TMakro* m, TWriter& W) { m->Designer->AlleVisuellenFPElementeSpeichern(W); };
    d.Anwenden = [](TMakro* m, const TMakroFlaeche& f, int32_t Layout, bool Datei) {
        TDesign* flaeche = m->Designer;
        if (Layout != 0) {
            flaeche->ZPos = f.ZPos;
            if (m->ParentDesigner)
                m->ParentDesigner->SetzeZPositionen();
            flaeche->SetTransparent(f.Transparent);
        }
        if (Layout == -2 && Datei)
            flaeche->setFrontplattenNr(f.FrontplattenNr);
        flaeche->SetBounds(ElementLage(f.Left), ElementLage(f.Top), ElementGroesse(f.Width), ElementGroesse(f.Height));
        if (m->ParentDesigner)
            m->ParentDesigner->MachTransparent();
    };
}

} // namespace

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
    // The vendor libraries' unloaders belong here, in their fixed order, once their drivers exist.
    // The view goes before its circuit; the main circuit takes the macros' circuits with it.
    AnsichtenFreigeben();
    fHauptSchaltung.reset();
    HauptSchaltung = AktSchaltung = nullptr;
    SchaltungsListe.clear();
    fMakroSchaltungen.clear();
    delete HardwareLinksIni;
    HardwareLinksIni = nullptr;
    if (TSIniFile)
        TSIniFile->updateFile();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    // 1, 2. Translations; the DDE client list, the MIDI administrator and the shared COM port
    // table come with the drivers that use them.
    InitTranslations();
    FarbigZeichnen = true;

    // 5. The two run timers, off; the run control binds their work.
    SimTimer = new QTimer(this);
    SimTimer->setObjectName(QStringLiteral("SimTimer"));
    SimTimer->setTimerType(Qt::PreciseTimer);
    SimTimer->setInterval(1);
    connect(SimTimer, &QTimer::timeout, this, [this] {
        if (Lauf.SimTakt)
            Lauf.SimTakt();
    });
    LMDHiTimer1 = new QTimer(this);
    LMDHiTimer1->setObjectName(QStringLiteral("LMDHiTimer1"));
    LMDHiTimer1->setTimerType(Qt::PreciseTimer);
    LMDHiTimer1->setInterval(50);
    connect(LMDHiTimer1, &QTimer::timeout, this, [this] {
        if (Lauf.UhrTakt)
            Lauf.UhrTakt();
    });
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(1000);
    connect(CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    Timer10Sec = new QTimer(this);
    Timer10Sec->setInterval(10000);
    connect(Timer10Sec, &QTimer::timeout, this, [this] { Timer10SecTimer(); });

    // 6, 7. Edition, language, mode.
    Programm = TProgramm::Vorrak;
    SprachIndex = ReadLanguageIndex();
    CompiledFlag = fStart.Compiled;

    // 8, 9. Folders and settings files. The settings live in the program folder when it is
    // writable, otherwise in the user's own folder.
    ProgrammPfad = platform::programDir();
    EinstellungsPfad = platform::settingsBaseDir();
    delete HardwareLinksIni;
    HardwareLinksIni = new platform::IniFile(HardwareLinksDateiName());
    TSIniFile = std::make_unique<platform::IniFile>(EinstellungsDateiName(QStringLiteral("VORTES.INI")));
    DateiKennung.Programm = TProgramm::Vorrak;
    if (CompiledFlag) {
        // The icon of the stand-alone program, from its own folder (never the working folder).
        const QString icon = platform::resolveWinPath(ProgrammPfad, QStringLiteral("ICON.ICO"));
        if (QFileInfo::exists(icon))
            QApplication::setWindowIcon(QIcon(icon));
    }

    // 10. The title picture while the rest is made.
    if (!CompiledFlag && fStart.Splash) {
        const QPixmap titel(platform::resolveWinPath(ProgrammPfad, QStringLiteral("TITEL.BMP")));
        if (!titel.isNull()) {
            fSplash = new QSplashScreen(titel);
            fSplash->show();
            QCoreApplication::processEvents();
        }
    }

    // 11, 12. File version; the classes every stream may name. The front-panel window registers
    // the element classes itself.
    DateiKennung.Version = AktuelleDateiVersion;
    RegisterKernKlassen();
    RegisterLogikBauteile();
    RegisterAnalogBauteile();
    RegisterBedienBauteile(); // with their front-panel element classes
    form1MakroFlaechenBinden();

    // 13. Clipboard stream, main circuit, list of open circuits.
    AblageStream = new QBuffer(this);
    AblageStream->open(QIODevice::ReadWrite);
    fHauptSchaltung = NeueSchaltung();
    HauptSchaltung = AktSchaltung = fHauptSchaltung.get();
    SchaltungsListe = {HauptSchaltung};

    // 14. The palette's place; the palette control itself comes with the palette host.
    BiboVerz = platform::resolveWinPath(ProgrammPfad, QStringLiteral("VOR_BIBO\\"));
    ErzeugeFenster();
    BiboErzeugen();
    SetzeSprache();
    BearbeitenEinrichten();
    LaufEinrichten();

    // 15-17.
    SetAktDatei(QString());
    SimLaeuft = false;
    LoadFlag = false;
    Compiling = false;
    TasteNochGedrueckt = false;
    ReadHistory();
    ProjektPfad = ProgrammPfad;
    ImportModus = false;
    WillsteSimulieren = false;

    // 18, 19. The SetupAPI and HID bindings and the I/O-permission driver service have no
    // counterpart here: HID goes through its own library, and port access installs nothing.

    // 20-22.
    QPCFrequenz = platform::perfFrequency();
    HintBox = new THintBox(PlatineScrollbox->viewport());
    HintBox->hide();
    SimSchnell = LeseSimSchnell();
    {
        const QSignalBlocker sperre(cbSpeed);
        cbSpeed->setCurrentIndex(SimSchnell ? 0 : 1);
    }
    connect(cbSpeed, &QComboBox::currentIndexChanged, this, [this](int) { cbSpeedChange(); });
    qApp->installEventFilter(this);
    Timer10Sec->start();
}

std::unique_ptr<TPlatine> TForm1::NeueSchaltung()
{
    auto s = std::make_unique<TPlatine>();
    s->AblageStream = AblageStream;
    SchaltungsEreignisseBinden(*s);
    s->OnEntferneBauteil = [this](TPlatine* sender, TIOBauteil* b) { BauteilEntfernt(sender, b); };
    s->OnEinfuegenBeginnen = [this](TPlatine* p) {
        // The view also confines the cursor and puts the mouse pointer on the pasted block.
        if (Ansicht && &Ansicht->Platine() == p)
            Ansicht->EinfuegenBeginnen();
        else
            p->EinfuegenBeginnen();
    };
    s->OnNeuesMakro = [this](TMakro* m, QIODevice& stream, TReader& r, TPlatine* ziel) {
        const bool datei = qobject_cast<QFileDevice*>(&stream) != nullptr;
        LoadMacroCircuit(m, r, QString(), datei ? DateiVersion : uint8_t(AktuelleDateiVersion), ziel, datei);
    };
    return s;
}

void TForm1::BauteilEntfernt(TPlatine* S, TIOBauteil* B)
{
    BauteilEntferntEditor(S, B);
    // A macro takes its circuit and its panel surface with it.
    auto* m = dynamic_cast<TMakro*>(B);
    if (!m)
        return;
    const auto it = std::find_if(fMakroSchaltungen.begin(), fMakroSchaltungen.end(),
                                 [m](const TMakroSchaltung& e) { return e.Makro == m; });
    if (it == fMakroSchaltungen.end())
        return;
    TMakroSchaltung weg = std::move(*it);
    fMakroSchaltungen.erase(it);
    SchaltungsFensterEntfernen(weg.Schaltung.get());
    std::erase(SchaltungsListe, weg.Schaltung.get());
    if (AktSchaltung == weg.Schaltung.get())
        AktSchaltung = HauptSchaltung;
    weg.Schaltung.reset(); // nested macros go the same way
    m->Schaltung = S;      // no inner circuit any more
    if (TDesign* d = weg.Designer) {
        if (AktDesigner == d)
            AktDesigner = HauptDesigner;
        if (m->ParentDesigner && m->ParentDesigner->GetListenIndex(d) >= 0)
            m->ParentDesigner->DeleteComponent(d);
    }
    m->Designer = nullptr;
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
    // 1. Search lists, the displays page of the palette and the update check are not built yet;
    // the compiled program has none of them anyway.
    if (fSplash) {
        fSplash->close();
        delete fSplash;
        fSplash = nullptr;
    }
    if (!CompiledFlag)
        BiboSeiteClick(nullptr);

    // 2, 3. The front-panel window and its requests.
    if (Frontplatte) {
        Frontplatte->hide();
        Frontplatte->fOnEscape = [this](TFrontplatte*) {
            if (SimLaeuft && Lauf.Stoppen)
                Lauf.Stoppen();
        };
        Frontplatte->fOnSimStart = [this](TFrontplatte*) {
            if (!SimLaeuft)
                StarteLauf();
        };
        Frontplatte->WebServerProgramm =
            platform::resolveWinPath(ProgrammPfad, QStringLiteral("TSWebServer\\TSWebServer10"));
        Frontplatte->WebRefresh = 5;
        HauptDesigner = AktDesigner = Frontplatte->MainModul;
    }

    // 4. Folders.
    const THauptEinstellungen e = LeseHauptEinstellungen(*TSIniFile, [] {
        THauptEinstellungen v;
        v.Macros = VorgabeMakroPfad();
        v.Projects = ProgrammPfad;
        return v;
    }(), CompiledFlag);
    MakroPfad = e.Macros;
    ProjektPfad = e.Projects;
    MakroPathEdit->setText(MakroPfad);

    // 5. A compiled program runs its "comp.mod" at once, or ends.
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
        showNormal();
        move(-4000, y());
        StarteLauf();
        return;
    }

    // 6. The compiler's commands; the compiler itself comes later.
    N3->setVisible(true);
    Compilieren->setVisible(true);
    tb_Compile->setVisible(true);

    // 8. Options and the window's place.
    EinstellungenLesen();

    // 9. Command line.
    const TKommandozeile k = WerteKommandozeileAus(fStart.Argumente);
    AutoRun = k.AutoRun;
    if (!k.Datei.isEmpty())
        LoadProjectFile(k.Datei);

    // 10.
    if (Frontplatte) {
        Frontplatte->show();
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
    // The hint option switches the tool tips of this window off.
    if (e->type() == QEvent::ToolTip && !fHinweiseZeigen) {
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window() == this)
            return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TForm1::StarteLauf()
{
    if (!Lauf.Starten)
        return;
    SB_Start->setChecked(true);
    SB_Stop->setChecked(false);
    Lauf.Starten();
}

// --- settings ---

void TForm1::EinstellungenLesen()
{
    THauptEinstellungen v;
    v.Bounds = geometry();
    v.Macros = MakroPfad;
    v.Projects = ProjektPfad;
    const THauptEinstellungen e = LeseHauptEinstellungen(*TSIniFile, v, CompiledFlag);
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
    if (!::SaveStandbyFile(*HauptSchaltung, ProjektDatei, &fehler))
        Meldung(QStringLiteral("Tessel"), fehler);
}

void TForm1::LoadStandbyFile(const QString& ProjektDatei)
{
    ::LoadStandbyFile(*HauptSchaltung, ProjektDatei);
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

// --- closing ---

void TForm1::closeEvent(QCloseEvent* e)
{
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

void TForm1::CloseTimerTimer()
{
    CloseTimer->stop();
    close();
}

bool TForm1::FormCloseQuery()
{
    // 1, 2.
    DisconnectFromWebServer();
    if (!CloseTimer->isActive() && !SimLaeuft && !fSofortGeschlossen && !AskSave())
        return false;
    // 3.
    AktDesigner = HauptDesigner;
    // 4. A run is stopped first; the close comes again a second later.
    if (SimLaeuft) {
        if (Lauf.Stoppen)
            Lauf.Stoppen();
        CloseTimer->start();
        return false;
    }
    // 5.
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
    // 6.
    Timer10Sec->stop();
    // 7.
    if (!CompiledFlag) {
        ProjektLeeren();
        EinstellungenSchreiben();
    }
    // 8.
    TSIniFile->updateFile();
    LMDHiTimer1->stop();
    AnsichtenFreigeben(); // a view holds a reference to its circuit
    fHauptSchaltung.reset();
    HauptSchaltung = AktSchaltung = nullptr;
    SchaltungsListe.clear();
    fMakroSchaltungen.clear();
    return true;
}

// --- messages ---

void TForm1::Meldung(const QString& Titel, const QString& Text)
{
    QMessageBox::information(this, Titel, Text);
}

int TForm1::SpeichernFrage()
{
    return QMessageBox::question(nullptr, QStringLiteral("Tessel"),
                                 SprachText("Möchten Sie die aktuelle Schaltung speichern?", "Save changes?",
                                            "Sauvegarder modifications ?"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}
