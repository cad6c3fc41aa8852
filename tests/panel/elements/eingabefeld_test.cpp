/*
 * Drives a numeric and a text input field through keys, clicks, web submissions, hotkeys,
 * settings, records and dialogs, and checks when typed text becomes the committed value.
 * Keystrokes go to the embedded line edit; a commit turns its text into the value and calls
 * fOnSetWert. A witness hooks that callback, which lets a test tell a mere change of text from a
 * commit. The number format is global state, so tests that depend on it hold a locale guard for as
 * long as they use the field.
 */
#include "panel/elements/eingabefeld.h"

#include "elements_testsupport.h"
#include "base/publics.h"
#include "base/hotkey.h"
#include "panel/webausgabe.h"
#include "platform/inifile.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The decimal separator of the user's number format for one test; '.' afterwards.
class EfLocale {
public:
    // Qt's default locale and the global DecimalSeparator change together, so code reading either
    // one sees the same format. Only the comma selects the German locale; any other character
    // selects the C locale but is still stored as the separator.
    explicit EfLocale(QChar Trenner)
    {
        QLocale::setDefault(Trenner == QLatin1Char(',') ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        DecimalSeparator = Trenner;
    }
    // Puts back the fixed pair of C locale and '.', not what was set before. Guards must therefore
    // not be nested: the end of an inner one would change the format for the rest of the outer
    // one.
    ~EfLocale()
    {
        QLocale::setDefault(QLocale::c());
        DecimalSeparator = QLatin1Char('.');
    }
};

// Counts the commits and keeps the text value each one announced.
struct EfZeuge {
    // Replaces any callback already set on the element. The callback holds this object's address,
    // so the witness must stay in place and outlive every later commit of the element. Create it
    // after those commits that should not be counted.
    explicit EfZeuge(TEingabeFeld& e) : feld(e)
    {
        e.fOnSetWert = [this] {
            ++aufrufe;
            // The callback sits on the base type, so the casts find out which field it is.
            // QString::number writes '.' in any locale, which is why the web test expects "2.5"
            // although its separator is the comma.
            if (auto* t = dynamic_cast<TFP_Str_Edit*>(&feld))
                werte << t->Wert();
            if (auto* n = dynamic_cast<TNumEingabe*>(&feld))
                werte << QString::number(n->Wert);
        };
    }
    TEingabeFeld& feld;
    int aufrufe = 0;
    QStringList werte;
};

// Sends single key events to the inner line edit, so the field's key handling runs; setText would
// bypass it.
void efTippe(TEingabeFeld& e, const char* text) { QTest::keyClicks(e.Edit, QString::fromUtf8(text)); }
void efEnter(TEingabeFeld& e) { QTest::keyClick(e.Edit, Qt::Key_Return); }
QRgb efGrund(const TEingabeFeld& e) { return e.Edit->palette().color(QPalette::Base).rgb(); }

TEST(NumEingabe, EnterCommitsTheNumberInTheLocalesFormat)
{
    struct Fall {
        char trenner;
        const char* getippt;
        double wert;
        const char* feld;
    };
    // A typed comma counts as the decimal separator even where the format uses '.': "3,5" gives
    // 3.5 and comes back as " 3.5". The committed text always starts with a blank, and 1e3 is
    // written out as 1000.
    const Fall faelle[] = {
        {',', "3,5", 3.5, " 3,5"},
        {'.', "3,5", 3.5, " 3.5"},
        {'.', "-2.25", -2.25, " -2.25"},
        {',', "1e3", 1000, " 1000"},
        {',', "abc", 0, " 0"}, // the operator's own text: what it begins with, 0 for none
    };
    for (const Fall& f : faelle) {
        // Built before the element, so the format is in force for all the element does, and
        // renewed for every row.
        EfLocale l{QLatin1Char(f.trenner)};
        TNumEingabe e;
        e.show();
        EfZeuge z(e);
        efTippe(e, f.getippt);
        EXPECT_TRUE(e.Ungeschrieben());
        // Aqua text stands on red while it is not committed.
        EXPECT_EQ(efGrund(e), qRgb(0xFF, 0, 0)) << f.getippt;
        EXPECT_EQ(z.aufrufe, 0);
        efEnter(e);
        EXPECT_EQ(z.aufrufe, 1) << f.getippt;
        // Exact comparison works here because 3.5, -2.25, 1000 and 0 have exact binary forms.
        EXPECT_EQ(e.Wert, f.wert) << f.getippt;
        EXPECT_EQ(e.Edit->text(), QString::fromLatin1(f.feld)) << f.getippt;
        EXPECT_FALSE(e.Ungeschrieben());
        EXPECT_EQ(efGrund(e), qRgb(0, 0, 0));
    }
}

// After a commit the next typed character replaces the number but is appended to a text: "12",
// Enter, "7" leaves "7" in one field and "127" in the other. The values stay at 12, since the 7 is
// never committed.
TEST(NumEingabe, FirstKeyAfterACommitEmptiesOnlyTheNumericField)
{
    EfLocale l{QLatin1Char('.')};
    TNumEingabe n;
    TFP_Str_Edit t;
    // The casts give both addresses one type, which the braced list needs.
    for (TEingabeFeld* e : {static_cast<TEingabeFeld*>(&n), static_cast<TEingabeFeld*>(&t)}) {
        e->show();
        efTippe(*e, "12");
        efEnter(*e);
        // If the modifier used up the pending emptying, the 7 would be appended to the old number
        // instead of replacing it.
        QTest::keyClick(e->Edit, Qt::Key_Shift); // a modifier alone types nothing
        efTippe(*e, "7");
    }
    EXPECT_EQ(n.Edit->text(), QStringLiteral("7"));
    EXPECT_EQ(t.Edit->text(), QStringLiteral("127"));
    EXPECT_DOUBLE_EQ(n.Wert, 12);
    EXPECT_EQ(t.Wert(), QStringLiteral("12"));
}

TEST(NumEingabe, LeavingTheFieldOrTheButtonCommits)
{
    EfLocale l{QLatin1Char('.')};
    TNumEingabe e;
    e.show();
    EfZeuge z(e);
    efTippe(e, "4.5");
    QFocusEvent weg(QEvent::FocusOut, Qt::MouseFocusReason);
    // The event is delivered straight to the edit, so the test doesn't depend on the window system
    // granting or moving the focus.
    QCoreApplication::sendEvent(e.Edit, &weg);
    EXPECT_EQ(z.aufrufe, 1);
    EXPECT_DOUBLE_EQ(e.Wert, 4.5);
    // The focus loss was a commit too, so the 8 starts a new number; otherwise the value below
    // would be 4.58.
    efTippe(e, "8");
    QTest::mouseClick(e.Button, Qt::LeftButton);
    EXPECT_EQ(z.aufrufe, 2);
    EXPECT_DOUBLE_EQ(e.Wert, 8);
}

TEST(NumEingabe, SettingsValueKeepsItsLeadingBlankAndTestOnlyChangesNothing)
{
    EfLocale l{QLatin1Char(',')};
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("x.ini")));
    TNumEingabe e;
    e.Bezeichner = QStringLiteral("NE1");
    efTippe(e, "3,5");
    efEnter(e);
    e.SaveSetting(ini, QStringLiteral("M"));
    // The section name is the given prefix, a dot and Bezeichner. The value is stored as the field
    // shows it, with the blank and the local separator.
    EXPECT_EQ(ini.readString(QStringLiteral("M.NE1"), QStringLiteral("Value"), {}), QStringLiteral(" 3,5"));
    // Has to reach the disk first, because the second IniFile opens the same path.
    ASSERT_TRUE(ini.updateFile());
    platform::IniFile wieder(dir.filePath(QStringLiteral("x.ini")));
    TNumEingabe neu;
    neu.Bezeichner = QStringLiteral("NE1");
    EfZeuge z(neu);
    // Uncommitted typing makes any interference by the test-only call visible in both the text and
    // the value.
    efTippe(neu, "7");
    EXPECT_TRUE(neu.LoadSetting(wieder, QStringLiteral("M"), true));
    EXPECT_EQ(z.aufrufe, 0) << "TestOnly commits nothing";
    EXPECT_EQ(neu.Edit->text(), QStringLiteral("7"));
    EXPECT_EQ(neu.Wert, 0);
    EXPECT_TRUE(neu.LoadSetting(wieder, QStringLiteral("M"), false));
    EXPECT_EQ(z.aufrufe, 1);
    EXPECT_DOUBLE_EQ(neu.Wert, 3.5);
    EXPECT_EQ(neu.Edit->text(), QStringLiteral(" 3,5"));
    // Without "Value": 0 for the number, empty for the text.
    neu.Bezeichner = QStringLiteral("NE2");
    // Bezeichner selects the section, and nothing was written for this one, so the test-only call
    // answers false. The real load that follows must still replace the 3.5.
    EXPECT_FALSE(neu.LoadSetting(wieder, QStringLiteral("M"), true));
    neu.LoadSetting(wieder, QStringLiteral("M"), false);
    EXPECT_EQ(neu.Wert, 0);
    TFP_Str_Edit t;
    t.Bezeichner = QStringLiteral("TE1");
    // A committed value has to exist first, or the empty result below would prove nothing.
    efTippe(t, "alt");
    efEnter(t);
    t.LoadSetting(wieder, QStringLiteral("M"), false);
    EXPECT_EQ(t.Wert(), QString());
}

