/*
 * Checks the numeric display and its relatives for text and LED digits. A value is scaled to a
 * prefix if AutoRange is set, formatted into DisplayString at the next frame, and painted in cells
 * of equal width so that only changed ones need repainting. Digit settings exist twice, in the
 * display's own fields and in AnzeigeFormat, and the tests keep the two apart. Records are checked
 * for every class, for the older layout and for a damaged alignment.
 */
#include "panel/elements/numdisplay.h"

#include "elements_testsupport.h"
#include "wertelemente_testhelper.h"
#include "panel/elements/rohfeld.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

TEST(NumDisplay, AutoRangePicksThePrefix)
{
    struct Fall {
        double wert;
        double gezeigt;
        const char* einheit;
    };
    // The prefix brings the number near 1..999: 0.0015 V shows as 1.5 mV and 2.5e9 V as 2.5 GV.
    // Below pico nothing is left to show, so 2e-13 appears as plain 0 V. The sign does not affect
    // the choice.
    const Fall faelle[] = {
        {0.0015, 1.5, "mV"}, {0, 0, "V"},          {2e-13, 0, "V"},          {1500, 1.5, "kV"},
        {-2e-6, -2, "µV"},   {3e-9, 3, "nV"},      {5e-12, 5, "pV"},         {2.5e9, 2.5, "GV"},
        {7e6, 7, "MV"},      {12.5, 12.5, "V"},
    };
    for (const Fall& f : faelle) {
        TNumDisplay d;
        d.AutoRange = true;
        d.setValue(f.wert);
        NaechstesBild();
        EXPECT_NEAR(d.ar_Value, f.gezeigt, 1e-9) << f.wert;
        EXPECT_EQ(d.ar_Einheit, QString::fromUtf8(f.einheit)) << f.wert;
        // The text is made from the scaled number, not from the value passed in.
        EXPECT_EQ(d.DisplayString, d.AnzeigeFormat.Formatiere(d.ar_Value)) << f.wert;
    }
}

TEST(NumDisplay, ANewValueInvalidatesOnlyTheChangedCells)
{
    TNumDisplay d;
    d.AnzeigeFormat.Options = TFormatOption::Fixed;
    d.AnzeigeFormat.VK = 3;
    d.AnzeigeFormat.NK = 2;
    d.resize(160, 32);
    Malbereiche bereiche(d);
    d.setValue(12.34);
    bereiche.Beruhigen();
    const QString vorher = d.DisplayString;

    d.setValue(12.35);
    bereiche.Ausliefern();
    // The limits below hold only if the two texts differ in nothing but their last character, so
    // this is made sure first.
    ASSERT_EQ(d.DisplayString.size(), vorher.size());
    ASSERT_EQ(d.DisplayString.left(d.DisplayString.size() - 1), vorher.left(vorher.size() - 1));
    // One cell: three cell widths wide, around the last character; nothing of the unit.
    const QRect r = bereiche.Region.boundingRect();
    EXPECT_EQ(bereiche.Region.rectCount(), 1);
    // The changed cell is repainted with one neighbour on each side. Seen from n characters, the
    // area may start at cell n - 2 but not as early as n - 3.
    EXPECT_LE(r.width(), 3 * d.zw + 1);
    EXPECT_GT(r.left(), d.Rand() + (int(vorher.size()) - 3) * d.zw) << "the first digits stay";
    EXPECT_EQ(r.top(), d.Rand());

    bereiche.Beruhigen();
    // A third decimal makes the text longer, so old and new cells can no longer be matched one by
    // one.
    d.AnzeigeFormat.NK = 3;
    d.setValue(112.35);
    bereiche.Ausliefern();
    EXPECT_EQ(bereiche.Region, QRegion(d.InnenRect())) << "another length: the inner rectangle";

    bereiche.Beruhigen();
    // The same value again gives the same text, and no paint at all is expected.
    d.setValue(112.35);
    bereiche.Ausliefern();
    EXPECT_EQ(bereiche.Anzahl, 0);
}

