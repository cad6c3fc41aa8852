#include "drivers/modules/modrix.h"

#include "base/publics.h"
#include "drivers/serial/cate.h"
#include "tests/support/modrixfake.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using serialkit::FakeDevice;
using serialkit::ModrixFake;

namespace {

QByteArray bytes(const TRequest& r) { return QByteArray(reinterpret_cast<const char*>(r.Bytes()), 20); }

QByteArray rec(char cmd, uint8_t ch, const QByteArray& params = {})
{
    QByteArray b(20, '\0');
    b[0] = cmd;
    b[1] = char(ch);
    for (int i = 0; i < params.size() && i < 18; ++i)
        b[2 + i] = params[i];
    return b;
}

QByteArray seq(int start) // 18 bytes start, start+1, ...
{
    QByteArray b;
    for (int i = 0; i < 18; ++i)
        b += char(start + i);
    return b;
}

template <size_t N>
QByteArray arr(const std::array<uint8_t, N>& a) { return QByteArray(reinterpret_cast<const char*>(a.data()), int(N)); }

// The command layer on COM 3, a pty with the fake module behind it; the waits of the layer move
// the fake clock once the line is through: the module has the request, and its reply, if any, is
// in the port's queue. A module thread a loaded machine schedules late is never given up for it.
class ModrixSerial : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(3));
        zaehler.emplace(lines, *dev);
        modul.Auf(*dev);
        cate = std::make_shared<TCate>();
        cate->SetBaudRate(TBaudRate::br57600);
        cate->SetPort(Com3);
        ASSERT_TRUE(cate->isOpen());
        m.Cate = cate.get();
        m.Warten = [this](uint32_t ms) {
            EXPECT_TRUE(zaehler->waitThrough([this] { return cate->InQueLen(); }, [this] { return cate->Ankuenfte(); }))
                << "the line did not carry the request";
            clock.clock.advanceMs(ms);
        };
    }
    void TearDown() override
    {
        cate->Close();
        dev.reset();
    }
    serialkit::SimulatedLines lines; // counts the line's bytes; made before the port opens, gone after
    platform::ScopedFakeClock clock;
    serialkit::ComPortSandbox box;
    std::unique_ptr<FakeDevice> dev;
    std::optional<serialkit::LineCount> zaehler;
    ModrixFake modul;
    std::shared_ptr<TCate> cate;
    TModrix m;
};

// Every operation: the request on the wire and what the reply changes in the image.
TEST_F(ModrixSerial, EveryOperationByteForByte)
{
    struct Fall {
        const char* name;
        std::function<bool()> op;
        QByteArray anfrage;
    };
    m.DeviceConfig.Port_Mode.fill(7);
    m.DeviceConfig.Port_Stat.fill(9);
    m.DeviceConfig.Port_Source.fill(2);
    m.SetName(2, QStringLiteral("Lüfter"));
    const Fall faelle[] = {
        {"GetChannelName(0)", [&] { return m.GetChannelName(0); }, rec('O', 1)},
        {"GetChannelName(4)", [&] { return m.GetChannelName(4); }, rec('O', 5)},
        {"SetChannelName(2)", [&] { return m.SetChannelName(2); }, rec('N', 3, QByteArray("L\xfc" "fter"))},
        {"GetChannelModes", [&] { return m.GetChannelModes(); }, rec('E', 0)},
        {"SetChannelModes(4)", [&] { return m.SetChannelModes(4); }, rec('D', 4, QByteArray(18, 7))},
        {"GetChannelStats", [&] { return m.GetChannelStats(); }, rec('T', 0)},
        {"SetChannelStats(9)", [&] { return m.SetChannelStats(9); }, rec('S', 9, QByteArray(18, 9))},
        {"GetChannelSources", [&] { return m.GetChannelSources(); }, rec('G', 0)},
        {"SetChannelSources(1)", [&] { return m.SetChannelSources(1); }, rec('F', 1, QByteArray(18, 2))},
        {"GetVREF", [&] { return m.GetVREF(); }, rec('W', 0)},
        {"SetVREF", [&] { return m.SetVREF(); }, rec('V', 1)},
        {"WriteToEEPROM", [&] { return m.WriteToEEPROM(); }, rec('Y', 0)},
        {"ReadFromEEPROM", [&] { return m.ReadFromEEPROM(); }, rec('X', 0)},
        {"ReSyncIntervals", [&] { return m.ReSyncIntervals(); }, rec('Z', 0)},
    };
    for (const Fall& f : faelle) {
        if (QByteArray(f.name) == "SetVREF")
            m.DeviceConfig.VREF = 1;
        modul.Vergessen();
        m.DeviceConfig.Port_Mode.fill(7); // Set... sends the image, Get... replaced it before
        m.DeviceConfig.Port_Stat.fill(9);
        m.DeviceConfig.Port_Source.fill(2);
        EXPECT_TRUE(f.op()) << f.name;
        ASSERT_EQ(modul.Anfragen().size(), 1u) << f.name;
        EXPECT_EQ(modul.Anfragen()[0].toHex(' '), f.anfrage.toHex(' ')) << f.name;
        EXPECT_FALSE(m.NoResponse) << f.name;
    }
    // The replies of the Get operations land in the image.
    modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) {
        for (int i = 0; i < 18; ++i) {
            b.modi[i] = uint8_t(i);
            b.werte[i] = uint8_t(100 + i);
            b.quellen[i] = uint8_t(i % 7);
        }
        const char* n = "Motor links";
        std::copy(n, n + 11, b.namen[4].begin());
    });
    m.GetChannelModes();
    m.GetChannelStats();
    m.GetChannelSources();
    m.GetChannelName(4);
    EXPECT_EQ(arr(m.DeviceConfig.Port_Mode), seq(0));
    EXPECT_EQ(arr(m.DeviceConfig.Port_Stat), seq(100));
    EXPECT_EQ(m.DeviceConfig.Port_Source[13], 6);
    EXPECT_EQ(m.Name(4), QStringLiteral("Motor links"));
    EXPECT_EQ(m.Name(2), QStringLiteral("Lüfter")); // the module's echo of the name set
}