TEST(NumEingabe, TextSettingKeepsTheValue)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("x.ini")));
    TFP_Str_Edit t;
    t.Bezeichner = QStringLiteral("TE1");
    t.Edit->setText(QStringLiteral(" zwei Wörter"));
    t.ButtonClick();
    // SaveSetting stores the last committed value, not the text in the edit, so this typing must
    // not turn up in the settings.
    efTippe(t, "nicht bestaetigt");
    t.SaveSetting(ini, QStringLiteral("M"));
    TFP_Str_Edit neu;
    neu.Bezeichner = QStringLiteral("TE1");
    neu.LoadSetting(ini, QStringLiteral("M"), false);
    EXPECT_EQ(neu.Wert(), QStringLiteral(" zwei Wörter"));
}

TEST(NumEingabe, WebSubmissionCommitsOnceAndOnlyATakeableValue)
{
    EfLocale l{QLatin1Char(',')};
    TFP_Str_Edit t;
    efTippe(t, "alt");
    efEnter(t);
    EfZeuge zt(t);
    t.OnWebSubmit(QStringLiteral("neu"));
    // Comparing the whole list checks two things: there was one call, and the new value was
    // already in place when it came.
    EXPECT_EQ(zt.werte, QStringList{QStringLiteral("neu")}) << "once, with the new text";
    EXPECT_EQ(t.Edit->text(), QStringLiteral("neu"));

    TNumEingabe n;
    efTippe(n, "5");
    efEnter(n);
    EfZeuge zn(n);
    // A submission is judged more strictly than typing: "abc" with Enter commits 0, but here
    // anything that is not entirely one finite number leaves the 5 alone. 1e999 overflows a
    // double, and "2,5x" fails for its trailing letter.
    for (const char* v : {"x", "", " ", "1e999", "nan", "inf", "+-1", "2,5x", "--3"}) {
        n.OnWebSubmit(QString::fromLatin1(v));
        EXPECT_EQ(zn.aufrufe, 0) << v;
        EXPECT_EQ(n.Wert, 5) << v;
    }
    n.OnWebSubmit(QStringLiteral("2,5"));
    EXPECT_EQ(zn.werte, QStringList{QStringLiteral("2.5")});
    EXPECT_EQ(n.Edit->text(), QStringLiteral(" 2,5"));
    // The point is accepted as well, although the comma is the separator in force.
    n.OnWebSubmit(QStringLiteral("-0.125"));
    EXPECT_EQ(n.Wert, -0.125);
}

