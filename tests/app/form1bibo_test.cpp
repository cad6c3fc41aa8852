#include "app/form1.h"

#include "app/biboseitelader.h"
#include "app_testsupport.h"
#include "core/bauteil.h"
#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"
#include "base/typedstream.h"
#include "hardware/iointerface.h"
#include "core/ui/bibo.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QStringList fbKlassen(const TBibo& b)
{
    QStringList k;
    for (TBauteil* e : b.BauteilListe)
        k << e->KlassenName();
    return k;
}

std::vector<TBauteil*> fbObjekte(const TPlatine& s)
{
    std::vector<TBauteil*> o;
    for (TBauteil* b : s.BauteilListe)
        if (auto* seg = dynamic_cast<TSegment*>(b); !seg || !seg->IstPinSegment())
            o.push_back(b);
    return o;
}

// A library file as the main window writes one: header, count, class names and records.
QByteArray fbBibliothek(const QStringList& klassen)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    {
        TWriter w(b);
        WriteFileHeader(w, TDateiKennung{}, false);
        w.WriteInteger(int32_t(klassen.size()));
        for (const QString& k : klassen) {
            std::unique_ptr<TBauteil> o(BauteilKlassen().Create(k));
            w.WriteString(k);
            o->WriteToStream(w);
        }
    }
    return b.data();
}

// The middle of entry i of the palette, in its pixels.
QPoint fbEintrag(const TBibo& b, size_t i)
{
    const int32_t oben = i == 0 ? (b.NurText ? 0 : 20) : b.YList[i - 1];
    return b.BildschirmPos(QPoint(b.WBibo / 2, (oben + b.YList[i] - 45) / 2));
}

} // namespace

class Form1BiboTest : public AppTest {
protected:
    void seite(TestForm1& f, int eintrag)
    {
        QAction* a = f.BiboSeitenItem(eintrag);
        ASSERT_NE(a, nullptr) << eintrag;
        a->trigger();
    }
};

TEST_F(Form1BiboTest, PageTableAndMenu)
{
    TestForm1& f = starte();
    EXPECT_EQ(f.BiboEintrag[16].Name, QStringLiteral("Anzeigen"));
    EXPECT_EQ(f.BiboEintrag[16].Datei, QStringLiteral("anzeigen.bib"));
    EXPECT_EQ(f.BiboEintrag[9].Name, QStringLiteral("Ram && Rom"));
    EXPECT_EQ(f.BiboEintrag[49].Gruppe, 4);
    // Every entry but 17 and 27 has one item, in its group.
    for (int e = 0; e < TForm1::BiboEintragAnzahl; ++e) {
        QAction* a = f.BiboSeitenItem(e);
        if (e == 17 || e == 27) {
            EXPECT_EQ(a, nullptr) << e;
            continue;
        }
        ASSERT_NE(a, nullptr) << e;
        EXPECT_TRUE(f.BiboGruppen[f.BiboEintrag[size_t(e)].Gruppe]->actions().contains(a)) << e;
        EXPECT_EQ(a->text(), f.BiboEintrag[size_t(e)].Name);
    }
    EXPECT_EQ(f.BiboGruppen[0]->actions().first()->data().toInt(), 16);
    EXPECT_EQ(f.BiboGruppen[4]->actions().last()->data().toInt(), 49);
    // Five groups, then the macro page and deleting a macro.
    const QList<QAction*> oben = f.PopupBibo->actions();
    ASSERT_EQ(oben.size(), 9);
    EXPECT_EQ(oben[5]->isSeparator(), true);
    EXPECT_EQ(oben[6], f.Makros1);
    EXPECT_EQ(oben[8], f.Del1);
}

