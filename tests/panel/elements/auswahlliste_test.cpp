/*
 * Checks the selection list element by itself, without a circuit component. The selection shows in
 * two places, the Combobox index and Stand, and the tests change it by hotkey, settings file, web
 * request, record and dialog and then look at where it ended. An index of -1 means that nothing is
 * selected. The web tests also set global names and numbers and put the old values back, because
 * other tests share them.
 */
#include "panel/elements/auswahlliste.h"

#include "elements_testsupport.h"
#include "base/hotkey.h"
#include "base/publics.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/fpshared.h"
#include "panel/webausgabe.h"
#include "platform/inifile.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A list with the entries a, b and c.
class Auswahlliste : public ::testing::Test {
protected:
    // The web test has the surface create the list from its class name, which needs this
    // registration.
    static void SetUpTestSuite() { ElementKlassen().Register<TAuswahlliste>(QStringLiteral("TAuswahlliste")); }

    Auswahlliste()
    {
        liste.Bezeichner = QStringLiteral("LI1");
        liste.SetEintraege({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    }
    // Gives the first hotkey slot the wanted action and plays one whole stroke, press and release,
    // without modifier keys.
    void hotkey(int aktion)
    {
        THotkey& h = *liste.HotKeyList[0];
        h.TheKey = 'H';
        h.Action = aktion;
        liste.HotKeyPressed('H', {});
        liste.HotKeyReleased('H', {});
    }
    // Selects an entry and then runs the change handler, as the tests need Combobox and Stand to
    // agree before they start.
    void waehle(int i)
    {
        liste.Waehle(i);
        liste.ComboChange();
    }

    QTemporaryDir dir;
    TAuswahlliste liste;
};

TEST_F(Auswahlliste, HotkeysStepWithinTheList)
{
    liste.Default = 1;
    // action, selected before, selected after
    const std::tuple<int, int, int> faelle[] = {
        {4, 2, 2}, {5, 0, 0}, {4, 0, 1}, {5, 2, 1}, {1, 2, 0}, {2, 0, 2}, {3, 2, 1}, {0, 2, 2}, {5, -1, -1}, {4, -1, 0},
    };
    for (const auto& [aktion, von, nach] : faelle) {
        waehle(von);
        hotkey(aktion);
        EXPECT_EQ(liste.Combobox->currentIndex(), nach) << aktion << " from " << von;
        EXPECT_EQ(liste.Stand, nach) << aktion << " from " << von;
    }
    // In an empty list the last index would be 0 - 1 = -1, which is the same as nothing selected.
    // The key sits in slot 3 here, to show that a slot other than the first reacts as well.
    TAuswahlliste leer;
    THotkey& h = *leer.HotKeyList[3];
    h.TheKey = 'M';
    h.Action = 2; // "= MAX"
    leer.HotKeyPressed('M', {});
    EXPECT_EQ(leer.Stand, -1);
}

TEST_F(Auswahlliste, SettingsKeepTheIndex)
{
    platform::IniFile ini(dir.filePath(QStringLiteral("x.ini")));
    liste.Default = 2;
    waehle(0);
    // The file is still empty. A test-only call reports the missing value with false, while a real
    // load succeeds by falling back to Default.
    EXPECT_FALSE(liste.LoadSetting(ini, QStringLiteral("M"), true));
    EXPECT_EQ(liste.Stand, 0) << "TestOnly changes nothing";
    EXPECT_TRUE(liste.LoadSetting(ini, QStringLiteral("M"), false));
    EXPECT_EQ(liste.Stand, 2) << "no Value selects the default";
    waehle(1);
    liste.SaveSetting(ini, QStringLiteral("M"));
    // The section is the name passed in plus the element's Bezeichner. The fallback -5 cannot be a
    // saved index, so a missing value would not pass for a real one.
    EXPECT_EQ(ini.readInteger(QStringLiteral("M.LI1"), QStringLiteral("Value"), -5), 1);
    waehle(0);
    // With a value in the file the test-only call answers true, and still the selection stays at 0
    // instead of moving to the saved 1.
    EXPECT_TRUE(liste.LoadSetting(ini, QStringLiteral("M"), true));
    EXPECT_EQ(liste.Stand, 0);
    liste.LoadSetting(ini, QStringLiteral("M"), false);
    EXPECT_EQ(liste.Stand, 1);
    // The entries have the indices 0 to 2. A 7 is neither cut to 2 nor replaced by Default.
    ini.writeInteger(QStringLiteral("M.LI1"), QStringLiteral("Value"), 7);
    liste.LoadSetting(ini, QStringLiteral("M"), false);
    EXPECT_EQ(liste.Stand, -1) << "an index outside the list selects nothing";
    EXPECT_EQ(liste.Combobox->currentIndex(), -1);
}

// On a published element on a run-mode surface, without "Zur Laufzeit einstellbar": choosing an
// entry is what the operator does on the panel, so a browser may do it too.
TEST_F(Auswahlliste, WebSubmitTakesOnlyAnEntryOfTheList)
{
    const QString hauptAlt = HauptBezeichner;
    HauptBezeichner = QStringLiteral("Demo");
    TDesign d;
    d.Bezeichner = QStringLiteral("Demo");
    // The cast relies on the name being registered for exactly this class.
    auto* l = static_cast<TAuswahlliste*>(d.CreateComponent(QStringLiteral("TAuswahlliste")));
    l->Bezeichner = QStringLiteral("LI1");
    l->SetEintraege({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    l->Waehle(0);
    l->ComboChange();
    d.ConfirmExistance(QStringLiteral("MainModul"), {});
    d.SetEditing(false);
    ASSERT_FALSE(l->RunTimeEditable);
    // The left side is built like the name of the select field in the page: client number, panel
    // number, then the path of the element. The value is the index of the entry, not its text.
    const auto senden = [&](const char* v) {
        d.DoWebAction(QStringLiteral("Client3.FPL0.MainModul.LI1=") + QString::fromLatin1(v), 12);
    };
    senden("1");
    EXPECT_EQ(l->Stand, 1);
    EXPECT_EQ(l->Combobox->currentText(), QStringLiteral("b"));
    // In turn: no number, past the end, empty, the internal mark for no selection, a fraction, and
    // a number too large for 32 bits. The accepted 1 has to survive each of them.
    for (const char* v : {"x", "7", "", "-1", "1.5", "99999999999"}) {
        senden(v);
        EXPECT_EQ(l->Stand, 1) << v;
    }
    HauptBezeichner = hauptAlt;
}

TEST_F(Auswahlliste, WebLinesEscapeTheTextsAndNameTheField)
{
    const int32_t nrAlt = WebClientNr;
    // The numbers 4 and 2 must turn up again in the field name as Client4.FPL2.
    WebClientNr = 4;
    liste.fFrontplattenNr = 2;
    liste.fControlIDS = QStringLiteral("Demo.LI1");
    // Sent out raw, the quote would end the Value attribute and the rest would become a script
    // element of the page.
    const QString boese = QStringLiteral("\"><script>x</script>");
    liste.SetEintraege({QStringLiteral("a"), boese});
    waehle(1);
    QStringList seite;
    liste.GetDetailedContent(seite);
    WebClientNr = nrAlt;
    const QString alles = seite.join(QLatin1Char('\n'));
    EXPECT_FALSE(alles.contains(QStringLiteral("<script>"))) << alles.toStdString();
    EXPECT_TRUE(seite.contains(QStringLiteral("<form style=\"display:inline;\" action=\"/Submit\"> ")));
    // The two texts go in through one arg call, which replaces both places in a single step, so a
    // percent sign in the first text is not taken for another place.
    const QString select = QStringLiteral("<select style=\"width:%1px; color:#00FF00;BACKGROUND-COLOR:#000000 \" "
                                          "name=\"Client4.FPL2.%2\" Value=\"%3\">")
                               .arg(liste.Combobox->width())
                               .arg(liste.GetControlIDS(), WebText(boese));
    EXPECT_TRUE(seite.contains(select)) << alles.toStdString();
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"0\">a")));
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"1\"selected>") + WebText(boese)));
    EXPECT_TRUE(seite.contains(QStringLiteral("<input type=\"submit\" value=\"Absenden\">")));
    EXPECT_EQ(seite.last(), QStringLiteral("</form>"));
    QStringList bild;
    liste.GetWebStatus(bild);
    ASSERT_EQ(bild.size(), 4);
    EXPECT_TRUE(bild[0].startsWith(QStringLiteral("<img src=\"\\TempFiles\\")));
    EXPECT_TRUE(bild[2].startsWith(QStringLiteral("<area shape=\"rect\"")));
    EXPECT_EQ(bild[3], QStringLiteral("</map>"));
}