TEST(NumDisplay, PowerOffShowsTheBackgroundOnly)
{
    TNumDisplay d;
    d.setValue(88.88);
    NaechstesBild();
    // Counts nearly black pixels on a white ground, so it measures the digits and ignores lighter
    // shades.
    const auto schwarze = [&] {
        const QImage b = ElBild(d, qRgb(0xFF, 0xFF, 0xFF));
        int n = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                n += qGray(b.pixel(x, y)) < 40;
        return n;
    };
    EXPECT_GT(schwarze(), 30);
    d.setPower(false);
    EXPECT_EQ(schwarze(), 0);
    d.setPower(true);
    // The digits return without a new setValue, so switching off must not lose the value.
    EXPECT_GT(schwarze(), 30);
}

TEST(NumDisplay, DigitCountsAreKeptToTwelve)
{
    TNumDisplay d;
    d.setVorkomma(20);
    d.setNachkomma(13);
    EXPECT_EQ(d.fVorkomma, 12);
    EXPECT_EQ(d.fNachkomma, 12);
    EXPECT_EQ(d.AnzeigeFormat.VK, 6) << "the format keeps its own";
}

TEST(NumDisplay, TextDisplayAlignsItsText)
{
    TTDisplay d;
    EXPECT_TRUE(d.NurText);
    EXPECT_EQ(d.UserText(), QStringLiteral("Text"));
    d.setUserText(QStringLiteral("WWW"));
    d.resize(200, 32);
    // Gives the column of the rightmost dark pixel, or -1 if nothing dark was painted.
    const auto rechtsAussen = [&](TAusrichtung a) {
        d.Ausrichtung = a;
        const QImage b = ElBild(d, 0);
        int rechts = -1;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (qGray(b.pixel(x, y)) < 40)
                    rechts = std::max(rechts, x);
        return rechts;
    };
    const int links = rechtsAussen(taLinks), mitte = rechtsAussen(taMitte), rechts = rechtsAussen(taRechts);
    EXPECT_LT(links, mitte);
    EXPECT_LT(mitte, rechts);
    const QFontMetrics fm(d.Schrift);
    EXPECT_LE(rechts, d.width() - d.Rand() - fm.horizontalAdvance(QLatin1Char('I')));
}

TEST(NumDisplay, DialogMapsTheAlignmentBothWays)
{
    SkriptDialog dlg;
    struct Fall {
        TAusrichtung satz;
        int zeile;
        int neueZeile;
        TAusrichtung neu;
    };
    // Rows 0, 1 and 2 stand for left, centre and right. Across the three cases each alignment is
    // once the stored one and once the chosen one, so both directions of the mapping are covered.
    const Fall faelle[] = {{taLinks, 0, 2, taRechts}, {taRechts, 2, 1, taMitte}, {taMitte, 1, 0, taLinks}};
    for (const Fall& f : faelle) {
        TTDisplay d;
        d.Ausrichtung = f.satz;
        int gezeigt = -1;
        dlg.Skript(
            [&](TPropSheet& s) {
                auto* z = SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Ausrichtung"));
                ASSERT_NE(z, nullptr);
                // The row has to be read before it is changed; -1 would remain if the script never
                // ran.
                gezeigt = z->ItemIndex();
                z->SetItemIndex(f.neueZeile);
            },
            true);
        d.ShowDlg();
        EXPECT_EQ(gezeigt, f.zeile);
        EXPECT_EQ(d.Ausrichtung, f.neu);
        EXPECT_EQ(dlg.helpContext, 18042);
    }
}

