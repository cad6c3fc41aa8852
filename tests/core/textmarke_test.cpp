/*
 * Exercises the text label TText: its defaults, the record it writes and reads, its drawn size and
 * hit area, its property dialog, and its placement on a TPlatine sheet. Expected records are put
 * together by hand from textmarkeKopf and a text part, so the writing test and the reading cases
 * rest on one fixed head and on the sample label set by beispiel. Dialog tests install a scripted
 * dialog as the default one; the script edits the rows and returns 1 for OK or 2 for cancel. The
 * fixture clears that default after each test.
 */
#include "core/textmarke.h"

#include "core/platine.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "guiapp_testhelper.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

QByteArray textmarkeSchreibe(TText& t)
{
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        // The inner block ends the writer's life before the bytes are taken, so nothing it may
        // still write on destruction is missed.
        TWriter w(puffer);
        t.WriteToStream(w);
    }
    return puffer.data();
}

// Uses the same TWriter as the label does, so the expected records fix where the string stands and
// not how a string is encoded.
QByteArray textmarkeString(const QString& s)
{
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        TWriter w(puffer);
        w.WriteString(s);
    }
    return puffer.data();
}

// The fixed part of the record for "Arial", height -27, bold and underlined, colour
// 0x563412 (red 0x12, green 0x34, blue 0x56), at (100, 20).
QByteArray textmarkeKopf()
{
    QByteArray b = QByteArray::fromHex("0200"); // BauteilVersion 0
    // The name field is 32 bytes: a length byte, then room for 31 characters, with unused bytes
    // left zero.
    QByteArray name(32, '\0');
    name[0] = 5;
    name.replace(1, 5, "Arial");
    b += name;
    // The numbers are little-endian: e5ff is 0xffe5, which is -27 in 16 bits, 6400 is 100 and 1400
    // is 20. The byte 05 stands for bold and underline together. With the version and the name,
    // the head comes to 45 bytes.
    b += QByteArray::fromHex("e5ff" "05" "12345600" "6400" "1400");
    return b;
}

class TextMarke : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fonts and painting need a running GUI application; a failed ASSERT here keeps the test
        // body from running.
        ASSERT_TRUE(ensureTestGuiApplication());
        InitTranslations();
        SprachIndex = 0;
    }
    void TearDown() override { SetDefaultDlg(nullptr); }

    // Sets just the values that textmarkeKopf encodes, so the two must change together. The label
    // text is left to the caller.
    static void beispiel(TText& t)
    {
        t.Font.setFamily(QStringLiteral("Arial"));
        t.Font.setBold(true);
        t.Font.setUnderline(true);
        t.FontHeight = -27;
        t.FontColor = qRgb(0x12, 0x34, 0x56);
        t.Pos = QPoint(100, 20);
    }
};

