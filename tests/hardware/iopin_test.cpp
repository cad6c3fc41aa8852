/*
 * Checks how a TPin takes in a value, holds it and gives it out again. A value set through
 * SetStatus can pass through a history, whose median GetStatus returns, while a raw converter word
 * is scaled between the pin's two ends and goes straight to the held status. A change raises a
 * flag that reading clears, and a second one that belongs to the owner. The later tests stream a
 * pin as a record and read back current, older and broken ones, told apart by a version in the
 * name field.
 */
#include "hardware/iopin.h"
#include "tests/core/streambytes_testhelper.h"

#include "base/typedstream.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

struct HistoryCase {
    int historyLen;
    std::vector<long double> values;
    long double expected;
};

TEST(TPinTest, HistoryGivesMedianFromThreeEntries)
{
    const HistoryCase cases[] = {
        {0, {1, 9, 2, 8, 4}, 4},       // no history: the last value
        {5, {1, 9, 2, 8, 3}, 3},       // sorted 1 2 3 8 9, element 2
        {2, {1, 9}, 9},                // two entries: the last value
        {5, {7}, 7},                   // filled with the first value
        {3, {5, 1, 9, 100, 101}, 100}, // only the last three count
        {4, {4, 1, 3, 2}, 3},          // even count: element count div 2 of 1 2 3 4
    };
    for (const HistoryCase& c : cases) {
        TPin pin;
        pin.HistoryLen = c.historyLen;
        for (long double v : c.values)
            pin.SetStatus(v);
        EXPECT_EQ(pin.GetStatus(), c.expected) << "HistoryLen " << c.historyLen;
        // The size matches from the first value on, because that value fills every slot: the case
        // with a single 7 ends with five entries.
        EXPECT_EQ(pin.StatusHistory.size(), size_t(c.historyLen));
        if (c.historyLen > 0) {
            EXPECT_EQ(pin.StatusHistory.front(), c.values.back()); // newest first
        }
    }
}

TEST(TPinTest, ShorterHistoryKeepsNewestAndNanStaysOrdered)
{
    TPin pin;
    pin.HistoryLen = 5;
    for (long double v : {1.0L, 2.0L, 3.0L, 4.0L, 5.0L})
        pin.SetStatus(v);
    // The shorter length takes effect with the next SetStatus: 5 4 3 2 1 becomes 6 5, and with two
    // entries the newest value counts.
    pin.HistoryLen = 2;
    pin.SetStatus(6);
    EXPECT_EQ(pin.StatusHistory.size(), 2u);
    EXPECT_EQ(pin.GetStatus(), 6);

    TPin nan;
    // The history goes from 1 1 1 to 2 NaN 1. A plain less-than gives no valid order once a NaN is
    // among the values, so the sort has to place it at the end for element 1 to be 2.
    nan.HistoryLen = 3;
    nan.SetStatus(1);
    nan.SetStatus(std::numeric_limits<long double>::quiet_NaN());
    nan.SetStatus(2);
    EXPECT_EQ(nan.GetStatus(), 2); // 1 2 NaN
}

