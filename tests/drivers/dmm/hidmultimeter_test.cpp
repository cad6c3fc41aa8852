#include "drivers/dmm/hidmultimeter.h"

#include "base/translate.h"
#include "drivers/dmm/hidmodelle.h"
#include "drivers/dmm/vc1008.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "platform/clock.h"
#include "tests/support/hidstandin.h"

#include <QTimer>
#include <gtest/gtest.h>

using hidkit::FakeHid;
using hidkit::HidStandIn;

namespace {

TEST(HIDFraming, StatusByteReports)
{
    struct Fall {
        const char* name;
        QList<QByteArray> lesungen; // what each read brings
        QByteArray nutzbytes;       // handed on, in order
        qsizetype rest;             // bytes left waiting
    };
    const Fall faelle[] = {
        {"status F0 carries nothing", {hex("00F0414243444546470000F100")}, "", 4},
        {"F2 carries two bytes", {hex("00F2410D000000000000"), hex("00")}, "A\r", 2},
        {"a report alone waits", {hex("00F2410D0000000000")}, "", 9},
        {"and goes with the next read", {hex("00F2410D0000000000"), hex("00F1")}, "A\r", 2},
        {"never beyond the report", {hex("00FF010203040506078800")}, hex("01020304050607"), 2},
        {"two reports in one read", {hex("00F131000000000000" "00F23233000000000000")}, "123", 1},
    };
    for (const Fall& f : faelle) {
        QByteArray usb, aus;
        for (const QByteArray& l : f.lesungen)
            hidmulti::StatusByteFraming(usb, l, [&](uint8_t b) { aus.append(char(b)); });
        FuzzKorpusAblegen("hidmeter", QByteArray(1, '\0') + f.lesungen.join());
        EXPECT_EQ(aus, f.nutzbytes) << f.name;
        EXPECT_EQ(usb.size(), f.rest) << f.name;
    }
}

TEST(HIDFraming, CountByteLines)
{
    struct Fall {
        const char* name;
        QList<QByteArray> lesungen;
        bool sechsBit, mitCRLF;
        QList<QByteArray> zeilen; // the line of each read ("-": none)
        QByteArray rest;
    };
    const Fall faelle[] = {
        {"count byte 2", {hex("000231320000")}, false, false, {"-"}, "12"},
        {"a count past the end takes what remains", {hex("0531")}, false, false, {"-"}, "1"},
        {"a line", {hex("0431320D0A")}, false, false, {"12"}, ""},
        {"with CR LF", {hex("0431320D0A")}, false, true, {"12\r\n"}, ""},
        {"two lines in one read: only the first", {hex("0431320D0A0433340D0A0135")}, false, false, {"12"}, "34\r\n5"},
        // A tick ends the cable's burst: a line split across ticks is lost, never joined.
        {"a line split across reads is lost", {hex("023132"), hex("0333340D"), hex("010A"), hex("0435360D0A")}, false, false,
         {"-", "-", "-", "56"}, ""},
        {"six bits: bytes masked first", {hex("4431B2CD8A")}, true, false, {"12"}, ""},
        {"six bits: a masked zero is filler", {hex("40023132")}, true, false, {"-"}, "12"},
    };
    for (const Fall& f : faelle) {
        QByteArray usb;
        FuzzKorpusAblegen("hidmeter", QByteArray(1, '\3') + f.lesungen.join());
        for (int i = 0; i < f.lesungen.size(); ++i) {
            QByteArray zeile = "-";
            hidmulti::CountByteFraming(usb, f.lesungen[i], f.sechsBit, f.mitCRLF, zeile);
            EXPECT_EQ(zeile, f.zeilen.value(i)) << f.name << " read " << i;
        }
        EXPECT_EQ(usb, f.rest) << f.name;
    }
}

TEST(HIDFraming, NoiseOfOneTickNeverHeadsTheNextLine)
{
    QByteArray usb, zeile;
    QByteArray roh;
    for (int i = 0; i < 60; ++i)
        roh += hex("0F") + QByteArray(15, 'x');
    EXPECT_FALSE(hidmulti::CountByteFraming(usb, roh, false, false, zeile));
    EXPECT_TRUE(hidmulti::CountByteFraming(usb, hex("050D0A3132"), false, false, zeile));
    EXPECT_EQ(zeile, "");
    EXPECT_EQ(usb, "12");

    // The same noise and its line end in one tick's read: one long line, whole, for the
    // reader's length test to refuse.
    EXPECT_TRUE(hidmulti::CountByteFraming(usb, roh + hex("050D0A3132"), false, true, zeile));
    EXPECT_EQ(zeile, QByteArray(900, 'x') + "\r\n");
    EXPECT_EQ(usb, "12");
}

TEST(HIDMesswertZahl, OnlyWhatAMeterShows)
{
    const struct {
        const char* text;
        bool zahl;
        double wert;
    } faelle[] = {
        {" 1.234", true, 1.234}, {"-12.50", true, -12.5}, {"- 0.5 ", true, -0.5}, {"+3", true, 3},
        {"  1234", true, 1234},  {".5", true, 0.5},       {"  inf ", false, 0},   {"nan", false, 0},
        {"1x.34", false, 0},     {"12.3.", false, 0},     {"", false, 0},         {" - ", false, 0},
        {"1e3", false, 0},       {"1??.?", false, 0},     {"--1", false, 0},
    };
    for (const auto& f : faelle) {
        double w = -99;
        EXPECT_EQ(hidmulti::MesswertZahl(f.text, w), f.zahl) << f.text;
        if (f.zahl)
            EXPECT_DOUBLE_EQ(w, f.wert) << f.text;
    }
}

TEST(HIDTabelle, RowsChannelsAndClasslessModels)
{
    // Channel pins per model, before the error pin.
    const int kanaele[hidmulti::ModellAnzahl] = {4, 1, 1, 1, 2, 2, 2, 3, 2, 2};
    for (int i = 0; i < hidmulti::ModellAnzahl; ++i) {
        const auto m = hidmulti::TModell(i);
        std::unique_ptr<THIDMultimeter> p(hidmulti::NeuesMultimeter(m));
        vonHand(*p);
        EXPECT_EQ(p->KanalAnz(), kanaele[i]) << i;
        EXPECT_EQ(p->Modell(), m);
        EXPECT_EQ(p->KanalKurzNamen.value(0), QStringLiteral("K1"));
        if (hidmulti::ProtokollZeile(m).Overrange)
            EXPECT_EQ(p->KanalKurzNamen.last(), QStringLiteral("OL")) << i;
        // A row without its class never becomes ready and reads 0.
        if (!hidmulti::ProtokollZeile(m).Erzeuge) {
            p->OnReceiveTimer();
            EXPECT_FALSE(p->Ready.load()) << i;
            EXPECT_EQ(p->GetMesswert(1), 0.0L);
        }
    }
    EXPECT_NE(dynamic_cast<TVC1008*>(std::unique_ptr<THIDMultimeter>(hidmulti::NeuesMultimeter(hidmulti::VC1008)).get()),
              nullptr);
    // Channel names are German in every language.
    const int alt = SprachIndex;
    SprachIndex = 1;
    std::unique_ptr<THIDMultimeter> p(hidmulti::NeuesMultimeter(hidmulti::UT803));
    SprachIndex = alt;
    EXPECT_EQ(p->KanalNamen, (QStringList{"Kanal 1", "Overrange"}));
    EXPECT_EQ(p->KanalKurzNamen, (QStringList{"K1", "OL"}));
}

// A silent cable: the tick takes what has arrived and never waits for more.
TEST(HIDMultimeterTick, ASilentCableHoldsNothing)
{
    HidStandIn hid;
    FakeHid& kabel = hid.add("/dev/hidraw0", 0x1A86, 0xE008);
    TVC1008 m(hidmulti::VC1008);
    vonHand(m);
    QString fehler;
    THIDGeraet g("/dev/hidraw0", hid.open("/dev/hidraw0", fehler));
    m.Starten(&g);
    for (int i = 0; i < 50; ++i)
        m.OnReceiveTimer();
    EXPECT_EQ(kabel.longestWaitMs(), 0);
    EXPECT_GE(kabel.reads(), 50);
    EXPECT_FALSE(m.Ready.load());
    m.Anhalten();
}

// A meter on a count-byte cable whose lines are two characters or more: what a tick decodes.
class ZeilenMeter : public THIDMultimeter {
public:
    ZeilenMeter() : THIDMultimeter(hidmulti::UT803) { vonHand(*this); }
    void Receive_DMM_Data() override
    {
        if (CountByteEmpfang(false, false) && DatenPuffer.size() >= 2)
            zeilen << DatenPuffer;
    }
    QList<QByteArray> zeilen;
};

// A line split across reports that arrive in different ticks is lost: a tick ends the cable's
// burst. One line a tick; a report due later is read only once it is there.
TEST(HIDMultimeterTick, CountByteLinesAcrossTicks)
{
    platform::ScopedFakeClock uhr;
    HidStandIn hid;
    FakeHid& kabel = hid.add("/dev/hidraw0", 0x1A86, 0xE008);
    ZeilenMeter m;
    QString fehler;
    THIDGeraet g("/dev/hidraw0", hid.open("/dev/hidraw0", fehler));
    m.Starten(&g);
    m.OnReceiveTimer();
    kabel.report(hex("000231320000"));
    m.OnReceiveTimer();
    EXPECT_TRUE(m.zeilen.isEmpty());
    kabel.report(hex("0333340D0000"), 300);
    kabel.report(hex("010A00000000"), 300);
    m.OnReceiveTimer();
    EXPECT_TRUE(m.zeilen.isEmpty()) << "not there yet";
    uhr.clock.advanceMs(300);
    m.OnReceiveTimer();
    // The rest is a line of its own, for the reader's length test to judge.
    EXPECT_EQ(m.zeilen, QList<QByteArray>{"34"}) << "the first tick's piece never heads a line";
    EXPECT_EQ(m.Verworfen(), 1) << "the piece without its end";
    kabel.report(hex("0435360D0A00"));
    kabel.report(hex("0437380D0A00"));
    m.OnReceiveTimer();
    EXPECT_EQ(m.zeilen, (QList<QByteArray>{"34", "56"})) << "the second line of a tick is dropped";
    m.Anhalten();
}

} // namespace
