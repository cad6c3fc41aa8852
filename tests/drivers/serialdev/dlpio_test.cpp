#include "drivers/serialdev/dlpio.h"

#include "base/propdialog.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/logfang.h"

#include <atomic>
#include <cmath>

using serialkit::FakeDevice;

namespace {

TEST(DLPAnswer, ValuesOfTheAnswers)
{
    const struct {
        int32_t art, sensor, einheit;
        const char* hex;
        double wert; // NAN: refused
    } faelle[] = {
        {dlpAnalog, 0, 0, "03ff", 5.0},
        {dlpAnalog, 0, 0, "0200", 512 * 5.0 / 1023},
        {dlpAnalog, 0, 0, "0000", 0.0},
        {dlpAnalog, 0, 0, "0400", NAN}, // above 10 bits
        {dlpAnalog, 0, 0, "03", NAN},
        {dlpDigital, 0, 0, "00", 0.0},
        {dlpDigital, 0, 0, "01", 5.0},
        {dlpDigital, 0, 0, "0100", NAN},
        {dlpTemperatur, dlpDS18B20, dlpCelsius, "5001", 21.0},
        {dlpTemperatur, dlpDS18B20, dlpFahrenheit, "5001", 69.8},
        {dlpTemperatur, dlpDS18B20, dlpKelvin, "5001", 294.15},
        {dlpTemperatur, dlpDS18B20, dlpCelsius, "f0ff", -1.0},
        {dlpTemperatur, dlpDS1820, dlpCelsius, "3200", 25.0},
        {dlpTemperatur, dlpDS18S20, dlpCelsius, "ffff", -0.5},
    };
    for (const auto& f : faelle) {
        const QByteArray b = QByteArray::fromHex(f.hex);
        const auto w = DLPWert(f.art, f.sensor, f.einheit, reinterpret_cast<const uint8_t*>(b.constData()), int(b.size()));
        SCOPED_TRACE(std::string(f.hex) + " kind " + std::to_string(f.art) + " unit " + std::to_string(f.einheit));
        ASSERT_EQ(w.has_value(), !std::isnan(f.wert));
        if (w) {
            EXPECT_NEAR(double(*w), f.wert, 1e-9);
        }
    }
    EXPECT_EQ(DLPLeseBefehl(dlpAnalog, 7), ',');
    EXPECT_EQ(DLPLeseBefehl(dlpTemperatur, 2), '-');
    EXPECT_EQ(DLPAusgabeBefehl(false, 7), 'I');
}

// The module: '\' and output commands taken silently, read commands answered from `antwort`
// per command character, not at all while `stumm`.
struct DLPModul {
    std::mutex lock;
    std::map<char, QByteArray> antwort;
    std::atomic<bool> stumm{false};
    std::atomic<int> fragen{0};

    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        const char c = p[0];
        std::lock_guard<std::mutex> l(lock);
        const auto it = antwort.find(c);
        if (it != antwort.end()) {
            ++fragen;
            if (!stumm)
                r = FakeDevice::Reply::whole(it->second);
        }
        return 1;
    }
    void setze(char c, const QByteArray& a)
    {
        std::lock_guard<std::mutex> l(lock);
        antwort[c] = a;
    }
};

class DLPIO8Test : public BoardTest {
protected:
    DLPIO8Test() { ruheZeitraffer = true; }
    TDLP_IO8& modul()
    {
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        return erzeuge<TDLP_IO8>("TDLP_IO8");
    }
    TPin& kanal(int i) { return *static_cast<TDLP_IO8&>(*treiber).Port().PinListe[size_t(i)]; }
    // Every channel but those listed is switched off.
    void nurKanaele(std::initializer_list<int> an)
    {
        for (int i = 0; i < 8; ++i)
            kanal(i).Options[DLPOptAus] = 1;
        for (int i : an)
            kanal(i).Options[DLPOptAus] = 0;
    }
    DLPModul fake;
};

