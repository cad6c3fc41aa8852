/*
 * Tests the quick search for components: how its lists are gathered, how typed words filter them
 * and how a chosen entry gets into the circuit. The first tests work on the list and filter code
 * without a window; the others run the main window. There names and classes are two lists that
 * belong together by index, and the helpers look up a class to get the name that is typed and
 * selected. Adding goes through the circuit's paste mode, so a test must end one paste before the
 * next add can work.
 */
#include "app/schnellsuche.h"

#include "app_testsupport.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/segment.h"
#include "hardware/iointerface.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A palette entry with any name.
class SsBauteil : public TIOBauteil {
public:
    SsBauteil(const char* klasse, const char* name) : name_(QString::fromUtf8(name))
    {
        SetKlassenName(QString::fromLatin1(klasse));
    }
    QString BiboName() const override { return name_; }

private:
    QString name_;
};

// Leaves out segments of either kind, so wires and pins don't count. The order of the circuit's
// list stays, which puts a newly added component last.
std::vector<TIOBauteil*> ssBauteile(const TPlatine& s)
{
    std::vector<TIOBauteil*> o;
    for (TBauteil* b : s.BauteilListe)
        if (auto* io = dynamic_cast<TIOBauteil*>(b); io && !dynamic_cast<TSegment*>(b))
            o.push_back(io);
    return o;
}

QStringList ssListe(const QListWidget& l)
{
    QStringList n;
    for (int i = 0; i < l.count(); ++i)
        n << l.item(i)->text();
    return n;
}

// Writes a library page: header, number of entries, then class name and stream data for each
// entry. Two classes give 2, "TBTVcc", its data, "TBTMasse", its data. Each name must be one that
// ErzeugeBauteil knows, since its result is used unchecked. The inner block ends the writer before
// the buffer's bytes are taken.
QByteArray ssBibliothek(const QStringList& klassen)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    {
        TWriter w(b);
        WriteFileHeader(w, TDateiKennung{}, false);
        w.WriteInteger(int32_t(klassen.size()));
        for (const QString& k : klassen) {
            std::unique_ptr<TBauteil> o = ErzeugeBauteil(k);
            w.WriteString(k);
            o->WriteToStream(w);
        }
    }
    return b.data();
}

} // namespace

TEST(SchnellsucheListen, NamesOnceIgnoringCaseWithTheFirstClassAndOnlyTheFirstCrMadeABlank)
{
    // a, b and e count as one name: the first \r in a becomes a blank and case is ignored, Ä
    // included, so TSsA stays as the first. c and d fall together likewise, and of the two \r in c
    // the second is kept.
    SsBauteil a("TSsA", "Zähler\r4 Bit"), b("TSsB", "ZÄHLER 4 bit"), c("TSsC", "Lauf\rlicht\rlang"),
        d("TSsD", "lauf\rLICHT\rLANG"), e("TSsE", "zähler 4 bit");
    TSegment draht; // no pins: not a palette component
    TSuchListen l;
    for (const TBauteil* x : std::initializer_list<const TBauteil*>{&a, &draht, &b, &c, &d, &e})
        l.Aufnehmen(x);
    EXPECT_EQ(l.Namen, (QStringList{QStringLiteral("Zähler 4 Bit"), QStringLiteral("Lauf licht\rlang")}));
    EXPECT_EQ(l.Klassen, (QStringList{QStringLiteral("TSsA"), QStringLiteral("TSsC")}));

    // Emptying must also forget the names already met: e, a duplicate before, is now taken with
    // its own spelling.
    l.Leeren();
    l.Aufnehmen(&e);
    EXPECT_EQ(l.Namen, QStringList{QStringLiteral("zähler 4 bit")});
    EXPECT_EQ(l.Klassen, QStringList{QStringLiteral("TSsE")});
}

