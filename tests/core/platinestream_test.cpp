/*
 * Saves circuits in binary form, reads them back and compares objects, wires, pins, settings and
 * finally the bytes themselves. The fixture builds a circuit in memory, writes it through a
 * TWriter into a file of its own folder or into a QBuffer, and reads it into a second sheet with a
 * chosen format version. Older layouts and broken input are written by hand, value by value, and
 * the broken ones must end in EReadError. The class registry and the Dienste() services are shared
 * by the whole program, so SetUp registers the classes and resets the services before a test reads
 * anything. A writer has to flush before its bytes are read, which is why many writers sit in a
 * scope of their own.
 */
#include "core/platine.h"
#include "core/projekt.h"

#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/grundbt.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/segment.h"
#include "core/textmarke.h"
#include "base/typedstream.h"
#include "platform/inifile.h"
#include "tests/core/guiapp_testhelper.h"
#include "core/dienste.h"
#include "core/frontelement.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// Remembers the retained-state section names it was given.
class StreamStandbyBauteil : public TGrundBT {
public:
    // Sets no class name, unlike StreamGatter below: the retained-state test never writes this
    // component to a stream.
    StreamStandbyBauteil()
    {
        SetEingangsAnz(1);
        SetAusgangsAnz(1);
    }
    // Writes nothing into the ini file, so the load pass in the test depends on the calls alone
    // and not on stored values.
    void SaveStandby(platform::IniFile&, const QString& S) override { Gesehen.push_back(S); }
    // A trailing "?" marks a call with TestOnly set. One list can thus tell a save ("MAIN") from a
    // test load ("MAIN?") and show their order.
    bool LoadStandby(platform::IniFile&, const QString& S, bool TestOnly) override
    {
        Gesehen.push_back(S + (TestOnly ? QStringLiteral("?") : QString()));
        return true;
    }
    // Shared by all instances, so calls to components in different circuits end up in one
    // sequence. It outlives a test and has to be cleared before use.
    static inline std::vector<QString> Gesehen;
};

// A component whose pin counts are a setting.
class StreamGatter : public TGrundBT {
public:
    // Has to match the name registered in SetUp, because the name stored in the stream is what the
    // reader looks the class up by.
    StreamGatter() { SetKlassenName(QStringLiteral("TStreamGatter")); }
    // Allows inputs and outputs up to MaxPinAnzahl, so the counts chosen in streamGatter do not
    // run into a limit of the class.
    TPinAnzahl PinGrenze() const override { return {MaxPinAnzahl, MaxPinAnzahl}; }
};

// Puts a gate at Pos on the sheet. The returned pointer serves to reach its pins or to select it;
// the callers do not delete it.
TGrundBT* streamGatter(TPlatine& S, QPoint Pos, int32_t Ein = 2, int32_t Aus = 1)
{
    // The pin counts are set before the gate joins the sheet, so it arrives there with its final
    // pins.
    auto* g = new StreamGatter;
    g->SetEingangsAnz(Ein);
    g->SetAusgangsAnz(Aus);
    // verschieben takes an offset, not a target. Subtracting the current place lands the gate on
    // Pos wherever it started: from (100, 100) to (400, 400) the offset is (300, 300).
    g->verschieben(Pos - g->Pos);
    S.BauteilAufnehmen(g);
    return g;
}

// A wire between two points, bent once where needed.
void streamDraht(TPlatine& S, QPoint A, QPoint B)
{
    // With a shared x or y one straight piece is enough. Without this case a vertical wire would
    // get its bend at A itself and so a first piece of length zero.
    if (A.x() == B.x() || A.y() == B.y()) {
        S.NeuesSegment(A, B);
        return;
    }
    // The bend takes its x from B and its y from A, so the wire runs horizontally first. From
    // (400, 400) to (1200, 600) it bends at (1200, 400).
    const QPoint knick(B.x(), A.y());
    S.NeuesSegment(A, knick);
    S.NeuesSegment(knick, B);
}

// Writes the circuit at the current position of D and returns the bytes just written if D is a
// QBuffer. For another device the result is empty and only the writing counts.
QByteArray streamSchreiben(TPlatine& S, QIODevice& D, bool nurMarkierte = false)
{
    // Noted before writing, so bytes already in the buffer do not appear in the result.
    const qint64 start = D.pos();
    {
        // The scope ends the writer, and with it flushes what it still holds, before the buffer's
        // data is taken below.
        TWriter W(D, 2000);
        S.WriteToStream(D, W, nurMarkierte);
    }
    if (auto* b = qobject_cast<QBuffer*>(&D))
        return b->data().mid(start);
    return {};
}

// The wires in list order. Pin segments are left out because they belong to components and are
// made anew on loading; two sheets can then be compared index by index.
std::vector<TSegment*> streamDraehte(const TPlatine& S)
{
    std::vector<TSegment*> r;
    for (TBauteil* b : S.BauteilListe)
        if (auto* s = dynamic_cast<TSegment*>(b); s && !s->IstPinSegment())
            r.push_back(s);
    return r;
}