TEST_F(Form1BiboTest, FirstShowingShowsTheDisplaysPage)
{
    TestForm1& f = zeige();
    EXPECT_EQ(f.BiboButtonTag, 16);
    EXPECT_EQ(f.BiboButton->text(), QStringLiteral("Anzeigen"));
    // Built from the display components' page table: the LEDs and the lamp, the value displays
    // (bars, numeric, LED and text displays, counter, meter), the hex, seven-segment and ASCII
    // displays, the table, the projector, media player and browser; no message.
    ASSERT_EQ(f.Bibo->BauteilListe.size(), 18u);
    EXPECT_EQ(f.Bibo->BauteilListe.front()->KlassenName(), QStringLiteral("TBTLed"));
    EXPECT_EQ(f.Bibo->BauteilListe.back()->KlassenName(), QStringLiteral("TBTBrowser"));
    EXPECT_TRUE(f.Boxen.empty());
    EXPECT_FALSE(f.MakroPathEdit->isVisible());
}

TEST_F(Form1BiboTest, StepsThroughThePagesAcrossGroupsAndSeparators)
{
    TestForm1& f = zeige();
    const struct {
        int von; // -1: the macro page
        bool vor;
        int nach;
    } faelle[] = {
        {49, true, 16},  // last hardware page -> first front-panel page
        {16, false, 49}, // and back
        {-1, true, 16},  // macro page -> entry 16
        {-1, false, 49},
        {22, true, 14},  // end of group 0 -> first of group 1
        {14, false, 22},
        {35, true, 11},  // over the separator in group 3
        {11, false, 35},
        {16, true, 1},
    };
    for (const auto& c : faelle) {
        SCOPED_TRACE(testing::Message() << c.von << (c.vor ? " >" : " <"));
        if (c.von < 0)
            f.MakroClick();
        else
            seite(f, c.von);
        if (c.vor)
            f.sb_BiboPlus->click();
        else
            f.sb_BiboMinus->click();
        EXPECT_EQ(f.BiboButtonTag, c.nach);
        EXPECT_EQ(f.BiboButton->text(), f.BiboEintrag[size_t(c.nach)].Name);
    }
}

TEST_F(Form1BiboTest, PagesComeFromTheLibraryFolderElseFromTheComponentTables)
{
    TestForm1& f = zeige();
    // "zaehler.bib" is not shipped: the page is built from the logic page table.
    seite(f, 4);
    EXPECT_EQ(fbKlassen(*f.Bibo), (QStringList{QStringLiteral("TBTCNT4"), QStringLiteral("TBTCNT8"),
                                                QStringLiteral("TBTCNT16"), QStringLiteral("TBTCNT4D"),
                                                QStringLiteral("TBTCNTL"), QStringLiteral("TBTCNTL8"),
                                                QStringLiteral("TBTCNTL16"), QStringLiteral("TBTCNTLD")}));
    EXPECT_TRUE(f.Boxen.empty());

    // A library file in the folder wins, whatever the case of its name.
    ASSERT_TRUE(QDir(ordner.pfad()).mkpath(QStringLiteral("vor_bibo")));
    QFile d(ordner.datei(QStringLiteral("vor_bibo/ZAEHLER.BIB")));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(fbBibliothek({QStringLiteral("TBTVcc"), QStringLiteral("TBTMasse")}));
    d.close();
    f.BiboVerz = platform::resolveWinPath(ProgrammPfad, QStringLiteral("VOR_BIBO\\"));
    seite(f, 4);
    EXPECT_EQ(fbKlassen(*f.Bibo), (QStringList{QStringLiteral("TBTVcc"), QStringLiteral("TBTMasse")}));

    // A damaged one is reported with its name and the class that could not be made.
    QByteArray kaputt = fbBibliothek({QStringLiteral("TBTVcc"), QStringLiteral("TBTMasse")});
    kaputt.replace("TBTMasse", "TBTXyzzy");
    ASSERT_TRUE(d.open(QIODevice::WriteOnly | QIODevice::Truncate));
    d.write(kaputt);
    d.close();
    seite(f, 4);
    ASSERT_EQ(f.Boxen.size(), 1u);
    EXPECT_TRUE(f.Boxen[0].Text.contains(QStringLiteral("ZAEHLER.BIB"))) << f.Boxen[0].Text.toStdString();
    EXPECT_TRUE(f.Boxen[0].Text.contains(QStringLiteral("TBTXyzzy"))) << f.Boxen[0].Text.toStdString();
    EXPECT_EQ(fbKlassen(*f.Bibo), QStringList{QStringLiteral("TBTVcc")});
}

