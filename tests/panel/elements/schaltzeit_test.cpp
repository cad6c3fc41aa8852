/*
 * Checks the sorting, the texts and the nine-byte record of switching entries, then runs the
 * dialog that edits a list of them. The dialog tests fill the editor's fields, press the button
 * for a new entry or pick a line, and compare the lines shown in the list box. While a line is
 * selected, a changed field goes straight into that entry and the list is put in order again.
 * Texts depend on the language, which the tests set through ElSprache objects.
 */
#include "panel/elements/schaltzeit.h"
#include "panel/elements/wochenuhrdlg.h"

#include "core/timetext.h"
#include "elements_testsupport.h"
#include "tests/support/whenmodal.h"
#include "uhren_testhelper.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

TSchaltZeit szEintrag(int d, int h, int m, int s, bool ein)
{
    TSchaltZeit z;
    z.Day = uint16_t(d);
    z.H = uint16_t(h);
    z.M = uint16_t(m);
    z.S = uint16_t(s);
    z.Einschalten = ein;
    return z;
}

QStringList szTexte(const TSchaltzeitListe& l, bool mitTag)
{
    QStringList t;
    for (const TSchaltZeit& z : l)
        t << SchaltzeitText(z, mitTag);
    return t;
}

TEST(Schaltzeit, OrderByDayThenSecondAndOffBeforeOn)
{
    TSchaltzeitListe l{szEintrag(2, 8, 0, 0, true), szEintrag(2, 8, 0, 0, false), szEintrag(1, 23, 0, 0, true),
                       szEintrag(2, 7, 59, 59, true)};
    l[0].Selected = true; // marks the first ON entry of 08:00
    l.push_back(szEintrag(2, 8, 0, 0, true));
    // The two ON entries of 08:00 agree in weekday, time and state, so Selected alone tells them
    // apart. The sort has to be stable for the marked one to come out at index 3 and the new one
    // at 4.
    SortiereSchaltzeiten(l);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(szTexte(l, true), (QStringList{QStringLiteral("So. 23:00:00 einschalten"), QStringLiteral("Mo. 07:59:59 einschalten"),
                                             QStringLiteral("Mo. 08:00:00 ausschalten"), QStringLiteral("Mo. 08:00:00 einschalten"),
                                             QStringLiteral("Mo. 08:00:00 einschalten")}));
    EXPECT_TRUE(l[3].Selected) << "a new equal ON entry goes after the old one";
    EXPECT_FALSE(l[4].Selected);
    EXPECT_EQ(SchaltzeitText(l[1], false), QStringLiteral("07:59:59 einschalten"));
}

TEST(Schaltzeit, WeekdayAndActionTextsInEachLanguage)
{
    // Weekday numbers outside 1 to 7, here 0 and 8, give an empty text. Language 2 has French
    // weekdays, but its action text is ON as in language 1.
    const std::tuple<uint8_t, int, const char*, const char*> faelle[] = {
        {0, 1, "So", "einschalten"}, {0, 4, "Mi", "einschalten"}, {1, 3, "Tu", "ON"}, {1, 5, "Th", "ON"},
        {2, 1, "Di", "ON"}, {2, 5, "Je", "ON"}, {0, 0, "", "einschalten"}, {1, 8, "", "ON"}};
    for (const auto& [sprache, tag, kurz, aktion] : faelle) {
        ElSprache s(sprache);
        EXPECT_EQ(TagText(tag), QString::fromUtf8(kurz)) << int(sprache) << " " << tag;
        EXPECT_EQ(SchaltText(szEintrag(tag, 0, 0, 0, true)), QString::fromUtf8(aktion));
    }
    ElSprache en(1);
    EXPECT_EQ(SchaltText(szEintrag(1, 0, 0, 0, false)), QStringLiteral("OFF"));
}

TEST(Schaltzeit, NineRawBytesAndNoTimeAClockNeverShows)
{
    TSchaltZeit z = szEintrag(6, 18, 30, 5, true);
    // Both flags are set before writing, so that a stored Selected would come back in neu.
    z.Selected = z.SchonAusgefuehrt = true;
    const QByteArray rec = ElRecord([&](TWriter& w) { z.WriteToStream(w); });
    // Hour 18 is 0x12 and minute 30 is 0x1e. Four values take two bytes each, low byte first, and
    // the state takes one.
    EXPECT_EQ(rec.left(9), QByteArray::fromHex("1200" "1e00" "0500" "0600" "01"));
    TSchaltZeit neu;
    ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r); }));
    EXPECT_EQ(neu.encoded(), z.encoded());
    EXPECT_EQ(neu.Day, 6);
    EXPECT_TRUE(neu.Einschalten);
    EXPECT_FALSE(neu.Selected) << "the flags are not stored";
    // The three records hold hour 24, minute 60 and second 60, each one past the last value a
    // clock shows.
    for (const char* falsch : {"1800" "0000" "0000" "0100" "01", "0000" "3c00" "0000" "0100" "00", "0000" "0000" "3c00" "0100" "00"}) {
        TSchaltZeit x;
        EXPECT_THROW(ElRead(QByteArray::fromHex(falsch), [&](TReader& r) { x.ReadFromStream(r); }), EReadError) << falsch;
    }
}

TEST(Schaltzeit, DeleteOneBeyondTheListDoesNothing)
{
    TSchaltzeitListe l{szEintrag(1, 1, 0, 0, true), szEintrag(1, 2, 0, 0, true)};
    // With two entries, index 2 is one past the end; -1 is the row a Qt list reports when it has
    // no current line.
    LoescheSchaltzeit(l, 2);
    LoescheSchaltzeit(l, -1);
    EXPECT_EQ(l.size(), 2u);
    LoescheSchaltzeit(l, 0);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].H, 2);
}