// Each test runs on a fresh fixture and so has a folder of its own; fixed file names cannot meet
// those of another test.
class PlatineStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the
        // application and the folder.
        ASSERT_TRUE(ensureTestGuiApplication());
        RegisterKernKlassen();
        BauteilKlassen().Register<StreamStandbyBauteil>(QStringLiteral("TStreamStandbyBauteil"));
        // Services set by an earlier test may hold references to its local variables. Resetting
        // them here also covers a test that stopped before its own clean-up.
        Dienste() = TDienste{};
        BauteilKlassen().Register<StreamGatter>(QStringLiteral("TStreamGatter"));
        ASSERT_TRUE(dir.isValid());
    }

    // Saves S into a file of the folder and returns its name.
    QString speichern(TPlatine& S, const QString& Name = QStringLiteral("p.bin"))
    {
        // The same name overwrites the earlier file. Tests that compare a second save with the
        // first therefore pass a different name.
        const QString pfad = dir.filePath(Name);
        QFile f(pfad);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TWriter W(f, 2000);
        S.WriteToStream(f, W, false);
        // Passes the last buffered bytes to the file. The writer is declared after f and so is
        // destroyed before it, while the file is still open.
        W.FlushBuffer();
        return pfad;
    }

    // A circuit file of one object: its class name, then what Satz writes.
    QString einObjekt(const char* Klasse, const std::function<void(TWriter&)>& Satz)
    {
        // One fixed name: the next call replaces this file, so it has to be loaded before another
        // object is written.
        const QString pfad = dir.filePath(QStringLiteral("objekt.bin"));
        QFile f(pfad);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TWriter W(f);
        // The object count comes first, then the class name, then the record. Nothing is added
        // behind Satz, so a caller that wants a print block writes it there.
        W.WriteInteger(1);
        W.WriteString(QString::fromLatin1(Klasse));
        Satz(W);
        return pfad;
    }

    // Reads a file into S as a loader does: read, deselect, tidy.
    static void laden(TPlatine& S, const QString& Pfad, uint8_t Version = 47)
    {
        // An exception from ReadFromStream passes through to the caller and skips the last two
        // steps; S then holds just what the reader had left in it.
        QFile f(Pfad);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The helper gets the complete bytes together with the version they are read as, before
        // the read itself can throw.
        FuzzKorpusAblegen("projekt", FuzzKorpusProjekt(Version, f.readAll()));
        // readAll has left the file at its end. Without going back the reader would find nothing.
        f.seek(0);
        TReader R(f, 2000);
        S.ReadFromStream(f, R, Version);
        S.AllesMarkieren(false);
        S.OptimiereGeladeneDatei();
    }

    // Reads from disk and gives an empty array if the file cannot be opened.
    static QByteArray dateiInhalt(const QString& Pfad)
    {
        QFile f(Pfad);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Two gates, a jump-free net with a branch (one junction dot), a label, print settings.
    void beispiel(TPlatine& S)
    {
        // The first gate drives the upper one by a bent wire; the third is reached by the branch.
        // All have the default two inputs, so E_Pin[1] below exists.
        TGrundBT* a = streamGatter(S, QPoint(400, 400));
        TGrundBT* b = streamGatter(S, QPoint(1200, 600));
        TGrundBT* c = streamGatter(S, QPoint(1200, 1000));
        streamDraht(S, a->A_Pin[0]->Pos, b->E_Pin[0]->Pos);
        // A branch from the middle of the first wire's horizontal piece: a junction dot there.
        const QPoint ab(VPunktAufRaster((a->A_Pin[0]->Pos + QPoint(b->E_Pin[0]->Pos.x(), a->A_Pin[0]->Pos.y())) / 2));
        // Directly below the branch point and level with the second input of c. The first piece is
        // thus vertical and the second horizontal, and neither needs a bend.
        const QPoint unten(ab.x(), c->E_Pin[1]->Pos.y());
        S.NeuesSegment(ab, unten);
        S.NeuesSegment(unten, c->E_Pin[1]->Pos);
        // Added last, which the round-trip test relies on when it takes the last object for the
        // label. The umlaut and the dash show whether text beyond ASCII survives.
        auto* t = new TText;
        t->Beschriftung = QStringLiteral("Zähler – Eingang");
        t->verschieben(QPoint(200, 1600) - t->Pos);
        S.BauteilAufnehmen(t);
        S.AllesMarkieren(false);
        // The settings differ from a new sheet's where the defaults are known: zoom 1.25 instead
        // of 0.5, PrintBW false instead of true, PrinterInt 2 instead of -1. A setting that was
        // not read would show.
        S.PrintVerschiebung = QPoint(3, -4);
        S.PrintDlgVerschiebung = QPoint(5, 6);
        S.PrintZoomPos = 77;
        S.PrintZoom = 1.25;
        S.Headline = QStringLiteral("Kopfzeile");
        S.PrintBW = false;
        S.PrintMittig = false;
        S.PrintBackground = true;
        S.PrinterInt = 2;
        S.PrinterOrient = 1;
        // The empty middle line has to survive as a line of its own; dropping it would leave two
        // entries instead of three.
        S.Kommentar = {QStringLiteral("eins"), QString(), QStringLiteral("drei")};
    }

    // Removes the folder and the files in it when the fixture goes.
    QTemporaryDir dir;
};