TEST_F(DLPIO8Test, NamesAndLine)
{
    serialkit::SimulatedLines lines;
    auto& t = modul();
    EXPECT_EQ(t.Praefix(), QStringLiteral("DLPIO8-"));
    EXPECT_EQ(t.InKurzName(7), QStringLiteral("CH8"));
    EXPECT_EQ(t.OutputAnz, 0);
    EXPECT_EQ(t.GetHelpContext(), 35500);
    TDLP_IOR4 r;
    EXPECT_EQ(r.OutKurzName(3), QStringLiteral("RL4"));
    EXPECT_EQ(r.GetHelpContext(), 37000);
    start();
    ASSERT_TRUE(treiber->getCate()->isOpen());
    EXPECT_EQ(lines.settings().back().baud, 115200u);
    treiber->SimStop();
}

// Binary answers are switched on first; then each channel is asked in turn and its answer read.
TEST_F(DLPIO8Test, ChannelsAreReadInTurn)
{
    modul();
    fake.setze('Z', hex("03ff"));
    fake.setze('X', hex("0200"));
    fake.setze('0', hex("5001"));
    kanal(2).PinType = ptTemperature;
    kanal(2).Options[DLPOptSensor] = dlpDS18B20;
    kanal(2).Options[DLPOptEinheit] = dlpKelvin;
    kanal(2).Options[DLPOptAus] = 1;
    kanal(3).PinType = ptDigital;
    fake.setze('F', hex("01"));
    kanal(1).PinType = ptTemperature;
    kanal(1).Options[DLPOptSensor] = dlpDS18B20;
    for (int i = 4; i < 8; ++i)
        kanal(i).Options[DLPOptAus] = 1;
    kanal(2).SetStatus(3.0);
    start();
    ASSERT_TRUE(schritteBis([&] { return eingang(3) == 5.0; }));
    EXPECT_EQ(dev->received().left(4), QByteArray("\\Z0F"));
    EXPECT_EQ(eingang(0), 5.0);
    EXPECT_NEAR(eingang(1), 21.0, 1e-9);
    EXPECT_EQ(eingang(2), 0.0) << "a switched-off channel reads 0";
    EXPECT_FALSE(dev->received().contains('-')) << "and is not asked";
    EXPECT_EQ(treiber->VerworfeneAntworten, 0);
}

TEST_F(DLPIO8Test, OutputsOnChangeOnly)
{
    auto& t = modul();
    nurKanaele({2});
    kanal(2).PinType = ptDigital;
    kanal(2).Direction = pdOutput;
    t.getPinListe();
    ASSERT_EQ(t.OutputAnz, 1);
    treiber->setOutput(0, 0);
    start();
    ASSERT_TRUE(schritteBis([&] { return dev->received() == "\\E"; }));
    schritte(16);
    EXPECT_EQ(dev->received(), QByteArray("\\E")) << "an unchanged output sends nothing";
    treiber->setOutput(0, 5.0);
    ASSERT_TRUE(schritteBis([&] { return dev->received() == "\\E3"; }));
}

// 300 bytes waiting before a request are flushed and counted, never read as the answer; an
// answer that does not come is given up and the same channel asked again (an answer carries no
// channel), until its answer comes.
TEST_F(DLPIO8Test, GarbageAndSilence)
{
    auto& t = modul();
    nurKanaele({0, 1});
    kanal(0).PinType = ptDigital;
    kanal(0).Direction = pdOutput;
    t.getPinListe();
    fake.setze('X', hex("0300"));
    start();
    treiber->MachEsJetzt(); // the output of channel 1; channel 2 asks in the next step
    dev->send(FakeDevice::Reply::noise(300, 7));
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() >= 300; }));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) > 0; }));
    EXPECT_NEAR(eingang(0), 768 * 5.0 / 1023, 1e-9);
    EXPECT_EQ(t.VerworfeneAntworten, 1);
    fake.stumm = true;
    fake.setze('X', hex("0100"));
    ASSERT_TRUE(schritteBis([&] { return fake.fragen == 2; }));
    clock.clock.advanceMs(TDLP_IO8::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return fake.fragen == 3; }));
    EXPECT_EQ(dev->received().right(2), QByteArray("XX")) << "the same channel is asked again";
    EXPECT_FALSE(t.KeineAntwort()) << "its answer may just have been lost";
    clock.clock.advanceMs(TDLP_IO8::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return fake.fragen == 4; }));
    EXPECT_TRUE(t.KeineAntwort()) << "asked again in vain";
    fake.stumm = false;
    clock.clock.advanceMs(TDLP_IO8::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return eingang(0) < 2.0; }));
    EXPECT_FALSE(t.KeineAntwort());
}