TEST_F(Auswahlliste, RecordReadsBackAndWritesTheSameBytes)
{
    liste.Default = 2;
    liste.SetZeichenFarbe(qRgb(0x12, 0x34, 0x56));
    liste.SetHintergrundfarbe(qRgb(0xAB, 0xCD, 0xEF));
    const QByteArray rec = ElRecord([&](TWriter& w) { liste.WriteToStream(w); });
    // The corpus entry begins with two bytes ahead of the record: a 0 and the version 47, the same
    // version the reader is given below.
    FuzzKorpusAblegen("eingabeelemente", QByteArray(1, '\0') + char(47) + ElRecord([&](TWriter& w) { liste.WriteToStream(w); }, false));
    TAuswahlliste neu;
    ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r, 47); }));
    EXPECT_EQ(neu.Eintraege(), liste.Eintraege());
    EXPECT_EQ(neu.Default, 2);
    EXPECT_EQ(neu.Stand, 2) << "the default is selected";
    EXPECT_EQ(neu.ZeichenFarbe(), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(neu.HintergrundFarbe(), qRgb(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(ElRecord([&](TWriter& w) { neu.WriteToStream(w); }), rec);
}

TEST_F(Auswahlliste, DamagedEntryCountIsRefusedNamingTheClass)
{
    // The nearest values on either side of the permitted range.
    for (int32_t n : {-1, TAuswahlliste::MaxEintraege + 1}) {
        TAuswahlliste neu;
        const QByteArray rec = ElRecord([&](TWriter& w) {
            // Only the base part is written by the element, so the count chosen here stands
            // exactly where the reader expects the number of entries.
            neu.TFP_Element::WriteToStream(w);
            w.WriteInteger(n);
        });
        try {
            ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r, 47); });
            ADD_FAILURE() << n << " entries were taken";
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("TAuswahlliste"))) << e.message().toStdString();
        }
    }
}