TEST_F(PlatineStream, SaveAndLoadGivesTheSameObjectsWiresDotsPinsAndPrintSettings)
{
    TPlatine quelle;
    beispiel(quelle);
    const QString pfad = speichern(quelle);

    TPlatine ziel;
    laden(ziel, pfad);

    // Same list order (pin segments aside, which are made anew), same places and numbers.
    const auto ohnePinSegmente = [](const TPlatine& S) {
        // Filters without sorting, so the comparison by index below also checks the order of the
        // objects.
        std::vector<TBauteil*> r;
        for (TBauteil* b : S.BauteilListe)
            if (auto* s = dynamic_cast<TSegment*>(b); !s || !s->IstPinSegment())
                r.push_back(b);
        return r;
    };
    const auto q = ohnePinSegmente(quelle), z = ohnePinSegmente(ziel);
    // Fatal on purpose: the loops below use one index for both lists.
    ASSERT_EQ(q.size(), z.size());
    for (size_t i = 0; i < q.size(); ++i) {
        // typeid on the dereferenced pointers compares the actual classes, not the common base
        // TBauteil.
        EXPECT_EQ(typeid(*q[i]), typeid(*z[i])) << i;
        EXPECT_EQ(q[i]->Pos, z[i]->Pos) << i;
        if (auto* io = dynamic_cast<TIOBauteil*>(q[i]))
            EXPECT_EQ(io->PRIndex(), dynamic_cast<TIOBauteil*>(z[i])->PRIndex());
    }
    const auto dq = streamDraehte(quelle), dz = streamDraehte(ziel);
    ASSERT_EQ(dq.size(), dz.size());
    // Counts the dots on the loaded side. If neither sheet had any, the flag comparisons would
    // pass without proving anything, so the sum must be above zero.
    int punkte = 0;
    for (size_t i = 0; i < dq.size(); ++i) {
        EXPECT_EQ(dq[i]->Start, dz[i]->Start);
        EXPECT_EQ(dq[i]->Stop, dz[i]->Stop);
        EXPECT_EQ(dq[i]->StartLP, dz[i]->StartLP);
        EXPECT_EQ(dq[i]->StopLP, dz[i]->StopLP);
        punkte += dz[i]->StartLP + dz[i]->StopLP;
    }
    EXPECT_GT(punkte, 0);
    // Pin segments rebuilt and the same pins connected.
    for (size_t i = 0; i < q.size(); ++i) {
        // Wires and labels have no pins and are skipped.
        auto* ioq = dynamic_cast<TIOBauteil*>(q[i]);
        if (!ioq)
            continue;
        auto* ioz = dynamic_cast<TIOBauteil*>(z[i]);
        ASSERT_EQ(ioq->E_Pin.size(), ioz->E_Pin.size());
        for (size_t k = 0; k < ioq->E_Pin.size(); ++k) {
            // A pin without its segment would be null here, so this shows that loading rebuilt the
            // segments of the inputs.
            EXPECT_NE(ioz->E_Pin[k]->S, nullptr);
            // Belegt is compared with the source pin by pin, so a wire that has come loose or
            // caught a neighbouring pin is noticed.
            EXPECT_EQ(ioq->E_Pin[k]->Belegt, ioz->E_Pin[k]->Belegt) << i << " in " << k;
        }
        for (size_t k = 0; k < ioq->A_Pin.size(); ++k)
            EXPECT_EQ(ioq->A_Pin[k]->Belegt, ioz->A_Pin[k]->Belegt) << i << " out " << k;
    }
    EXPECT_EQ(dynamic_cast<TText*>(z.back())->Beschriftung, QStringLiteral("Zähler – Eingang"));

    EXPECT_EQ(ziel.PrintVerschiebung, QPoint(3, -4));
    EXPECT_EQ(ziel.PrintDlgVerschiebung, QPoint(5, 6));
    EXPECT_EQ(ziel.PrintZoomPos, 77);
    EXPECT_DOUBLE_EQ(ziel.PrintZoom, 1.25);
    EXPECT_EQ(ziel.Headline, QStringLiteral("Kopfzeile"));
    EXPECT_FALSE(ziel.PrintBW);
    EXPECT_FALSE(ziel.PrintMittig);
    EXPECT_TRUE(ziel.PrintBackground);
    EXPECT_EQ(ziel.PrinterInt, 2);
    EXPECT_EQ(ziel.PrinterOrient, 1);
    EXPECT_EQ(ziel.Kommentar, quelle.Kommentar);

    // And it writes itself back byte for byte.
    EXPECT_EQ(dateiInhalt(speichern(ziel, QStringLiteral("zurueck.bin"))), dateiInhalt(pfad));
}

// The file is saved in the current layout with its settings filled in. Only the version passed to
// laden makes the reader leave them alone, so a value that got through would differ from the
// default.
TEST_F(PlatineStream, VersionBelowFortyLeavesThePrintSettingsAtTheirDefaults)
{
    TPlatine quelle;
    streamGatter(quelle, QPoint(400, 400));
    quelle.PrintZoomPos = 33;
    quelle.Headline = QStringLiteral("x");
    quelle.Kommentar = {QStringLiteral("k")};
    const QString pfad = speichern(quelle);

    TPlatine ziel;
    laden(ziel, pfad, 39);
    EXPECT_EQ(ziel.BauteilListe.empty(), false);
    // A fresh sheet supplies the default zoom position, so this check follows the default if it
    // changes. The checks below name their values outright.
    const TPlatine neu;
    EXPECT_EQ(ziel.PrintZoomPos, neu.PrintZoomPos);
    EXPECT_DOUBLE_EQ(ziel.PrintZoom, 0.5);
    EXPECT_TRUE(ziel.Headline.isEmpty());
    EXPECT_TRUE(ziel.PrintBW);
    EXPECT_TRUE(ziel.PrintMittig);
    EXPECT_FALSE(ziel.PrintBackground);
    EXPECT_EQ(ziel.PrinterInt, -1);
    EXPECT_TRUE(ziel.Kommentar.isEmpty());
}

TEST_F(PlatineStream, ReadingAFileShowsProgressAndClosesIt)
{
    TPlatine quelle;
    for (int i = 0; i < 3; ++i)
        streamGatter(quelle, QPoint(400 + 400 * i, 400));
    const QString pfad = speichern(quelle);

    TPlatine ziel;
    // Starts with 0 and gets one value after each object. With three objects the steps are 100/3,
    // rounded to 33, then 200/3, rounded up to 67, then 100.
    std::vector<int32_t> balken;
    QString titel;
    int enden = 0;
    ziel.OnFortschritt = [&](int32_t p, const QString& t) {
        balken.push_back(p);
        titel = t;
    };
    // Counted rather than flagged, so a second call at the end of one load would be noticed.
    ziel.OnFortschrittEnde = [&] { ++enden; };
    laden(ziel, pfad);
    // One step per object of the file.
    EXPECT_EQ(balken, (std::vector<int32_t>{0, 33, 67, 100}));
    EXPECT_EQ(titel, QStringLiteral("Öffnen... "));
    EXPECT_EQ(enden, 1);

    // Pasting (no file) shows nothing.
    balken.clear();
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    streamSchreiben(quelle, b);
    ziel.OnPaste(b, 47);
    EXPECT_TRUE(balken.empty());
    // Still the 1 from the load above: pasting does not call the end handler either.
    EXPECT_EQ(enden, 1);
}

TEST_F(PlatineStream, AHardwareComponentIsWrittenUnderItsOwnClassName)
{
    TPlatine quelle;
    auto* hw = new TBTHardware;
    hw->verschieben(QPoint(400, 400) - hw->Pos);
    quelle.BauteilAufnehmen(hw);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    streamSchreiben(quelle, b);
    b.seek(0);
    {
        // Looks at the raw start of the stream: the count, then the class name. This reader is
        // gone before the rewind, and the real read gets a new one, since a reader may fetch more
        // from the device than it has handed out.
        TReader R(b);
        EXPECT_EQ(R.ReadInteger(), 1);
        EXPECT_EQ(R.ReadString(), QStringLiteral("TBTHardware"));
    }
    b.seek(0);
    TPlatine ziel;
    TReader R(b);
    ziel.ReadFromStream(b, R, 47);
    ASSERT_FALSE(ziel.BauteilListe.empty());
    // The cast shows that the derived class was created again and not just its base.
    EXPECT_NE(dynamic_cast<TBTHardware*>(ziel.BauteilListe[0]), nullptr);
    EXPECT_EQ(ziel.BauteilListe[0]->Pos, QPoint(400, 400));
}

