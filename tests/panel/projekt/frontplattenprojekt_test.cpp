// A project with front-panel elements loaded, run and saved with no main window: the engine, the
// component libraries and the panel's part of a project, with the front-panel window hidden.

#include "core/dienste.h"
#include "panel/frontplattenprojekt.h"

#include "base/publics.h"
#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "components/logic/zaehler.h"
#include "core/klassenregister.h"
#include "core/lauf.h"
#include "core/makro.h"
#include "core/platine.h"
#include "panel/design.h"
#include "panel/elements/pled.h"
#include "panel/frontplatte.h"
#include "panel/ledbauteile.h"
#include "panel/schreiberbauteile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs once before the first test. The widgets need an application object, and the registrations
// have to be in place before a test loads a project, since a project can hold components from
// several of these libraries.
class FrontplattenProjektUmgebung : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            // QApplication keeps references to argc and argv for its whole life, so they are
            // static and not locals of SetUp.
            static int argc = 1;
            static char name[] = "test_panel_projekt";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
        InitTranslations();
        RegisterKernKlassen();
        RegisterLogikBauteile();
        RegisterAnalogBauteile();
        RegisterBedienBauteile();
        RegisterSchreiberBauteile();
        MakroFlaechenDiensteEintragen(Dienste());
    }
};

// Initialising this constant registers the environment before main runs the tests. Googletest
// takes ownership of the object, so nothing here deletes it.
const auto* const fppUmgebung = ::testing::AddGlobalTestEnvironment(new FrontplattenProjektUmgebung);

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fppBytes(const QString& Datei)
{
    QFile f(Datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Filters by dynamic_cast, so objects of classes derived from T are found too. The pointers still
// belong to the board and must not be used after the project is loaded anew or reset.
template <class T>
std::vector<T*> fppAlle(const TPlatine& P)
{
    std::vector<T*> l;
    for (TBauteil* b : P.BauteilListe)
        if (auto* t = dynamic_cast<T*>(b))
            l.push_back(t);
    return l;
}

} // namespace

// Gives each test its own writable copy of the example. The project is built together with the
// fixture but the window only in SetUp, so loading belongs after SetUp.
class FrontplattenProjektTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ordner.isValid());
        datei = ordner.filePath(QStringLiteral("zaehler.prj"));
        ASSERT_TRUE(QFile::copy(QDir::cleanPath(QStringLiteral(TESSEL_TEST_DATA "/../../examples/zaehler.prj")), datei));
        // The copy takes over the permissions of its source, so a read-only source tree would
        // otherwise leave a read-only copy.
        QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
        fenster = std::make_unique<TFrontplatte>(); // hidden: never shown
    }
    void TearDown() override
    {
        projekt.reset(); // its components before the surfaces that hold their elements
        fenster.reset();
    }

    QTemporaryDir ordner;
    QString datei;
    std::unique_ptr<TFrontplatte> fenster;
    std::unique_ptr<TProjekt> projekt = std::make_unique<TProjekt>(std::make_unique<TFrontplattenProjekt>());
};

TEST_F(FrontplattenProjektTest, TheExampleLoadsRunsAndSavesTheSameBytesWithoutAMainWindow)
{
    // Read before loading, because the last check compares the file saved after the run with these
    // bytes: neither loading nor running may leave a trace in what is saved.
    const QByteArray vorher = fppBytes(datei);
    QString fehler;
    ASSERT_TRUE(projekt->Laden(datei, &fehler)) << fehler.toStdString();
    TPlatine& h = projekt->Haupt();
    const std::vector<TBTLed*> leds = fppAlle<TBTLed>(h);
    ASSERT_EQ(leds.size(), 5u);
    for (TBTLed* l : leds) {
        // The cast shows that the component got a real LED element, and Designer that the element
        // sits on the main surface of a window that was never shown.
        auto* element = dynamic_cast<TPLED*>(l->FrontplattenPointer());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->Designer, fenster->MainModul);
    }
    const std::vector<TBTZaehler*> zaehler = fppAlle<TBTZaehler>(h);
    ASSERT_EQ(zaehler.size(), 1u);

    TStilleUhr uhr;
    TLauf lauf(*projekt, uhr);
    lauf.SetSchnell(false); // the test makes the passes
    ASSERT_TRUE(lauf.Vorbereiten()) << lauf.Fehler().toStdString();
    lauf.Starten(datei);
    // One clock pass per pass: 50 ms each, the counter steps every eight.
    int lichter = 0;
    // 100 passes at one step per eight give 12 full steps, so asking for at least 10 leaves some
    // room. The lit LEDs are summed over the passes, since a single count may light none.
    for (int i = 0; i < 100; ++i) {
        h.Simuliere();
        lauf.UhrTakt();
        for (TBTLed* l : leds)
            lichter += dynamic_cast<TPLED*>(l->FrontplattenPointer())->Eingeschaltet() ? 1 : 0;
    }
    EXPECT_GE(zaehler[0]->ZStand, 10);
    EXPECT_GT(lichter, 0); // the count reaches the panel
    ASSERT_TRUE(lauf.Stoppen(ordner.filePath(QStringLiteral("Stand.prj"))));

    const QString kopie = ordner.filePath(QStringLiteral("kopie.prj"));
    ASSERT_TRUE(projekt->Speichern(kopie, &fehler)) << fehler.toStdString();
    EXPECT_EQ(fppBytes(kopie), vorher);
}

