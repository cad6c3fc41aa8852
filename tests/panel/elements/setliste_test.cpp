/*
 * Runs a list box of settings files on a temporary folder and checks which file is selected and
 * loaded. The fixture points the global ProjektPfad at the folder, puts a recorder in place of the
 * EinstellungLaden service and then fills the list. Hotkeys and web input select an entry and load
 * it through that service, while SetItemIndex and LoadSetting move the selection without loading.
 */
#include "panel/elements/setliste.h"

#include "elements_testsupport.h"
#include "base/hotkey.h"
#include "base/publics.h"
#include "core/dienste.h"
#include "platform/inifile.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A projects folder with A.EST, B.EST and c.est (and a file that is no settings file); the
// settings loader records what it was asked to load and whether the list was loading.
class Setliste : public ::testing::Test {
protected:
    Setliste()
    {
        for (const char* n : {"A.EST", "c.est", "B.EST", "notiz.txt", "D.EST.bak"}) {
            QFile f(dir.filePath(QString::fromLatin1(n)));
            f.open(QIODevice::WriteOnly);
        }
        altPfad = ProjektPfad;
        ProjektPfad = dir.path();
        // The lambda holds this, so the destructor has to take it out again before the fixture is
        // gone; the global ProjektPfad is put back there too. SetlisteLaedt is copied during the
        // call, because it is already false again once the load has returned.
        Dienste().EinstellungLaden = [this](const QString& datei) {
            geladen << datei;
            laedt << SetlisteLaedt;
        };
        liste.Bezeichner = QStringLiteral("SL1");
        liste.FillList();
    }
    ~Setliste() override
    {
        Dienste().EinstellungLaden = nullptr;
        ProjektPfad = altPfad;
    }
    QStringList eintraege() const
    {
        QStringList s;
        for (int i = 0; i < liste.Listbox->count(); ++i)
            s << liste.Listbox->item(i)->text();
        return s;
    }
    void hotkey(int aktion)
    {
        THotkey& h = *liste.HotKeyList[0];
        h.TheKey = 'H';
        h.Action = aktion;
        liste.HotKeyPressed('H', {});
        liste.HotKeyReleased('H', {});
    }

    QTemporaryDir dir;
    QString altPfad;
    TSetliste liste;
    QStringList geladen;
    QList<bool> laedt;
};

TEST_F(Setliste, SettingsFilesInAnyCaseSortedByName)
{
    EXPECT_EQ(eintraege(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c")}));
    EXPECT_EQ(liste.ItemIndex(), -1);
    EXPECT_EQ(liste.Datei(2), dir.filePath(QStringLiteral("c.est")));
}

TEST_F(Setliste, HotkeysStepAndLoadTheSelection)
{
    liste.SetItemIndex(2);
    hotkey(4); // "= INC" at the end keeps c and loads it again
    EXPECT_EQ(liste.ItemIndex(), 2);
    ASSERT_EQ(geladen.size(), 1);
    EXPECT_EQ(geladen[0], dir.filePath(QStringLiteral("c.est")));
    EXPECT_TRUE(laedt[0]);
    EXPECT_FALSE(SetlisteLaedt);
    // A row gives action, start and end. 1 goes to the first entry and 2 to the last; 4 steps
    // forward and 5 back, each stopping at its end of the list, so 5 from 0 stays at 0. An unmoved
    // selection is loaded all the same.
    const std::tuple<int, int, int> faelle[] = {
        {1, 2, 0}, {2, 0, 2}, {5, 2, 1}, {5, 0, 0}, {4, 0, 1}, {3, 2, 0}, {0, 1, 1},
    };
    for (const auto& [aktion, von, nach] : faelle) {
        liste.SetItemIndex(von);
        geladen.clear();
        hotkey(aktion);
        EXPECT_EQ(liste.ItemIndex(), nach) << aktion << " from " << von;
        EXPECT_EQ(geladen, QStringList({liste.Datei(nach)}));
    }
}

TEST_F(Setliste, FocusLossClearsTheSelectionAndThenNothingLoads)
{
    liste.show();
    liste.Listbox->setFocus();
    liste.SetItemIndex(1);
    liste.ListeExit();
    EXPECT_EQ(liste.ItemIndex(), -1);
    // Action 5 would step back, but with nothing selected there is no entry to step from and no
    // load follows.
    hotkey(5);
    EXPECT_TRUE(geladen.isEmpty());
    liste.ListeClick();
    EXPECT_TRUE(geladen.isEmpty());
}

TEST_F(Setliste, IndexInTheSettingsLoadsNothingFurther)
{
    platform::IniFile ini(dir.filePath(QStringLiteral("x.ini")));
    EXPECT_FALSE(liste.LoadSetting(ini, QStringLiteral("M"), true));
    liste.Default = 1;
    // No index is stored for SL1 yet, so Default decides and entry 1 is selected.
    EXPECT_TRUE(liste.LoadSetting(ini, QStringLiteral("M"), false));
    EXPECT_EQ(liste.ItemIndex(), 1);
    liste.SetItemIndex(2);
    liste.SaveSetting(ini, QStringLiteral("M"));
    // The fallback -5 is no possible index, so it would show that the key had not been written.
    EXPECT_EQ(ini.readInteger(QStringLiteral("M.SL1"), QStringLiteral("Index"), -5), 2);
    liste.SetItemIndex(0);
    liste.LoadSetting(ini, QStringLiteral("M"), false);
    EXPECT_EQ(liste.ItemIndex(), 2);
    ini.writeInteger(QStringLiteral("M.SL1"), QStringLiteral("Index"), 7);
    liste.LoadSetting(ini, QStringLiteral("M"), false);
    EXPECT_EQ(liste.ItemIndex(), 2) << "an index beyond the list leaves the selection";
    EXPECT_TRUE(geladen.isEmpty());
}

TEST_F(Setliste, WebSubmitTakesOnlyAnIndexWithinTheList)
{
    liste.SetItemIndex(0);
    // With three entries, 3 is one past the end, and 99999999999 does not fit a 32-bit int.
    // Refused texts must neither move the selection nor load a file.
    for (const char* v : {"x", "", "3", "-1", "1.5", "99999999999"}) {
        liste.OnWebSubmit(QString::fromLatin1(v));
        EXPECT_EQ(liste.ItemIndex(), 0) << v;
    }
    EXPECT_TRUE(geladen.isEmpty());
    liste.OnWebSubmit(QStringLiteral("1"));
    EXPECT_EQ(liste.ItemIndex(), 1);
    EXPECT_EQ(geladen, QStringList({dir.filePath(QStringLiteral("B.EST"))}));
    QStringList seite;
    liste.GetDetailedContent(seite);
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"1\"selected>B")));
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"2\">c")));
}

TEST_F(Setliste, RecordCarriesFontColourAndDefault)
{
    // Set on the writing side alone, so the 2 found in neu shows that the record carried it.
    liste.Default = 2;
    const QByteArray rec = ElRecord([&](TWriter& w) { liste.WriteToStream(w); });
    TSetliste neu;
    ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r, 47); }));
    EXPECT_EQ(neu.Default, 2);
    EXPECT_EQ(neu.Listbox->palette().color(QPalette::Text).rgb(), qRgb(0, 255, 0));
}

} // namespace