TEST_F(PlatineStream, RecordsWithoutPinDataGetNoPinsTheirClassCannotHave)
{
    // Files before version 3 store no flags behind the pin counts: a few bytes could ask for any
    // number of pins and pin segments.
    // What each class reads behind the record: the pin's label; the macro's name, its oldest
    // panel block, an empty inner circuit and no decorative elements.
    const std::vector<int32_t> makroBlock = {0, 0, 60, 90, 0, 0};
    // One row per refused record: class, input and output counts, then what the class reads behind
    // it. TGrundBT fails even with 2 and 1, TMakro with one input above MaxPinAnzahl.
    const struct {
        const char* Klasse;
        int32_t Ein, Aus;
        const char* Text;
        std::vector<int32_t> Danach;
    } faelle[] = {
        {"TBTJump", 400, 0, nullptr, {}},  {"TBTJump", 1, 400, nullptr, {}}, {"TBTPin", 65535, 65535, "P", {}},
        {"TGrundBT", 2, 1, nullptr, {}},   {"TMakro", MaxPinAnzahl + 1, 1, "M", makroBlock},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Klasse);
        const QString pfad = einObjekt(fall.Klasse, [&](TWriter& W) {
            // The place (400, 400) is a valid one, so it gives no reason to refuse the record; the
            // last two numbers are the pin counts under test.
            for (int32_t v : {0, 400, 400, fall.Ein, fall.Aus})
                W.WriteInteger(v);
            W.WriteBoolean(false);
            if (fall.Text)
                W.WriteString(QString::fromLatin1(fall.Text));
            // The trailing data is supplied although the record is to be refused. A reader that
            // accepted the counts would find what it goes on to read, instead of failing at the
            // end of the file.
            for (int32_t v : fall.Danach)
                W.WriteInteger(v);
        });
        TPlatine S;
        // Version 2 selects the layout without flags behind the pin counts. The empty list
        // afterwards shows that the refused object was not left on the sheet.
        EXPECT_THROW(laden(S, pfad, 2), EReadError);
        EXPECT_TRUE(S.BauteilListe.empty());
    }
}

TEST_F(PlatineStream, PositionsOffTheSheetAreRefused)
{
    // Objects written with whatever position they were given (nothing computed from it).
    using Macher = std::function<std::unique_ptr<TBauteil>()>;
    // Returns a maker, not an object, so the table holds no components and the loop creates and
    // frees one per case.
    const auto gatter = [](QPoint P) -> Macher {
        return [P] {
            auto g = std::make_unique<StreamGatter>();
            g->Pos = P;
            return g;
        };
    };
    const auto draht = [](QPoint A, QPoint B) -> Macher {
        return [A, B] {
            auto s = std::make_unique<TSegment>();
            s->Start = A;
            s->Stop = B;
            return s;
        };
    };
    const auto text = [](QPoint P) -> Macher {
        return [P] {
            auto t = std::make_unique<TText>();
            t->Pos = P;
            return t;
        };
    };
    // The largest coordinate still on the sheet. Both ends count as inside: 0 and PlatinenGroesse
    // are read, -1 and PlatinenGroesse + 1 are refused.
    const int32_t ganz = PlatinenGroesse;
    // So close to the top of int32_t that adding 11 would overflow. Such a place has to be refused
    // before pins or bounds are computed from it.
    const int32_t gross = std::numeric_limits<int32_t>::max() - 10;
    const struct {
        const char* Klasse;
        Macher Objekt;
        bool Gelesen;
    } faelle[] = {
        {"TStreamGatter", gatter({0, 0}), true},        {"TStreamGatter", gatter({ganz, ganz}), true},
        {"TStreamGatter", gatter({-1, 0}), false},      {"TStreamGatter", gatter({0, ganz + 1}), false},
        {"TStreamGatter", gatter({5, gross}), false},   {"TSegment", draht({0, 0}, {ganz, ganz}), true},
        {"TSegment", draht({0, 0}, {-20, 0}), false},   {"TSegment", draht({gross, 0}, {0, 0}), false},
        {"TText", text({ganz, ganz}), true},            {"TText", text({ganz, 32000}), false},
        {"TText", text({-5, 0}), false},
    };
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const auto& fall = faelle[i];
        const std::unique_ptr<TBauteil> b = fall.Objekt();
        SCOPED_TRACE(testing::Message() << "case " << i << ", " << fall.Klasse);
        const QString pfad = einObjekt(fall.Klasse, [&](TWriter& W) {
            // The object writes its own record, so it has the current layout and differs from a
            // good one in the position alone.
            b->WriteToStream(W);
            // Components with pins carry this extra flag behind their record; wires and labels do
            // not, and a stray byte would shift the rest of the file.
            if (dynamic_cast<TIOBauteil*>(b.get()))
                W.WriteBoolean(false); // no front-panel element
            // A temporary empty sheet supplies the print block that closes the file, as laden
            // reads it at the current version.
            TPlatine().DruckBlockSchreiben(W);
        });
        TPlatine S;
        if (fall.Gelesen) {
            EXPECT_NO_THROW(laden(S, pfad));
            EXPECT_FALSE(S.BauteilListe.empty());
        } else {
            EXPECT_THROW(laden(S, pfad), EReadError);
            EXPECT_TRUE(S.BauteilListe.empty());
        }
    }
}

TEST_F(PlatineStream, ShortStreamsReadAsEmptyCircuits)
{
    // No byte at all and a single zero byte. Neither may throw: an exception from ReadFromStream
    // would fail the test.
    for (const QByteArray& daten : {QByteArray(), QByteArray(1, '\0')}) {
        QBuffer b;
        b.setData(daten);
        b.open(QIODevice::ReadOnly);
        TReader R(b);
        TPlatine S;
        S.ReadFromStream(b, R, 47);
        EXPECT_TRUE(S.BauteilListe.empty());
    }
}

