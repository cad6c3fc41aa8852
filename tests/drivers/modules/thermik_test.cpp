/*
 * Checks the Thermik drivers from the stored configuration up to complete runs against simulated
 * modules. The first tests work on plain values: the record's bytes, the derived difference
 * channels, raw numbers, the 21-byte upload requests and the splitting of a status line. The
 * serial and network fixtures then run a driver under a fake clock: MachEsJetzt is called pass by
 * pass, the simulated module answers with a preset status line, and the tests compare input pins,
 * counters and request letters. The last test takes the configuration through the property sheet,
 * using process-wide hooks it clears at the end.
 */
#include "drivers/modules/thermik.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "core/bthardware.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/hardwaredienste.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/modules/thermik_testhelper.h"
#include "tests/support/logfang.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// The written bytes serve as the equality test for whole configurations, so a field that
// WriteToStream leaves out would differ unnoticed.
QByteArray konfigBytes(const TThermikConfig& c)
{
    return StreamBytes([&](TWriter& w) { c.WriteToStream(w); });
}

// Sets the values that later tests look up by position: the limit of channel 0, factor and offset
// of channel 3, the references of channels 6 and 7, the alarm of channel 11. Changing one here
// changes expected bytes in UploadRequestsByteForByte.
TThermikConfig beispielKonfig()
{
    TThermikConfig c;
    auto& k = c.ChannelData;
    k[0].Mode = cmTemp;
    k[0].Name = QStringLiteral("Kessel");
    k[0].HiLimit = 25.0;
    k[6].Mode = cmADC;
    k[6].VRefmV = 1100;
    k[6].VrefSel = 1;
    k[6].SensUnit = QStringLiteral("µV");
    k[7] = k[6];
    // The copy took channel 6's number along, and each entry's ChannelNo must equal its index.
    k[7].ChannelNo = 7;
    k[11].Mode = cmDigitalOut;
    k[11].AlarmCondition = 47;
    k[11].AlarmMode = 1;
    k[3].SensFactor = 2.5f;
    k[3].SensOffset = -1.5f;
    // Comes last, as it derives channels 12 to 15 from the inputs set above: 6 and 7 are equal ADC
    // channels, so channel 12 becomes cmADC.
    c.EnableDiffChannels();
    return c;
}

TEST(ThermikConfig, RecordRoundTripStartsWithChannel12AndReadsTheOlderForm)
{
    const TThermikConfig a = beispielKonfig();
    const QByteArray bytes = konfigBytes(a);
    // Channel 12 first, its number written as the Integer -1.
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(uint8_t(bytes[0]), vaInt8);
    EXPECT_EQ(int8_t(bytes[1]), -1);
    TThermikConfig b;
    EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { b.ReadFromStream(r); }), 0);
    EXPECT_EQ(konfigBytes(b), bytes);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(b.ChannelData[size_t(k)].ChannelNo, k);
    EXPECT_EQ(b.ChannelData[12].Mode, cmADC); // C0 and C1 alike

    // The older form: twelve records, channels 12..15 fresh and disabled.
    const QByteArray alt = StreamBytes([&](TWriter& w) {
        // Channels 0 to 11 in order, without the leading channel 12, so the stream does not begin
        // with the -1 that opens the newer form.
        for (int k = 0; k < 12; ++k)
            a.ChannelData[size_t(k)].WriteToStream(w);
    });
    TThermikConfig c = beispielKonfig();
    c.ChannelData[7].SensUnit = QStringLiteral("V"); // so the read-in C0/C1 pair decides
    EXPECT_EQ(ReadBytes(alt, [&](TReader& r) { c.ReadFromStream(r); }), 0);
    EXPECT_EQ(c.ChannelData[0].Name, QStringLiteral("Kessel"));
    EXPECT_EQ(c.ChannelData[11].AlarmCondition, 47);
    // Starts at 13 because channel 12 is derived again: C0 and C1 are alike in the records just
    // read, so it need not be disabled like the rest.
    for (int k = 13; k < 16; ++k) {
        EXPECT_EQ(c.ChannelData[size_t(k)].Mode, cmDisabled) << k;
        EXPECT_EQ(c.ChannelData[size_t(k)].Name, TChannelData(k).Name) << k;
    }
}

TEST(ThermikConfig, ADamagedRecordChangesNothing)
{
    const TThermikConfig a = beispielKonfig();
    QByteArray bytes = konfigBytes(a);
    struct Fall {
        const char* was;
        QByteArray daten;
    };
    // Mode 9 in the first record: its second value (after the Integer -1).
    QByteArray modus9 = bytes;
    // Bytes 0 and 1 are the tag and value of the channel number, so byte 2 must be the next tag
    // and byte 3 the mode. The assertion stops the test if the layout changes and the patch would
    // hit something else.
    ASSERT_EQ(uint8_t(modus9[2]), vaInt8);
    modus9[3] = 9;
    const Fall faelle[] = {{"cut short", bytes.left(bytes.size() / 2)}, {"mode out of range", modus9}};
    for (const Fall& f : faelle) {
        TThermikConfig b;
        // A name unlike the default, so that a failed read which resets the channels shows up as
        // well as one that fills some of them.
        b.ChannelData[5].Name = QStringLiteral("bleibt");
        const QByteArray vorher = konfigBytes(b);
        // In the stream cut at half, whole records have been read before the end is reached. The
        // reader must hold them back until all are valid, or the comparison below finds the first
        // ones already in place.
        EXPECT_THROW(ReadBytes(f.daten, [&](TReader& r) { b.ReadFromStream(r); }), EReadError) << f.was;
        EXPECT_EQ(konfigBytes(b), vorher) << f.was;
    }
}

