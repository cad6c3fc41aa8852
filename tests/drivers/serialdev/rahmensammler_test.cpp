#include "drivers/serialdev/rahmensammler.h"

#include "drivers/serialdev/p500.h"

#include "tests/drivers/serialdev/board_testhelper.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using serialkit::FakeDevice;

namespace {

// Everything the assembler makes of `bytes`: each frame as hex, a refusal as "-".
std::vector<std::string> rahmen(const TRahmenForm& form, const QByteArray& bytes)
{
    TRahmenSammler s(form);
    std::vector<std::string> r;
    for (char c : bytes) {
        const TSammelStand st = s.Byte(uint8_t(c));
        if (st == TSammelStand::Fertig)
            r.push_back(QByteArray(reinterpret_cast<const char*>(s.Daten()), s.Anzahl()).toHex().toStdString());
        else if (st == TSammelStand::Verworfen)
            r.push_back("-");
    }
    return r;
}

TRahmenForm zeilen(int kapazitaet) { return TRahmenForm{kapazitaet, 0, -1, '\r', '\n'}; }

TEST(RahmenSammler, CutsByEndLengthAndMarkers)
{
    using V = std::vector<std::string>;
    const TRahmenForm dle{64, 0, -1, 0x03, -1, 0x10};
    const TRahmenForm wetter{8, 8, 0x02, 0x03, -1, -1, 0x7F};
    const struct {
        const char* fall;
        TRahmenForm form;
        QByteArray bytes;
        V erwartet;
    } faelle[] = {
        {"CR, LF and CR LF end lines; empty lines are none", zeilen(16), "a\rb\nc\r\n\r\nd", V{"61", "62", "63"}},
        {"fixed length, surplus starts the next", TRahmenForm{17, 3}, QByteArray::fromHex("0102030405"), V{"010203"}},
        {"escaped end is data", dle, QByteArray::fromHex("0201100304 03"), V{"02010304"}},
        {"escaped escape, then the end ends", dle, QByteArray::fromHex("02011010 03 0205 03"), V{"020110", "0205"}},
        {"start byte inside is data, top bits cleared", wetter, QByteArray::fromHex("ff 02 7f 01 82 03 04 0f 03"), V{"027f010203040f03"}},
        {"a cut frame is searched again from its next start", wetter,
         QByteArray::fromHex("02 01 05 02 01 05 23 00 00 00 03"), V{"-", "0201052300000003"}},
        {"a fixed-length frame without its end is refused", wetter, QByteArray::fromHex("02 01 05 23 00 00 00 04"), V{"-"}},
        {"an end before the last byte is data there", wetter, QByteArray::fromHex("02 01 03 23 00 00 00 03"), V{"0201032300000003"}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(rahmen(f.form, f.bytes), f.erwartet) << f.fall;
}

// A sender without line ends: the line is dropped once when it outgrows the capacity, nothing
// more until its end, and the next line is whole again.
TEST(RahmenSammler, OverlongLineIsDroppedOnceAndBounded)
{
    const QByteArray lang(10000, 'x');
    EXPECT_EQ(rahmen(zeilen(64), lang + "\r12\r"), (std::vector<std::string>{"-", "3132"}));
    TRahmenSammler s(zeilen(64));
    for (char c : lang)
        s.Byte(uint8_t(c));
    EXPECT_LE(s.Anzahl(), 64);
}

// Line noise through every form: nothing outgrows the capacity, and every frame that completes
// has the shape its form promises.
TEST(RahmenSammler, NoiseNeverBreaksTheFormsPromise)
{
    const TRahmenForm formen[] = {
        zeilen(32), TRahmenForm{17, 17}, TRahmenForm{8, 8, 0x02, 0x03, -1, -1, 0x7F},
        TRahmenForm{64, 0, -1, 0x03, -1, 0x10},
    };
    std::mt19937 zufall(85);
    for (const auto& form : formen) {
        TRahmenSammler s(form);
        int fertig = 0;
        for (int i = 0; i < 20000; ++i) {
            // Mostly the forms' own control bytes, so frames do complete.
            const uint8_t b = uint8_t(zufall() % 3 ? zufall() % 20 : zufall());
            const TSammelStand st = s.Byte(b);
            ASSERT_LE(s.Anzahl(), form.Kapazitaet);
            if (st != TSammelStand::Fertig)
                continue;
            ++fertig;
            if (form.Laenge > 0) {
                ASSERT_EQ(s.Anzahl(), form.Laenge);
            } else {
                ASSERT_GT(s.Anzahl(), 0);
            }
            if (form.Start >= 0) {
                EXPECT_EQ(s.Daten()[0], form.Start);
                EXPECT_EQ(s.Daten()[s.Anzahl() - 1], form.Ende1);
            }
        }
        EXPECT_GT(fertig, 0);
    }
}

TEST(RahmenSammler, HexFields)
{
    EXPECT_EQ(HexWort(reinterpret_cast<const uint8_t*>("FF38")), uint16_t(0xFF38));
    EXPECT_EQ(HexWort(reinterpret_cast<const uint8_t*>("0a1b")), uint16_t(0x0A1B));
    EXPECT_EQ(HexWort(reinterpret_cast<const uint8_t*>("0G1B")), std::nullopt);
}

// A receiver's answer is a number as a whole or none: a number text with anything in it or after
// it is dropped and counted, and the pin keeps its value (never the digits before the garbage).
TEST_F(BoardTest, ReceiversTakeWholeNumbersOnly)
{
    const struct {
        const char* klasse;
        QByteArray zeile;
        std::optional<double> wert; // nothing: dropped, the pin stays at 23.5
    } faelle[] = {
        {"TP500", "2x.5\r\n", std::nullopt},
        {"TP500", "12.5V\r\n", std::nullopt},
        {"TP500", "0x10\r\n", std::nullopt},
        {"TP500", " -3.5 \r\n", -3.5},
        {"TUserInterface", "2x.5\r\n", std::nullopt},
        {"TUserInterface", "4,5\r\n", std::nullopt},
        {"TUserInterface", "1e3\r\n", 1000.0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse + std::string(" ") + f.zeile.toStdString());
        dev = std::make_unique<FakeDevice>(box.pty(Com));
        auto& t = erzeuge<TSerialInterface>(f.klasse);
        start();
        treiber->MachEsJetzt(); // the start flushes what waited
        dev->send("23.5\n");
        ASSERT_TRUE(schritteBis([&] { return eingang(0) == 23.5; }));
        // The thermometer takes a line only as the answer to its next request.
        clock.clock.advanceMs(TP500::AnfrageMs);
        const qsizetype gefragt = dev->received().size();
        ASSERT_TRUE(schritteBis([&] { return f.klasse != std::string_view("TP500") || dev->received().size() > gefragt; }));
        dev->send(f.zeile);
        ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten > 0 || eingang(0) != 23.5; }));
        EXPECT_EQ(eingang(0), f.wert.value_or(23.5));
        EXPECT_EQ(t.VerworfeneAntworten, f.wert ? 0 : 1);
        treiber->SimStop();
        treiber.reset();
    }
}

} // namespace
