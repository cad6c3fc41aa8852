/*
 * Checks the lamp element TPLampe: how the applied voltage turns Farbe into the colour its inner
 * Lampe widget shows, and how the element is stored, read back and edited in its dialog. A voltage
 * goes in through SetIstSpannung, and the tests call NaechstesBild before they look at the
 * resulting colour. Records are either written by the element itself or put together field by
 * field in plampeRecord, so that old and damaged ones can be fed to ReadFromStream. The dialog
 * test runs a script that fills in rows while ShowDlg is open.
 */
#include "panel/elements/plampe.h"

#include "elements_testsupport.h"
#include "panel/elements/iagaloled.h"
#include "panel/storedcolor.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QRgb plampeTestHex(uint32_t rgb) { return qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

TEST(PLampe, ColourFollowsTheVoltage)
{
    // With 5 V rated, 2.5 V halves each part of 0x804020, while 2 V gives the same colour as 0 V,
    // three tenths of it. Above the rated voltage one amount is added to each part, at most what
    // the largest part lacks to 255: here 255 - 128 = 127. At 7.5 V half of that, rounded to 64,
    // turns 80 40 20 into C0 80 60. The sign does not matter, and the voltage is limited to 10 V.
    const std::pair<long double, uint32_t> faelle[] = {
        {0.0L, 0x26130A}, {2.0L, 0x26130A}, {2.5L, 0x402010},  {5.0L, 0x804020},
        {7.5L, 0xC08060}, {10.0L, 0xFFBF9F}, {12.0L, 0xFFBF9F}, {-7.5L, 0xC08060},
    };
    for (const auto& [u, farbe] : faelle) {
        TPLampe l;
        l.Farbe = plampeTestHex(0x804020);
        l.SetIstSpannung(3.0L); // any other voltage first, so 0 V is applied too
        NaechstesBild();
        l.SetIstSpannung(u);
        NaechstesBild();
        EXPECT_EQ(l.Lampe->LedPlasticColor(), plampeTestHex(farbe)) << double(u);
        EXPECT_TRUE(l.Eingeschaltet());
        EXPECT_TRUE(l.Lampe->LedOn());
        EXPECT_EQ(l.IstSpannung(), std::min(std::fabs(u), 10.0L));
    }
}

TEST(PLampe, SameVoltageTwiceChangesNothing)
{
    TPLampe l;
    l.Farbe = plampeTestHex(0x804020);
    l.SetIstSpannung(5.0L);
    NaechstesBild();
    // The new Farbe would show as black if the second, equal voltage were worked out again, so the
    // old colour proves that the call was skipped.
    l.Farbe = plampeTestHex(0x000000);
    l.SetIstSpannung(5.0L);
    NaechstesBild();
    EXPECT_EQ(l.Lampe->LedPlasticColor(), plampeTestHex(0x804020));
}

TEST(PLampe, FullPartLeavesNoHeadroom)
{
    TPLampe l;
    // The red part is already 255, so nothing can be added to any part and twice the rated voltage
    // shows the plain colour.
    l.Farbe = plampeTestHex(0xFF4020);
    l.SetIstSpannung(10.0L);
    NaechstesBild();
    EXPECT_EQ(l.Lampe->LedPlasticColor(), plampeTestHex(0xFF4020));
}