TEST_F(Form1BiboTest, ChoosingAnEntryPastesItOntoTheCircuitShown)
{
    TestForm1& f = zeige();
    seite(f, 48); // "Plus,Masse,Test"
    ASSERT_EQ(fbKlassen(*f.Bibo), (QStringList{QStringLiteral("TBTMasse"), QStringLiteral("TBTVcc")}));
    QTest::mousePress(f.Bibo, Qt::LeftButton, {}, fbEintrag(*f.Bibo, 1));
    const std::vector<TBauteil*> o = fbObjekte(*f.HauptSchaltung);
    ASSERT_EQ(o.size(), 1u) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());
    EXPECT_EQ(o[0]->KlassenName(), QStringLiteral("TBTVcc"));
    EXPECT_TRUE(o[0]->istMarkiert());
    EXPECT_EQ(f.HauptSchaltung->EditMode, emPaste);
    EXPECT_TRUE(f.HauptSchaltung->BiboPaste);
    // The palette keeps its own entry.
    EXPECT_EQ(f.Bibo->BauteilListe.size(), 2u);
}

TEST_F(Form1BiboTest, TextOnlyButtonLaysThePaletteOutAgain)
{
    TestForm1& f = zeige();
    seite(f, 48);
    f.cb_NurText->setChecked(true);
    EXPECT_TRUE(f.Bibo->NurText);
    EXPECT_EQ(f.Bibo->YList, (std::vector<int32_t>{99, 198}));
    f.cb_NurText->setChecked(false);
    EXPECT_FALSE(f.Bibo->NurText);
    EXPECT_GT(f.Bibo->YList[0], 99);
}