// Every answer 2.5 s late (the stale time is 1 s): each channel still shows its own value, and
// the module reads as answering late, not as silent: one line when the question asked again
// stays unanswered too, one when its answer comes (answering again: whether late, nobody knows
// yet), and one when the replies of all its asks came (late); none for each question after (a
// device known to answer late is asked again only as late as it answers). The replies to the
// asks again (twins) are dropped and counted. Answers in time again end the lateness.
TEST_F(DLPIO8Test, AnswersLateAreShownAsLateNotAsSilent)
{
    serialkit::SimulatedLines lines;
    Schluss schluss{treiber};
    const double wert0 = 5.0, wert1 = 512 * 5.0 / 1023;
    SpaetePost post;
    std::atomic<bool> sofort{false};
    dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
        const QByteArray a = p[0] == 'Z' ? hex("03ff") : p[0] == 'X' ? hex("0200") : QByteArray();
        r = sofort && !a.isEmpty() ? FakeDevice::Reply::whole(a) : FakeDevice::Reply::silent();
        if (!sofort && !a.isEmpty())
            post.halten(a, 2500);
        return 1;
    });
    auto& t = erzeuge<TDLP_IO8>("TDLP_IO8");
    nurKanaele({0, 1});
    serialkit::LogFang log;
    start();
    bool stillstaende = false;
    const auto laufen = [&](uint64_t dauer) {
        const uint64_t anfang = platform::passTickCount64();
        for (uint64_t jetzt = anfang, takt = 1; jetzt - anfang < dauer; jetzt = platform::passTickCount64(), ++takt) {
            ASSERT_NO_FATAL_FAILURE(spaeterTakt(post, lines));
            ASSERT_TRUE(eingang(0) == 0 || eingang(0) == wert0) << eingang(0) << " at " << jetzt - anfang << " ms";
            ASSERT_TRUE(eingang(1) == 0 || eingang(1) == wert1) << eingang(1) << " at " << jetzt - anfang << " ms";
            // With stalls of the program: every seventh tick 0.5 to 2 s.
            clock.clock.advanceMs(stillstaende && takt % 7 == 0 ? 500 + takt * 277 % 1501 : 100);
        }
    };
    ASSERT_NO_FATAL_FAILURE(laufen(30000));
    EXPECT_EQ(eingang(0), wert0);
    EXPECT_EQ(eingang(1), wert1);
    EXPECT_GT(t.VerworfeneAntworten, 0) << "the twins";
    t.getResources();
    EXPECT_EQ(t.Resources.value(0),
              QStringLiteral("DLP-IO8: Com 3 (antwortet verspätet), verworfene Antworten: %1").arg(t.VerworfeneAntworten));
    EXPECT_EQ(log.zeilen(),
              (QStringList{"DLP-IO8: keine Antwort", "DLP-IO8: antwortet wieder", "DLP-IO8: antwortet verspätet"}));

    // Late still while the program stalls now and then: the answers and their twins that come
    // together meanwhile are each a whole answer of its channel, none refused, and the module
    // stays late, not silent.
    stillstaende = true;
    const int32_t verworfen = t.VerworfeneAntworten, zwillinge = t.Zwillinge;
    ASSERT_NO_FATAL_FAILURE(laufen(60000));
    EXPECT_GT(t.Zwillinge, zwillinge);
    EXPECT_EQ(t.VerworfeneAntworten - verworfen, t.Zwillinge - zwillinge)
        << "only twins dropped\n" << log.zeilen().join('\n').toStdString();
    EXPECT_EQ(log.zeilen().size(), 3) << log.zeilen().join('\n').toStdString();
    stillstaende = false;

    sofort = true;
    ASSERT_NO_FATAL_FAILURE(laufen(10000));
    t.getResources();
    EXPECT_EQ(t.Resources.value(0), QStringLiteral("DLP-IO8: Com 3, verworfene Antworten: %1").arg(t.VerworfeneAntworten));
    EXPECT_EQ(log.zeilen().value(3), QStringLiteral("DLP-IO8: antwortet wieder"));
    EXPECT_EQ(log.zeilen().size(), 4);
}