TEST(NumDisplay, RecordsRoundTripInEveryClass)
{
    TNumDisplay n;
    n.AutoRange = true;
    n.setEinheit(QStringLiteral("°C"));
    n.AnzeigeFormat.Options = TFormatOption::Fixed | TFormatOption::NoZero;
    n.fVorkomma = 4;
    n.SchriftFarbe = qRgb(1, 2, 3);
    n.Ausrichtung = taRechts;
    TLEDDisplay l;
    l.IntA = 1;
    l.IntD = -7;
    TTDisplay t;
    t.resize(90, 40);
    for (TNumDisplay* a : std::initializer_list<TNumDisplay*>{&n, &l, &t}) {
        const QByteArray satz = ElRecord([&](TWriter& w) { a->WriteToStream(w); });
        // The first byte tells the classes apart for the reader of the corpus: 1, 2 or 3, followed
        // by the version 47.
        FuzzKorpusAblegen("wertanzeigen", QByteArray(1, char(a == &n ? 1 : a == &l ? 2 : 3)) + char(47) + satz);
        // The copy has to be of the same class as the original, or the record would not fit. The
        // cast gives the branches a common pointer type.
        std::unique_ptr<TNumDisplay> b(a == &n ? new TNumDisplay
                                       : a == &l ? static_cast<TNumDisplay*>(new TLEDDisplay) : new TTDisplay);
        ASSERT_TRUE(ElRead(satz, [&](TReader& r) { b->ReadFromStream(r, 47); })) << a->KlassenName().toStdString();
        EXPECT_EQ(ElRecord([&](TWriter& w) { b->WriteToStream(w); }), satz) << a->KlassenName().toStdString();
        EXPECT_EQ(b->size(), a->size());
    }
}

TEST(NumDisplay, OlderRecordsAndDamage)
{
    // Builds both layouts from the same middle part. The older one has a different head and ends
    // after width and height, while the newer one goes on with the format and the alignment; the
    // alignment argument is therefore ignored if neu is false.
    const auto satz = [](int ausrichtung, bool neu) {
        return ElRecord([&](TWriter& w) {
            TNumDisplay d;
            if (neu)
                d.TFP_Element::WriteToStream(w);
            else
                AlterElementSatz(w, 39, 160, 32);
            RohShortStringSchreiben(w, QStringLiteral("Courier"), 31);
            RohInt16Schreiben(w, -14);
            RohByteSchreiben(w, 2);
            RohInt32Schreiben(w, -1); // a system colour: not applied
            // The lowest byte is red, so 0x0000FF is read as pure red for the background.
            RohInt32Schreiben(w, 0x0000FF);
            RohByteSchreiben(w, 0);
            RohShortStringSchreiben(w, QStringLiteral("bar"), 255);
            RohByteSchreiben(w, 1); // Fixed
            RohInt16Schreiben(w, 3);
            RohInt16Schreiben(w, 1);
            RohInt16Schreiben(w, 120);
            RohInt16Schreiben(w, 30);
            if (neu) {
                d.AnzeigeFormat.WriteToStream(w);
                w.WriteInteger(int32_t(ausrichtung));
            }
        });
    };
    TNumDisplay alt;
    ASSERT_TRUE(ElRead(satz(0, false), [&](TReader& r) { alt.ReadFromStream(r, 39); }));
    // The older record has no format part, so the digits 3 and 1 and the Fixed option are carried
    // over into AnzeigeFormat.
    EXPECT_EQ(alt.AnzeigeFormat.VK, 3);
    EXPECT_EQ(alt.AnzeigeFormat.NK, 1);
    EXPECT_TRUE(alt.AnzeigeFormat.Options.contains(TFormatOption::Fixed));
    EXPECT_EQ(alt.SchriftFarbe, qRgb(0, 0, 0));
    EXPECT_EQ(alt.HintergrundFarbe(), qRgb(0xFF, 0, 0));
    EXPECT_EQ(alt.getEinheit(), QStringLiteral("bar"));
    EXPECT_TRUE(alt.Schrift.italic());
    // The size behind the text fields, 120 x 30, wins over the 160 x 32 in the head.
    EXPECT_EQ(alt.size(), QSize(120, 30));

    TNumDisplay kaputt;
    try {
        // Everything before the alignment is valid, so only the 3 can be the cause of the error.
        ElRead(satz(3, true), [&](TReader& r) { kaputt.ReadFromStream(r, 47); });
        ADD_FAILURE() << "alignment 3";
    } catch (const EReadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TNumDisplay"))) << e.what();
    }
}

} // namespace