TEST_F(Form1BiboTest, MacroPageListsTheMacroFilesAndAnEmptyFolderGivesAnEmptyPage)
{
    TestForm1& f = zeige();
    ASSERT_TRUE(QDir(ordner.pfad()).mkpath(QStringLiteral("meine")));
    f.MakroPfad = ordner.datei(QStringLiteral("meine"));
    f.MakroClick();
    EXPECT_EQ(f.BiboButtonTag, -1);
    EXPECT_EQ(f.BiboButton->text(), QStringLiteral("Makros"));
    EXPECT_EQ(f.MakroPfad, ordner.datei(QStringLiteral("meine/")));
    EXPECT_TRUE(f.Bibo->BauteilListe.empty());
    EXPECT_TRUE(f.MakroPathEdit->isVisible());
    EXPECT_TRUE(f.Boxen.empty());

    // Two macro files: three pins (four macro pins) and one pin (two).
    auto pins = [&](int n, const QString& name) {
        for (int i = 0; i < n; ++i) {
            auto* p = new TBTPin;
            p->verschieben(QPoint(200, 200 + 200 * i) - p->Pos);
            if (i == 0)
                p->Bezeichnung = QStringLiteral("EIN");
            f.HauptSchaltung->BauteilAufnehmen(p);
        }
        ASSERT_TRUE(f.SaveProjectFile(ordner.datei(QStringLiteral("meine/") + name)));
        f.ProjektLeeren();
    };
    pins(3, QStringLiteral("Lauflichtsteuerung.mak"));
    pins(1, QStringLiteral("anderes.MAK"));
    f.MakroPfad = ordner.datei(QStringLiteral("meine/"));
    f.MakroClick();
    ASSERT_TRUE(f.Boxen.empty()) << f.Boxen[0].Text.toStdString();
    ASSERT_EQ(f.Bibo->BauteilListe.size(), 2u);
    auto* a = dynamic_cast<TMakro*>(f.Bibo->BauteilListe[0]);
    auto* b = dynamic_cast<TMakro*>(f.Bibo->BauteilListe[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(QString(a->Name), QStringLiteral("anderes"));
    EXPECT_EQ(a->PinAnzahl(), 2);
    EXPECT_EQ(QString(b->Name), QStringLiteral("Lauflichts"));
    EXPECT_EQ(b->Filename, ordner.datei(QStringLiteral("meine/Lauflichtsteuerung.mak")));
    EXPECT_EQ(b->PinAnzahl(), 4);
    EXPECT_EQ(b->E_Pin[0]->Text.str(), QStringLiteral("EIN"));
    // Nothing of the temporary circuit is left behind.
    EXPECT_TRUE(fbObjekte(*f.HauptSchaltung).empty());
    EXPECT_EQ(f.AktSchaltung, f.HauptSchaltung);
    EXPECT_EQ(f.SchaltungsListe.size(), 1u);

    // Choosing it imports the macro into the circuit shown.
    QTest::mousePress(f.Bibo, Qt::LeftButton, {}, fbEintrag(*f.Bibo, 1));
    const std::vector<TBauteil*> o = fbObjekte(*f.HauptSchaltung);
    ASSERT_EQ(o.size(), 1u);
    auto* m = dynamic_cast<TMakro*>(o[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Filename, b->Filename);
    EXPECT_EQ(m->PinAnzahl(), 4);
}

// The palette and the registry come from the same rows: with every library of the program
// registered, each registered class is on a page and each page entry is a registered class.
TEST_F(Form1BiboTest, PalettePagesAndRegistryAgree)
{
    TestForm1& f = starte();
    QStringList aufSeiten;
    for (const TBiboSeite& s : BiboSeiten()) {
        aufSeiten += s.Klassen;
        QBuffer seite;
        if (BiboSeiteAusTabelle(s.Datei, f.DateiKennung, seite))
            FuzzKorpusAblegen("bibo", seite.data());
    }
    // Bases, wires, labels and the macro itself (which comes from its own file) are not placed
    // from a page.
    const QStringList keine = {QStringLiteral("TBauteil"), QStringLiteral("TIOBauteil"), QStringLiteral("TGrundBT"),
                               QStringLiteral("TMakro"), QStringLiteral("TSegment"), QStringLiteral("TText")};
    // The editing tests of this program register their own test component, on no page.
    for (const QString& k : BauteilKlassen().Names())
        if (!keine.contains(k) && !k.startsWith(QLatin1String("TBearbTest")))
            EXPECT_TRUE(aufSeiten.contains(k, Qt::CaseInsensitive)) << k.toStdString() << " is on no page";
    // Likewise every driver but the bases a stream may name, so the palette and the quick search
    // offer each one.
    const QStringList treiberBasen = {QStringLiteral("TIOInterface"), QStringLiteral("TModbusTCP"),
                                      QStringLiteral("TModbusRTU")};
    for (const QString& k : TreiberKlassen().Names())
        if (!treiberBasen.contains(k))
            EXPECT_TRUE(aufSeiten.contains(k, Qt::CaseInsensitive)) << k.toStdString() << " is on no page";
    for (const QString& k : aufSeiten) {
        if (TreiberKlassen().Contains(k) && !BauteilKlassen().Contains(k)) {
            // A driver is placed as the hardware component hosting it.
            std::unique_ptr<TBauteil> b = ErzeugeBauteil(k);
            EXPECT_EQ(b->KlassenName(), QStringLiteral("TBTHardware")) << k.toStdString();
            auto* hw = dynamic_cast<TBTHardware*>(b.get());
            ASSERT_TRUE(hw && hw->Hardware) << k.toStdString();
            EXPECT_EQ(hw->Hardware->ClassName(), k);
            continue;
        }
        EXPECT_TRUE(BauteilKlassen().Contains(k)) << k.toStdString() << " is not registered";
        EXPECT_EQ(ErzeugeBauteil(k)->KlassenName(), k) << "a page names a class in its registered spelling";
    }
    EXPECT_FALSE(aufSeiten.isEmpty());
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("dmm.bib")),
              (QStringList{QStringLiteral("TVC880"), QStringLiteral("TVC890"), QStringLiteral("TDMMInterface"),
                           QStringLiteral("THID_DMM"), QStringLiteral("TTrumeter"),
                           QStringLiteral("THygrotecInterface"), QStringLiteral("TSartoriusInterface"),
                           QStringLiteral("TPCEInterface")}));
    // The text input and display stand on the strings page, the selection list and the numeric
    // input on the control pages.
    const QStringList strings = BiboSeitenKlassen(QStringLiteral("Strings.bib"));
    EXPECT_TRUE(strings.contains(QStringLiteral("TBTStrEdit")) && strings.contains(QStringLiteral("TBTStrDisplay")));
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("bedien_d.bib")).contains(QStringLiteral("TBTAuswahlliste")));
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("bedien_a.bib")).contains(QStringLiteral("TBTNumEingabe")));
    // Projects of older versions name the meter component by its own class.
    std::unique_ptr<TBauteil> alt = ErzeugeBauteil(QStringLiteral("TBTDMM"));
    auto* hw = dynamic_cast<TBTHardware*>(alt.get());
    ASSERT_TRUE(hw && hw->Hardware);
    EXPECT_EQ(hw->Hardware->ClassName(), QStringLiteral("TDMMInterface"));
}

