/*
 * Tests the property sheet: the layout of its rows, the writing of edited values back into the
 * bound variables, the links in edit rows and the placing of dialogs. Rows are added with a
 * pointer to a variable, edited through their setters, and written by WriteBack or by a dialog
 * closed with 1; closing with 2 leaves the variables alone. Rows with a dialog of their own are
 * the exception and write at once. TScriptedPropDialog runs its Script in place of a user, and
 * MeasuredSheet replaces font measures with given numbers, so the expected widths do not depend on
 * a font.
 */
#include "base/format.h"
#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "platform/ansicodepage.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A sheet whose text measures are given per name, as a font would give them.
class MeasuredSheet : public TPropSheet {
public:
    std::map<QString, int32_t> widths;
    // Keyed by the row's address, so entries can be made only after the row has been added.
    std::map<const TProp*, int32_t> contentRight;
    int scrolledToTop = 0;

protected:
    int32_t NameTextWidth(const TProp& row) const override
    {
        // A name without an entry measures 0, so a test lists just the widths that matter to it.
        const auto it = widths.find(row.Name);
        return it == widths.end() ? 0 : it->second;
    }
    int32_t BarTextWidth(const TCaptionProp& row) const override
    {
        const auto it = widths.find(row.BarText);
        return it == widths.end() ? 0 : it->second;
    }
    int32_t PropContentRight(const TProp& row) const override
    {
        const auto it = contentRight.find(&row);
        return it == contentRight.end() ? 0 : it->second;
    }
    void ScrollToTop() override { ++scrolledToTop; }
};

TEST(PropSheetLayout, NameColumnFollowsTheWidestLabel)
{
    struct Case {
        int32_t label, nameWidth;
    };
    // The column is the label plus 10, but at least 100: 90 is the last label that fits the
    // minimum, and 91 gives 101.
    for (const Case c : {Case{60, 100}, Case{0, 100}, Case{89, 100}, Case{90, 100}, Case{91, 101}, Case{120, 130}}) {
        EXPECT_EQ(TPropSheet::NameWidthForLabel(c.label), c.nameWidth) << c.label;

        MeasuredSheet sheet;
        QString a, b;
        sheet.widths = {{QStringLiteral("kurz"), 20}, {QStringLiteral("lang"), c.label}};
        sheet.AddEditProp(QStringLiteral("kurz"), &a, 0, 100);
        sheet.AddEditProp(QStringLiteral("lang"), &b, 0, 100);
        // The widest name sets the column for each row, so the short name "kurz" gets the same
        // width as "lang".
        sheet.OptimizeNameLabelWidth();
        for (const auto& row : sheet.PropList)
            EXPECT_EQ(row->NamePanelWidth, c.nameWidth) << c.label;
    }
}

TEST(PropSheetLayout, RowWidthIsNameColumnPlusWidestContent)
{
    MeasuredSheet sheet;
    QString text;
    bool check = false;
    auto* edit = sheet.AddEditProp(QStringLiteral("Name"), &text, 0, 180);
    auto* box = sheet.AddCheckProp(QStringLiteral("Aktiv"), &check);
    // The right edge of the content is counted from the start of the value part: the widest is
    // 184, so the rows become 100 + 184 + 10 = 294 wide.
    sheet.contentRight = {{edit, 184}, {box, 29}};
    sheet.OptimizeNameLabelWidth();

    sheet.OptimizePropPanelWidth(0);
    for (const auto& row : sheet.PropList)
        EXPECT_EQ(row->Width, 100 + 184 + 10);

    // The dialog's buttons set a minimum.
    sheet.OptimizePropPanelWidth(220);
    for (const auto& row : sheet.PropList)
        EXPECT_EQ(row->Width, 100 + 220 + 10);
}

// With no content measured, the value part is just the margin of 10. The rest of the minimum width
// goes to the name column: 240 + 10 for the caption and 170 + 10 for the check row.
TEST(PropSheetLayout, NarrowRowsWidenTheirNameColumnToTheMinimum)
{
    MeasuredSheet sheet;
    sheet.AddCaptionProp(QStringLiteral("Optionen"));
    bool check = false;
    sheet.AddCheckProp(QStringLiteral("A"), &check);
    sheet.OptimizeNameLabelWidth();
    sheet.OptimizePropPanelWidth(0); // a = 10: caption needs 250, check row 180
    EXPECT_EQ(sheet.PropList[0]->NamePanelWidth, 240);
    EXPECT_EQ(sheet.PropList[0]->Width, 250);
    EXPECT_EQ(sheet.PropList[1]->NamePanelWidth, 170);
    EXPECT_EQ(sheet.PropList[1]->Width, 180);
}