TEST_F(PlatineStream, CopyWritesTheSelectionWithoutPrintBlockAndPastingTwiceGivesTwoCopies)
{
    // Declared before the sheet and so destroyed after it; S keeps a pointer to this buffer.
    QBuffer ablage;
    ablage.open(QIODevice::ReadWrite);
    TPlatine S;
    S.AblageStream = &ablage;
    TGrundBT* a = streamGatter(S, QPoint(400, 400));
    streamGatter(S, QPoint(1200, 400));
    TGrundBT* c = streamGatter(S, QPoint(2000, 400));
    // The middle gate stays unselected, so a copy that ignored the selection would write three
    // objects instead of two.
    S.AllesMarkieren(false);
    S.BtMarkieren(a, true);
    S.BtMarkieren(c, true);
    int tools = 0;
    S.OnAktTools = [&](TPlatine*) { ++tools; };

    S.OnKopieren();
    EXPECT_EQ(tools, 1);
    // Copying leaves the stream at its start, ready to be read without a rewind.
    EXPECT_EQ(ablage.pos(), 0);
    {
        // Exactly the two objects and nothing behind them: no print block in a paste stream.
        TReader R(ablage);
        EXPECT_EQ(R.ReadInteger(), 2);
    }
    ablage.seek(0);
    {
        TPlatine probe;
        TReader R(ablage);
        probe.ReadFromStream(ablage, R, 47);
        // Reading two objects has to use up the stream exactly; anything behind them would leave
        // bytes over.
        EXPECT_TRUE(R.EndOfStream());
        EXPECT_EQ(streamDraehte(probe).size(), 0u);
    }
    ablage.seek(0);

    std::vector<int32_t> nummern;
    for (int mal = 0; mal < 2; ++mal) {
        S.OnPaste(ablage, 47);
        EXPECT_EQ(S.EditMode, emPaste);
        // Pasting goes back to the start as well, which is what lets the second round read the
        // same data.
        EXPECT_EQ(ablage.pos(), 0);
        EXPECT_EQ(S.AnzahlMarkierte(), 2);
        // Ends the move that pasting begins. The mode then has to leave emPaste, because a sheet
        // in that mode ignores a further paste.
        S.VerschiebenEnde(false);
        S.EditMode = emStandard;
        // Otherwise the objects of the first round could still be selected in the second and
        // AnzahlMarkierte would no longer be 2.
        S.AllesMarkieren(false);
    }
    // Numbers 1 to 3 are the originals, 4 and 5 come from the first paste, 6 and 7 from the
    // second. Walking the list in order also shows that pasted objects are appended.
    for (TBauteil* b : S.BauteilListe)
        if (auto* g = dynamic_cast<TGrundBT*>(b))
            nummern.push_back(g->PRIndex());
    // The pasted ones come last and continue the numbering of their class.
    EXPECT_EQ(nummern, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(PlatineStream, PasteIgnoresTinyStreamsAndASheetAlreadyPasting)
{
    TPlatine S;
    QBuffer klein;
    // Two bytes are too short to be taken for a circuit, and the sheet stays empty without an
    // exception.
    klein.setData(QByteArray("\x02\x01", 2));
    klein.open(QIODevice::ReadOnly);
    S.OnPaste(klein, 47);
    EXPECT_TRUE(S.BauteilListe.empty());

    TPlatine quelle;
    streamGatter(quelle, QPoint(400, 400));
    // The stream below is written from the selection alone, so the gate has to be selected to be
    // in it.
    quelle.AllesMarkieren(true);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    streamSchreiben(quelle, b, true);
    // The stream is a good one this time; the mode alone makes the sheet turn it down.
    S.EditMode = emPaste;
    S.OnPaste(b, 47);
    EXPECT_TRUE(S.BauteilListe.empty());
}

// A macro with Pins pin components inside, labelled "P1", "P2", ...
TMakro* streamMakro(TPlatine& Aussen, int32_t Pins, TProjekt& Innere)
{
    auto* m = new TMakro;
    m->Name = QStringLiteral("Zaehler");
    // The inner circuit is set up through Innere. The callers declare that project before the
    // outer sheet, so the macro is destroyed first and never outlives its circuit.
    TPlatine* innen = &Innere.MakroSchaltungAnlegen(*m, Aussen);
    for (int32_t i = 0; i < Pins; ++i) {
        auto* p = new TBTPin;
        p->Bezeichnung = QStringLiteral("P%1").arg(i + 1);
        // Pins stand in a row 400 apart: P1 at x = 400, P2 at 800, P3 at 1200.
        p->verschieben(QPoint(400 + 400 * i, 400) - p->Pos);
        innen->BauteilAufnehmen(p);
    }
    TGrundBT* g = streamGatter(*innen, QPoint(600, 1200));
    // Ends 200 to the left and 200 above the input, so x and y both differ and the wire gets a
    // bend. The inner circuit thus has wires to compare after loading.
    streamDraht(*innen, g->E_Pin[0]->Pos, QPoint(g->E_Pin[0]->Pos.x() - 200, g->E_Pin[0]->Pos.y() - 200));
    innen->AllesMarkieren(false);
    // Derives the macro's outer pins from the pin components inside, so it has to follow the loop
    // that adds them. It also comes before the macro joins the outer sheet.
    MakroPinsAbgleichen(*m, innen->BauteilListe);
    m->verschieben(QPoint(2000, 2000) - m->Pos);
    Aussen.BauteilAufnehmen(m);
    return m;
}

TEST_F(PlatineStream, AMacroTravelsWithItsWholeInnerCircuit)
{
    TProjekt innere;
    TPlatine quelle;
    streamGatter(quelle, QPoint(400, 400));
    TMakro* m = streamMakro(quelle, 4, innere);
    quelle.AllesMarkieren(false);
    const QString pfad = speichern(quelle);

    TPlatine ziel;
    laden(ziel, pfad);
    // This count includes the pin segments, so the macro must have come back with as many pins as
    // before.
    ASSERT_EQ(ziel.BauteilListe.size(), quelle.BauteilListe.size());
    TMakro* n = nullptr;
    for (TBauteil* b : ziel.BauteilListe)
        if (auto* x = dynamic_cast<TMakro*>(b))
            n = x;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(QString(n->Name), QStringLiteral("Zaehler"));
    EXPECT_EQ(n->PinAnzahl(), m->PinAnzahl());
    // A macro read from a file owns its circuit through EigeneSchaltung; InnereSchaltung has to
    // lead to that same object.
    ASSERT_NE(n->EigeneSchaltung, nullptr);
    TPlatine* innen = ziel.InnereSchaltung(n);
    ASSERT_EQ(innen, n->EigeneSchaltung.get());
    // The links back to the macro and to the surrounding sheet have to point at the loaded
    // objects, not at those of the source.
    EXPECT_EQ(innen->BenutztVonMakro, n);
    EXPECT_EQ(innen->BenutztVonSchaltung, &ziel);
    EXPECT_EQ(innen->GetPinAnzahl(), 4);
    for (int32_t pin = 1; pin <= 4; ++pin) {
        EXPECT_EQ(innen->GetPinBezeichnung(pin), QStringLiteral("P%1").arg(pin));
        // Four pins are split in two halves. Pins 1 and 2 are the inputs with index 0 and 1; pins
        // 3 and 4 are the outputs, so pin 3 has index 3 - 3 = 0.
        const auto& liste = pin <= 2 ? n->E_Pin : n->A_Pin;
        EXPECT_EQ(QString(liste[size_t(pin <= 2 ? pin - 1 : pin - 3)]->Text), QStringLiteral("P%1").arg(pin));
    }
    EXPECT_EQ(streamDraehte(*innen).size(), streamDraehte(*m->Schaltung).size());
    // The macro block is bound again: saving the loaded circuit gives the same bytes.
    EXPECT_EQ(dateiInhalt(speichern(ziel, QStringLiteral("zurueck.bin"))), dateiInhalt(pfad));
}

TEST_F(PlatineStream, MacroSurfaceGoesThroughTheServicesAndOlderLayoutsRead)
{
    // What a main window would do with the macro's panel area, recorded.
    struct Angewandt {
        TMakroFlaeche F;
        // 99 is none of the layouts used here (-2, -1 and 0), so a record that was never filled in
        // would stand out.
        int32_t Layout = 99;
        bool Datei = false;
    };
    std::vector<Angewandt> angewandt;
    int dekor = 0;
    // Just enough of an element to make Designer non-null, which is what decides whether the
    // services are asked.
    struct FlaechenAttrappe : TFrontElement {
        QString Hint() const override { return {}; }
    } flaeche;
    TFrontElement* attrappe = &flaeche;
    TDienste& d = Dienste();
    // The values differ from one another, so two swapped fields would show. In order they are
    // ZPos, Transparent, Left, Top, Width, Height and FrontplattenNr.
    d.MakroFlaecheLesen = [](TMakro*) { return TMakroFlaeche{7, true, 10, 20, 300, 400, 2}; };
    d.MakroDekorSchreiben = [&](TMakro*, TWriter& W) {
        ++dekor;
        LeeresMakroDekorSchreiben(W);
    };
    // Records into a local vector by reference. The services are global, so they must be reset
    // before this test's variables go.
    d.MakroFlaecheAnwenden = [&](TMakro*, const TMakroFlaeche& F, int32_t Layout, bool Datei) {
        angewandt.push_back({F, Layout, Datei});
    };

    TProjekt innere;
    TPlatine quelle;
    TMakro* m = streamMakro(quelle, 2, innere);
    m->Designer = attrappe;
    const QString pfad = speichern(quelle);
    m->Designer = nullptr;
    EXPECT_EQ(dekor, 1);

    // The reader's own macros have no panel area: the services are asked only with one.
    TPlatine ohne;
    // Takes over the reading of a macro's inside. It has to consume the stream exactly as far as
    // the macro's data goes, or the objects behind it would be read from the wrong place.
    ohne.OnNeuesMakro = [&](TMakro* M, QIODevice& D, TReader& R, TPlatine* Ziel) {
        M->Designer = attrappe;
        auto innen = std::make_unique<TPlatine>();
        // Both links are in place before the inner circuit is read, so it already knows its
        // surroundings while reading.
        innen->BenutztVonSchaltung = Ziel;
        innen->BenutztVonMakro = M;
        M->Schaltung = innen.get();
        innen->ReadFromStream(D, R, 47);
        // The decorative elements are not wanted here but stand in the stream and have to be
        // passed over.
        MakroDekorUeberlesen(R, 47);
        MakroPinsAbgleichen(*M, innen->BauteilListe);
        // Ownership moves to the macro at the end. The plain pointer in Schaltung stays valid,
        // because moving a unique_ptr does not move the object.
        M->EigeneSchaltung = std::move(innen);
    };
    laden(ohne, pfad);
    ASSERT_EQ(angewandt.size(), 1u);
    // -2 marks the layout that saving writes today. The flag next to it is true because the data
    // came from a file.
    EXPECT_EQ(angewandt[0].Layout, -2);
    EXPECT_TRUE(angewandt[0].Datei);
    EXPECT_EQ(angewandt[0].F.ZPos, 7);
    EXPECT_TRUE(angewandt[0].F.Transparent);
    EXPECT_EQ(angewandt[0].F.Left, 10);
    EXPECT_EQ(angewandt[0].F.Top, 20);
    EXPECT_EQ(angewandt[0].F.Width, 300);
    EXPECT_EQ(angewandt[0].F.Height, 400);
    EXPECT_EQ(angewandt[0].F.FrontplattenNr, 2);
    for (TBauteil* b : ohne.BauteilListe)
        if (auto* x = dynamic_cast<TMakro*>(b))
            x->Designer = nullptr;

    // The two older layouts, written by hand: -1 (no panel number) and bounds only.
    const struct {
        int32_t Layout;
    } faelle[] = {{-1}, {0}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Layout);
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        {
            TWriter W(b);
            W.WriteInteger(1);
            W.WriteString(QStringLiteral("TMakro"));
            TMakro vorlage;
            vorlage.Name = QStringLiteral("Alt");
            // The qualified call writes the base part of the record only. The macro's own version
            // would go on with the current layout, while the older ones are to follow by hand.
            vorlage.TIOBauteil::WriteToStream(W);
            W.WriteString(vorlage.Name);
            // This layout announces itself with -1, then gives ZPos 5 and the transparency. The
            // oldest has no marker and starts directly with the four bounds 40, 50, 60 and 70.
            if (fall.Layout == -1) {
                W.WriteInteger(-1);
                W.WriteInteger(5);
                W.WriteBoolean(true);
            }
            W.WriteInteger(40);
            W.WriteInteger(50);
            W.WriteInteger(60);
            W.WriteInteger(70);
            TPlatine innen;
            streamGatter(innen, QPoint(400, 400));
            auto* pin = new TBTPin;
            pin->Bezeichnung = QStringLiteral("Ein");
            innen.BauteilAufnehmen(pin);
            // Shares the writer W with the macro's record, so both go through one buffer and their
            // bytes stay in order.
            innen.WriteToStream(b, W, false);
            LeeresMakroDekorSchreiben(W);
            W.WriteBoolean(false); // has-element of the macro
        }
        b.seek(0);
        angewandt.clear();
        TPlatine S;
        TReader R(b);
        d.MakroFlaecheAnwenden = [&](TMakro*, const TMakroFlaeche& F, int32_t Layout, bool Datei) {
            angewandt.push_back({F, Layout, Datei});
        };
        // Headless, the services are not asked at all; with a surface they are.
        S.ReadFromStream(b, R, 47);
        EXPECT_TRUE(R.EndOfStream());
        ASSERT_EQ(S.BauteilListe.size(), 3u); // the macro and its two pin segments
        auto* alt = dynamic_cast<TMakro*>(S.BauteilListe[0]);
        ASSERT_NE(alt, nullptr);
        EXPECT_EQ(QString(alt->Name), QStringLiteral("Alt"));
        // A single pin component inside still gives the macro two pins, and its label lands on the
        // first input.
        EXPECT_EQ(alt->PinAnzahl(), 2);
        EXPECT_EQ(QString(alt->E_Pin[0]->Text), QStringLiteral("Ein"));
        // The layout was read through to the end all the same: without a Designer the values are
        // consumed but handed to nobody.
        EXPECT_TRUE(angewandt.empty());
    }

    // With a surface the older layouts hand over what they carry.
    for (int32_t layout : {-1, 0}) {
        SCOPED_TRACE(layout);
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        {
            TWriter W(b);
            if (layout == -1) {
                W.WriteInteger(-1);
                W.WriteInteger(5);
                W.WriteBoolean(true);
            }
            W.WriteInteger(40);
            W.WriteInteger(50);
            W.WriteInteger(60);
            W.WriteInteger(70);
            // Here the stream begins at the panel block, without count, class or name, because
            // OnMakroRead is called directly and takes up the reading behind the name.
            TPlatine leer;
            leer.WriteToStream(b, W, false);
            LeeresMakroDekorSchreiben(W);
        }
        b.seek(0);
        angewandt.clear();
        TPlatine S;
        TMakro makro;
        makro.Designer = attrappe;
        {
            TReader R(b);
            S.OnMakroRead(&makro, b, R, 47);
            EXPECT_TRUE(R.EndOfStream());
        }
        // Cleared before the checks, since a failing ASSERT leaves the test at once and would skip
        // it.
        makro.Designer = nullptr;
        ASSERT_EQ(angewandt.size(), 1u);
        EXPECT_EQ(angewandt[0].Layout, layout);
        // False because the data comes from a buffer; the file load above reported true.
        EXPECT_FALSE(angewandt[0].Datei);
        EXPECT_EQ(angewandt[0].F.Left, 40);
        EXPECT_EQ(angewandt[0].F.Top, 50);
        EXPECT_EQ(angewandt[0].F.Width, 60);
        EXPECT_EQ(angewandt[0].F.Height, 70);
        // The bounds-only layout carries neither value, so ZPos comes out as 0 and Transparent as
        // false.
        EXPECT_EQ(angewandt[0].F.ZPos, layout == -1 ? 5 : 0);
        EXPECT_EQ(angewandt[0].F.Transparent, layout == -1);
    }
    // The handlers refer to local variables of this test and must not stay behind in the global
    // services.
    Dienste() = TDienste{};
}

TEST_F(PlatineStream, DamagedStreamsStopWithTheObjectAndItsClass)
{
    TPlatine quelle;
    streamGatter(quelle, QPoint(400, 400));
    streamGatter(quelle, QPoint(800, 400));
    QBuffer gut;
    gut.open(QIODevice::ReadWrite);
    const QByteArray daten = streamSchreiben(quelle, gut);

    // Hides the fixture method of the same name and works in memory. It stops after the class
    // name, so a reader that got past the class would find no record.
    const auto einObjekt = [](const char* klasse) {
        QByteArray d;
        QBuffer b(&d);
        b.open(QIODevice::WriteOnly);
        TWriter W(b);
        W.WriteInteger(1);
        W.WriteString(QString::fromLatin1(klasse));
        // Needed here: the bytes are returned while the writer still exists, so its destructor
        // would flush too late.
        W.FlushBuffer();
        return d;
    };
    // A class of the registry's list whose library this program does not link.
    ASSERT_TRUE(VorgeseheneBauteilKlassen().contains(QStringLiteral("TBTStrPlus")));
    ASSERT_FALSE(BauteilKlassen().Contains(QStringLiteral("TBTStrPlus")));
    QByteArray negativ;
    {
        QBuffer b(&negativ);
        b.open(QIODevice::WriteOnly);
        TWriter W(b);
        W.WriteInteger(-3);
    }
    // ImText has to occur in the error message and NichtImText must not; Bleiben is the number of
    // components left on the sheet. The last case keeps three letters of the second class name,
    // "TSt".
    const struct {
        const char* Name;
        QByteArray Daten;
        const char* ImText;
        const char* NichtImText;
        size_t Bleiben;
    } faelle[] = {
        {"unknown class", einObjekt("TGibtsNicht"), "(Objekt 1 von 1, Klasse \"TGibtsNicht\")", "Byte", 0},
        {"class of a library not built", einObjekt("TBTStrPlus"), "Klasse TBTStrPlus nicht gefunden", "Byte", 0},
        {"negative count", negativ, "-3", "Byte", 0},
        {"cut in the second record", daten.left(daten.size() - 4), "(Objekt 2 von 2, Klasse \"TStreamGatter\")", "Byte", 1},
        // A class name that breaks off names no class; the file reader says where it stopped.
        {"cut in the second class name", daten.left(daten.lastIndexOf("TStreamGatter") + 3), "(Objekt 2 von 2)", "Klasse",
         1},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        QBuffer b;
        b.setData(fall.Daten);
        b.open(QIODevice::ReadOnly);
        TPlatine S;
        try {
            TReader R(b);
            S.ReadFromStream(b, R, 47);
            // Reached only if the damage went unnoticed; FAIL ends the whole test.
            FAIL() << "no error";
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(fall.ImText))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(fall.NichtImText))) << e.message().toStdString();
        }
        // What was read before the damage stays (a loader throws the whole circuit away).
        size_t bauteile = 0;
        // Counts components with pins only, because the list also holds the pin segments of the
        // gate that was read.
        for (TBauteil* x : S.BauteilListe)
            bauteile += dynamic_cast<TIOBauteil*>(x) != nullptr;
        EXPECT_EQ(bauteile, fall.Bleiben);
    }
}

