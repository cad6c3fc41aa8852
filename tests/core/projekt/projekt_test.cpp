// A project loaded, run and saved with no window: only the engine and the component libraries.

#include "core/projekt.h"

#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "components/logic/takt.h"
#include "components/logic/zaehler.h"
#include "core/klassenregister.h"
#include "core/lauf.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"
#include "base/publics.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty array, the same as a file with no bytes, so a
// caller cannot tell the two apart.
QByteArray projektBytes(const QString& Datei)
{
    QFile f(Datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly drops what the file held before. The ASSERT leaves only this helper, not
// the calling test, and it needs a function returning void. The file is closed when f goes out of
// scope, so the caller can read it back at once.
void projektSchreibRoh(const QString& Datei, const QByteArray& Bytes)
{
    QFile f(Datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// verschieben takes an offset, so the distance from the part's present place is passed: a part at
// (100, 100) wanted at (400, 400) moves by (300, 300). It is moved before the board takes it in,
// and comes back with its own type so that the caller can reach its pins.
template <class T>
T* projektSetzen(TPlatine& P, T* B, QPoint Pos)
{
    B->verschieben(Pos - B->Pos);
    P.BauteilAufnehmen(B);
    return B;
}

// The ends are stored as given, in whatever order they come, and the wire is handed over without a
// drawing step.
void projektDraht(TPlatine& P, QPoint A, QPoint B)
{
    auto* s = new TSegment;
    s->Start = A;
    s->Stop = B;
    P.BauteilAufnehmen(s);
}

// Gives the first match in list order of this one board; parts inside a macro's circuit are not
// found from the main circuit. Callers must expect nullptr.
template <class T>
T* projektFinde(TPlatine& P)
{
    for (TBauteil* b : P.BauteilListe)
        if (auto* t = dynamic_cast<T*>(b))
            return t;
    return nullptr;
}

// A clock driving a counter on the main circuit, and a macro holding a second pair; written
// through a project with no panel, so the panel parts are those a project without one writes.
class ProjektKopflos : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The classes are registered here because
    // loading has to build objects from the class names in a file.
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process, so an existing one is kept. Qt holds on to
        // argc and argv for as long as the object lives, which is why they are static.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_core_projekt";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        RegisterKernKlassen();
        RegisterLogikBauteile();
        RegisterAnalogBauteile();
    }

    // The two wires form an L: down or up from the clock's output to the height of the counter's
    // clock input, then across to it. They meet at the corner (output x, input y), so both must
    // use the same pin positions.
    static void ZaehlerMitTakt(TPlatine& P)
    {
        auto* takt = projektSetzen(P, new TBTTaktgeber, QPoint(400, 400));
        auto* z = projektSetzen(P, new TBTZaehler("TBTCNT4"), QPoint(2000, 400));
        projektDraht(P, takt->A_Pin[0]->Pos, QPoint(takt->A_Pin[0]->Pos.x(), z->E_Pin[TBTZaehler::E_CK]->Pos.y()));
        projektDraht(P, QPoint(takt->A_Pin[0]->Pos.x(), z->E_Pin[TBTZaehler::E_CK]->Pos.y()),
                     z->E_Pin[TBTZaehler::E_CK]->Pos);
    }

    // Writes the sample project and returns its path. It uses EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    QString Beispiel()
    {
        const QString datei = ordner.filePath(QStringLiteral("Zaehler.prj"));
        TProjekt p;
        ZaehlerMitTakt(p.Haupt());
        auto* m = new TMakro;
        m->Name = QStringLiteral("Innen");
        // The macro's circuit is filled first, since MakroPinsAbgleichen reads the finished part
        // list; only then is the macro placed on the main circuit.
        ZaehlerMitTakt(p.MakroSchaltungAnlegen(*m, p.Haupt()));
        MakroPinsAbgleichen(*m, m->Schaltung->BauteilListe);
        projektSetzen(p.Haupt(), m, QPoint(4000, 4000));
        QString fehler;
        EXPECT_TRUE(p.Speichern(datei, &fehler)) << fehler.toStdString();
        // As the file comes back from a load: its wires are tidied as loading tidies them.
        TProjekt geladen;
        EXPECT_TRUE(geladen.Laden(datei, &fehler)) << fehler.toStdString();
        EXPECT_TRUE(geladen.Speichern(datei, &fehler)) << fehler.toStdString();
        return datei;
    }

    // Each test gets a fresh fixture and so a directory of its own, which is removed with its
    // files when the test ends.
    QTemporaryDir ordner;
};

TEST_F(ProjektKopflos, LoadsRunsAndSavesTheSameBytes)
{
    const QString datei = Beispiel();
    // Panel parts as a program with a panel writes them after the circuit: kept as they are.
    const QByteArray tafel = QByteArray::fromHex("0203050604060000") + QByteArray("Front panel record", 18);
    // The old bytes are read as an argument, before the helper opens the same file and truncates
    // it.
    projektSchreibRoh(datei, projektBytes(datei) + tafel);
    const QByteArray vorher = projektBytes(datei);

    TProjekt p;
    QString fehler;
    ASSERT_TRUE(p.Laden(datei, &fehler)) << fehler.toStdString();
    EXPECT_EQ(p.Datei(), datei);
    // Must hold before the macro's circuit is fetched by index below.
    ASSERT_EQ(p.MakroSchaltungen().size(), 1u);
    auto* z = projektFinde<TBTZaehler>(p.Haupt());
    auto* innen = projektFinde<TBTZaehler>(*p.MakroSchaltungen()[0]);
    ASSERT_TRUE(z && innen);

    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false); // the test makes the passes
    ASSERT_TRUE(lauf.Vorbereiten()) << lauf.Fehler().toStdString();
    lauf.Starten(ordner.filePath(QStringLiteral("Zaehler.prj")));
    EXPECT_TRUE(lauf.Laeuft());
    // One pass per clock tick: 100 ticks make five spans of twenty, each with twenty passes, hence
    // the rate of 20 expected below.
    for (int i = 0; i < 100; ++i) {
        p.Haupt().Simuliere();
        lauf.UhrTakt();
    }
    EXPECT_GT(z->ZStand, 0);
    EXPECT_GT(innen->ZStand, 0); // the macro's circuit runs with it
    EXPECT_TRUE(lauf.Stoppen(datei));
    EXPECT_FALSE(lauf.Laeuft());
    // Twenty clock ticks make a second: the rate is the passes counted over them.
    EXPECT_EQ(lauf.Frequenz(), 20);

    const QString kopie = ordner.filePath(QStringLiteral("Kopie.prj"));
    ASSERT_TRUE(p.Speichern(kopie, &fehler)) << fehler.toStdString();
    EXPECT_EQ(projektBytes(kopie), vorher);
    // A successful save makes the new path the project's own.
    EXPECT_EQ(p.Datei(), kopie);
}

TEST_F(ProjektKopflos, ADamagedFileLeavesTheOpenProjectAsItWas)
{
    const QString datei = Beispiel();
    TProjekt p;
    ASSERT_TRUE(p.Laden(datei));
    // The address is kept as well as the object count, so a main circuit that was replaced by an
    // equal one would also be noticed.
    TPlatine* haupt = &p.Haupt();
    const size_t objekte = haupt->BauteilListe.size();
    const QByteArray gut = projektBytes(datei);

    struct Fall {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray voll = projektBytes(datei);
    // The replaced class name has the same seven characters as the real one, so the lengths in the
    // file still fit and only the lookup of the class can fail. The copy is needed because replace
    // changes the array it is called on.
    const std::vector<Fall> faelle = {
        {"cut in the macro", voll.left(voll.size() * 3 / 4)},
        {"cut after the header", voll.left(7)},
        {"unknown class", QByteArray(voll).replace("TBTCNT4", "TBTXXX4")},
        {"no project", QByteArray("kein Projekt")},
    };
    // The same project goes through all the cases, so damage left by one failed load would also
    // show in the next.
    for (const Fall& f : faelle) {
        const QString kaputt = ordner.filePath(QStringLiteral("Kaputt.prj"));
        projektSchreibRoh(kaputt, f.bytes);
        QString fehler;
        EXPECT_FALSE(p.Laden(kaputt, &fehler)) << f.name;
        EXPECT_TRUE(fehler.contains(QStringLiteral("Kaputt.prj"))) << f.name << fehler.toStdString();
        EXPECT_EQ(&p.Haupt(), haupt) << f.name;
        EXPECT_EQ(haupt->BauteilListe.size(), objekte) << f.name;
        EXPECT_EQ(p.Datei(), datei) << f.name;
        EXPECT_EQ(p.MakroSchaltungen().size(), 1u) << f.name;
    }
    // Saving again and comparing bytes finds changes that the address, the counts and the name
    // would miss.
    const QString wieder = ordner.filePath(QStringLiteral("Wieder.prj"));
    QString fehler;
    ASSERT_TRUE(p.Speichern(wieder, &fehler)) << fehler.toStdString();
    EXPECT_EQ(projektBytes(wieder), gut);
}

TEST_F(ProjektKopflos, AFailedSaveKeepsTheNameAndAMacroTakesItsCircuit)
{
    const QString datei = Beispiel();
    TProjekt p;
    ASSERT_TRUE(p.Laden(datei));
    QString fehler;
    // The folder "fehlt" does not exist, so the file cannot be created.
    EXPECT_FALSE(p.Speichern(ordner.filePath(QStringLiteral("fehlt/Neu.prj")), &fehler));
    EXPECT_FALSE(fehler.isEmpty());
    EXPECT_EQ(p.Datei(), datei);

    // Deleting the macro takes its circuit with it.
    p.Haupt().AllesMarkieren(true);
    p.Haupt().OnDelete();
    EXPECT_TRUE(p.MakroSchaltungen().empty());
    // Leeren also drops the file name, which deleting the objects did not have to do.
    p.Leeren();
    EXPECT_TRUE(p.Datei().isEmpty());
}

TEST_F(ProjektKopflos, AFailingPassStopsTheRun)
{
    const QString datei = Beispiel();
    TProjekt p;
    ASSERT_TRUE(p.Laden(datei));
    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false);
    QString gemeldet;
    lauf.OnFehler = [&](const QString& t) { gemeldet = t; };
    ASSERT_TRUE(lauf.Vorbereiten());
    lauf.Starten(datei);
    // The board's hook is called directly, in place of a pass that fails, so the test needs no
    // faulty circuit.
    p.Haupt().OnSimulationsFehler(QStringLiteral("kaputt"));
    EXPECT_FALSE(lauf.Laeuft());
    // SimLaeuft is global state shared beyond this run; left set, it would carry over into later
    // tests.
    EXPECT_FALSE(SimLaeuft);
    EXPECT_EQ(gemeldet, QStringLiteral("kaputt"));
}

} // namespace