// The reference: 0, 1, 3 on the wire, 0, 1, 2 as choices.
TEST_F(ModrixSerial, VrefThreeIsChoiceTwoAndChoiceTwoSendsThree)
{
    modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) { b.vref = 3; });
    ASSERT_TRUE(m.GetVREF());
    EXPECT_EQ(m.DeviceConfig.VREF, 2);
    m.DeviceConfig.VREF = 0;
    ASSERT_TRUE(m.SetVREF());
    m.DeviceConfig.VREF = 2;
    ASSERT_TRUE(m.SetVREF());
    EXPECT_EQ(modul.Lesen([](const ModrixFake::Bild& b, const ModrixFake::Bild&) { return b.vref; }), 3);
    EXPECT_EQ(modul.Anfragen().back().toHex(), rec('V', 3).toHex());
}

// A short or missing reply leaves the image as it was and says so; a late reply does not answer
// the next request.
TEST_F(ModrixSerial, ShortOrMissingReplyKeepsTheImage)
{
    modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) { b.werte.fill(77); });
    m.DeviceConfig.Port_Stat.fill(5);
    modul.Kurz(19);
    EXPECT_FALSE(m.GetChannelStats());
    EXPECT_TRUE(m.NoResponse);
    EXPECT_EQ(arr(m.DeviceConfig.Port_Stat), QByteArray(18, 5));
    modul.Kurz(0);
    modul.Stumm(true);
    EXPECT_FALSE(m.GetChannelStats());
    EXPECT_TRUE(m.NoResponse);
    modul.Stumm(false);
    EXPECT_TRUE(m.GetChannelStats());
    EXPECT_FALSE(m.NoResponse);
    EXPECT_EQ(arr(m.DeviceConfig.Port_Stat), QByteArray(18, 77));
}

// The names in order with their progress; a silent module is asked once, not 18 times.
TEST_F(ModrixSerial, NamesStopAtTheFirstUnanswered)
{
    std::vector<int> fortschritt;
    m.Fortschritt = [&](int n) { fortschritt.push_back(n); };
    EXPECT_TRUE(m.GetChannelNames());
    EXPECT_EQ(modul.Befehle(), QByteArray(18, 'O'));
    EXPECT_EQ(fortschritt.size(), 19u);
    EXPECT_EQ(fortschritt[17], 18);
    EXPECT_EQ(fortschritt.back(), 0);
    modul.Vergessen();
    modul.Stumm(true);
    EXPECT_FALSE(m.GetChannelNames());
    EXPECT_EQ(modul.Befehle(), QByteArray("O"));
}

// A save the module does not confirm is a failure, not a success.
TEST_F(ModrixSerial, UnconfirmedSaveStaysAFailure)
{
    modul.StummBei('Y');
    EXPECT_FALSE(m.WriteToEEPROM());
    EXPECT_TRUE(m.NoResponse);
}

TEST(ModrixOhneWeg, NoTransportFailsAtOnce)
{
    TModrix m;
    EXPECT_FALSE(m.GetChannelModes());
    EXPECT_TRUE(m.NoResponse);
}