TEST_F(PlatineStream, RandomDamageToASavedProjectNeverCrashes)
{
    TProjekt innere;
    TPlatine quelle;
    beispiel(quelle);
    streamMakro(quelle, 2, innere);
    quelle.AllesMarkieren(false);
    const QByteArray original = dateiInhalt(speichern(quelle));
    // Also keeps the size above zero, which the remainders taken below depend on.
    ASSERT_GT(original.size(), 100);

    // A fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 zufall(4711);
    int fehler = 0;
    // The three kinds of damage take turns, which makes 100 rounds of each.
    for (int runde = 0; runde < 300; ++runde) {
        QByteArray d = original;
        switch (runde % 3) {
        case 0: // a few flipped bytes
            // One to four bytes get a random value; the same place may be hit twice.
            for (int k = 0, n = 1 + int(zufall() % 4); k < n; ++k)
                d[qsizetype(zufall() % d.size())] = char(zufall() & 0xFF);
            break;
        case 1: // cut short
            // The new length is at most size - 1, so at least one byte is lost, and it can be
            // zero.
            d.truncate(qsizetype(zufall() % d.size()));
            break;
        default: // a byte flipped and the end cut
            // Changes exactly one bit. The cut that follows takes 0 to 15 bytes, so in some rounds
            // the end stays whole.
            d[qsizetype(zufall() % d.size())] ^= char(1 << (zufall() % 8));
            d.truncate(d.size() - qsizetype(zufall() % 16));
            break;
        }
        const QString pfad = dir.filePath(QStringLiteral("kaputt.bin"));
        {
            // The scope closes the file, so the damaged bytes are complete on disk before it is
            // opened again for reading.
            QFile f(pfad);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(d);
        }
        TPlatine S;
        QFile f(pfad);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A round may end without an error, since some damage still reads as valid values.
        // EReadError is the one exception accepted; another type would fail the test.
        try {
            TReader R(f, 2000);
            S.ReadFromStream(f, R, 47);
            S.OptimiereGeladeneDatei();
        } catch (const EReadError&) {
            ++fehler;
        }
    }
    // Shows that the rounds really reached the error path and did not all read through.
    EXPECT_GT(fehler, 0);
}