TEST_F(FrontplattenProjektTest, ADamagedFileLeavesThePanelAsItWasAndFreesWhatWasReadAside)
{
    QString fehler;
    ASSERT_TRUE(projekt->Laden(datei, &fehler)) << fehler.toStdString();
    // The changed title makes the panel differ from the example file, so a panel that was reset or
    // read anew would be noticed.
    fenster->TitelZeile = QStringLiteral("Offen");
    const QString offen = ordner.filePath(QStringLiteral("offen.prj"));
    ASSERT_TRUE(projekt->Speichern(offen, &fehler)) << fehler.toStdString();
    const QByteArray gespeichert = fppBytes(offen);
    TDesign* flaeche = fenster->MainModul;
    const size_t elemente = flaeche->Liste.size();
    const int seiten = fenster->TabCount();
    // A surface without a parent is a top-level widget, so one that was read aside and not deleted
    // after a failed load is counted here.
    const auto flaechenAusserhalb = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TDesign*>(w) ? 1 : 0;
        return n;
    };

    // Broken off in the window record, in the main surface's elements, in the circuit.
    for (const qsizetype rest : {qsizetype(10), qsizetype(200), gespeichert.size() / 2}) {
        const QString kaputt = ordner.filePath(QStringLiteral("kaputt.prj"));
        QFile f(kaputt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // rest is the number of bytes cut off the end, so a larger value breaks the file at an
        // earlier place.
        f.write(gespeichert.left(gespeichert.size() - rest));
        f.close();
        EXPECT_FALSE(projekt->Laden(kaputt, &fehler)) << rest;
        EXPECT_TRUE(fehler.contains(QStringLiteral("kaputt.prj"))) << fehler.toStdString();
        EXPECT_EQ(fenster->MainModul, flaeche) << rest;
        EXPECT_EQ(flaeche->Liste.size(), elemente) << rest;
        EXPECT_EQ(fenster->TabCount(), seiten) << rest;
        EXPECT_EQ(fenster->TitelZeile, QStringLiteral("Offen")) << rest;
        EXPECT_EQ(projekt->Datei(), offen) << rest;
        EXPECT_EQ(flaechenAusserhalb(), 0) << rest;
        // The pointer and the counts above would miss a changed property; saving again and
        // comparing bytes covers whatever the project file records.
        ASSERT_TRUE(projekt->Speichern(offen, &fehler)) << fehler.toStdString();
        EXPECT_EQ(fppBytes(offen), gespeichert) << rest;
    }

    // A whole file replaces the surface; the one before goes with the old project.
    QPointer<TDesign> vorher = flaeche;
    ASSERT_TRUE(projekt->Laden(datei, &fehler)) << fehler.toStdString();
    // QPointer turns null when its object is destroyed, so this tells a deleted surface from one
    // that was merely replaced.
    EXPECT_TRUE(vorher.isNull());
    EXPECT_NE(fenster->MainModul, nullptr);
    EXPECT_EQ(fenster->AktiverDesigner, fenster->MainModul);
    EXPECT_EQ(fenster->MainModul->parentWidget()->window(), fenster.get());
    EXPECT_EQ(flaechenAusserhalb(), 0);
}