TEST(ThermikConfig, DifferenceChannelsFollowTheirPairs)
{
    struct Fall {
        const char* was;
        std::function<void(TThermikConfig&)> setzen;
        std::array<thermik::TChannelMode, 4> diff;
    };
    auto temp = [](TThermikConfig& c, int k) {
        c.ChannelData[size_t(k)].Mode = cmTemp;
        c.ChannelData[size_t(k)].SensUnit = QStringLiteral("°");
        c.ChannelData[size_t(k)].SensFactor = 2;
    };
    // The cases show what a pair needs: equal units, both inputs enabled, and for ADC equal
    // references. In "C0 disabled" C1, C2 and C3 are alike and still no difference channel opens,
    // so none of the four is formed from those three alone.
    const Fall faelle[] = {
        {"C0, C1 alike", [&](TThermikConfig& c) { temp(c, 6); temp(c, 7); }, {cmTemp, cmDisabled, cmDisabled, cmDisabled}},
        {"another unit", [&](TThermikConfig& c) { temp(c, 6); temp(c, 7); c.ChannelData[7].SensUnit = "F"; },
         {cmDisabled, cmDisabled, cmDisabled, cmDisabled}},
        {"C0 disabled", [&](TThermikConfig& c) { temp(c, 7); temp(c, 8); temp(c, 9); c.ChannelData[6].Mode = cmDisabled; },
         {cmDisabled, cmDisabled, cmDisabled, cmDisabled}},
        {"C4, C5 ADC alike", [&](TThermikConfig& c) { c.ChannelData[10].Mode = c.ChannelData[11].Mode = cmADC; },
         {cmDisabled, cmDisabled, cmDisabled, cmADC}},
        {"ADC with another reference",
         [&](TThermikConfig& c) {
             c.ChannelData[10].Mode = c.ChannelData[11].Mode = cmADC;
             c.ChannelData[11].VRefmV = 1100;
         },
         {cmDisabled, cmDisabled, cmDisabled, cmDisabled}},
    };
    for (const Fall& f : faelle) {
        TThermikConfig c;
        c.ChannelData[12].Mode = cmTemp; // from before: must follow
        f.setzen(c);
        c.EnableDiffChannels();
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(c.ChannelData[size_t(12 + d)].Mode, f.diff[size_t(d)]) << f.was << " " << d;
    }
    TThermikConfig c;
    temp(c, 6);
    temp(c, 7);
    c.ChannelData[6].SensOffset = 3;
    c.ChannelData[7].SensOffset = 3;
    c.EnableDiffChannels();
    EXPECT_EQ(c.ChannelData[12].SensFactor, 2.0f);
    EXPECT_EQ(c.ChannelData[12].SensOffset, 3.0f);
    EXPECT_EQ(c.ChannelData[12].Name, QStringLiteral("C0-C1 ")); // the name stays
}

TEST(ThermikConfig, RawNumbersAreComputedInFullAndClampedForTheirSlot)
{
    struct Fall {
        thermik::TChannelMode mode;
        int32_t mV;
        double wert;
        int32_t roh;
        int16_t slot;
    };
    // For cmTemp the raw number is the value times 16: 25.0 gives 400. For cmADC it is the value
    // times 1023 over the reference in volts: 2.5 * 1023 / 5 = 511.5, and 100 * 1023 / 1.1 =
    // 93000, which cut to 16 bits would be 93000 - 65536 = 27464. ValueToInt keeps such numbers;
    // ValueToInt16 clamps them to -32768..32767.
    const Fall faelle[] = {
        {cmTemp, 5000, 25.0, 400, 400},
        {cmADC, 5000, 2.5, 512, 512},       // 511.5: ties to even
        {cmADC, 1100, 100.0, 93000, 32767}, // no wrap to 27464
        {cmTemp, 5000, 3000.0, 48000, 32767},
        {cmTemp, 5000, -3000.0, -48000, -32768},
        {cmDigitalIn, 5000, 50.0, 0, 0},
    };
    for (const Fall& f : faelle) {
        TChannelData k(6);
        k.Mode = f.mode;
        k.VRefmV = f.mV;
        EXPECT_EQ(k.ValueToInt(f.wert), f.roh) << f.wert;
        EXPECT_EQ(k.ValueToInt16(f.wert), f.slot) << f.wert;
    }
    TChannelData null(6);
    null.Mode = cmADC;
    null.VRefmV = 0;
    EXPECT_EQ(null.ValueToInt16(1.0), 32767); // a reference of 0 mV: no undefined conversion
}