TEST(PLampe, RatedVoltageMustBePositive)
{
    TPLampe l;
    l.SetNennSpannung(0.0L);
    l.SetNennSpannung(-3.0L);
    l.SetNennSpannung(std::numeric_limits<long double>::quiet_NaN());
    l.SetNennSpannung(std::numeric_limits<long double>::infinity());
    // This value is finite in an 80-bit long double but beyond the range of a double, and it is
    // refused like infinity.
    l.SetNennSpannung(1e4000L);
    EXPECT_EQ(l.NennSpannung(), 5.0L);
    l.SetNennSpannung(12.0L);
    EXPECT_EQ(l.NennSpannung(), 12.0L);
    // No NaechstesBild is needed here: a new rated voltage shows Farbe at once.
    EXPECT_EQ(l.Lampe->LedPlasticColor(), l.Farbe) << "shown at its rated voltage";
    // A voltage that is not a number counts as none.
    l.SetIstSpannung(std::numeric_limits<long double>::quiet_NaN());
    NaechstesBild();
    EXPECT_EQ(l.IstSpannung(), 0.0L);
    l.SetIstSpannung(std::numeric_limits<long double>::infinity());
    NaechstesBild();
    EXPECT_EQ(l.IstSpannung(), 24.0L) << "limited to twice the rated voltage";
}

TEST(PLampe, DefaultsAndAlignment)
{
    TPLampe l;
    EXPECT_EQ(l.size(), QSize(32, 32));
    EXPECT_EQ(l.Hint(), QStringLiteral("Plastiklampe"));
    EXPECT_EQ(l.Farbe, qRgb(255, 0, 0));
    EXPECT_EQ(l.Lampe->LedPlasticDepth(), 1);
    EXPECT_FALSE(l.Lampe->isEnabled());
    l.SetBounds(0, 0, 50, 40);
    EXPECT_EQ(l.Lampe->geometry(), QRect(0, 0, 50, 40));
    // The language has to be switched before the lamp is built, as the hint is expected from a
    // freshly made element.
    ElSprache en(1);
    EXPECT_EQ(TPLampe().Hint(), QStringLiteral("Plastic lamp"));
}

