#pragma once
// Shared by the main-program tests: a program folder of its own in a temporary folder (settings
// beside it), the globals the main window sets restored after every test, and a main window
// whose message boxes and file dialogs are answered by the test.

#include "app/dienste.h"
#include "app/form1.h"
#include "base/publics.h"
#include "base/translate.h"
#include "panel/fpshared.h"
#include "panel/frontplatte.h"
#include "platform/winpath.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include "tests/support/qtprint.h"


// A program folder that is also the settings folder, and the globals put back afterwards.
class AppOrdner {
public:
    AppOrdner()
        : compiled_(CompiledFlag), sim_(SimLaeuft), import_(ImportModus), sprache_(SprachIndex),
          programm_(ProgrammPfad), einst_(EinstellungsPfad), projekt_(ProjektPfad), datei_(ProjektDateiname),
          raster_(RasterWeite), sichtbar_(RasterSichtbar), farbe_(RasterFarbe), hinweise_(BauteilHinweise)
    {
        platform::setProgramDirOverride(dir.path());
        platform::setSettingsBaseDirOverride(dir.path());
        CompiledFlag = false;
        SimLaeuft = false;
        ImportModus = false;
        SprachIndex = 0;
        ProgrammPfad = EinstellungsPfad = pfad();
    }
    ~AppOrdner()
    {
        // The projects a test wrote are seeds for both project loaders.
        for (const QFileInfo& d : QDir(dir.path()).entryInfoList({QStringLiteral("*.prj")}, QDir::Files)) {
            QFile f(d.filePath());
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray daten = f.readAll();
                FuzzKorpusAblegen("projekt", daten);
                FuzzKorpusAblegen("form1datei", daten);
            }
        }
        platform::setProgramDirOverride(QString());
        platform::setSettingsBaseDirOverride(QString());
        CompiledFlag = compiled_;
        SimLaeuft = sim_;
        ImportModus = import_;
        SprachIndex = sprache_;
        ProgrammPfad = programm_;
        EinstellungsPfad = einst_;
        ProjektPfad = projekt_;
        ProjektDateiname = datei_;
        RasterWeite = raster_;
        RasterSichtbar = sichtbar_;
        RasterFarbe = farbe_;
        BauteilHinweise = hinweise_;
    }
    QString pfad() const { return dir.path() + QLatin1Char('/'); }
    QString datei(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;

private:
    bool compiled_, sim_, import_;
    uint8_t sprache_;
    QString programm_, einst_, projekt_, datei_;
    int32_t raster_;
    bool sichtbar_;
    QRgb farbe_;
    bool hinweise_;
};

// The main window with scripted answers: every box is recorded, file dialogs take the next
// queued name, the save question answers Antwort.
class TestForm1 : public TForm1 {
public:
    using TForm1::TForm1;

    struct Box {
        QString Titel;
        QString Text;
        TMeldungsArt Art = TMeldungsArt::Hinweis;
        // Shown without an event loop of its own (HinweisZeigen), with these details.
        bool OhneWarten = false;
        QString Einzelheiten;
    };
    std::vector<Box> Boxen;
    std::deque<QString> Dateien;
    // Runs while a box is shown.
    std::function<void()> BeiMeldung;
    // The boxes that nothing waits for are also shown as the program shows them.
    bool HinweiseAuchZeigen = false;
    // Set: a start or a stop of the run calls these instead.
    std::function<void()> StartErsatz;
    std::function<void()> StopErsatz;
    void StartSimulation() override { StartErsatz ? StartErsatz() : TForm1::StartSimulation(); }
    void SB_StopClick() override { StopErsatz ? StopErsatz() : TForm1::SB_StopClick(); }
    std::vector<TDateiDialogArt> Dialoge;
    int Antwort = QMessageBox::No;
    int Fragen = 0;
    // Set: the save question is the program's own box, answered by the test.
    bool EchteSpeichernFrage = false;
    // The question at a run start about element settings edited since the last save.
    int EinstellungenAntwort = QMessageBox::Yes;
    int EinstellungenFragen = 0;

protected:
    void MeldungZeigen(const QString& Titel, const QString& Text, TMeldungsArt Art) override
    {
        Boxen.push_back({Titel, Text, Art});
        if (BeiMeldung)
            BeiMeldung();
    }
    QMessageBox* HinweisZeigen(const QString& Titel, const QString& Text, TMeldungsArt Art,
                               const QString& Einzelheiten) override
    {
        Boxen.push_back({Titel, Text, Art, true, Einzelheiten});
        QMessageBox* box = HinweiseAuchZeigen ? TForm1::HinweisZeigen(Titel, Text, Art, Einzelheiten) : nullptr;
        if (BeiMeldung)
            BeiMeldung();
        return box;
    }
    int SpeichernFrage() override
    {
        ++Fragen;
        return EchteSpeichernFrage ? TForm1::SpeichernFrage() : Antwort;
    }
    int EinstellungenFrage() override
    {
        ++EinstellungenFragen;
        return EinstellungenAntwort;
    }
    QString DateiWaehlen(TDateiDialogArt Art) override
    {
        Dialoge.push_back(Art);
        if (Dateien.empty())
            return QString();
        QString d = Dateien.front();
        Dateien.pop_front();
        return d;
    }
};

// A main window and front panel in their own program folder; the window is made on demand so
// a test can prepare the folder first.
class AppTest : public ::testing::Test {
protected:
    TestForm1& starte(const TStartParameter& p = TStartParameter{false, {}, false})
    {
        form = std::make_unique<TestForm1>(p);
        frontplatte = std::make_unique<TFrontplatte>();
        DiensteInstallieren(*form, *frontplatte);
        return *form;
    }
    // Shows the window made by starte(), or a new one.
    TestForm1& zeige(const TStartParameter& p = TStartParameter{false, {}, false})
    {
        if (!form)
            starte(p);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    void TearDown() override
    {
        DiensteEntfernen();
        form.reset(); // before the panel: macros take their surfaces from it
        frontplatte.reset();
    }

    AppOrdner ordner;
    std::unique_ptr<TestForm1> form;
    std::unique_ptr<TFrontplatte> frontplatte;
};