TEST(ThermikConfig, LcdCharactersAreSubstituted)
{
    struct Fall {
        QString text;
        QByteArray bytes;
    };
    // The two-character texts must be matched before the single degree sign: taken first, that
    // would turn "°C" into 0x02 and a C. Characters without a substitute go out as Latin-1, Ö as
    // 0xD6.
    const Fall faelle[] = {
        {QStringLiteral("°C"), QByteArray("\x03")},
        {QStringLiteral("°"), QByteArray("\x02")},
        {QStringLiteral("µV"), QByteArray("\x01V")},
        {QStringLiteral("°F°K€"), QByteArray("\x04\x05\x06")},
        {QStringLiteral("Öl°C"), QByteArray("\xD6l\x03")},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(ThermikReplaceChars(f.text), f.bytes) << f.text.toStdString();
    // The way back is not an exact inverse: 0x03, made from "°C", returns as the degree sign
    // alone.
    EXPECT_EQ(ThermikUnReplaceChars(QByteArray("23.5\x03\x01")), QStringLiteral("23.5°µ"));
}

TEST(ThermikConfig, UploadRequestsByteForByte)
{
    TThermikConfig c = beispielKonfig();
    c.ChannelData[8].Name = QStringLiteral("ABCDEF"); // third slot of "]"
    c.ChannelData[9].Name = QStringLiteral("Temperatur"); // too long: cut to six
    c.ChannelData[2].SensUnit = QStringLiteral("°C");
    platform::LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 15;
    t.hour = 8;
    t.minute = 5;
    t.second = 9;
    // Each request is viewed as 21 bytes, a letter and 20 of data; shorter contents such as those
    // of 'I' leave zeros behind them.
    auto bytes = [](const TThermikAnfrage& a) { return QByteArray(reinterpret_cast<const char*>(a.data()), 21); };

    // Hour, minute, second, day, month and the year counted from 2000: 8, 5, 9, 15, 12, 26.
    EXPECT_EQ(bytes(c.Anfrage('I', 1, t)), QByteArray("I\x08\x05\x09\x0F\x0C\x1A", 7) + QByteArray(14, '\0'));
    // One byte per channel from byte 1, so channel k stands at 1 + k: channel 6 at 7 and channel
    // 12 at 13. Byte 17 follows the sixteenth channel.
    const QByteArray a = bytes(c.Anfrage('A', 2, t));
    EXPECT_EQ(a[1], char(cmTemp));
    EXPECT_EQ(a[7], char(cmADC));
    EXPECT_EQ(a[13], char(cmADC)); // channel 12 follows C0
    EXPECT_EQ(a[17], 2);           // the display language
    // Words go low byte first, 4C 04 being 0x044C. The references of channels 6 to 11 take bytes 1
    // to 12, and their VrefSel values follow from byte 13.
    const QByteArray n = bytes(c.Anfrage('N', 0, t));
    EXPECT_EQ(n.mid(1, 2), QByteArray("\x4C\x04", 2)); // 1100
    EXPECT_EQ(n[13], 1);
    EXPECT_EQ(n[14], 1);
    EXPECT_EQ(n[15], 2);
    const QByteArray hi = bytes(c.Anfrage('C', 0, t));
    EXPECT_EQ(hi.mid(1, 2), QByteArray("\x90\x01", 2)); // 25 degC: 400
    // Four bytes per channel put channel 3 at 1 + 3 * 4 = 13. The factor goes with 'Q', the offset
    // with 'U'; memcpy is used because a float at that position need not be aligned.
    const QByteArray q = bytes(c.Anfrage('Q', 0, t));
    float f3;
    std::memcpy(&f3, q.constData() + 13, 4);
    EXPECT_EQ(f3, 2.5f);
    const QByteArray x = bytes(c.Anfrage('U', 0, t));
    std::memcpy(&f3, x.constData() + 13, 4);
    EXPECT_EQ(f3, -1.5f);
    // Three bytes per unit: channel 2 begins at 1 + 2 * 3 = 7, and its "°C" has become the single
    // display character 0x03. 'Z' begins with channel 6.
    const QByteArray y = bytes(c.Anfrage('Y', 0, t));
    EXPECT_EQ(y.mid(1, 9), QByteArray("\0\0\0\0\0\0\x03\0\0", 9));
    const QByteArray z = bytes(c.Anfrage('Z', 0, t));
    EXPECT_EQ(z.mid(1, 3), QByteArray("\x01V\0", 3));
    // Names take seven bytes each, six characters and a zero, three channels to a request. The
    // third slot starts at 1 + 2 * 7 = 15 and has only six of the 21 bytes left, so a full name
    // stands there unterminated.
    EXPECT_EQ(bytes(c.Anfrage('[', 0, t)).mid(1, 7), QByteArray("Kessel\0", 7));
    const QByteArray drittes = bytes(c.Anfrage(']', 0, t));
    EXPECT_EQ(drittes.mid(15, 6), QByteArray("ABCDEF")); // no room for the zero
    EXPECT_EQ(bytes(c.Anfrage(']', 0, t)).mid(1, 7), QByteArray("C0-DIS\0", 7));
    EXPECT_EQ(bytes(c.Anfrage('^', 0, t)).mid(1, 7), QByteArray("Temper\0", 7));
    EXPECT_EQ(bytes(c.Anfrage('_', 0, t)), QByteArray("_") + QByteArray(20, '\0'));
}

TEST(ThermikConfig, StatusLineIsSplitIntoValueFields)
{
    std::array<QByteArray, 16> werte;
    // Each value travels in a field of six characters, which is why the shorter "AUS" comes back
    // with three blanks.
    werte[0] = QByteArray("23.5\x02 ");
    werte[15] = "AUS";
    TThermikConfig c;
    c.DecodeResponse(ThermikStatusZeile(werte));
    EXPECT_EQ(c.ChannelData[0].ChannelValue, QString::fromLatin1("23.5\x02 "));
    EXPECT_EQ(c.ChannelData[15].ChannelValue, QStringLiteral("AUS   "));

    struct Fall {
        QByteArray feld;
        long double wert;
    };
    // Words in German or English become logic levels, 0 or 5; an error becomes 1e12, and a number
    // is read up to the unit character behind it. A field without a value, "----", gives 0.
    const Fall faelle[] = {
        {"AUS   ", 0},    {"EIN   ", 5},    {"  OFF ", 0},     {" ON   ", 5},
        {"ERR   ", 1e12L}, {"23.5\x02 ", 23.5L}, {"-12.25", -12.25L}, {"----  ", 0},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(ThermikPinWert(reinterpret_cast<const uint8_t*>(f.feld.constData()), int(f.feld.size())), f.wert)
            << f.feld.toStdString();
    // Plain decimals take a shortcut: it must read them exactly as the circuit's number reader.
    for (const char* feld : {"0.1", "-0.3", " 12 5", "99.999", "1,25", "3.", ".5", "--7", "1.2.3", "1+2", "$1F", "%101",
                             "7\x02\x01", "0.0001", "-", "123456789012"}) {
        // The expected value is computed, not listed: for odd texts such as "1.2.3" or "--7" only
        // agreement with ParseNumberText counts, so a change there must be matched in
        // ThermikPinWert.
        const QByteArray b(feld);
        EXPECT_EQ(ThermikPinWert(reinterpret_cast<const uint8_t*>(b.constData()), int(b.size())),
                  ParseNumberText(QString::fromLatin1(b)))
            << feld;
    }
}

// ---- serial driver ---------------------------------------------------------------------------

struct SerialFixture : ::testing::Test {
    // The order of these members matters: pty comes from box, modul uses pty, and zaehler uses
    // lines and modul. The driver is declared after them, so it is destroyed while the port it
    // talks to still exists.
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(3);
    ThermikPtyModul modul{pty};
    platform::ScopedFakeClock uhr;
    serialkit::SimulatedLines lines; // counts the bytes each way
    serialkit::LineCount zaehler{lines, modul.dev};
    TQUIRBA_Thermik drv;

    void SetUp() override { drv.setComIndex(3); }
    void TearDown() override { drv.SimStop(); }
    // The clock stands while the module has not answered all it was sent, or what it sent has
    // not reached the open port.
    bool paesse(const std::function<bool()>& fertig, int maxMs = 6000)
    {
        return ThermikPaesse(uhr.clock, [this] { drv.MachEsJetzt(); }, fertig, maxMs,
                             [this] { return !zaehler.through(wartend, ankuenfte); });
    }
    // The port's queue, and its count of arrivals: the driver reads the queue after new ones.
    std::function<int32_t()> wartend = [this] { return drv.getCate()->InQueLen(); };
    std::function<uint32_t()> ankuenfte = [this] { return drv.getCate()->Ankuenfte(); };
    // Channels run through both ports, six pins each: 7 is pin 1 of PortInC.
    long double eingang(int i) { return (i < 6 ? drv.PortInB : drv.PortInC)->PinListe[size_t(i % 6)]->GetStatus(); }
    QString ressource()
    {
        drv.getResources();
        return drv.Resources.join(QLatin1Char('\n'));
    }
};

TEST_F(SerialFixture, UploadsInOrderThenPollsWithTheOutputsAndSetsTheInputs)
{
    std::array<QByteArray, 16> werte;
    werte[0] = "AUS";
    werte[1] = "EIN";
    werte[2] = "ERR";
    werte[6] = QByteArray("23.5\x02");
    modul.zeile = ThermikStatusZeile(werte);
    for (TIOPort* p : {drv.PortOutB, drv.PortOutC})
        for (auto& pin : p->PinListe)
            pin->angeschlossen = true;
    drv.PortOutB->PinListe[0]->SetStatus(5.0);
    drv.SimStart();
    ASSERT_TRUE(paesse([&] { return drv.Lauf.Uploads == 1; }));
    EXPECT_EQ(modul.buchstaben(), QByteArray(ThermikUploadFolge));
    ASSERT_TRUE(paesse([&] { return eingang(6) == 23.5L; }));
    const QList<QByteArray> a = modul.anfragen();
    // The upload takes 25 requests, indices 0 to 24, so index 25 is the first poll: the letter,
    // twelve output characters of which only the first is high, and eight zeros, 21 bytes again.
    ASSERT_GT(a.size(), 25);
    EXPECT_EQ(a[25], QByteArray("B100000000000") + QByteArray(8, '\0'));
    EXPECT_EQ(a[1][17], char(SprachIndex)); // a driver's upload: the program's language
    EXPECT_EQ(eingang(0), 0.0L);
    EXPECT_EQ(eingang(1), 5.0L);
    EXPECT_EQ(eingang(2), 1e12L);
    EXPECT_FALSE(ressource().contains(SprachText("keine Antwort", "no answer", "pas de réponse")));
}

// On a serial line the module is tried again 2 s after an outage (not after the network's 20 s);
// the outage and its end are logged once each.
TEST_F(SerialFixture, AnAbsentModuleIsTriedAgainAfterItsPause)
{
    serialkit::LogFang log;
    modul.absent = true;
    drv.SimStart();
    // A mark that survives the outage, since a missing reply must not touch the pins; after it a
    // value other than 3.0 proves that a status line has been taken.
    drv.PortInB->PinListe[0]->SetStatus(3.0);
    ASSERT_TRUE(paesse([&] { return drv.Lauf.phase() == TThermikLauf::Phase::Pause; }, 4000));
    EXPECT_EQ(modul.buchstaben(), QByteArray("I")); // the upload ends at the first missing reply
    EXPECT_TRUE(ressource().contains(SprachText("keine Antwort", "no answer", "pas de réponse")));
    EXPECT_EQ(eingang(0), 3.0L);

    modul.absent = false;
    ASSERT_TRUE(paesse([&] { return drv.Lauf.Uploads == 1 && eingang(0) != 3.0L; },
                       2 * TQUIRBA_Thermik::SeriellPauseMs + 4000));
    // The interrupted upload is not resumed where it stopped but begun again, so the lone "I"
    // stands before a complete sequence.
    EXPECT_TRUE(modul.buchstaben().startsWith(QByteArray("I") + ThermikUploadFolge));
    EXPECT_FALSE(ressource().contains(SprachText("keine Antwort", "no answer", "pas de réponse")));
    EXPECT_EQ(log.anzahl(AntwortLogZeile(QStringLiteral("Vexo / Thermik"), TAntwortLog::Keine)), 1) << log.zeilen().join('\n').toStdString();
    EXPECT_EQ(log.anzahl(AntwortLogZeile(QStringLiteral("Vexo / Thermik"), TAntwortLog::Wieder)), 1);
}

TEST_F(SerialFixture, BrokenRepliesAreDroppedAndALineWithoutLineFeedIsAskedAgain)
{
    drv.AutoUpload = false;
    std::array<QByteArray, 16> werte;
    werte[0] = "12.5";
    const QByteArray gut = ThermikStatusZeile(werte);
    // 225 bytes up to the line feed, and a CR missing at byte 224: dropped, nothing changes.
    modul.zeile = gut.left(223) + "\r\n";
    drv.SimStart();
    drv.PortInB->PinListe[0]->SetStatus(7.0);
    ASSERT_TRUE(paesse([&] { return drv.Lauf.Verworfen >= 1; }));
    // The right length this time, 226 bytes, but with an x at index 224 where the CR belongs:
    // length alone does not make a line valid.
    modul.zeile = gut.left(224) + "x\n";
    ASSERT_TRUE(paesse([&] { return drv.Lauf.Verworfen >= 2; }));
    EXPECT_EQ(eingang(0), 7.0L);
    EXPECT_FALSE(drv.Lauf.KeineAntwort);

    // A reply that never reaches its line feed: asked once the line was quiet after the refused
    // one, given up after 2000 ms (what came of it refused and counted), asked again later.
    modul.zeile = gut.left(200);
    ASSERT_TRUE(paesse([&] { return drv.Lauf.KeineAntwort; }, 2 * TQUIRBA_Thermik::SeriellPauseMs + 2000));
    // Three: the two refused lines before and the 200 bytes left over from this one.
    EXPECT_TRUE(ressource().contains(QStringLiteral("(keine Antwort), verworfene Antworten: 3"))) << ressource().toStdString();
    EXPECT_EQ(eingang(0), 7.0L);
    const qsizetype gefragt = modul.anfragen().size();
    modul.zeile = gut;
    uhr.clock.advanceMs(TThermikLauf::BackOffMs);
    ASSERT_TRUE(paesse([&] { return eingang(0) == 12.5L; }));
    EXPECT_GT(modul.anfragen().size(), gefragt);
}

// After a spoiled answer (stray bytes behind the line, the line doubled) the line is taken, but
// the module may still be sending: the next request waits until the line has been quiet for the
// module's time, and what arrives meanwhile is dropped and counted.
TEST_F(SerialFixture, ASpoiledAnswerHoldsTheLineQuietBeforeTheNextRequest)
{
    struct Fall {
        const char* name;
        QByteArray (*verderben)(const QByteArray& zeile);
    };
    const Fall faelle[] = {
        {"stray bytes behind the line", [](const QByteArray& z) { return z + QByteArray::fromHex("55aa07"); }},
        {"the line doubled", [](const QByteArray& z) { return z + z; }},
    };
    const auto zeileMit = [](int wert) {
        std::array<QByteArray, 16> werte;
        werte[0] = QByteArray::number(wert) + ".5";
        return ThermikStatusZeile(werte);
    };
    drv.AutoUpload = false;
    drv.SimStart();
    int wert = 1;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QByteArray zeile = zeileMit(wert);
        const QByteArray verdorben = f.verderben(zeile);
        modul.zeile = verdorben;
        ASSERT_TRUE(paesse([&] { return eingang(0) == wert + 0.5L; }));
        modul.zeile = zeileMit(wert + 1);
        const qsizetype gefragt = modul.anfragen().size();
        const int32_t verworfen = drv.VerworfeneAntworten;
        // The surplus is 3 stray bytes or a second line of 226. Only once it is in the port's
        // queue can the following passes drop it, and it counts as one discarded answer whatever
        // its length.
        ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() >= verdorben.size() - zeile.size(); }));
        // EXPECT_FALSE on paesse means the condition stayed false for that time: no request goes
        // out within the first 1000 ms of the quiet.
        EXPECT_FALSE(paesse([&] { return modul.anfragen().size() > gefragt; }, 1000));
        EXPECT_EQ(drv.VerworfeneAntworten, verworfen + 1) << "what came behind the line";

        // Bytes meanwhile: dropped and counted, and the quiet begins anew.
        modul.dev.send(QByteArray::fromHex("1337"));
        ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() > 0; }));
        ASSERT_TRUE(paesse([&] { return drv.VerworfeneAntworten > verworfen + 1; }, 10));
        // The 10 ms allowed for noticing the stray bytes are taken off, so this wait ends before
        // the renewed pause can.
        EXPECT_FALSE(paesse([&] { return modul.anfragen().size() > gefragt; }, TQUIRBA_Thermik::SeriellPauseMs - 10));
        ASSERT_TRUE(paesse([&] { return eingang(0) == wert + 1.5L; }));
        EXPECT_EQ(modul.anfragen().size(), gefragt + 1);
        EXPECT_EQ(drv.VerworfeneAntworten, verworfen + 2);
        wert += 2;
    }

    // The upload's next request waits the same way. The line is through first: a poll still on
    // its way would take the spoiled answer meant for the upload.
    ASSERT_TRUE(zaehler.waitThrough(wartend, ankuenfte));
    drv.SimStop();
    drv.AutoUpload = true;
    const qsizetype vorher = modul.anfragen().size();
    modul.einmal(modul.zeile + modul.zeile);
    drv.SimStart();
    ASSERT_TRUE(paesse([&] { return modul.anfragen().size() > vorher; }));
    EXPECT_FALSE(paesse([&] { return modul.anfragen().size() > vorher + 1; }, 1000));
    ASSERT_TRUE(paesse([&] { return drv.Lauf.Uploads == 1; }));
    // One letter per request, so the request count also cuts the letters: from the restart on
    // there is exactly one complete sequence, no request lost or repeated.
    EXPECT_EQ(modul.buchstaben().mid(vorher), QByteArray(ThermikUploadFolge));
}

