/*
 * Checks three decoders: an address decoder that selects a range, a BCD decoder with ten outputs
 * and a seven-segment decoder. The truth tables are run through for every input value of the
 * tested width, including codes that are not digits. For the address decoder the settings dialog
 * is operated by a script that runs inside ShowDlg, and the stored record is compared byte by
 * byte. The dialog test changes global state, the script and the running flag, and has to put both
 * back.
 */
#include "components/logic/dekoder.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "logik2_testhelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

TEST(Adressdekoder, SelectsItsRangeOnly)
{
    TBTAdressdekoder a;
    EXPECT_EQ(a.getBusType(), Bus8);
    EXPECT_EQ(a.EingangsAnz(), 8);
    EXPECT_EQ(a.A_Pin[0]->Text.str(), QStringLiteral("CS"));
    EXPECT_EQ(a.E_Pin[7]->Text.str(), QStringLiteral("A7"));
    a.LoAddress = 0x10;
    a.HiAddress = 0x1F;
    TLogikPruefstand s;
    const auto adr = s.Quellen(a, 0, 8);
    // Both ends belong to the range: 0x10 and 0x1F select, 0x0F and 0x20 do not.
    for (uint32_t v = 0; v < 256; ++v) {
        TLogikPruefstand::Wort(adr, v);
        a.Simuliere();
        EXPECT_EQ(TLogikPruefstand::Hoch(a, 0), v >= 16 && v <= 31) << v;
    }
    // An empty range selects nothing.
    a.LoAddress = 0x20;
    a.HiAddress = 0x10;
    // 0x18 lies between the two swapped limits, so a decoder that put them in order by itself
    // would wrongly select here.
    TLogikPruefstand::Wort(adr, 0x18);
    a.Simuliere();
    EXPECT_FALSE(TLogikPruefstand::Hoch(a, 0));
}

TEST(Adressdekoder, DialogAndHint)
{
    auto* dlg = dynamic_cast<TScriptedPropDialog*>(Default_Dlg);
    // Must stop the test on failure, since the pointer is used right below.
    ASSERT_NE(dlg, nullptr);
    TBTAdressdekoder a;
    a.setName(QStringLiteral("Chip"));
    a.LoAddress = 0x10;
    a.HiAddress = 0xAB;

    for (bool lauf : {false, true}) {
        SimLaeuft = lauf;
        QStringList namen;
        // The script captures namen by reference, which lives only for one round of the loop. It
        // must be replaced or cleared before a dialog is shown after that.
        dlg->Script = [&](TScriptedPropDialog& d) {
            for (const auto& row : d.PropScrollBox().PropList)
                namen << row->Name;
            for (const auto& row : d.PropScrollBox().PropList) {
                if (auto* r = dynamic_cast<TRangeProp*>(row.get())) {
                    // The limits appear with four hex digits even on an 8-bit bus, and lower-case
                    // digits are accepted as input.
                    EXPECT_EQ(r->VonText(), QStringLiteral("0010"));
                    EXPECT_EQ(r->BisText(), QStringLiteral("00AB"));
                    r->SetVonText(QStringLiteral("c000"));
                    r->SetBisText(QStringLiteral("CFFF"));
                } else if (auto* c = dynamic_cast<TComboProp*>(row.get())) {
                    // The enum value serves as the list index, so the entries of the combo box
                    // must keep the order of the bus types.
                    c->SetItemIndex(Bus16);
                }
            }
            return 1;
        };
        EXPECT_EQ(a.ShowDlg(), 1);
        EXPECT_EQ(dlg->ShownCaption, QStringLiteral("Chip"));
        EXPECT_EQ(a.LoAddress, 0xC000u);
        EXPECT_EQ(a.HiAddress, 0xCFFFu);
        if (lauf) {
            // During a run only the range is offered, and the width stays.
            EXPECT_EQ(namen.size(), 1) << namen.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(a.getBusType(), Bus8);
        } else {
            EXPECT_EQ(namen.size(), 5) << namen.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(namen.at(1), Translate(QStringLiteral("Adressbereich")) + QStringLiteral(" [hex]"));
            EXPECT_EQ(a.getBusType(), Bus16);
            EXPECT_EQ(a.EingangsAnz(), 16);
            // The second round expects to begin with 8 bits again; the range is put back below for
            // the same reason.
            a.setBusType(Bus8);
        }
        a.LoAddress = 0x10;
        a.HiAddress = 0xAB;
    }
    SimLaeuft = false;

    // Cancel changes nothing.
    dlg->Script = [](TScriptedPropDialog& d) {
        for (const auto& row : d.PropScrollBox().PropList)
            if (auto* r = dynamic_cast<TRangeProp*>(row.get()))
                r->SetVonText(QStringLiteral("FFFF"));
        // Any edit made before a return value of 2 must be dropped, so the lower limit is still
        // 0x10 afterwards and the hint text shows the old range.
        return 2;
    };
    EXPECT_EQ(a.ShowDlg(), 2);
    EXPECT_EQ(a.LoAddress, 0x10u);
    dlg->Script = nullptr;

    EXPECT_TRUE(a.HintText().endsWith(QStringLiteral("\rh0010 - h00AB"))) << a.HintText().toStdString();
}