TEST(TPinTest, ChangeFlag)
{
    TPin pin;
    pin.SetStatus(3);
    // getStatusChanged clears the flag as it reads it, so a second call in a row gives false.
    EXPECT_TRUE(pin.getStatusChanged());
    EXPECT_FALSE(pin.getStatusChanged());
    pin.SetStatus(3);
    EXPECT_FALSE(pin.fStatusChanged) << "the value held does not count as a change";
    pin.fStatusChanged = true;
    pin.SetStatus(3);
    EXPECT_TRUE(pin.fStatusChanged) << "the flag is left as it was";
    pin.getStatusChanged();
    // NaN != 3 is true in C++, so a plain inequality test in SetStatus would raise the flag here.
    pin.SetStatus(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_FALSE(pin.getStatusChanged()) << "a NaN compares as equal";
}

// The owner's flag goes up whenever the level may have changed, and only then for a plain pin:
// a driver that watches pins for edges looks at them only when it is up.
TEST(TPinTest, ChangeNoticeGoesUpWhenTheLevelMayHaveChanged)
{
    struct Fall {
        const char* was;
        int32_t historie;
        std::function<void(TPin&)> tun;
        bool gemeldet;
    };
    // With a history even the held value counts, as a new entry can move the median. assign counts
    // too, although it leaves the status itself alone.
    const Fall faelle[] = {
        {"the value held", 0, [](TPin& p) { p.SetStatus(3); }, false},
        {"a new value", 0, [](TPin& p) { p.SetStatus(4); }, true},
        {"a NaN", 0, [](TPin& p) { p.SetStatus(std::numeric_limits<long double>::quiet_NaN()); }, false},
        {"a converter word of the value held", 0, [](TPin& p) { p.setWandlerWert(p.getWandlerWert()); }, false},
        {"a converter word of another value", 0, [](TPin& p) { p.setWandlerWert(0); }, true},
        {"the value held into a history", 3, [](TPin& p) { p.SetStatus(3); }, true},
        {"a history cleared", 3, [](TPin& p) { p.ClearHistory(); }, true},
        {"settings taken from another pin", 0, [](TPin& p) { p.assign(TPin()); }, true},
        {"the value read", 0, [](TPin& p) { (void)p.GetStatus(); (void)p.getBoolStatus(); }, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        TPin pin;
        pin.HighValue = 1023; // one word per unit: 3 is a word of its own
        pin.ADHighValue = 1023;
        pin.HistoryLen = f.historie;
        // Set before the owner's flag is attached, so this first change does not reach gemeldet.
        pin.SetStatus(3);
        bool gemeldet = false;
        pin.Aenderungsmeldung = &gemeldet;
        f.tun(pin);
        EXPECT_EQ(gemeldet, f.gemeldet);
    }
}

TEST(TPinTest, BoolStatusOfUnwiredDigitalOutput)
{
    std::unique_ptr<TPin> pin(TPin::CreateDigital());
    pin->Direction = pdOutput;
    // An output with nothing connected reads as high even while it holds 0; once connected, or as
    // an input, it goes by the held value.
    pin->SetStatus(0);
    EXPECT_TRUE(pin->getBoolStatus());
    pin->angeschlossen = true;
    EXPECT_FALSE(pin->getBoolStatus());
    pin->Direction = pdInput;
    pin->angeschlossen = false;
    EXPECT_FALSE(pin->getBoolStatus());
    pin->setBoolStatus(true);
    EXPECT_EQ(pin->GetStatus(), 5.0L);
}

struct WandlerCase {
    long double low, high;
    uint16_t adLow, adHigh;
    long double value;
    uint16_t word;
};

TEST(TPinTest, ConverterWords)
{
    // The word is adLow + (value - low) / (high - low) * (adHigh - adLow), rounded and kept
    // between the two end words. 12 in 0..10 would give 306 and comes out as 255; -1 would give
    // -25.5 and comes out as 0.
    const WandlerCase cases[] = {
        {0, 10, 0, 255, 5, 128},  // 127.5 rounds to even
        {0, 10, 0, 255, 12, 255}, // above the range
        {0, 10, 0, 255, -1, 0},   // below
        {0, 10, 0, 255, 10, 255},
        {-5, 5, 0, 4095, 0, 2048}, // 2047.5 -> 2048
        {0, 10, 7, 7, 3, 7},       // equal words: the low end, no division by zero
        {3, 3, 0, 255, 3, 0},      // equal values: the low end
    };
    for (const WandlerCase& c : cases) {
        TPin pin;
        pin.LowValue = c.low;
        pin.HighValue = c.high;
        pin.ADLowValue = c.adLow;
        pin.ADHighValue = c.adHigh;
        pin.SetStatus(c.value);
        EXPECT_EQ(pin.getWandlerWert(), c.word) << double(c.value) << " in " << double(c.low) << ".." << double(c.high);
    }
}

TEST(TPinTest, SetWandlerWert)
{
    TPin pin;
    pin.LowValue = 0;
    pin.HighValue = 10;
    pin.ADHighValue = 255;
    pin.HistoryLen = 3;
    pin.setWandlerWert(255);
    EXPECT_EQ(pin.fStatus, 10);
    EXPECT_TRUE(pin.getStatusChanged());
    EXPECT_TRUE(pin.StatusHistory.empty()) << "converter words bypass the history";

    TPin flat;
    flat.LowValue = 2;
    flat.HighValue = 10;
    // Scaling back would divide by the span of the words, here 9 - 9 = 0, so this case needs its
    // own answer.
    flat.ADLowValue = flat.ADHighValue = 9;
    flat.setWandlerWert(100);
    EXPECT_EQ(flat.fStatus, 2) << "equal words give the low end";
}

TEST(TPinTest, StatusToByteAndLimit)
{
    // Rounds to the nearest whole number, ties to even, then keeps the low 8 bits: 255.6 gives 256
    // and so 0, -1 gives 255, and 300 - 256 leaves 44.
    const std::pair<long double, int> cases[] = {{255.6L, 0}, {2.5L, 2}, {3.5L, 4}, {-1, 255}, {300, 44}};
    for (auto [v, b] : cases) {
        TPin pin;
        pin.SetStatus(v);
        EXPECT_EQ(pin.Status_to_Byte(), b) << double(v);
    }
    EXPECT_EQ(TPin::Limit(-1, 0, 10), 0);
    EXPECT_EQ(TPin::Limit(11, 0, 10), 10);
    EXPECT_EQ(TPin::Limit(4, 0, 10), 4);
}

TEST(TPinTest, RecordRoundTripAndCaretInName)
{
    TPin src;
    src.Name = "Kanal^1";
    src.KurzName = "K1";
    src.LowValue = -2.5L;
    src.HighValue = 7.25L;
    src.Einstellbar = true;
    src.SetStatus(1.125L);
    src.ADLowValue = 10;
    src.ADHighValue = 4000;
    src.Gain = 2;
    src.Offset = 0.5L;
    src.Direction = pdOutput;
    src.InputMode = imDifferential;
    src.Polarity = ppBipolar;
    src.PinType = ptTemperature;
    for (int i = 0; i < 11; ++i)
        src.Options[size_t(i)] = i * 3 - 4;

    // Writing replaces the caret in the pin's own Name, not just in the stream, then adds ^1 as
    // the version.
    const QByteArray data = StreamBytes([&](TWriter& w) { src.writeToStream(w); });
    EXPECT_EQ(src.Name, "Kanal 1");
    ReadBytes(data, [](TReader& r) { EXPECT_EQ(r.ReadString(), "Kanal 1^1"); });

    TPin dst;
    ReadBytes(data, [&](TReader& r) { dst.readFromStream(r, true); });
    EXPECT_EQ(dst.Name, "Kanal 1");
    EXPECT_EQ(dst.KurzName, "K1");
    EXPECT_EQ(dst.LowValue, src.LowValue);
    EXPECT_EQ(dst.HighValue, src.HighValue);
    EXPECT_TRUE(dst.Einstellbar);
    EXPECT_EQ(dst.GetStatus(), 1.125L);
    EXPECT_EQ(dst.ADLowValue, 10);
    EXPECT_EQ(dst.ADHighValue, 4000);
    EXPECT_EQ(dst.Gain, 2);
    EXPECT_EQ(dst.Offset, 0.5L);
    EXPECT_EQ(dst.Direction, pdOutput);
    EXPECT_EQ(dst.InputMode, imDifferential);
    EXPECT_EQ(dst.Polarity, ppBipolar);
    EXPECT_EQ(dst.PinType, ptTemperature);
    EXPECT_EQ(dst.Options, src.Options);

    // With false the pin keeps its own names, but the reader still has to move past those in the
    // record to reach the values behind them.
    TPin keep;
    keep.Name = "Alt";
    keep.KurzName = "A";
    ReadBytes(data, [&](TReader& r) { keep.readFromStream(r, false); });
    EXPECT_EQ(keep.Name, "Alt");
    EXPECT_EQ(keep.KurzName, "A");
    EXPECT_EQ(keep.HighValue, 7.25L);
}

// Writes the short layout, which ends after the second converter word. The caller picks the
// version through nameText: without a caret it is read as version 0.
void iopinWriteOldRecord(TWriter& w, const QString& nameText)
{
    w.WriteString(nameText);
    w.WriteString("k");
    w.WriteInteger(int32_t(0));
    w.WriteInteger(int32_t(0));
    w.WriteFloat(1);
    w.WriteFloat(2);
    w.WriteBoolean(false);
    w.WriteFloat(1.5L);
    w.WriteInteger(int32_t(0));
    w.WriteInteger(int32_t(70000)); // keeps its low 16 bits
}

TEST(TPinTest, OldRecordGetsDefaults)
{
    const QByteArray data = StreamBytes([](TWriter& w) {
        iopinWriteOldRecord(w, "Alt");
        w.WriteInteger(int32_t(77)); // what follows the record
    });
    TPin pin;
    // Set away from the defaults first, so the checks below show that reading an old record resets
    // the fields it does not contain.
    pin.Gain = 9;
    pin.Direction = pdOutput;
    pin.Options.fill(5);
    ReadBytes(data, [&](TReader& r) {
        pin.readFromStream(r, true);
        // Reading must stop exactly at the end of the shorter record; looking for the newer fields
        // would use up this 77.
        EXPECT_EQ(r.ReadInteger(), 77);
    });
    EXPECT_EQ(pin.Name, "Alt");
    EXPECT_EQ(pin.Gain, 1);
    EXPECT_EQ(pin.Direction, pdInput);
    EXPECT_EQ(pin.Options[0], 0);
    EXPECT_EQ(pin.ADHighValue, uint16_t(70000 & 0xFFFF));
}

TEST(TPinTest, BadRecordsAreRefused)
{
    TPin pin;
    const QByteArray badVersion = StreamBytes([](TWriter& w) { iopinWriteOldRecord(w, "Pin^x1"); });
    ReadBytes(badVersion, [&](TReader& r) { EXPECT_THROW(pin.readFromStream(r, true), EReadError); });

    // A version-1 record whose Direction is 7.
    const QByteArray prefix = StreamBytes([&](TWriter& w) {
        w.WriteString("Pin^1");
        w.WriteString("P");
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(0));
        w.WriteFloat(0);
        w.WriteFloat(0);
        w.WriteBoolean(false);
        w.WriteFloat(0);
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(0));
        w.WriteFloat(1);
        w.WriteFloat(0);
        w.WriteInteger(int32_t(7));
    });
    ReadBytes(prefix, [&](TReader& r) { EXPECT_THROW(pin.readFromStream(r, true), EReadError); });
}