TEST(NumEingabe, HotkeysEmptyOrRestoreTheDefault)
{
    TNumEingabe n;
    n.Default = 7.25;
    TFP_Str_Edit t;
    t.Default = QStringLiteral("vorgabe");
    EXPECT_EQ(n.HotKeyList.size(), 5u);
    EXPECT_EQ(*n.HotKeyActions, (QStringList{QStringLiteral(" ---"), QStringLiteral("= NUL"), QStringLiteral("= RST")}));
    EXPECT_EQ(*t.HotKeyActions, (QStringList{QStringLiteral(" ---"), QStringLiteral("= CLR"), QStringLiteral("= RST")}));
    // Action is an index into HotKeyActions: 0 keeps the value, 1 empties the field, 2 restores
    // the default. The key is assigned to the last of the five hotkeys and then pressed and
    // released once.
    const auto taste = [](TEingabeFeld& e, int aktion) {
        THotkey& h = *e.HotKeyList[4];
        h.TheKey = 'K';
        h.Action = aktion;
        e.HotKeyPressed('K', {});
        e.HotKeyReleased('K', {});
    };
    EfZeuge zn(n), zt(t);
    taste(n, 2);
    taste(t, 2);
    EXPECT_EQ(n.Wert, 7.25);
    EXPECT_EQ(t.Wert(), QStringLiteral("vorgabe"));
    efTippe(n, "99"); // typed, then a hotkey that keeps the value: the typing is dropped
    taste(n, 0);
    EXPECT_EQ(n.Wert, 7.25);
    taste(n, 1);
    taste(t, 1);
    EXPECT_EQ(n.Wert, 0);
    EXPECT_EQ(t.Wert(), QString());
    // Keeping the value counts as a commit too: actions 2, 0 and 1 make three calls for the
    // number, 2 and 1 make two for the text.
    EXPECT_EQ(zn.aufrufe, 3);
    EXPECT_EQ(zt.aufrufe, 2);
    t.SetDefault();
    EXPECT_EQ(t.Wert(), QStringLiteral("vorgabe"));
    EXPECT_EQ(t.Edit->text(), QStringLiteral("vorgabe"));
}