// The reply is not taken before 100 ms and counts as missing once the port's read time is over.
TEST_F(ModrixSerial, ReplyWindowIsFromHundredMsToTheReadTimeout)
{
    const uint64_t t0 = platform::tickCount64();
    ASSERT_TRUE(m.SendRequest(TModrix::Anfrage('T', 0), t0));
    ASSERT_TRUE(dev->waitReceived(20));
    ASSERT_TRUE(serialkit::waitUntil([&] { return cate->InQueLen() >= 20; }));
    TRequest a;
    EXPECT_EQ(m.GetResponse(a, t0 + 99), TModrixStand::Wartet);
    EXPECT_EQ(m.GetResponse(a, t0 + 100), TModrixStand::Fertig);
    EXPECT_EQ(m.GetResponse(a, t0 + 101), TModrixStand::Keine);
    modul.Stumm(true);
    ASSERT_TRUE(m.SendRequest(TModrix::Anfrage('T', 0), t0));
    EXPECT_EQ(m.GetResponse(a, t0 + 1099), TModrixStand::Wartet);
    EXPECT_EQ(m.GetResponse(a, t0 + 1100), TModrixStand::Fehlt);
}

TEST(ModrixNamen, WindowsCodePageCutAtEighteen)
{
    TModrix m;
    m.SetName(0, QStringLiteral("Ventil Ä"));
    EXPECT_EQ(arr(m.DeviceConfig.ChannelName[0]).left(9), QByteArray("Ventil \xc4\0", 9));
    m.SetName(1, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"));
    EXPECT_EQ(m.Name(1), QStringLiteral("ABCDEFGHIJKLMNOPQ")); // 17 and the zero
    m.DeviceConfig.ChannelName[2].fill('x');                   // from a module: no zero at all
    EXPECT_EQ(m.Name(2), QString(18, QLatin1Char('x')));
}

TEST(ModrixTexte, OneTable)
{
    DecimalSeparator = QLatin1Char('.');
    struct Fall {
        QString ist, soll;
    };
    const Fall faelle[] = {
        {TModrix::ModeToString(3, 1, true, 1), "-"},
        {TModrix::ModeToString(9, 1, true, 0), "ADC-EINGANG"},
        {TModrix::ModeToString(13, 6, false, 1), "SERVO OUTPUT"},
        {TModrix::ModeToString(0, 6, true, 1), "SERVO OUTPUT (PWM 50Hz; 1...2ms)"},
        {TModrix::ModeToString(1, 5, false, 0), "PWM AUSGANG"},
        {TModrix::ModeToString(7, 23, true, 0), ""},
        {TModrix::ModeToString(7, 4, true, 2), "-"},
        {TModrix::ModeToString(12, 11, true, 0), QStringLiteral("PWM RAMPE AUFWÄRTS (1x)")},
        {TModrix::ParamToString(7, 5, 1), "T=1.0 s"},
        {TModrix::ParamToString(8, 3, 1), "T=6.0 s"},
        {TModrix::ParamToString(9, 0, 1), "TH=---"},
        {TModrix::ParamToString(9, 15, 1), "TH=1.5 s"},
        {TModrix::ParamToString(11, 0, 1), "D=1.0 s"},
        {TModrix::ParamToString(4, 1, 1), "HIGH"},
        {TModrix::ParamToString(2, 0, 1), "LOW"},
        {TModrix::ParamToString(1, 200, 1), "MSB=200"},
        {TModrix::ParamToString(5, 255, 1), "VAL=255"},
        {TModrix::ParamToString(6, 12, 1), "POS=12"},
        {TModrix::ParamToString(0, 12, 1), ""},
        {TModrix::SourceToString(9, 3, 0), "B2 fallend"},
        {TModrix::SourceToString(21, 1, 1), "B0 falling"},
        {TModrix::SourceToString(5, 6, 1), "ADC5 (C5)"},
        {TModrix::SourceToString(6, 0, 0), "Software"},
        {TModrix::SourceToString(7, 1, 0), ""},
        {TModrix::SourceToString(5, 7, 0), ""},
        {TModrix::ChannelID(13), "D2"},
        {TModrix::ChannelID(7), "C0"},
        {TModrix::ChannelID(6), "B5"},
        {TModrix::ChannelID(19), ""},
        {TModrix::ChannelID(0), ""},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(f.ist, f.soll);
    DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(TModrix::ParamToString(7, 5, 0), QStringLiteral("T=1,0 s"));
    // The channel rules, over all 23 modes: ADC on C0..C5, servo modes on D2..D7.
    for (int mode = 0; mode < ModrixModi; ++mode) {
        const bool servo = QString::fromUtf8(TModrix::ModeToString(0, mode, true, 1).toUtf8()).contains("SERVO");
        for (int ch = 1; ch <= 18; ++ch) {
            const bool erlaubt = mode == 1 ? (ch >= 7 && ch <= 12) : servo ? ch >= 13 : true;
            EXPECT_EQ(TModrix::ModeToString(ch, mode, true, 1) != "-", erlaubt) << ch << ' ' << mode;
        }
    }
}

} // namespace