TEST(PLampe, RecordRoundTrip)
{
    TPLampe a;
    a.resize(60, 44);
    a.Farbe = qRgb(10, 20, 30);
    a.Lampe->SetLedClass(ialcTrapezium);
    a.Lampe->SetAngle(-900);
    a.Lampe->SetOuterBorderDepth(4);
    a.Lampe->SetOuterBorderStyle(iablsUp);
    a.SetNennSpannung(24.0L);
    const QByteArray data = ElRecord([&](TWriter& w) { a.WriteToStream(w); });

    TPLampe b;
    ASSERT_TRUE(ElRead(data, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.size(), QSize(60, 44));
    EXPECT_EQ(b.Farbe, a.Farbe);
    EXPECT_EQ(b.Lampe->LedClass(), ialcTrapezium);
    EXPECT_EQ(b.Lampe->Angle(), -900);
    EXPECT_EQ(b.Lampe->OuterBorderDepth(), 4);
    EXPECT_EQ(b.Lampe->OuterBorderStyle(), iablsUp);
    EXPECT_EQ(b.NennSpannung(), 24.0L);
    // The lit colour is not the default red, so reading must also pass the new Farbe on to the
    // inner widget.
    EXPECT_EQ(b.Lampe->LedPlasticColor(), a.Farbe);
    EXPECT_EQ(b.Lampe->geometry(), QRect(0, 0, 60, 44)) << "aligned again";
}

// The lamp's part of a record after a base record of version 2 (position and transparency only).
QByteArray plampeRecord(int32_t breite, uint8_t form, uint8_t stil, int32_t rand, bool mitSpannung)
{
    // The order of the writes is the record format. The height is fixed at 20, and without
    // mitSpannung the record ends before the rated voltage.
    return ElRecord([&](TWriter& w) {
        w.WriteInteger(int32_t(0));
        w.WriteBoolean(false);
        w.WriteInteger(breite);
        w.WriteInteger(int32_t(20));
        // The colour is four raw bytes, low byte first, with red in the low byte: 0x102030 reads
        // back as qRgb(0x30, 0x20, 0x10).
        const int32_t f = qToLittleEndian(int32_t(0x102030));
        w.Write(&f, 4);
        w.Write(&form, 1);
        w.WriteInteger(int32_t(0));
        w.WriteInteger(rand);
        w.Write(&stil, 1);
        if (mitSpannung)
            w.WriteFloat(12.0L);
    });
}

TEST(PLampe, OldRecordKeepsFiveVolts)
{
    TPLampe l;
    ASSERT_TRUE(ElRead(plampeRecord(30, 1, 2, 3, false), [&](TReader& r) { l.ReadFromStream(r, 2); }));
    EXPECT_EQ(l.NennSpannung(), 5.0L);
    EXPECT_EQ(l.Lampe->LedClass(), ialcRound);
    EXPECT_EQ(l.Lampe->OuterBorderStyle(), iablsNone);
    EXPECT_EQ(l.Farbe, qRgb(0x30, 0x20, 0x10));
}

TEST(PLampe, DamagedRecordsAreRefused)
{
    // Each record has one bad value: shape 6, style 3, width -1 or border -2.
    const QByteArray faelle[] = {plampeRecord(30, 6, 0, 2, true), plampeRecord(30, 0, 3, 2, true),
                                 plampeRecord(-1, 0, 0, 2, true), plampeRecord(30, 0, 0, -2, true)};
    for (const QByteArray& d : faelle) {
        TPLampe l;
        EXPECT_THROW(ElRead(d, [&](TReader& r) { l.ReadFromStream(r, 2); }), EReadError);
        // The exception leaves ReadFromStream early, yet a later resize must still carry the inner
        // widget along.
        l.SetBounds(0, 0, 40, 40);
        EXPECT_EQ(l.Lampe->size(), QSize(40, 40)) << "still aligned after a refused record";
    }
}

TEST(PLampe, SizeIsKeptToTheElementMaximum)
{
    // The lamp's two pictures take its size: a record of a few bytes must not ask for gigabytes.
    for (int32_t breite : {30000, 1 << 20}) {
        TPLampe l;
        ASSERT_TRUE(ElRead(plampeRecord(breite, 0, 0, 2, false), [&](TReader& r) { l.ReadFromStream(r, 2); }));
        EXPECT_EQ(l.size(), QSize(MaxElementGroesse, 20)) << breite;
        EXPECT_EQ(l.Lampe->width(), MaxElementGroesse);
    }
}

TEST(PLampe, Dialog)
{
    SkriptDialog d;
    TPLampe l;
    l.FUserEdit = true;
    d.Skript(
        [](TPropSheet& s) {
            // The decimal comma is accepted: "12,5" becomes 12.5 V.
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Spannung [V]"))->SetText(QStringLiteral("12,5"));
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Form"))->SetItemIndex(2);
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Drehung"))->SetItemIndex(3);
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Stil"))->SetItemIndex(0);
            SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Breite"))->SetValue(5);
        },
        true);
    EXPECT_EQ(l.ShowDlg(), 1);
    EXPECT_EQ(d.helpContext, 18015);
    EXPECT_EQ(d.caption, QStringLiteral("Plastiklampe"));
    EXPECT_EQ(l.NennSpannung(), 12.5L);
    EXPECT_EQ(l.Lampe->LedClass(), ialcRomb);
    // Rotation index 3 stands for 2700, which is kept as the equal turn of -900.
    EXPECT_EQ(l.Lampe->Angle(), 2700 - 3600);
    EXPECT_EQ(l.Lampe->OuterBorderStyle(), iablsUp);
    EXPECT_EQ(l.Lampe->OuterBorderDepth(), 5);
    EXPECT_EQ(l.Lampe->LedPlasticColor(), l.Farbe);

    // A turned lamp shows its rotation index; a rated voltage of 0 keeps the old one.
    d.Skript(
        [](TPropSheet& s) {
            EXPECT_EQ(SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Drehung"))->ItemIndex(), 3);
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Spannung [V]"))->SetText(QStringLiteral("0"));
        },
        true);
    l.ShowDlg();
    EXPECT_EQ(l.NennSpannung(), 12.5L);
}

} // namespace