QByteArray efRecord(TEingabeFeld& e) { return ElRecord([&](TWriter& w) { e.WriteToStream(w); }); }

TEST(NumEingabe, RecordsReadBackByteForByte)
{
    TNumEingabe n;
    // One third has no finite decimal form, so a record that stored it as rounded text would fail
    // the exact comparison below.
    n.Default = 1.0 / 3;
    n.clFont = qRgb(1, 2, 3);
    n.SetHintergrundfarbe(qRgb(4, 5, 6));
    n.SetBounds(0, 0, 120, 25);
    TFP_Str_Edit t;
    t.Default = QStringLiteral("Grüße");
    for (TEingabeFeld* e : {static_cast<TEingabeFeld*>(&n), static_cast<TEingabeFeld*>(&t)}) {
        const QByteArray rec = efRecord(*e);
        // A corpus entry is one byte for the element type, one for the record version, then the
        // record without its sentinel.
        FuzzKorpusAblegen("eingabeelemente", QByteArray(1, e == &n ? '\1' : '\2') + char(47) +
                                                 ElRecord([&](TWriter& w) { e->WriteToStream(w); }, false));
        std::unique_ptr<TEingabeFeld> neu;
        if (e == &n)
            neu = std::make_unique<TNumEingabe>();
        else
            neu = std::make_unique<TFP_Str_Edit>();
        ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu->ReadFromStream(r, 47); }));
        EXPECT_EQ(neu->size(), e->size());
        // Writing the copy again and comparing bytes covers all recorded fields at once, without
        // naming them.
        EXPECT_EQ(efRecord(*neu), rec);
    }
    TNumEingabe nn;
    ElRead(efRecord(n), [&](TReader& r) { nn.ReadFromStream(r, 47); });
    EXPECT_EQ(nn.Default, 1.0 / 3);
    EXPECT_EQ(nn.Edit->text(), TNumEingabe::ZahlText(1.0 / 3)) << "the field shows the default";
    EXPECT_EQ(nn.Wert, 0) << "the value waits for a commit";
    EXPECT_EQ(nn.clFont, qRgb(1, 2, 3));
    TFP_Str_Edit tt;
    ElRead(efRecord(t), [&](TReader& r) { tt.ReadFromStream(r, 47); });
    EXPECT_EQ(tt.Default, QStringLiteral("Grüße"));
    EXPECT_EQ(tt.Edit->text(), QStringLiteral("Grüße"));
}

TEST(NumEingabe, OlderRecordsHaveTheBevelOnePixelNarrower)
{
    TNumEingabe n;
    n.BevelWidth = 2;
    n.Default = 4;
    // Records before version 43 end the element part before its web fields.
    const QByteArray ganz = ElRecord([&](TWriter& w) { n.WriteToStream(w); }, false);
    // The qualified call writes the base part alone. The full record begins with the same bytes,
    // so its length marks where the field's own part starts.
    const QByteArray basis = ElRecord([&](TWriter& w) { n.TFP_Element::WriteToStream(w); }, false);
    // Rebuilds the web fields by hand as the base part ends with them. If that layout changes, the
    // endsWith check below stops the test before a wrong record is cut together.
    const QByteArray web = ElRecord(
        [&](TWriter& w) {
            w.WriteInteger(n.WebIndex);
            w.WriteBoolean(true);
            w.WriteBoolean(true);
            w.WriteInteger(int32_t(0));
            w.WriteInteger(int32_t(0));
        },
        false);
    ASSERT_TRUE(basis.endsWith(web));
    // Base part without its web fields, followed by the field's own part: the layout that is read
    // as version 42.
    const QByteArray altRoh = basis.left(basis.size() - web.size()) + ganz.mid(basis.size());
    FuzzKorpusAblegen("eingabeelemente", QByteArray(1, '\1') + char(42) + altRoh);
    const QByteArray alt = altRoh + ElRecord([](TWriter&) {});
    const QByteArray neu47 = ElRecord([&](TWriter& w) { n.WriteToStream(w); });
    // The same stored bevel of 2 reads as 1 from version 42 and as 2 from version 43 on.
    for (const auto& [version, rec, breite] :
         {std::tuple{42, alt, 1}, std::tuple{43, neu47, 2}, std::tuple{47, neu47, 2}}) {
        TNumEingabe neu;
        ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r, uint8_t(version)); })) << version;
        EXPECT_EQ(neu.BevelWidth, breite) << version;
        EXPECT_EQ(neu.Default, 4) << version;
    }
}

