/*
 * Tests the number format dialog and the function that produces its example texts.
 * FormatExampleTexts is checked on its own with a table of formats. The dialog tests load a
 * TFormat with SetFormat, operate the widgets, and read the example labels, the option set or the
 * format returned by ResultFormat. Much of the checking concerns which digit fields belong to a
 * style: fixed formats use the digits before and after the comma, while other numeric styles use a
 * single digit count.
 */
#include "hardware/ui/formatdlg.h"

#include "prop_testsupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

class FormatDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PropTestEnsureApp(); }
    // Created anew for each test, before the dialog in the test body, and destroyed after it.
    PropTestState state;
};

// Needs neither fixture nor dialog, as the texts are computed from the arguments alone.
TEST(FormatExamples, SmallestAndLargestTexts)
{
    using O = TFormatOption;
    // vk and nk are the digits before and after the comma, used by Fixed; stellen is the digit
    // count of the other numeric styles. lo and hi are the expected smallest and largest texts.
    struct Case {
        TFormatOptions options;
        int vk, nk, stellen;
        const char *prefix, *suffix;
        bool plus;
        const char *lo, *hi;
    };
    // Fixed 4,2 gives one unit in the last place, 0000,01, up to 9999,99; NoZero drops the leading
    // zeros. Float with 4 digits runs from 0,001 to 9999. With plus set, Fixed and Expo show a
    // minus on the small text and a plus on the large one, while Hexadecimal ignores it. With no
    // style at all only prefix and suffix remain.
    const Case cases[] = {
        {O::Fixed, 4, 2, 4, "", "", false, "0000,01", "9999,99"},
        {O::Fixed | O::NoZero, 4, 2, 4, "", "", false, "0,01", "9999,99"},
        {O::Fixed, 3, 0, 4, "", "", false, "000", "999"},
        {O::Fixed, 2, 1, 4, "U=", " V", true, "U=-00,1 V", "U=+99,9 V"},
        {O::Float, 4, 2, 4, "", "", false, "0,001", "9999"},
        {O::Expo, 4, 2, 3, "", "", true, "-0,01E-99", "+9,99E+99"},
        {O::Hexadecimal, 4, 2, 4, "$", "", true, "$0000", "$FFFF"},
        {O::Binary, 4, 2, 8, "", "b", false, "00000000b", "11111111b"},
        {O::Unformatted, 4, 2, 4, "<", ">", true, "<\"String\">", "<\"String\">"},
        {TFormatOptions(), 4, 2, 4, "a", "b", true, "ab", "ab"},
    };
    for (const Case& c : cases) {
        const auto [lo, hi] = FormatExampleTexts(c.options, c.vk, c.nk, c.stellen, QString::fromUtf8(c.prefix),
                                                 QString::fromUtf8(c.suffix), c.plus);
        // The option byte tells which row of the table failed.
        EXPECT_EQ(lo, QString::fromUtf8(c.lo)) << int(c.options.toByte());
        EXPECT_EQ(hi, QString::fromUtf8(c.hi)) << int(c.options.toByte());
    }
}

TEST_F(FormatDlgTest, FixedFourTwoShowsItsExamples)
{
    TFormatDlg dlg;
    TFormat f;
    f.Options = TFormatOption::Fixed;
    f.VK = 4;
    f.NK = 2;
    dlg.SetFormat(f, false);
    EXPECT_TRUE(dlg.rb_Fixed->isChecked());
    EXPECT_EQ(dlg.MinLabel->text(), QStringLiteral("0000,01"));
    EXPECT_EQ(dlg.MaxLabel->text(), QStringLiteral("9999,99"));
    // The labels follow each change at once, without OK. Dropping leading zeros turns 0000,01 into
    // 0,01.
    dlg.cb_NoZero->setChecked(true);
    EXPECT_EQ(dlg.MinLabel->text(), QStringLiteral("0,01"));
    // One more decimal place turns 9999,99 into 9999,999.
    dlg.se_Nachkomma->setValue(3);
    EXPECT_EQ(dlg.MaxLabel->text(), QStringLiteral("9999,999"));
}

TEST_F(FormatDlgTest, ChoosingAStyleClearsTheOthersAndKeepsNoZero)
{
    TFormatDlg dlg;
    TFormat f;
    f.Options = TFormatOption::Fixed | TFormatOption::NoZero;
    dlg.SetFormat(f, false);
    EXPECT_TRUE(dlg.cb_NoZero->isChecked());

    // The flags say which input fields a style leaves enabled: digits for se_Stellen, fixedFields
    // for the two comma fields and NoZero, plus for the sign box.
    struct Step {
        QRadioButton* radio;
        TFormatOption style;
        bool digits, fixedFields, plus;
    };
    // The dialog starts on Fixed, and checking a radio button that is already checked emits no
    // signal, so Fixed is reached last, from another style.
    const Step steps[] = {
        {dlg.rb_Hex, TFormatOption::Hexadecimal, true, false, false},
        {dlg.rb_Float, TFormatOption::Float, true, false, true},
        {dlg.rb_Unformatted, TFormatOption::Unformatted, false, false, false},
        {dlg.rb_Bin, TFormatOption::Binary, true, false, false},
        {dlg.rb_Exp, TFormatOption::Expo, true, false, true},
        {dlg.rb_Fixed, TFormatOption::Fixed, false, true, true},
    };
    for (const Step& s : steps) {
        s.radio->setChecked(true);
        // Exactly one style remains, and NoZero survives even in styles that disable its check
        // box, so it is still there on returning to Fixed.
        EXPECT_EQ(dlg.Options, s.style | TFormatOption::NoZero) << int(s.style);
        EXPECT_EQ(dlg.se_Stellen->isEnabled(), s.digits) << int(s.style);
        EXPECT_EQ(dlg.se_Vorkomma->isEnabled(), s.fixedFields) << int(s.style);
        EXPECT_EQ(dlg.se_Nachkomma->isEnabled(), s.fixedFields) << int(s.style);
        EXPECT_EQ(dlg.cb_NoZero->isEnabled(), s.fixedFields) << int(s.style);
        EXPECT_EQ(dlg.cb_Plus->isEnabled(), s.plus) << int(s.style);
    }
}