// The dialog as the operator uses it: the editor's values, "Neu", a click on a line, edits.
class WochenUhrDlg : public ::testing::Test {
protected:
    WochenUhrDlg()
    {
        // The clock is set before Vorbereiten runs, so that the preview labels show this date and
        // 09:15:00.
        UhrBerlin(uhr.clock, 2026, 1, uhrtag::Mittwoch, 9, 15, 0);
        dlg.Vorbereiten();
    }
    // The editor's values with no line selected (otherwise the edits move the selected entry).
    void neu(int tagIndex, int h, int m, int s, bool ein)
    {
        dlg.ZeitenListbox->clearSelection();
        // The combo box counts from 0 for Sunday while Day counts from 1, so index 5 is Friday,
        // which an entry holds as 6.
        dlg.TagCombo->setCurrentIndex(tagIndex);
        dlg.STD->setValue(h);
        dlg.MIN->setValue(m);
        dlg.SEK->setValue(s);
        (ein ? dlg.RB_Ein : dlg.RB_Aus)->setChecked(true);
        dlg.NeuBtn->click();
    }
    QStringList zeilen() const
    {
        QStringList t;
        for (int i = 0; i < dlg.ZeitenListbox->count(); ++i)
            t << dlg.ZeitenListbox->item(i)->text();
        return t;
    }
    void klick(int zeile)
    {
        // Changing the current row is not a click for Qt, so the handler is called by hand
        // afterwards.
        dlg.ZeitenListbox->setCurrentRow(zeile, QItemSelectionModel::ClearAndSelect);
        dlg.ListClick(zeile);
    }

    platform::ScopedFakeClock uhr;
    TWochenUhr_Dlg dlg;
};

TEST_F(WochenUhrDlg, AddSelectEditAndDelete)
{
    EXPECT_EQ(dlg.L_Vorschau->text(), DatumText(2026, 1, uhrtag::Mittwoch)) << "today from the system's clock";
    EXPECT_EQ(dlg.L_Vorschau2->text(), QStringLiteral("09:15:00"));
    EXPECT_FALSE(dlg.DeleteBtn->isEnabled());
    EXPECT_FALSE(dlg.DeleteAllBtn->isEnabled());
    neu(1, 8, 0, 0, true);  // Monday 08:00 ON
    neu(5, 18, 0, 0, false); // Friday 18:00 OFF
    neu(1, 8, 0, 0, false); // Monday 08:00 OFF: before the ON entry
    EXPECT_EQ(zeilen(), (QStringList{QStringLiteral("Mo. 08:00:00 ausschalten"), QStringLiteral("Mo. 08:00:00 einschalten"),
                                     QStringLiteral("Fr. 18:00:00 ausschalten")}));
    EXPECT_EQ(dlg.ZeitenListbox->currentRow(), 0) << "the new entry is selected at its sorted place";
    EXPECT_TRUE(dlg.DeleteBtn->isEnabled());

    // Picking the line loads its values into the editor, and from here on a change there edits
    // this entry.
    klick(2);
    EXPECT_EQ(dlg.TagCombo->currentIndex(), 5);
    EXPECT_EQ(dlg.STD->value(), 18);
    EXPECT_TRUE(dlg.RB_Aus->isChecked());
    dlg.TagCombo->setCurrentIndex(0); // to Sunday: moves to the front and stays selected
    EXPECT_EQ(zeilen().first(), QStringLiteral("So. 18:00:00 ausschalten"));
    EXPECT_EQ(dlg.ZeitenListbox->currentRow(), 0);
    dlg.DeleteBtn->click();
    EXPECT_EQ(zeilen().size(), 2);
    EXPECT_FALSE(dlg.DeleteBtn->isEnabled());
    // Without a selected line the editor changes no entry.
    dlg.STD->setValue(3);
    // Deleting left no line selected, so the 3 in the hour field must not reach the Monday
    // entries.
    EXPECT_EQ(zeilen().size(), 2);
    EXPECT_EQ(zeilen().first(), QStringLiteral("Mo. 08:00:00 ausschalten"));
}

TEST_F(WochenUhrDlg, DeleteAllAsksFirst)
{
    neu(0, 1, 0, 0, true);
    // The answer has to be arranged before the call, because DeleteAllBtnClick does not return
    // until the message box is closed. Each question needs a WhenModal of its own.
    WhenModal<QMessageBox>([](QMessageBox* m) {
        EXPECT_EQ(m->text(), QStringLiteral("Liste mit Schaltzeiten komplett löschen?"));
        m->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(dlg.DeleteAllBtnClick());
    EXPECT_EQ(dlg.Schaltzeiten.size(), 1u);
    WhenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Yes)->click(); });
    EXPECT_TRUE(dlg.DeleteAllBtnClick());
    EXPECT_TRUE(dlg.Schaltzeiten.empty());
    EXPECT_FALSE(dlg.DeleteAllBtn->isEnabled());
}

TEST_F(WochenUhrDlg, DailyEntriesHaveNoWeekday)
{
    dlg.SetMitTag(false);
    // Weekday index 3 is set in the editor, yet the entry gets Day 0 and its line starts with the
    // time.
    neu(3, 17, 0, 0, false);
    ASSERT_EQ(dlg.Schaltzeiten.size(), 1u);
    EXPECT_EQ(dlg.Schaltzeiten[0].Day, 0);
    EXPECT_EQ(zeilen(), QStringList{QStringLiteral("17:00:00 ausschalten")});
}

} // namespace