TEST(NumEingabe, NegativeSizeIsRefusedNamingTheClass)
{
    TFP_Str_Edit t;
    // A valid base part followed by a width of -4. The rest of the record can be left out because
    // reading has to stop at the size.
    const QByteArray rec = ElRecord([&](TWriter& w) {
        t.TFP_Element::WriteToStream(w);
        w.WriteInteger(int32_t(-4));
        w.WriteInteger(int32_t(21));
    });
    t.SetKlassenName(QStringLiteral("TFP_Str_Edit"));
    try {
        ElRead(rec, [&](TReader& r) { t.ReadFromStream(r, 47); });
        ADD_FAILURE() << "a negative width was taken";
    } catch (const EReadError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("TFP_Str_Edit"))) << e.message().toStdString();
    }
}

TEST(NumEingabe, WebFormEscapesTheFieldText)
{
    const int32_t nrAlt = WebClientNr;
    // The client number is global and goes into the input's name, "Client9.FPL1." here. It is put
    // back as soon as the page is built, before any check.
    WebClientNr = 9;
    TFP_Str_Edit t;
    t.fFrontplattenNr = 1;
    t.fControlIDS = QStringLiteral("Demo.TE1");
    // The quote would end the Value attribute and the bracket the tag. The text isn't committed,
    // yet the form shows it, since the page takes what stands in the edit.
    efTippe(t, "\"><script>x</script>");
    QStringList seite;
    t.GetDetailedContent(seite);
    WebClientNr = nrAlt;
    const QString alles = seite.join(QLatin1Char('\n'));
    EXPECT_FALSE(alles.contains(QStringLiteral("<script>"))) << alles.toStdString();
    EXPECT_TRUE(seite.contains(QStringLiteral("<form action=\"/Submit\">")));
    EXPECT_TRUE(seite.contains(QStringLiteral("<input style=\"width:160px;\" name=\"Client9.FPL1.%1\" type=\"text\" "
                                              "size=\"30\" maxlength=\"30\" Value=\"%2\">")
                                   .arg(t.GetControlIDS(), WebText(t.Edit->text()))))
        << alles.toStdString();
    EXPECT_EQ(seite.last(), QStringLiteral("</form>"));
}

TEST(NumEingabe, DialogTakesTheDefaultOnOk)
{
    EfLocale l{QLatin1Char(',')};
    SkriptDialog dlg;
    TNumEingabe n;
    n.Default = 1.0 / 3;
    // No steps and false: the dialog opens and is cancelled at once.
    dlg.Skript({}, false);
    n.ShowDlg();
    EXPECT_EQ(n.Default, 1.0 / 3) << "Cancel keeps every digit";
    EXPECT_EQ(dlg.helpContext, 18160);
    EXPECT_EQ(dlg.caption, QStringLiteral("Numerische Eingabe"));
    dlg.Skript(
        [](TPropSheet& s) {
            auto* v = SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Vorgabe"));
            ASSERT_NE(v, nullptr);
            // The row shows only eight decimals. Reading it back on Cancel would turn the default
            // into 0.33333333, which the exact comparison above would catch.
            EXPECT_EQ(v->Text(), QStringLiteral("0,33333333"));
            v->SetText(QStringLiteral("2,5"));
            auto* farbe = SkriptDialog::Zeile<TColorProp>(s, QStringLiteral("Farbe"));
            ASSERT_NE(farbe, nullptr);
            farbe->SetColor(qRgb(0xFF, 0xFF, 0));
        },
        true);
    EXPECT_EQ(n.ShowDlg(), 1);
    EXPECT_EQ(n.Default, 2.5);
    EXPECT_EQ(n.Edit->palette().color(QPalette::Text).rgb(), qRgb(0xFF, 0xFF, 0));
    TFP_Str_Edit t;
    dlg.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Vorgabe"))->SetText(QStringLiteral("x")); },
               true);
    t.ShowDlg();
    EXPECT_EQ(dlg.helpContext, 18180);
    EXPECT_EQ(t.Default, QStringLiteral("x"));
}

} // namespace