TEST(TPinTest, SplitRecordName)
{
    QString name;
    int32_t version = -1;
    SplitRecordName("^3", name, version);
    EXPECT_EQ(name, "");
    EXPECT_EQ(version, 3);
    SplitRecordName("A B^2", name, version);
    EXPECT_EQ(name, "A B");
    EXPECT_EQ(version, 2);
    // The version text here is B^2, which is not a number. writeToStream avoids this by turning a
    // caret in the name into a space.
    EXPECT_THROW(SplitRecordName("A^B^2", name, version), EReadError); // split at the first caret
    EXPECT_THROW(SplitRecordName("A^", name, version), EReadError);
    SplitRecordName("Ohne", name, version);
    EXPECT_EQ(name, "Ohne");
    // No caret means version 0, which is how a record without the newer fields is recognised.
    EXPECT_EQ(version, 0);
}

TEST(TPinTest, AssignCopiesSettingsNotState)
{
    TPin a;
    a.Name = "N";
    a.KurzName = "K";
    a.PortIndex = 2;
    a.PinIndex = 5;
    a.Gain = 3;
    a.Options[10] = 9;
    a.SetStatus(4);
    a.StringStatus = "text";
    // A fresh pin, so the 0 and the empty text below show that status and StringStatus stayed
    // behind.
    TPin b;
    b.assign(a);
    EXPECT_EQ(b.Name, "N");
    EXPECT_EQ(b.PortIndex, 2);
    EXPECT_EQ(b.PinIndex, 5);
    EXPECT_EQ(b.Gain, 3);
    EXPECT_EQ(b.Options[10], 9);
    EXPECT_EQ(b.GetStatus(), 0);
    EXPECT_TRUE(b.StringStatus.isEmpty());
}

} // namespace