TEST_F(PlatineStream, RetainedStateWalksIntoMacrosWithTheCircuitsName)
{
    TPlatine S;
    auto* aussen = new StreamStandbyBauteil;
    S.BauteilAufnehmen(aussen);
    // Lives on the stack and is declared after S, so it would be destroyed first. The macro that
    // points to it is therefore taken off S at the end of the test.
    TPlatine innen;
    innen.DDEName = QStringLiteral("MAIN_MCR1");
    innen.BauteilAufnehmen(new StreamStandbyBauteil);
    auto* m = new TMakro;
    // Only the plain pointer is set: the macro uses this circuit but does not own it.
    m->Schaltung = &innen;
    innen.BenutztVonMakro = m;
    S.BauteilAufnehmen(m);
    S.DDEName = QStringLiteral("MAIN");
    // Both names are set once the macro is on the sheet, so the sections expected below do not
    // depend on what joining the sheet does to them.
    innen.DDEName = QStringLiteral("MAIN_MCR1");

    platform::IniFile ini(dir.filePath(QStringLiteral("_Default.set")));
    // Drops names left from earlier calls, since the whole list is compared.
    StreamStandbyBauteil::Gesehen.clear();
    S.SaveStandby(ini);
    // The result is false although both components answer true. That both were asked is seen from
    // the list: the outer circuit first, then the macro's, once for saving and once for the test
    // load.
    EXPECT_FALSE(S.LoadStandby(ini, true));
    EXPECT_EQ(StreamStandbyBauteil::Gesehen,
              (std::vector<QString>{QStringLiteral("MAIN"), QStringLiteral("MAIN_MCR1"), QStringLiteral("MAIN?"),
                                    QStringLiteral("MAIN_MCR1?")}));
    // The macro goes before its circuit.
    S.deleteBauteil(m);
}