TEST_F(Auswahlliste, DialogSetsEntriesAndAlwaysReportsTheCount)
{
    SkriptDialog dlg;
    int gemeldet = 0;
    liste.OnItemCountChange = [&](TAuswahlliste* l) {
        EXPECT_EQ(l, &liste);
        ++gemeldet;
    };
    waehle(1);
    dlg.Skript(
        [](TPropSheet& s) {
            auto* text = SkriptDialog::Zeile<TMemoProp>(s, QStringLiteral("Text"));
            ASSERT_NE(text, nullptr);
            text->SetLines({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")});
            auto* vorgabe = SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Vorgabe"));
            ASSERT_NE(vorgabe, nullptr);
            // Index 3 exists only in the new list of four; the old one ended at 2. The default
            // therefore has to be judged against the new entries.
            vorgabe->SetValue(3);
        },
        true);
    EXPECT_EQ(liste.ShowDlg(), 1);
    EXPECT_EQ(dlg.helpContext, 18125);
    EXPECT_EQ(dlg.caption, QStringLiteral("Auswahlliste"));
    EXPECT_EQ(liste.Eintraege().size(), 4);
    EXPECT_EQ(liste.Default, 3);
    EXPECT_EQ(liste.Stand, 1) << "the selection stays on an entry that is still there";
    EXPECT_EQ(gemeldet, 1);
    dlg.Skript({}, false);
    EXPECT_EQ(liste.ShowDlg(), 2);
    EXPECT_EQ(gemeldet, 2) << "reported after a cancelled dialog too";
}

} // namespace