TEST_F(SerialFixture, RecordStoresTheComIndexAsOneRawByte)
{
    drv.setComIndex(7);
    drv.RequestDelay = 250;
    drv.MyConfig = beispielKonfig();
    // The qualified call writes the base class's part alone, which the driver's record must begin
    // with. The first byte behind it is the COM index itself, with no type tag before it.
    const QByteArray basis = StreamBytes([&](TWriter& w) { drv.TIOInterface::writeToStream(w); });
    const QByteArray ganz = StreamBytes([&](TWriter& w) { drv.writeToStream(w); });
    ASSERT_GT(ganz.size(), basis.size());
    EXPECT_EQ(ganz.left(basis.size()), basis);
    EXPECT_EQ(ganz[basis.size()], '\x07');
    TQUIRBA_Thermik b;
    EXPECT_EQ(ReadBytes(ganz, [&](TReader& r) { b.readFromStream(r); }), 0);
    EXPECT_EQ(b.ComIndex(), 7);
    EXPECT_EQ(b.RequestDelay, 250);
    EXPECT_EQ(konfigBytes(b.MyConfig), konfigBytes(drv.MyConfig));
}

TEST(ThermikPorts, NamesAndPinsOfTheFourGroups)
{
    TQUIRBA_ThermikNET d;
    const TIOPort* ports[] = {d.PortInB, d.PortInC, d.PortOutB, d.PortOutC};
    const char* namen[] = {"Read B", "Read C", "Digital Out B", "Digital Out C"};
    const char* kurz[] = {"B5", "C5", "DB5", "DC5"};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(d.PortListe[size_t(p)].get(), ports[p]);
        EXPECT_EQ(ports[p]->Name, QString::fromLatin1(namen[p]));
        ASSERT_EQ(ports[p]->PinListe.size(), 6u);
        EXPECT_EQ(ports[p]->PinListe[5]->Name, QString::fromLatin1(namen[p]) + QLatin1Char('5'));
        EXPECT_EQ(ports[p]->PinListe[5]->KurzName, QString::fromLatin1(kurz[p]));
        EXPECT_EQ(ports[p]->PinListe[5]->PinType, ptDigital);
        EXPECT_EQ(ports[p]->KanalArtVon(5), p < 2 ? TKanalArt::Analog : TKanalArt::Digital);
        EXPECT_EQ(ports[p]->istEingang(), p < 2);
    }
}