TEST_F(TextMarke, Defaults)
{
    TText t;
    EXPECT_EQ(t.Beschriftung, QStringLiteral("Text"));
    EXPECT_EQ(t.Font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(t.FontHeight, -27);
    EXPECT_FALSE(t.Font.bold() || t.Font.italic() || t.Font.underline() || t.Font.strikeOut());
    EXPECT_EQ(t.FontColor, qRgb(0, 0, 0));
    // These sizes hold until the label is painted; Paint replaces them with measured ones.
    EXPECT_EQ(t.TWidth, 200);
    EXPECT_EQ(t.THeight, 200);
    EXPECT_TRUE(t.HasteDialog);
    EXPECT_EQ(t.HelpContext, 9000);
    EXPECT_EQ(t.MausAufAnschluss(QPoint(0, 0), QTransform()), nullptr);
}

TEST_F(TextMarke, RecordBytesOfTheCurrentVersion)
{
    TText t;
    beispiel(t);
    t.Beschriftung = QStringLiteral("Hallo");
    // Comparing hex text makes a mismatch readable in the failure output. Nothing may follow the
    // string.
    EXPECT_EQ(textmarkeSchreibe(t).toHex(), (textmarkeKopf() + textmarkeString(QStringLiteral("Hallo"))).toHex());
}

// One stored form of the text and the label it must give. The version picks the form: 47 and above
// a stream string, 46 a fixed block.
struct TmLeseFall {
    const char* name;
    uint8_t version;
    QByteArray text;   // the stored text part
    QString erwartet;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TmLeseFall; failures then show the case's name.
void PrintTo(const TmLeseFall& f, std::ostream* os)
{
    *os << f.name;
}

class TextMarkeLesen : public TextMarke, public ::testing::WithParamInterface<TmLeseFall> {};

TEST_P(TextMarkeLesen, ReadsTheTextByTheFileVersion)
{
    const TmLeseFall& f = GetParam();
    QBuffer puffer;
    puffer.setData(textmarkeKopf() + f.text + QByteArray("\x7f", 1)); // a byte after the record
    puffer.open(QIODevice::ReadOnly);
    TText t;
    {
        TReader r(puffer);
        t.ReadFromStream(r, f.version);
        uint8_t rest = 0;
        r.Read(&rest, 1);
        // Reading too little shows up here: a reader that took only the 5 characters of "Hallo"
        // from the 51-byte block would find a zero instead of 0x7f.
        EXPECT_EQ(rest, 0x7f) << "the record is read exactly";
    }
    EXPECT_EQ(t.Beschriftung, f.erwartet);
    EXPECT_EQ(t.Font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(t.FontHeight, -27);
    EXPECT_TRUE(t.Font.bold());
    EXPECT_TRUE(t.Font.underline());
    EXPECT_FALSE(t.Font.italic());
    EXPECT_EQ(t.FontColor, qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(t.Pos, QPoint(100, 20));
}

// Builds the old text block: a length byte and 50 characters. The length is passed apart from the
// characters so that a case can store a false one. More than 50 characters would lengthen the
// block and shift what follows.
QByteArray tmAlt(uint8_t laenge, const QByteArray& zeichen)
{
    QByteArray b(51, '\0');
    b[0] = char(laenge);
    b.replace(1, zeichen.size(), zeichen);
    return b;
}

// Versions 46 and 47 lie on either side of the change of form, and 255 is the largest version a
// byte can hold. In the 8-bit case fc is ü and df is ß, as in Latin-1.
INSTANTIATE_TEST_SUITE_P(
    Versionen, TextMarkeLesen,
    ::testing::Values(
        TmLeseFall{"Version47String", 47, textmarkeString(QStringLiteral("Hallo")), QStringLiteral("Hallo")},
        TmLeseFall{"FileVersion255", 255, textmarkeString(QStringLiteral("Grüße")), QStringLiteral("Grüße")},
        TmLeseFall{"Version46FixedBlock", 46, tmAlt(5, "Hallo"), QStringLiteral("Hallo")},
        TmLeseFall{"Version46EightBit", 46, tmAlt(4, "Gr\xfc\xdf"), QStringLiteral("Grüß")},
        // A length byte beyond the block reads no further than the block.
        TmLeseFall{"Version46LengthTooLarge", 46, tmAlt(200, QByteArray(50, 'x')), QString(50, QLatin1Char('x'))}));

TEST_F(TextMarke, RoundTripKeepsEveryField)
{
    TText t;
    beispiel(t);
    t.Font.setFamily(QStringLiteral("A font name longer than thirty-one characters"));
    t.Font.setItalic(true);
    t.Font.setStrikeOut(true);
    t.Beschriftung = QStringLiteral("Kommentar: Ventil öffnen");
    QBuffer puffer;
    puffer.setData(textmarkeSchreibe(t));
    puffer.open(QIODevice::ReadOnly);
    // A fresh label has none of the four styles, so those found below must come from the record.
    TText u;
    {
        TReader r(puffer);
        u.ReadFromStream(r, 47);
    }
    // The name field holds 31 characters, so the name is cut right after the hyphen.
    EXPECT_EQ(u.Font.family(), QStringLiteral("A font name longer than thirty-"));
    EXPECT_TRUE(u.Font.bold() && u.Font.italic() && u.Font.underline() && u.Font.strikeOut());
    EXPECT_EQ(u.Beschriftung, t.Beschriftung);
    EXPECT_EQ(u.Pos, t.Pos);
    EXPECT_EQ(u.FontHeight, t.FontHeight);
    EXPECT_EQ(u.FontColor, t.FontColor);
}

TEST_F(TextMarke, HintIsTextAndTheQuotedLabel)
{
    TText t;
    // The default label is "Text", so it has to be emptied to reach the hint without a quoted
    // part.
    t.Beschriftung.clear();
    EXPECT_EQ(t.HintText(), QStringLiteral("Text"));
    t.Beschriftung = QStringLiteral("Pumpe 2");
    EXPECT_EQ(t.HintText(), QStringLiteral("Text\r\"Pumpe 2\""));
}

TEST_F(TextMarke, PaintMeasuresTheLabelAndMarksTheSelection)
{
    TText t;
    t.Pos = QPoint(100, 100);
    t.Beschriftung = QStringLiteral("WWWW");
    QImage bild(600, 300, QImage::Format_RGB32);
    bild.fill(Qt::white);
    {
        QPainter p(&bild);
        t.Markieren(true);
        t.Paint(p);
    }
    // The expected size is measured with the same font rather than written as numbers, since font
    // metrics differ between systems.
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), -27);
    const QFontMetrics fm(f);
    EXPECT_EQ(t.TWidth, fm.horizontalAdvance(QStringLiteral("WWWW")) + 30);
    EXPECT_EQ(t.THeight, fm.height());
    EXPECT_EQ(t.MaxRect(), (TRect{100, 100, 100 + t.TWidth, 100 + t.THeight}));
    // The red frame from (X + 2, Y + 2); red text.
    EXPECT_EQ(bild.pixelColor(102, 100 + t.THeight / 2), QColor(255, 0, 0));
    // One pixel left of the label must stay white.
    EXPECT_EQ(bild.pixelColor(99, 100 + t.THeight / 2), QColor(255, 255, 255));
    int rot = 0;
    // Scans the middle row but leaves out 10 pixels at each end, so the frame is not counted and
    // the red found belongs to the letters.
    for (int x = 110; x < 100 + t.TWidth - 10; ++x)
        rot += bild.pixelColor(x, 100 + t.THeight / 2) == QColor(255, 0, 0);
    EXPECT_GT(rot, 0);

    const QTransform abb;
    EXPECT_TRUE(t.angeklickt(QPoint(100, 100), abb));
    // The right edge is exclusive: x = 100 + TWidth already lies outside.
    EXPECT_FALSE(t.angeklickt(QPoint(100 + t.TWidth, 100), abb));
    t.verschieben(QPoint(20, 40));
    EXPECT_EQ(t.Pos, QPoint(120, 140));
}

// --- the dialog ---

class TmDialog {
public:
    explicit TmDialog(std::function<int32_t(TScriptedPropDialog&)> script)
    {
        dlg.Script = std::move(script);
        SetDefaultDlg(&dlg);
    }
    // The default dialog points at the member dlg, so it is withdrawn here, before the members are
    // destroyed.
    ~TmDialog() { SetDefaultDlg(nullptr); }
    TScriptedPropDialog dlg;
};

TEST_F(TextMarke, DialogEditsTextFontAndColourOnOK)
{
    TText t;
    int neuZeichnen = 0;
    t.OnNeuZeichnen = [&](TText*) { ++neuZeichnen; };
    TmDialog d([](TScriptedPropDialog& dlg) {
        auto& rows = dlg.PropScrollBox().PropList;
        EXPECT_EQ(rows.size(), 5u);
        EXPECT_EQ(dlg.Caption, QStringLiteral("Text"));
        EXPECT_EQ(dlg.HelpContext, 0);
        auto* text = dynamic_cast<TEditProp*>(rows[0].get());
        auto* titel = dynamic_cast<TCaptionProp*>(rows[1].get());
        auto* name = dynamic_cast<TFontNameProp*>(rows[2].get());
        auto* stil = dynamic_cast<TFontStyleProp*>(rows[3].get());
        auto* farbe = dynamic_cast<TColorProp*>(rows[4].get());
        // An ASSERT cannot be used in a lambda that returns a value. The check is therefore
        // repeated as a condition, which cancels the dialog instead of following a null pointer.
        EXPECT_TRUE(text && titel && name && stil && farbe);
        if (!(text && titel && name && stil && farbe))
            return 2;
        EXPECT_EQ(text->Name, QStringLiteral("Text"));
        EXPECT_EQ(titel->Name, QStringLiteral("Schriftart"));
        EXPECT_EQ(name->Name, QStringLiteral("Name"));
        EXPECT_EQ(stil->Name, QStringLiteral("Stil"));
        EXPECT_EQ(farbe->Name, QStringLiteral("Farbe"));
        EXPECT_EQ(name->FontSize(), 27) << "the height shown as the size";
        text->SetText(QStringLiteral("Kessel"));
        name->SetFontName(QStringLiteral("Courier New"));
        name->SetFontSize(40);
        stil->SetStyle(true, false, false, false);
        farbe->SetColor(qRgb(0, 0, 255));
        return 1;
    });
    EXPECT_EQ(t.ShowDlg(), 1);
    EXPECT_EQ(t.Beschriftung, QStringLiteral("Kessel"));
    EXPECT_EQ(t.Font.family(), QStringLiteral("Courier New"));
    EXPECT_TRUE(t.Font.bold());
    // The row shows -27 as 27, but an edited size is stored as entered, so the height turns
    // positive.
    EXPECT_EQ(t.FontHeight, 40);
    EXPECT_EQ(t.FontColor, qRgb(0, 0, 255));
    // The five edits cause one redraw, not one for each row.
    EXPECT_EQ(neuZeichnen, 1);
}

TEST_F(TextMarke, CancelledDialogChangesNothing)
{
    TText t;
    TmDialog d([](TScriptedPropDialog& dlg) {
        auto* text = dynamic_cast<TEditProp*>(dlg.PropScrollBox().PropList[0].get());
        // The row really is changed, so the old text below shows that cancelling discards the
        // edit.
        text->SetText(QStringLiteral("verworfen"));
        return 2;
    });
    EXPECT_EQ(t.ShowDlg(), 2);
    EXPECT_EQ(t.Beschriftung, QStringLiteral("Text"));
    EXPECT_EQ(t.FontHeight, -27);
}

TEST_F(TextMarke, TextModePlacesALabelOnTheGridAndOpensItsDialog)
{
    TPlatine pl;
    int modus = 0, dialoge = 0;
    pl.OnModeChange = [&](TPlatine*) { ++modus; };
    TmDialog d([&](TScriptedPropDialog&) {
        ++dialoge;
        return 1;
    });
    TText* alt = pl.TextSetzen(QPoint(300, 300)); // selected; the next one takes the selection
    ASSERT_NE(alt, nullptr);
    pl.EditMode = emText;
    const QTransform abb = PlatinenAbbildung(StartZoom);
    // 1009 goes down and 991 goes up to 1000, so the click snaps to the nearest grid point and is
    // not merely cut off.
    EXPECT_EQ(pl.LinksRunter(QPoint(1009, 991), abb.map(QPoint(1009, 991)), abb, false), TPlatine::maNichts);
    ASSERT_EQ(pl.BauteilListe.size(), 2u);
    auto* t = dynamic_cast<TText*>(pl.BauteilListe.back());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Pos, QPoint(1000, 1000));
    EXPECT_TRUE(t->istMarkiert());
    EXPECT_FALSE(alt->istMarkiert());
    EXPECT_EQ(pl.EditMode, emStandard);
    // Both counters run from the start of the test, so they cover the TextSetzen call as well as
    // the click.
    EXPECT_EQ(modus, 2);
    EXPECT_EQ(dialoge, 2);
    EXPECT_EQ(pl.MarkiertesBauteil(), t);

    // The sheet redraws the label when it asks.
    std::vector<TRect> bereiche;
    pl.OnNeuZeichnenBereich = [&](const TRect& r) { bereiche.push_back(r); };
    // The test never set this callback; the sheet did so when it placed the label.
    t->OnNeuZeichnen(t);
    EXPECT_EQ(bereiche, std::vector<TRect>{t->MaxRect()});
    // The sheet outlives the vector, which was declared later, so the handler must go before the
    // vector does.
    pl.OnNeuZeichnenBereich = nullptr;
}

} // namespace