TEST_F(PlatineStream, CopyPutsSvgAndPngOfTheSelectionOnTheClipboard)
{
    TPlatine S;
    TGrundBT* a = streamGatter(S, QPoint(400, 400));
    // Far from the selected gate: if it counted towards the picture, width and height would come
    // out much larger than the selection.
    streamGatter(S, QPoint(4000, 4000));
    S.AllesMarkieren(false);
    S.BtMarkieren(a, true);
    // Empties the clipboard first, so content left there earlier cannot pass for the result of
    // this copy.
    QGuiApplication::clipboard()->clear();
    S.CopySelectionToClipboard();
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    const QByteArray svg = m->data(QStringLiteral("image/svg+xml"));
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    ASSERT_TRUE(m->hasImage());
    const QImage bild = qvariant_cast<QImage>(m->imageData());
    // True limits the rectangle to the selected objects. Its size in sheet units times the pixels
    // per unit gives the expected picture size; the tolerance of 1.5 pixels allows for rounding.
    const TRect r = S.MaxRect(true);
    // Sized by the selection alone, at the sheet's start zoom.
    EXPECT_NEAR(bild.width(), (r.Right - r.Left) * EinheitInPixel(StartZoom), 1.5);
    EXPECT_NEAR(bild.height(), (r.Bottom - r.Top) * EinheitInPixel(StartZoom), 1.5);
    // The selection is back as it was.
    EXPECT_TRUE(a->istMarkiert());
}

} // namespace