// ---- network driver --------------------------------------------------------------------------

struct NetzFixture : LanboxTest {
    ThermikNetzModul modul;
    platform::ScopedFakeClock uhr;
    TQUIRBA_ThermikNET drv;

    void SetUp() override
    {
        LanboxTest::SetUp();
        drv.DeviceHost = modul.fake.address();
        drv.DevicePort = modul.fake.port();
        drv.RequestDelay = 0;
        // The clock moves only when told to, so a driver that sleeps during its start could wait
        // for ever unless each sleep advances it.
        drv.OnSleeping = [this] { uhr.clock.advanceMs(1); };
    }
    void TearDown() override
    {
        drv.SimStop();
        LanboxTest::TearDown();
    }
    // The clock stands while the module has a datagram it has not answered yet.
    bool paesse(const std::function<bool()>& fertig, int maxMs = 8000)
    {
        return ThermikPaesse(uhr.clock, [this] { drv.MachEsJetzt(); }, fertig, maxMs,
                             [this] { return !modul.fake.answeredAll(); });
    }
    long double eingang(int i) { return (i < 6 ? drv.PortInB : drv.PortInC)->PinListe[size_t(i % 6)]->GetStatus(); }
    QString ressource()
    {
        drv.getResources();
        return drv.Resources.join(QLatin1Char('\n'));
    }
};