// Dots are removed at the end only, however many there are, so "..." becomes empty and "Mitte.
// Ende" stays.
TEST(PropSheetLayout, CaptionsLoseTrailingDotsExceptTheFirstRow)
{
    struct Case {
        const char* text;
        bool first;
        const char* shown;
    };
    const Case cases[] = {
        {"Weitere...", false, "Weitere"}, {"Weitere...", true, "Weitere..."}, {"Ende.", false, "Ende"},
        {"...", false, ""},               {"", false, ""},                    {"Mitte. Ende", false, "Mitte. Ende"},
    };
    for (const Case& c : cases) {
        TPropSheet sheet;
        bool check = false;
        if (!c.first)
            sheet.AddCheckProp(QStringLiteral("A"), &check);
        TCaptionProp* caption = sheet.AddCaptionProp(QString::fromUtf8(c.text));
        // The shown text is checked after this call, which also sets the positions of the rows.
        sheet.OptimizeHeight();
        EXPECT_EQ(caption->BarText, QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(caption->Name, QString::fromUtf8(c.text)); // the name itself stays
    }
}

TEST(PropSheetLayout, HeightCountsVisibleRowsAndCaptionClickShowsItsSection)
{
    MeasuredSheet sheet;
    bool b1 = false, b2 = false, b3 = false;
    QStringList lines;
    TCaptionProp* first = sheet.AddCaptionProp(QStringLiteral("Allgemein"));
    sheet.AddCheckProp(QStringLiteral("A"), &b1);
    sheet.AddMemoProp(QStringLiteral("Text"), &lines, 200, 60);
    TCaptionProp* second = sheet.AddCaptionProp(QStringLiteral("Optionen"));
    sheet.AddCheckProp(QStringLiteral("B"), &b2);
    sheet.AddCheckProp(QStringLiteral("C"), &b3);
    // Captions and check rows are 32 high, and the memo takes its 60 plus 5, which makes 225 in
    // all.
    EXPECT_EQ(sheet.TopPos, 32 + 32 + 65 + 32 + 32 + 32);

    // Hides the rows of both sections and leaves the captions at 0 and 3, so the height falls to 2
    // * 32 and the second caption moves up to 32.
    for (size_t i : {1u, 2u, 4u, 5u})
        sheet.PropList[i]->Visible = false;
    // Changing Visible does not move anything by itself; the positions follow with this call.
    sheet.OptimizeHeight();
    EXPECT_EQ(sheet.TopPos, 64);
    EXPECT_EQ(second->Top, 32);

    int heightChanges = 0;
    sheet.OnHeightChange = [&] { ++heightChanges; };
    // A click shows the rows from this caption to the next one or the end, lays the sheet out
    // again, reports the new height once and scrolls to the top.
    sheet.CaptionPropClick(second);
    EXPECT_EQ(heightChanges, 1);
    EXPECT_EQ(sheet.scrolledToTop, 1);
    EXPECT_TRUE(sheet.PropList[4]->Visible);
    EXPECT_TRUE(sheet.PropList[5]->Visible);
    EXPECT_FALSE(sheet.PropList[1]->Visible); // another section stays as it was
    EXPECT_EQ(sheet.TopPos, 32 + 32 + 64);
    // Two captions and the row "B" stand above it: 3 * 32.
    EXPECT_EQ(sheet.PropList[5]->Top, 96);

    sheet.CaptionPropClick(first);
    // The second section is still open, so the full height of 225 is back.
    EXPECT_EQ(sheet.TopPos, 32 + 32 + 65 + 32 + 32 + 32);
}

// Every kind of value row bound to a variable, with the values a user then types.
struct AllRows {
    QString edit = QStringLiteral("alt");
    QString editCombo = QStringLiteral("b");
    int32_t combo = 1;
    int32_t imageCombo = 0;
    bool check = false;
    int32_t spin = 5;
    QString von = QStringLiteral("0"), bis = QStringLiteral("10");
    QStringList memo = {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")};
    QString file = QStringLiteral("a.txt"), saveFile = QStringLiteral("b.txt");
    double time = 2.75;
    QRgb color = qRgb(1, 2, 3);
    // Two rows are bound to this font, one for name and size and one for the style. Each may write
    // just its own part, or it would undo what the other has written.
    QFont font = QFont(QStringLiteral("Arial"), 10);
    THotkey hotkey;
    QStringList actions = {QStringLiteral("Keine"), QStringLiteral("Ein"), QStringLiteral("Aus")};

    // The rows keep pointers to the members, so this object has to outlive them and must not move.
    // The order of the calls fixes the row numbers that editAllRows uses.
    void addTo(TPropSheet& sheet)
    {
        sheet.AddCaptionProp(QStringLiteral("Alles"));
        sheet.AddEditProp(QStringLiteral("Edit"), &edit, 0, 100);
        sheet.AddEditComboProp(QStringLiteral("EditCombo"), &editCombo, {QStringLiteral("a"), QStringLiteral("b")}, 100);
        sheet.AddComboProp(QStringLiteral("Combo"), &combo, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, 100);
        sheet.AddImageComboProp(QStringLiteral("Bild"), &imageCombo, {QStringLiteral("p"), QStringLiteral("q")}, 100, {});
        sheet.AddCheckProp(QStringLiteral("Check"), &check);
        sheet.AddSpinProp(QStringLiteral("Spin"), &spin, 0, 10, 60);
        sheet.AddRangeProp(QStringLiteral("Bereich"), &von, &bis, 10);
        sheet.AddMemoProp(QStringLiteral("Memo"), &memo, 200, 60);
        sheet.AddFileProp(QStringLiteral("Datei"), &file, 0, 200, QStringLiteral("Text|*.txt"), QStringLiteral("txt"));
        sheet.AddSaveFileProp(QStringLiteral("Ziel"), &saveFile, 0, 200, QStringLiteral("Text|*.txt"), QStringLiteral("txt"));
        sheet.AddDayTimeProp(QStringLiteral("Zeit"), &time);
        sheet.AddColorProp(QStringLiteral("Farbe"), &color);
        sheet.AddFontNameProp(QStringLiteral("Schrift"), &font);
        sheet.AddFontStyleProp(QStringLiteral("Stil"), &font);
        sheet.AddHotKeyProp(QStringLiteral("Hotkey"), &hotkey, &actions);
    }
};

// Edits every row of a sheet built by AllRows::addTo as a user would.
void editAllRows(TPropSheet& sheet)
{
    // Row 0 is the caption, so the values start at 1. The casts are not checked at run time: a row
    // added or moved in addTo needs the same change here.
    auto& rows = sheet.PropList;
    static_cast<TEditProp*>(rows[1].get())->SetText(QStringLiteral("neu"));
    static_cast<TEditComboProp*>(rows[2].get())->SetText(QStringLiteral("getippt"));
    static_cast<TComboProp*>(rows[3].get())->SetItemIndex(2);
    static_cast<TImageComboProp*>(rows[4].get())->SetItemIndex(1);
    static_cast<TCheckProp*>(rows[5].get())->SetChecked(true);
    static_cast<TSpinProp*>(rows[6].get())->SetValue(7);
    static_cast<TRangeProp*>(rows[7].get())->SetVonText(QStringLiteral("-1"));
    static_cast<TRangeProp*>(rows[7].get())->SetBisText(QStringLiteral("1"));
    static_cast<TMemoProp*>(rows[8].get())->SetLines({QStringLiteral("eins"), QStringLiteral("zwei")});
    static_cast<TFileProp*>(rows[9].get())->SetText(QStringLiteral("c.txt"));
    static_cast<TFileProp*>(rows[10].get())->SetText(QStringLiteral("d.txt"));
    static_cast<TDayTimeProp*>(rows[11].get())->SetTime(6, 30, 15);
    static_cast<TColorProp*>(rows[12].get())->SetColor(qRgb(200, 100, 50));
    static_cast<TFontNameProp*>(rows[13].get())->SetFontName(QStringLiteral("Courier"));
    static_cast<TFontNameProp*>(rows[13].get())->SetFontSize(14);
    // In order: bold, italic, struck out, underlined.
    static_cast<TFontStyleProp*>(rows[14].get())->SetStyle(true, true, false, true);
    auto* hk = static_cast<THotkeyProp*>(rows[15].get());
    hk->SetKeyIndex(11); // "A"
    // In order: Ctrl, Alt, Shift.
    hk->SetShift(true, false, true);
    hk->SetAction(2);
}

TEST(PropSheetWriteBack, OkWritesEveryRowCancelWritesNone)
{
    AllRows v;
    TScriptedPropDialog dialog;
    v.addTo(dialog.PropScrollBox());
    // ShowModal runs this and returns its result: 2 is Cancel, 1 is OK.
    dialog.Script = [](TScriptedPropDialog& d) {
        editAllRows(d.PropScrollBox());
        return 2;
    };
    EXPECT_EQ(dialog.ShowModal(), 2);
    // A second object with the starting values, to compare the variables with after Cancel.
    const AllRows untouched;
    EXPECT_EQ(v.edit, untouched.edit);
    EXPECT_EQ(v.editCombo, untouched.editCombo);
    EXPECT_EQ(v.combo, 1);
    EXPECT_EQ(v.imageCombo, 0);
    EXPECT_FALSE(v.check);
    EXPECT_EQ(v.spin, 5);
    EXPECT_EQ(v.von, QStringLiteral("0"));
    EXPECT_EQ(v.bis, QStringLiteral("10"));
    EXPECT_EQ(v.memo.size(), 3);
    EXPECT_EQ(v.file, QStringLiteral("a.txt"));
    EXPECT_EQ(v.saveFile, QStringLiteral("b.txt"));
    EXPECT_EQ(v.time, 2.75);
    EXPECT_EQ(v.color, qRgb(1, 2, 3));
    EXPECT_EQ(v.font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(v.font.pointSize(), 10);
    EXPECT_FALSE(v.font.bold());
    EXPECT_EQ(v.hotkey.TheKey, 0);
    EXPECT_EQ(v.hotkey.Action, 0);
    EXPECT_TRUE(dialog.PropScrollBox().PropList.empty()); // the rows are gone after closing
    EXPECT_EQ(dialog.PropScrollBox().TopPos, 0);

    // Closing has removed the rows, so they must be added again before the second run. The
    // variables still have their old values, since Cancel wrote nothing.
    v.addTo(dialog.PropScrollBox());
    dialog.Script = [](TScriptedPropDialog& d) {
        editAllRows(d.PropScrollBox());
        return 1;
    };
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(v.edit, QStringLiteral("neu"));
    EXPECT_EQ(v.editCombo, QStringLiteral("getippt"));
    EXPECT_EQ(v.combo, 2);
    EXPECT_EQ(v.imageCombo, 1);
    EXPECT_TRUE(v.check);
    EXPECT_EQ(v.spin, 7);
    EXPECT_EQ(v.von, QStringLiteral("-1"));
    EXPECT_EQ(v.bis, QStringLiteral("1"));
    EXPECT_EQ(v.memo, (QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}));
    EXPECT_EQ(v.file, QStringLiteral("c.txt"));
    EXPECT_EQ(v.saveFile, QStringLiteral("d.txt"));
    // 6:30:15 is 23415 seconds, written as a part of the day. The two whole days in the old value
    // of 2.75 are gone.
    EXPECT_DOUBLE_EQ(v.time, (6 * 3600 + 30 * 60 + 15) / 86400.0);
    EXPECT_EQ(v.color, qRgb(200, 100, 50));
    EXPECT_EQ(v.font.family(), QStringLiteral("Courier"));
    EXPECT_EQ(v.font.pointSize(), 14);
    EXPECT_TRUE(v.font.bold());
    EXPECT_TRUE(v.font.italic());
    EXPECT_FALSE(v.font.strikeOut());
    EXPECT_TRUE(v.font.underline());
    // Place 11 of the key list is the letter A, whose key code is 65.
    EXPECT_EQ(v.hotkey.TheKey, 65);
    EXPECT_TRUE(v.hotkey.TheShift.testFlag(ssCtrl));
    EXPECT_FALSE(v.hotkey.TheShift.testFlag(ssAlt));
    EXPECT_TRUE(v.hotkey.TheShift.testFlag(ssShift));
    EXPECT_EQ(v.hotkey.Action, 2);
}

// The list starts longer than the memo. Writing line by line without shortening it would leave "c"
// at the end.
TEST(PropSheetWriteBack, MemoListEndsWithExactlyTheMemoLines)
{
    QStringList list = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    TPropSheet sheet;
    TMemoProp* memo = sheet.AddMemoProp(QStringLiteral("Text"), &list, 100, 50);
    memo->SetLines({QStringLiteral("a"), QStringLiteral("b")});
    sheet.WriteBack();
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// The row breaks the value down to hours, minutes and seconds as soon as it is made, so writing it
// back loses the date and the milliseconds even if nobody has touched it.
TEST(PropSheetWriteBack, DayTimeKeepsOnlyWholeSecondsOfTheDay)
{
    struct Case {
        double value, written;
    };
    const double second = 1.0 / 86400.0;
    // The value is rounded to milliseconds before the seconds are cut: 59.9996 s becomes 60.000 s
    // and keeps all 60, while 1.7 s falls to 1. The last row would round to 24:00 and is held at
    // 23:59:59.
    const Case cases[] = {
        {2.75, 0.75},                                  // a date at 18:00, spins untouched
        {0.5 + 1.7 * second, 0.5 + 1.0 * second},      // milliseconds cut, not rounded
        {0.5 + 59.9996 * second, 0.5 + 60.0 * second}, // rounded to milliseconds first
        {-1.25, 0.25},                                 // before 1899: the fraction from midnight
        {0.9999999999, 86399.0 * second},              // never 24:00
    };
    for (const Case& c : cases) {
        double t = c.value;
        TPropSheet sheet;
        sheet.AddDayTimeProp(QStringLiteral("Zeit"), &t);
        sheet.WriteBack();
        // The tolerance is far below a millisecond, which is about 1.2e-8 of a day, so a wrong
        // rounding cannot hide in it.
        EXPECT_NEAR(t, c.written, 1e-12) << c.value;
    }
}

TEST(PropSheetWriteBack, ValuesStayInsideWhatTheControlsCanShow)
{
    int32_t spin = 99, combo = 7;
    TPropSheet sheet;
    TSpinProp* s = sheet.AddSpinProp(QStringLiteral("S"), &spin, 0, 10, 60);
    TComboProp* c = sheet.AddComboProp(QStringLiteral("C"), &combo, {QStringLiteral("a")}, 60);
    // The start value of 99 is already limited when the row is made, and an index without an item
    // becomes -1, which means no choice.
    EXPECT_EQ(s->Value(), 10);
    EXPECT_EQ(c->ItemIndex(), -1);
    s->SetValue(-5);
    EXPECT_EQ(s->Value(), 0);
    c->SetItemIndex(0);
    // Taking the items away also takes the choice away, and the -1 is then written to the
    // variable.
    c->SetItems({});
    EXPECT_EQ(c->ItemIndex(), -1);
    sheet.WriteBack();
    EXPECT_EQ(spin, 0);
    EXPECT_EQ(combo, -1);
}

// Setting the value that is already there does not call the handler, so three calls of SetChecked
// count as two changes.
TEST(PropSheetWriteBack, OnChangeFollowsEveryValueChange)
{
    bool flag = false;
    TPropSheet sheet;
    TCheckProp* check = sheet.AddCheckProp(QStringLiteral("A"), &flag);
    int changes = 0;
    check->OnChange = [&](TProp& row) {
        EXPECT_EQ(&row, check);
        ++changes;
    };
    check->SetChecked(true);
    check->SetChecked(true); // no change
    check->SetChecked(false);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(flag);
}

// The rows here have dialogs of their own, whose results go into the variables straight away. The
// outer dialog ends with Cancel, and the new values must remain nevertheless.
TEST(PropSheetOwnDialogs, FormatSyncFrameAndDialogRowsWriteAtOnce)
{
    TFormat format;
    QByteArray sync = "$0D";
    QString prefix = QStringLiteral("\"<\""), suffix;
    int32_t result = 0;
    QObject someDialog;

    TScriptedPropDialog dialog;
    TPropSheet& sheet = dialog.PropScrollBox();
    TFormatProp* formatRow = sheet.AddFormatProp(QStringLiteral("Format"), &format);
    TSyncProp* syncRow = sheet.AddSyncProp(QStringLiteral("Synchron"), &sync);
    TFrameProp* frameRow = sheet.AddFrameProp(QStringLiteral("Rahmen"), &prefix, &suffix);
    TDialogProp* dialogRow = sheet.AddDialogProp(QStringLiteral("Mehr"), &result, &someDialog);
    EXPECT_EQ(syncRow->LabelText(), QStringLiteral("$0D"));
    // The label joins both texts with " // ", even while the suffix is still empty.
    EXPECT_EQ(frameRow->LabelText(), QStringLiteral("\"<\" // "));
    EXPECT_EQ(dialogRow->TheDialog, &someDialog);

    TFormat assignedToAll;
    int assigned = 0;
    // Called when ApplyDialog gets true as its second argument, and given the format that was just
    // chosen.
    formatRow->OnAssignToAllChannels = [&](TFormat& f) {
        assignedToAll = f;
        ++assigned;
    };
    QStringList calls;
    dialogRow->OnDialogShow = [&](TDialogProp&) { calls << QStringLiteral("show"); };
    dialogRow->OnDialogClose = [&](TDialogProp&) { calls << QStringLiteral("close"); };

    dialog.Script = [&](TScriptedPropDialog&) {
        TFormat chosen;
        chosen.Options = TFormatOption::Hexadecimal;
        chosen.VK = 4;
        chosen.Suffix = QStringLiteral(" h");
        formatRow->ApplyDialog(chosen, true);
        syncRow->ApplyDialog(QStringLiteral("\"\u00e9\" $0A"));
        frameRow->ApplyDialog(QStringLiteral("2"), QStringLiteral("3"));
        // Run calls OnDialogShow, then this function with the bound dialog, then OnDialogClose,
        // and stores the returned 1 in result.
        dialogRow->Run([&](QObject* d) {
            EXPECT_EQ(d, &someDialog);
            calls << QStringLiteral("modal");
            return 1;
        });
        return 2; // the properties dialog itself is cancelled
    };
    dialog.ShowModal();

    EXPECT_EQ(format.Options, TFormatOptions(TFormatOption::Hexadecimal));
    EXPECT_EQ(format.VK, 4);
    EXPECT_EQ(format.Suffix, QStringLiteral(" h"));
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(assignedToAll.VK, 4);
    // The accented letter is stored as the single byte E9 of the ANSI code page, not as the two
    // bytes of UTF-8.
    EXPECT_EQ(sync, QByteArray("\"\xE9\" $0A"));
    EXPECT_EQ(prefix, QStringLiteral("2"));
    EXPECT_EQ(suffix, QStringLiteral("3"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show"), QStringLiteral("modal"), QStringLiteral("close")}));
}

// There must be something before the "@" and a dot behind it with at least one character between
// them; a dot before the "@" does not count, so "a.b@c" is refused.
TEST(PropLinks, EmailAddresses)
{
    struct Case {
        const char* text;
        bool email;
    };
    const Case cases[] = {
        {"a@b.c", true},       {"info@example.com", true}, {"@b.c", false}, {"a@.c", false},
        {"abc", false},        {"a.b@c", false},           {"", false},     {"a@bc", false},
        {"x.y@mail.de", true}, {"a@b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEmailAddress(QString::fromUtf8(c.text)), c.email) << c.text;
}

TEST(PropLinks, OnlyWebAndMailAddressesAreOpened)
{
    struct Case {
        const char* text;
        const char* url; // empty: not opened
    };
    const Case cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"http://example.com/x", "http://example.com/x"},
        {"HTTPS://Example.com", "https://example.com"},
        {" info@example.com ", "mailto:info@example.com"},
        {"mailto:info@example.com", "mailto:info@example.com"},
        {"/etc/passwd", ""},
        {"file:///etc/passwd", ""},
        {"C:\\Programme\\x.exe", ""},
        {"javascript:alert(1)", ""},
        {"ftp://www.example.com", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkUrl(QString::fromUtf8(c.text)).toString(), QString::fromUtf8(c.url)) << c.text;
}

TEST(PropLinks, EditRowShowsItsLinkButtonForAddresses)
{
    struct Case {
        const char* text;
        bool link;
    };
    const Case cases[] = {
        {"www.tessel.de", true}, {"http://x", true}, {"https://x", true}, {"a@b.de", true},
        {"Hallo", false},        {"/etc/passwd", false},
    };
    QString value;
    TPropSheet sheet;
    TEditProp* edit = sheet.AddEditProp(QStringLiteral("Link"), &value, 0, 100);
    for (const Case& c : cases) {
        // The button follows each change of the text, so one row serves all the cases and must
        // also hide it again.
        edit->SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit->LinkVisible(), c.link) << c.text;
    }
}

// The dialog ends at the cursor if there is room to its left: 1000 - 330 = 670. If not, it starts
// at the cursor. Then it is pushed into the work area, so a top of 1000 is raised to 1040 - 200 =
// 840. If it is too large, the left and top edges win.
TEST(PropDialogPlacement, OpensAtTheCursorInsideTheWorkArea)
{
    const QRect screen(0, 0, 1920, 1040);
    struct Case {
        QPoint cursor;
        QSize size;
        QPoint pos;
    };
    const Case cases[] = {
        {{1000, 300}, {330, 200}, {670, 300}},   // right edge at the cursor
        {{200, 300}, {330, 200}, {200, 300}},    // narrower than the cursor's x: left edge there
        {{1000, 1000}, {330, 200}, {670, 840}},  // raised to end inside the work area
        {{1910, 10}, {330, 200}, {1580, 10}},    // near the right edge
        {{10, 10}, {2500, 200}, {0, 10}},        // wider than the screen: left edge kept
        {{100, 100}, {330, 2000}, {100, 0}},     // taller than the screen: top kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropDialogPosAtCursor(c.cursor, c.size, screen), c.pos) << c.cursor.x() << "," << c.cursor.y();

    // A second screen to the right of the first.
    const QRect second(1920, 0, 1280, 1024);
    // 2000 - 330 = 1670 lies left of this screen's edge at 1920, so the dialog starts at the
    // cursor. The room is measured from the screen's own edge, not from 0.
    EXPECT_EQ(PropDialogPosAtCursor({2000, 100}, {330, 200}, second), QPoint(2000, 100));
    EXPECT_EQ(PropDialogPosAtCursor({3000, 100}, {330, 200}, second), QPoint(2670, 100));
}

// Half the size is taken off the cursor, 500 - 100 and 500 - 50, and the result is kept inside the
// screen: at the lower right corner it stops at 1920 - 200 and 1040 - 100.
TEST(PropDialogPlacement, CentredOnTheCursor)
{
    const QRect screen(0, 0, 1920, 1040);
    EXPECT_EQ(FormPosAtCursor({500, 500}, {200, 100}, screen), QPoint(400, 450));
    EXPECT_EQ(FormPosAtCursor({10, 10}, {200, 100}, screen), QPoint(0, 0));
    EXPECT_EQ(FormPosAtCursor({1919, 1039}, {200, 100}, screen), QPoint(1720, 940));
}

TEST(PropDialog, CaptionOnOneLineAndHeadlessDefaultCancels)
{
    EXPECT_EQ(PropDialogCaption(QStringLiteral("Zähler\rZ1")), QStringLiteral("Zähler Z1"));
    // Just the first line break is replaced by a blank; a second one stays.
    EXPECT_EQ(PropDialogCaption(QStringLiteral("a\rb\rc")), QStringLiteral("a b\rc"));

    ASSERT_NE(Default_Dlg, nullptr);
    QString name = QStringLiteral("Z1");
    Default_Dlg->Caption = QStringLiteral("Zähler");
    Default_Dlg->PropScrollBox().AddEditProp(QStringLiteral("Name"), &name, 0, 100);
    static_cast<TEditProp*>(Default_Dlg->PropScrollBox().PropList[0].get())->SetText(QStringLiteral("Z2"));
    // Without a script or a user the default dialog answers Cancel, so the edit to "Z2" is dropped
    // and the rows are cleared.
    EXPECT_EQ(Default_Dlg->ShowModal(), 2);
    EXPECT_EQ(name, QStringLiteral("Z1"));
    EXPECT_TRUE(Default_Dlg->PropScrollBox().PropList.empty());

    TScriptedPropDialog scripted;
    SetDefaultDlg(&scripted);
    EXPECT_EQ(Default_Dlg, &scripted);
    // Null brings back a default dialog of the library's own, so Default_Dlg does not become null.
    // It must happen before scripted goes out of scope, or the global would point to a destroyed
    // object.
    SetDefaultDlg(nullptr);
    EXPECT_NE(Default_Dlg, &scripted);
    EXPECT_NE(Default_Dlg, nullptr);
}

} // namespace