// A channel used as an output, toggled every 1.5 s, while the inputs answer 2.5 stale times late
// or lose every third answer: each change is on the line after the driver's next step, whatever
// question is held (an output command is never answered).
TEST_F(DLPIO8Test, AnOutputNeverWaitsBehindAQuestion)
{
    for (const bool verlieren : {false, true}) {
        SCOPED_TRACE(verlieren ? "every third answer lost" : "every answer 2.5 stale times late");
        dev.reset();
        box.pty(Com).replug();
        dev = std::make_unique<FakeDevice>(box.pty(Com));
        serialkit::SimulatedLines lines;
        Schluss schluss{treiber};
        SpaetePost post;
        std::atomic<int> nummer{0};
        dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
            const QByteArray a = p[0] == 'X' ? hex("0200") : p[0] == 'C' ? hex("0100") : QByteArray();
            r = FakeDevice::Reply::silent();
            if (a.isEmpty())
                return 1;
            if (!verlieren)
                post.halten(a, 2500);
            else if (nummer++ % 3 != 2)
                r = FakeDevice::Reply::whole(a);
            return 1;
        });
        auto& t = erzeuge<TDLP_IO8>("TDLP_IO8");
        nurKanaele({0, 1, 2});
        kanal(0).PinType = ptDigital;
        kanal(0).Direction = pdOutput;
        t.getPinListe();
        treiber->setOutput(0, 0);
        start();
        int wechsel = 0;
        for (int takt = 1; takt <= 200; ++takt) {
            const bool neu = takt % 15 == 0;
            if (neu) {
                ++wechsel;
                treiber->setOutput(0, wechsel % 2 ? 5.0 : 0);
                const QByteArray vorher = dev->received();
                schritt();
                ASSERT_TRUE(dev->waitReceived(int(lines.written())));
                const char befehl = wechsel % 2 ? '1' : 'Q';
                EXPECT_TRUE(dev->received().mid(vorher.size()).contains(befehl))
                    << "change " << wechsel << " not on the line after one step (at " << takt * 100 << " ms)";
            }
            ASSERT_NO_FATAL_FAILURE(spaeterTakt(post, lines));
            ASSERT_TRUE(eingang(0) == 0 || std::fabs(eingang(0) - 512 * 5.0 / 1023) < 1e-9) << eingang(0);
            ASSERT_TRUE(eingang(1) == 0 || std::fabs(eingang(1) - 256 * 5.0 / 1023) < 1e-9) << eingang(1);
            clock.clock.advanceMs(100);
        }
        const QByteArray alles = dev->received();
        EXPECT_EQ(alles.count('1'), wechsel / 2 + wechsel % 2);
        EXPECT_EQ(alles.count('Q'), 1 + wechsel / 2) << "the start's level and every fall";
        EXPECT_GT(eingang(0), 0) << "the inputs were read meanwhile";
    }
}