TEST(Adressdekoder, RangeTravelsUntaggedAfterTheRecord)
{
    TBTAdressdekoder a;
    a.setBusType(Bus4);
    // Wider than a 4-bit bus can address, on purpose: the limits are stored and read back in full,
    // not cut to the bus width.
    a.LoAddress = 0x12345678;
    a.HiAddress = 0xCAFE;
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    {
        TWriter w(buf);
        a.WriteToStream(w);
    }
    const QByteArray bytes = buf.data();
    ASSERT_GE(bytes.size(), 8);
    // Two 32-bit values with the low byte first, lower limit before upper: 0x12345678 gives 78 56
    // 34 12 and 0xCAFE gives FE CA 00 00.
    EXPECT_EQ(bytes.right(8), QByteArray::fromHex("78563412FECA0000"));

    buf.seek(0);
    TBTAdressdekoder b;
    {
        TReader r(buf);
        b.ReadFromStream(r, 47);
    }
    EXPECT_EQ(b.getBusType(), Bus4);
    EXPECT_EQ(b.LoAddress, 0x12345678u);
    EXPECT_EQ(b.HiAddress, 0xCAFEu);
    // The reader must end exactly behind the range; stopping early or reading on would displace
    // whatever follows in a file.
    EXPECT_EQ(buf.pos(), bytes.size());
}

TEST(BCDDekoder, OneOfTen)
{
    TBTBCDDekoder b;
    EXPECT_EQ(b.AusgangsAnz(), 10);
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).Text.str(), QStringLiteral("D0"));
    EXPECT_EQ(b.E_Pin[3]->Text.str(), QStringLiteral("B3"));
    b.Reset();
    // After a reset all ten outputs are high, a state that no input code produces.
    EXPECT_EQ(TLogikPruefstand::LiesWort(b, 10), 0x3FFu);
    TLogikPruefstand s;
    const auto ein = s.Quellen(b, 0, 4);
    for (uint32_t v = 0; v < 16; ++v) {
        TLogikPruefstand::Wort(ein, v);
        b.Simuliere();
        // Code 3 sets only D3, which reads as 1 << 3 = 8. Codes 10 to 15 are not decimal digits
        // and leave every output low.
        EXPECT_EQ(TLogikPruefstand::LiesWort(b, 10), v < 10 ? 1u << v : 0u) << v;
    }
}

TEST(Seg7Decoder, SegmentTable)
{
    TBTSeg7Decoder d;
    EXPECT_EQ(TLogikPruefstand::Oben(d, 0).Text.str(), QStringLiteral("a"));
    EXPECT_EQ(TLogikPruefstand::Oben(d, 6).Text.str(), QStringLiteral("g"));
    // Segments a..g of 0..9 as the digits are usually drawn.
    const char* const ziffern[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    d.Reset();
    EXPECT_EQ(TLogikPruefstand::LiesWort(d, 7), 0x7Fu);
    TLogikPruefstand s;
    const auto ein = s.Quellen(d, 0, 4);
    for (uint32_t v = 0; v < 16; ++v) {
        // Builds the expected pattern from the segment letters, with "a" as bit 0: digit 1 is
        // "bc", so bits 1 and 2 give 6. Codes from 10 on keep 0, a dark display.
        uint32_t erwartet = 0;
        if (v < 10)
            for (const char* c = ziffern[v]; *c; ++c)
                erwartet |= 1u << (*c - 'a');
        TLogikPruefstand::Wort(ein, v);
        d.Simuliere();
        EXPECT_EQ(TLogikPruefstand::LiesWort(d, 7), erwartet) << v;
    }
    // The same code again writes nothing.
    TLogikPruefstand::Oben(d, 0).Value = 1.0L;
    // The loop ended with code 15, for which segment a is low. The value set by hand survives only
    // if an unchanged code skips the output.
    d.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(d, 0).Value, 1.0L);
}

} // namespace