// An object made directly (wires drawn, tests, benchmarks) writes the same name as one made by
// its row, so the class's own name and its row's must agree. Bases have no name of their own.
TEST_F(Form1BiboTest, EveryRegisteredClassNamesItselfAsItsRow)
{
    starte();
    const QStringList basen = {QStringLiteral("TBauteil"), QStringLiteral("TIOBauteil"), QStringLiteral("TGrundBT")};
    for (const QString& k : BauteilKlassen().Names()) {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Find(k)());
        EXPECT_EQ(b->KlassenName(), basen.contains(k) ? QString() : k) << k.toStdString();
    }
}

namespace {

QStringList fbBeschriftungen(const std::vector<TBauteilPin*>& pins)
{
    QStringList l;
    for (const TBauteilPin* p : pins)
        l << p->Text.str();
    return l;
}

// The generic COM components are placed from their page as hardware components of their
// drivers; a receiving one shows its clock as the only input.
TEST_F(Form1BiboTest, Rs232PageOffersTheComComponents)
{
    TestForm1& f = zeige();
    int eintrag = -1;
    for (int e = 0; e < TForm1::BiboEintragAnzahl; ++e)
        if (f.BiboEintrag[size_t(e)].Datei == QLatin1String("com.bib"))
            eintrag = e;
    ASSERT_GE(eintrag, 0);
    seite(f, eintrag);
    QStringList treiber;
    for (TBauteil* b : f.Bibo->BauteilListe) {
        auto* hw = dynamic_cast<TBTHardware*>(b);
        ASSERT_NE(hw, nullptr);
        ASSERT_NE(hw->Hardware, nullptr);
        treiber << hw->Hardware->ClassName();
    }
    EXPECT_EQ(treiber, (QStringList{"TComByteSenden", "TComBytefolgeSenden", "TComZahlSenden", "TComStringSenden",
                                    "TComByteEmpfangen", "TComZahlEmpfangen", "TComStringEmpfangen", "TComControl",
                                    "TComRequestResponse"}));
    EXPECT_TRUE(f.Boxen.empty());
    auto& empfang = static_cast<TBTHardware&>(*f.Bibo->BauteilListe[5]);
    EXPECT_EQ(fbBeschriftungen(empfang.E_Pin), QStringList{"|CK"});
    EXPECT_EQ(fbBeschriftungen(empfang.A_Pin), (QStringList{"BSY", "Z"}));
    auto& anfrage = static_cast<TBTHardware&>(*f.Bibo->BauteilListe[8]);
    EXPECT_EQ(fbBeschriftungen(anfrage.E_Pin), (QStringList{"|CK", "|BRK", "|FLSH", "$REQ", "RDL"}));
    EXPECT_EQ(fbBeschriftungen(anfrage.A_Pin), (QStringList{"BSY", "ERR", "$RES"}));

    std::unique_ptr<TBauteil> alt = ErzeugeBauteil(QStringLiteral("TBTCOM_ReceiveValue"));
    EXPECT_EQ(static_cast<TBTHardware&>(*alt).Hardware->ClassName(), QStringLiteral("TComZahlEmpfangen"));
}

} // namespace