TEST(SchnellsucheListen, WordFilter)
{
    const QStringList namen{QStringLiteral("Zähler 4 Bit"), QStringLiteral("AND-Gatter"), QStringLiteral("Bit-Zähler"),
                            QStringLiteral("Lauflicht"), QStringLiteral("äpfel"), QStringLiteral("I²C Master")};
    // Each word must occur somewhere in the name, in any order, and hits keep the order of namen:
    // "bit zähler" finds "Zähler 4 Bit" and "Bit-Zähler". Text without words lets each name
    // through. In "ZÄHLER" the Ä stays large, and no name holds it that way.
    const struct {
        const char* text;
        QStringList treffer;
    } faelle[] = {
        {"", namen},
        {"   ", namen},
        {"bit zähler", {namen[0], namen[2]}},
        {"ZäHLER BIT", {namen[0], namen[2]}},
        {"  4   bit ", {namen[0]}}, // empty words of extra blanks are left out
        {"and", {namen[1]}},
        {"ZÄHLER", {}}, // only a to z change case
        {"äPFEL", {namen[4]}},
        {"ÄPFEL", {}},
        {"bit xyz", {}},
        {"i2c", {namen[5]}}, // a superscript digit is found by its digit, and by itself
        {"I²C", {namen[5]}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(FiltereBauteilNamen(namen, QString::fromUtf8(f.text)), f.treffer) << f.text;
    EXPECT_EQ(SuchWoerter(QStringLiteral(" a  b ")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

class SchnellsucheTest : public AppTest {
protected:
    // The entry of the search lists made by this class.
    static int eintrag(const TForm1& f, const QString& klasse)
    {
        return int(f.AlleBauteilKlassen.indexOf(klasse));
    }
    // Shows only the entry of that class and selects it.
    static void waehle(TForm1& f, const QString& klasse)
    {
        const int i = eintrag(f, klasse);
        ASSERT_GE(i, 0) << klasse.toStdString();
        f.SearchEdit->setText(f.AlleBauteilNamen[i]);
        // Other names may hold the same words and stay in the filtered list, so the row is found
        // by its exact text.
        const QList<QListWidgetItem*> l = f.SearchResultListbox->findItems(f.AlleBauteilNamen[i], Qt::MatchExactly);
        ASSERT_FALSE(l.isEmpty());
        f.SearchResultListbox->setCurrentItem(l.first());
    }
};

TEST_F(SchnellsucheTest, FirstShowingCollectsEveryPageAsThePaletteGetsIt)
{
    // A library file in the folder takes the place of the page built from the tables; one that
    // breaks off gives what was read before the break.
    TestForm1& f = starte();
    // The library files and BiboVerz must be in place before zeige(), since the first showing
    // gathers the pages.
    ASSERT_TRUE(QDir(ordner.pfad()).mkpath(QStringLiteral("vor_bibo")));
    const auto schreibe = [&](const char* name, const QByteArray& daten) {
        QFile d(ordner.datei(QStringLiteral("vor_bibo/") + QLatin1String(name)));
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(daten);
    };
    // One file name is in capitals, the other in small letters, and the folder is asked for as
    // VOR_BIBO though it was made as vor_bibo; both files must be found all the same.
    schreibe("ZAEHLER.BIB", ssBibliothek({QStringLiteral("TBTVcc"), QStringLiteral("TBTMasse")}));
    QByteArray kaputt = ssBibliothek({QStringLiteral("TBTRSFF"), QStringLiteral("TBTDFFZ")});
    // The replacement is as long as the name it replaces, so the other bytes keep their places and
    // the break comes from the unknown class. TBTRSFF, read before it, must be in the lists, and
    // TBTJKFF must not.
    kaputt.replace("TBTDFFZ", "TBTXyzz");
    schreibe("flipflop.bib", kaputt);
    f.BiboVerz = platform::resolveWinPath(ProgrammPfad, QStringLiteral("VOR_BIBO\\"));

    zeige();
    ASSERT_EQ(f.AlleBauteilNamen.size(), f.AlleBauteilKlassen.size());
    EXPECT_GT(f.AlleBauteilNamen.size(), 100);
    EXPECT_EQ(ssListe(*f.SearchResultListbox), f.AlleBauteilNamen);
    EXPECT_TRUE(f.SearchPanel->isHidden());
    EXPECT_TRUE(f.Boxen.empty());

    QSet<QString> gefaltet;
    for (const QString& n : f.AlleBauteilNamen) {
        EXPECT_FALSE(gefaltet.contains(n.toCaseFolded())) << n.toStdString();
        gefaltet.insert(n.toCaseFolded());
    }
    EXPECT_LT(eintrag(f, QStringLiteral("TBTCNT4")), 0);
    EXPECT_GE(eintrag(f, QStringLiteral("TBTVcc")), 0);
    EXPECT_GE(eintrag(f, QStringLiteral("TBTRSFF")), 0);
    EXPECT_LT(eintrag(f, QStringLiteral("TBTJKFF")), 0);
    // Drivers come as hardware entries; plain pages by their classes.
    EXPECT_GE(eintrag(f, QStringLiteral("HardwareTComZahlEmpfangen")), 0);
    for (const char* treiber : {"HardwareTCH341A", "HardwareTPMD1008", "HardwareTK8056", "HardwareTCOM_D"})
        EXPECT_GE(eintrag(f, QString::fromLatin1(treiber)), 0) << treiber;
    EXPECT_GE(eintrag(f, QStringLiteral("TBTAnd")), 0);
    // The palette beside the circuit shows its first page, untouched by the collection.
    EXPECT_EQ(f.BiboButtonTag, 16);
}

TEST_F(SchnellsucheTest, ButtonTogglesThePanelAndTypingFilters)
{
    TestForm1& f = zeige();
    f.SearchBtn->click();
    EXPECT_TRUE(f.SearchPanel->isVisible());
    EXPECT_TRUE(f.SearchBtn->isChecked());
    f.SearchBtn->click();
    EXPECT_FALSE(f.SearchPanel->isVisible());
    EXPECT_FALSE(f.SearchBtn->isChecked());

    const int i = eintrag(f, QStringLiteral("TBTVcc"));
    ASSERT_GE(i, 0);
    QTest::keyClicks(f.SearchEdit, QStringLiteral("  ") + f.AlleBauteilNamen[i].toLower());
    EXPECT_TRUE(ssListe(*f.SearchResultListbox).contains(f.AlleBauteilNamen[i]));
    EXPECT_LT(f.SearchResultListbox->count(), f.AlleBauteilNamen.size());
    // keyClicks adds to the text already there, so it is the extra word alone that empties the
    // list.
    QTest::keyClicks(f.SearchEdit, QStringLiteral(" qqxq"));
    EXPECT_EQ(f.SearchResultListbox->count(), 0);
    f.SearchEdit->clear();
    EXPECT_EQ(ssListe(*f.SearchResultListbox), f.AlleBauteilNamen);
}

TEST_F(SchnellsucheTest, AddingPastesTheComponentNumberedAfterThoseThere)
{
    TestForm1& f = zeige();
    TPlatine& s = *f.HauptSchaltung;

    // The popup's command needs a selected result; without one nothing happens.
    f.SearchResultListbox->clearSelection();
    f.SearchPopupPopup();
    EXPECT_FALSE(f.SearchAdd->isEnabled());
    f.SearchAdd->trigger();
    EXPECT_TRUE(ssBauteile(s).empty());

    s.BauteilAufnehmen(ErzeugeBauteil(QStringLiteral("TBTVcc")).release());
    s.BauteilAufnehmen(ErzeugeBauteil(QStringLiteral("TComZahlEmpfangen")).release());
    // Marks what is there, so that the check below shows the add taking these marks away and
    // leaving the new component as the one marked.
    s.AllesMarkieren(true);

    waehle(f, QStringLiteral("TBTVcc"));
    f.SearchPopupPopup();
    ASSERT_TRUE(f.SearchAdd->isEnabled());
    f.SearchAdd->trigger();
    std::vector<TIOBauteil*> o = ssBauteile(s);
    ASSERT_EQ(o.size(), 3u) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());
    EXPECT_EQ(o[2]->KlassenName(), QStringLiteral("TBTVcc"));
    // One TBTVcc stands there already, so the new one is number 2; the component of the other
    // class doesn't count.
    EXPECT_EQ(o[2]->PRIndex(), 2);
    EXPECT_EQ(s.EditMode, emPaste);
    EXPECT_FALSE(s.BiboPaste);
    for (TIOBauteil* b : o)
        EXPECT_EQ(b->istMarkiert(), b == o[2]) << b->KlassenName().toStdString();

    // While that paste follows the mouse a second add is refused, and the first stays.
    f.SearchAdd->trigger();
    EXPECT_EQ(ssBauteile(s).size(), 3u);
    // Ends the paste, as the next add would be refused otherwise.
    s.VerschiebenEnde(false);

    // A hardware entry: the driver's prefix, pins and settings, numbered after the one there.
    waehle(f, QStringLiteral("HardwareTComZahlEmpfangen"));
    f.SearchAdd->trigger();
    o = ssBauteile(s);
    ASSERT_EQ(o.size(), 4u);
    auto* hw = dynamic_cast<TBTHardware*>(o[3]);
    ASSERT_TRUE(hw && hw->Hardware);
    EXPECT_EQ(hw->Hardware->ClassName(), QStringLiteral("TComZahlEmpfangen"));
    const std::unique_ptr<TBauteil> vorbild = ErzeugeBauteil(QStringLiteral("TComZahlEmpfangen"));
    // A fresh component from the registry serves as the model. static_cast checks nothing at run
    // time, so this relies on the class being a TBTHardware.
    const auto& v = static_cast<const TBTHardware&>(*vorbild);
    EXPECT_EQ(hw->Praefix, v.Praefix);
    EXPECT_EQ(hw->E_Pin.size(), v.E_Pin.size());
    EXPECT_EQ(hw->A_Pin.size(), v.A_Pin.size());
    EXPECT_EQ(hw->PRIndex(), 2);
    EXPECT_TRUE(f.Boxen.empty());
}

TEST_F(SchnellsucheTest, UnknownClassIsReportedAndNothingIsAdded)
{
    TestForm1& f = zeige();
    waehle(f, QStringLiteral("TBTVcc"));
    for (const char* klasse : {"TBTXyzzy", "HardwareTXyzzyTreiber"}) {
        // Puts a class that can't be made beside the selected name. The name list stays as it is,
        // so the selection still holds.
        f.AlleBauteilKlassen[eintrag(f, QStringLiteral("TBTVcc"))] = QString::fromLatin1(klasse);
        f.Boxen.clear();
        f.SearchAddClick();
        EXPECT_TRUE(ssBauteile(*f.HauptSchaltung).empty()) << klasse;
        ASSERT_EQ(f.Boxen.size(), 1u) << klasse;
        // The message names the class without the prefix: HardwareTXyzzyTreiber is looked for as
        // TXyzzyTreiber.
        EXPECT_TRUE(f.Boxen[0].Text.contains(QString::fromLatin1(klasse).remove(QStringLiteral("Hardware"))))
            << f.Boxen[0].Text.toStdString();
        // Puts TBTVcc back; without it the next round's lookup would give -1 as the index.
        f.AlleBauteilKlassen[eintrag(f, QString::fromLatin1(klasse))] = QStringLiteral("TBTVcc");
    }
}

TEST_F(SchnellsucheTest, DoubleClickAddsOnTheFollowingRelease)
{
    TestForm1& f = zeige();
    f.SearchBtn->click();
    waehle(f, QStringLiteral("TBTVcc"));
    QWidget* vp = f.SearchResultListbox->viewport();
    const QPoint p = f.SearchResultListbox->visualItemRect(f.SearchResultListbox->currentItem()).center();

    QTest::mousePress(vp, Qt::LeftButton, {}, p);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, p);
    EXPECT_TRUE(ssBauteile(*f.HauptSchaltung).empty());
    QTest::mousePress(vp, Qt::LeftButton, {}, p);
    // The double click is sent by hand and the release left for later, so that the state between
    // the two can be checked.
    QMouseEvent doppel(QEvent::MouseButtonDblClick, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &doppel);
    EXPECT_TRUE(f.SearchMouseIsDown);
    EXPECT_TRUE(ssBauteile(*f.HauptSchaltung).empty()); // not before the button comes up
    QTest::mouseRelease(vp, Qt::LeftButton, {}, p);
    EXPECT_FALSE(f.SearchMouseIsDown);
    ASSERT_EQ(ssBauteile(*f.HauptSchaltung).size(), 1u);
    EXPECT_EQ(ssBauteile(*f.HauptSchaltung)[0]->KlassenName(), QStringLiteral("TBTVcc"));
    // Any later release adds nothing more.
    f.HauptSchaltung->VerschiebenEnde(false);
    QTest::mouseClick(vp, Qt::LeftButton, {}, p);
    EXPECT_EQ(ssBauteile(*f.HauptSchaltung).size(), 1u);
}

TEST_F(SchnellsucheTest, NothingIsAddedDuringARun)
{
    TestForm1& f = zeige();
    // Selected before the run starts, so that a missing selection can't be the reason why nothing
    // is added.
    waehle(f, QStringLiteral("TBTVcc"));
    SimLaeuft = true; // put back by the folder guard
    f.SearchAddClick();
    EXPECT_TRUE(ssBauteile(*f.HauptSchaltung).empty());
}