TEST_F(NetzFixture, TunnelsTheUploadAndReadsOnlyWhileWriteIsProhibited)
{
    std::array<QByteArray, 16> werte;
    werte[11] = "EIN";
    modul.setAntwort(ThermikStatusZeile(werte));
    // High, but not to be sent: while writing is prohibited the poll carries x for all twelve
    // outputs.
    drv.PortOutB->PinListe[0]->SetStatus(5.0);
    drv.SimStart();
    ASSERT_TRUE(paesse([&] { return eingang(11) == 5.0L; }));
    const QList<QByteArray> a = modul.anfragen();
    ASSERT_GT(a.size(), 25);
    QByteArray buchstaben;
    for (int i = 0; i < 25; ++i)
        buchstaben += a[i][0];
    EXPECT_EQ(buchstaben, QByteArray(ThermikUploadFolge));
    EXPECT_EQ(a[25], QByteArray("B") + QByteArray(12, 'x') + QByteArray(8, '\0'));
    // Byte 27 of each tunnelled request holds 226, the length of a status line with CR and LF.
    for (const QByteArray& d : modul.fake.received())
        if (d.startsWith("TXDATA"))
            EXPECT_EQ(uint8_t(d[27]), 226);
}

// The run's other passes go on during the frame's start pause: they send nothing before the
// upload, at the first run and at the next.
TEST_F(NetzFixture, PassesDuringTheStartPauseSendNothingBeforeTheUpload)
{
    for (int lauf = 0; lauf < 2; ++lauf) {
        SCOPED_TRACE(lauf);
        modul.fake.clearReceived();
        // Calls the driver's pass again from inside SimStart, as the other passes of a run would.
        // It is replaced right after SimStart, so later sleeps only move the clock.
        drv.OnSleeping = [this] {
            uhr.clock.advanceMs(1);
            platform::PassTime p;
            drv.MachEsJetzt();
        };
        drv.SimStart();
        drv.OnSleeping = [this] { uhr.clock.advanceMs(1); };
        ASSERT_TRUE(paesse([&] { return modul.anfragen().size() > 25; }));
        QByteArray buchstaben;
        for (int i = 0; i < 25; ++i)
            buchstaben += modul.anfragen()[i][0];
        EXPECT_EQ(buchstaben, QByteArray(ThermikUploadFolge));
        drv.SimStop();
    }
}