// The pin dialog: modes, the direction only for digital channels, the switch-off box.
TEST_F(DLPIO8Test, PinDialog)
{
    auto& t = modul();
    auto* dlg = dynamic_cast<TScriptedPropDialog*>(Default_Dlg);
    ASSERT_NE(dlg, nullptr);
    const struct {
        int32_t modus, richtung;
        bool aus;
        TPinType typ;
        TPinDirection erwartet;
        TDLPFreigabe freigabe;
    } faelle[] = {
        {dlpDigital, 1, false, ptDigital, pdOutput, {true, true, false, false}},
        {dlpAnalog, 1, false, ptAnalogue, pdInput, {true, false, false, false}},
        {dlpTemperatur, 0, false, ptTemperature, pdInput, {true, false, true, true}},
        {dlpDigital, 1, true, ptDigital, pdOutput, {false, false, false, false}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.modus * 10 + f.aus);
        QStringList zeilen;
        dlg->Script = [&](TScriptedPropDialog& d) {
            for (auto& row : d.PropScrollBox().PropList)
                zeilen << row->Name;
            t.ModeCombo->SetItemIndex(f.modus);
            t.DirCombo->SetItemIndex(f.richtung);
            t.DisCheckbox->SetChecked(f.aus);
            EXPECT_EQ(t.DirCombo->ItemIndex(), f.modus == dlpDigital || f.aus ? f.richtung : 0);
            EXPECT_EQ(t.ModeCombo->Enabled(), f.freigabe.Modus);
            EXPECT_EQ(t.DirCombo->Enabled(), f.freigabe.Richtung);
            EXPECT_EQ(t.SensorCombo->Enabled(), f.freigabe.Sensor);
            EXPECT_EQ(t.UnitCombo->Enabled(), f.freigabe.Einheit);
            return 1;
        };
        t.ConfigClick(&kanal(4));
        dlg->Script = nullptr;
        EXPECT_EQ(zeilen, (QStringList{"Modus", "Richtung", "Sensor", "Einheit", "Kanal deaktivieren"}));
        EXPECT_EQ(kanal(4).PinType, f.typ);
        EXPECT_EQ(kanal(4).Direction, f.erwartet);
        EXPECT_EQ(kanal(4).Options[DLPOptAus], f.aus ? 1 : 0);
        EXPECT_EQ(t.Freigabe.Modus, f.freigabe.Modus);
        EXPECT_EQ(t.Freigabe.Richtung, f.freigabe.Richtung);
        EXPECT_EQ(t.Freigabe.Sensor, f.freigabe.Sensor);
        EXPECT_EQ(t.Freigabe.Einheit, f.freigabe.Einheit);
    }
    EXPECT_EQ(t.ModeCombo, nullptr) << "the editors are let go when the dialog closes";
}

TEST_F(DLPIO8Test, RecordKeepsChannelSettings)
{
    auto& t = modul();
    kanal(5).PinType = ptTemperature;
    kanal(5).Options[DLPOptEinheit] = dlpFahrenheit;
    kanal(6).PinType = ptDigital;
    kanal(6).Direction = pdOutput;
    t.getPinListe();
    t.setComIndex(12);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    EXPECT_EQ(data, StreamBytes([&](TWriter& w) {
                  t.TIOInterface::writeToStream(w);
                  w.WriteInteger(12);
              }));
    TDLP_IO8 gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 12);
    EXPECT_EQ(gelesen.Port().PinListe[5]->Options[DLPOptEinheit], dlpFahrenheit);
    EXPECT_EQ(gelesen.OutputAnz, 1);
    EXPECT_EQ(gelesen.OutKurzName(0), QStringLiteral("CH7"));
}

class DLPIOR4Test : public BoardTest {};

TEST_F(DLPIOR4Test, RelaysByLetter)
{
    erzeuge<TDLP_IOR4>("TDLP_IOR4");
    ausgaenge(4, {1, 3});
    start();
    ASSERT_TRUE(schritteBis([&] { return dev->received().size() >= 4; }));
    EXPECT_EQ(dev->received(), QByteArray("Q2E4"));
    ausgaenge(4, {3});
    ASSERT_TRUE(schritteBis([&] { return dev->received().size() >= 5; }));
    schritte(8);
    EXPECT_EQ(dev->received(), QByteArray("Q2E4W")) << "relay 2 off, the others unchanged";
}

} // namespace