TEST_F(FormatDlgTest, DigitsAreRaisedToTheMinimumOfTheStyle)
{
    TFormatDlg dlg;
    TFormat f;
    f.Options = TFormatOption::Hexadecimal;
    f.VK = 1;
    dlg.SetFormat(f, false);
    // For hexadecimal the digit count is taken from VK.
    EXPECT_EQ(dlg.se_Stellen->value(), 1);
    dlg.rb_Float->setChecked(true);
    // Float needs at least two digits, so the 1 is raised to 2 by the change of style.
    EXPECT_EQ(dlg.se_Stellen->value(), 2);
    dlg.rb_Bin->setChecked(true);
    dlg.se_Stellen->setValue(1);
    // Binary accepts a single digit again.
    EXPECT_EQ(dlg.se_Stellen->value(), 1);
}

// VK has two uses: digits before the comma for Fixed, and the digit count for styles such as
// Hexadecimal. ResultFormat starts from the format passed in and replaces what the chosen style
// uses.
TEST_F(FormatDlgTest, ResultKeepsTheDigitsTheStyleDoesNotUse)
{
    TFormatDlg dlg;
    TFormat f;
    f.Options = TFormatOption::Fixed;
    f.VK = 5;
    f.NK = 1;
    f.Prefix = QStringLiteral("p");
    f.PlusAnzeigen = true;
    dlg.SetFormat(f, true);
    // Passing true to SetFormat shows the check box for all channels.
    EXPECT_FALSE(dlg.cb_AllChannels->isHidden());
    EXPECT_EQ(dlg.se_Vorkomma->value(), 5);
    EXPECT_EQ(dlg.se_Stellen->value(), 4); // the dialog's own start value
    EXPECT_TRUE(dlg.cb_Plus->isChecked());
    EXPECT_EQ(dlg.PrefixEdit->text(), QStringLiteral("p"));

    TFormat r = dlg.ResultFormat(f);
    EXPECT_EQ(r.Options, TFormatOptions(TFormatOption::Fixed));
    EXPECT_EQ(r.VK, 5);
    EXPECT_EQ(r.NK, 1);

    dlg.rb_Hex->setChecked(true);
    dlg.se_Stellen->setValue(8);
    dlg.SuffixEdit->setText(QStringLiteral("h"));
    r = dlg.ResultFormat(f);
    EXPECT_EQ(r.Options, TFormatOptions(TFormatOption::Hexadecimal));
    // VK now comes from se_Stellen, and NK keeps the 1 of the format passed in.
    EXPECT_EQ(r.VK, 8);
    EXPECT_EQ(r.NK, 1);
    EXPECT_EQ(r.Suffix, QStringLiteral("h"));

    dlg.rb_Unformatted->setChecked(true);
    r = dlg.ResultFormat(f);
    // The 8 entered for hexadecimal is not carried over; VK is that of f.
    EXPECT_EQ(r.VK, 5); // unformatted uses no digits
}

TEST_F(FormatDlgTest, EnglishAndFrenchCaptions)
{
    {
        // The captions are set when the dialog is constructed, so the language must be chosen
        // first. The block ends the English state before the French one begins. The ampersand
        // marks the shortcut letter and is part of the text.
        PropTestState english(1);
        TFormatDlg dlg;
        EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("&Cancel"));
        EXPECT_EQ(dlg.rb_Fixed->text(), QStringLiteral("&Fixed:"));
        EXPECT_EQ(dlg.rb_Hex->text(), QStringLiteral("&Hex:"));
        EXPECT_EQ(dlg.StellenLabel->text(), QStringLiteral("Digits"));
        EXPECT_EQ(dlg.RahmenBox->title(), QStringLiteral("Data frame"));
        EXPECT_EQ(dlg.PrefixLabel->text(), QStringLiteral("Prefix:"));
    }
    {
        PropTestState french(2);
        TFormatDlg dlg;
        EXPECT_EQ(dlg.rb_Float->text(), QStringLiteral("F&lottante:"));
        EXPECT_EQ(dlg.PrefixLabel->text(), QStringLiteral("Préfixe"));
        EXPECT_EQ(dlg.BeispielBox->title(), QStringLiteral("Exemples de format"));
    }
}

} // namespace