// Every reply is the module's status line: a datagram of another length, or of its length without
// the line's end, is none. It is dropped and counted, and the line behind it is still taken; with
// none behind it the exchange waits its time, the module counts as silent and is asked again only
// after the back-off.
TEST_F(NetzFixture, DatagramsThatAreNoStatusLineAreDroppedAndTheLineBehindIsTaken)
{
    drv.AutoUpload = false;
    std::array<QByteArray, 16> werte;
    werte[0] = "1.5";
    const QByteArray gut = ThermikStatusZeile(werte);
    QByteArray ohneCR = gut;
    ohneCR[224] = ' ';
    drv.SimStart();
    drv.PortInB->PinListe[0]->SetStatus(4.0);
    int wert = 2;
    for (const QByteArray& fremd : {gut.left(225), ohneCR}) {
        SCOPED_TRACE(fremd.size());
        werte[0] = QByteArray::number(wert) + ".5";
        modul.setAntwort(ThermikStatusZeile(werte));
        // Each TXDATA is answered by the foreign datagram first and then by the valid line, so
        // both arrive for one request.
        modul.fake.strayBefore("TXDATA", [fremd](const QByteArray&) { return fremd; });
        const int32_t vorher = drv.VerworfeneAntworten;
        ASSERT_TRUE(paesse([&] { return eingang(0) == wert + 0.5L; }));
        EXPECT_GT(drv.VerworfeneAntworten, vorher);
        ++wert;
    }
    EXPECT_FALSE(drv.Lauf.KeineAntwort);

    modul.fake.strayBefore("TXDATA", {});
    modul.fake.shape("TXDATA", [ohneCR](const QByteArray&) { return ohneCR; });
    ASSERT_TRUE(paesse([&] { return drv.Lauf.KeineAntwort; }));
    EXPECT_EQ(eingang(0), 3.5L);
    EXPECT_TRUE(ressource().contains(SprachText("keine Antwort", "no answer", "pas de réponse")));
    const qsizetype gefragt = modul.anfragen().size();
    EXPECT_FALSE(paesse([&] { return modul.anfragen().size() > gefragt; }, 300)); // backing off
    modul.fake.shape("TXDATA", {});
    modul.setAntwort(gut);
    uhr.clock.advanceMs(TThermikLauf::BackOffMs);
    ASSERT_TRUE(paesse([&] { return eingang(0) == 1.5L; }));
    EXPECT_FALSE(ressource().contains(SprachText("keine Antwort", "no answer", "pas de réponse")));
}

TEST(ThermikNetAdresse, APortThatIsNoNumberChangesNothingAndIsReported)
{
    QStringList warnungen;
    HardwareDienste().Warnung = [&](const QString&, const QString& text) { warnungen << text; };
    TQUIRBA_ThermikNET d;
    for (const char* p : {"abc", "", "70000", "0"}) {
        EXPECT_FALSE(d.AdresseUebernehmen(QStringLiteral("10.0.0.9"), QString::fromLatin1(p))) << p;
        // The host alone would be valid, yet it stays as well: address and port are taken together
        // or not at all.
        EXPECT_EQ(d.DeviceHost, QStringLiteral("192.168.2.221"));
        EXPECT_EQ(d.DevicePort, 37155);
    }
    EXPECT_EQ(warnungen.size(), 4);
    EXPECT_TRUE(warnungen.value(0).contains(QStringLiteral("abc")));
    EXPECT_TRUE(d.AdresseUebernehmen(QStringLiteral("10.0.0.9"), QStringLiteral("4000")));
    EXPECT_EQ(d.DeviceHost, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(d.DevicePort, 4000);
    HardwareDienste().Warnung = nullptr;
}

} // namespace

// ---- the driver's sheet and its dialog ---------------------------------------------------------

namespace {

// The form as the driver sees it: what a user left in it.
struct ThermikFormStandIn : TThermikDialog {
    QObject objekt;
    TThermikConfig config;
    QString host, port;
    int32_t com = 0;
    QObject* Dialog() override { return &objekt; }
    TThermikConfig& Config() override { return config; }
    void SetComNummer(int32_t c) override { com = c; }
    int32_t ComNummer() const override { return com; }
    void SetAdresse(const QString& h, const QString& p) override
    {
        host = h;
        port = p;
    }
    QString Host() const override { return host; }
    QString PortText() const override { return port; }
};

class ThermikSheetSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

} // namespace

TEST(ThermikSheet, TheDialogRowHandsTheConfigurationOverAndBackOnlyWithOK)
{
    ThermikFormStandIn form;
    // The form is a local object: the driver must not delete it, and the factory has to be cleared
    // before the test ends.
    SetThermikDialogFabrik([&](bool) -> TThermikDialog* { return &form; });
    QStringList warnungen;
    HardwareDienste().Warnung = [&](const QString&, const QString& text) { warnungen << text; };
    int32_t ergebnis = 1;
    QString portText;
    HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
        auto d = std::make_unique<ThermikSheetSkript>();
        d->Script = [&](TScriptedPropDialog& dlg) {
            for (auto& row : dlg.PropScrollBox().PropList)
                if (auto* k = dynamic_cast<TDialogProp*>(row.get()); k && row->Name == Translate(QStringLiteral("Konfiguration"))) {
                    form.config.ChannelData[3].Name = QStringLiteral("neu");
                    // The row's own handler runs first and the user's entries follow, so whatever
                    // that handler puts into host and port cannot replace them.
                    k->OnDialogShow = [&, alt = k->OnDialogShow](TDialogProp& p) {
                        alt(p);
                        form.host = QStringLiteral("10.0.0.5");
                        form.port = portText;
                    };
                    k->Run([&](QObject*) { return ergebnis; });
                }
            return 1;
        };
        return std::unique_ptr<TKonfigDialog>(std::move(d));
    };
    TBTHardware b(QStringLiteral("TQUIRBA_ThermikNET"));
    auto& d = static_cast<TQUIRBA_ThermikNET&>(*b.Hardware);
    struct Fall {
        int32_t ergebnis;
        const char* port;
        bool genommen;
    };
    // The accepted case comes last, because its values stay in the driver and would make the
    // checks of a refused case fail. With OK and "abc", name and host are refused along with the
    // port.
    for (const Fall& f : {Fall{2, "4711", false}, Fall{1, "abc", false}, Fall{1, "4711", true}}) {
        ergebnis = f.ergebnis;
        portText = QString::fromLatin1(f.port);
        b.ShowDlg();
        EXPECT_EQ(d.MyConfig.ChannelData[3].Name == QStringLiteral("neu"), f.genommen) << f.port;
        EXPECT_EQ(d.DevicePort == 4711, f.genommen) << f.port;
        EXPECT_EQ(d.DeviceHost == QStringLiteral("10.0.0.5"), f.genommen) << f.port;
    }
    EXPECT_EQ(warnungen.size(), 1); // "abc" is named, nothing else said
    HardwareDienste().CreateKonfigDlg = nullptr;
    HardwareDienste().Warnung = nullptr;
    SetThermikDialogFabrik(nullptr);
}
