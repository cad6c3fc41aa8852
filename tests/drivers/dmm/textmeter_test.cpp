#include "drivers/dmm/textmeter.h"

#include "base/publics.h"
#include "drivers/dmm/modelle.h"
#include "platform/clock.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/drivers/dmm/metexvektoren_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/serialkit.h"
#include "tests/support/sprachwahl.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

const char* const kDatei = "textmeter_frames.txt";

TModell modellVon(const QByteArray& art)
{
    static const std::map<QByteArray, TModell> arten = {
        {"pr506", Protek506},   {"vc6x5", VC6x5Standard}, {"vc350alt", VC350alt}, {"gdm", GDM7xx},
        {"h8903", HyTec8903},   {"h8711", HyTec8711},     {"h8851", HyTec8851},   {"h8856", HyTec8856},
        {"h82xxx", HyTec82xxx}, {"sartorius", SartoriusWaage}, {"pce910", PCE910}, {"lx1108", LX1108},
    };
    const auto i = arten.find(art);
    return i == arten.end() ? TModell(ModellAnzahl) : i->second;
}

// The program's decimal separator for one test; the texts of the vector file use the point.
class Trenner {
public:
    explicit Trenner(char c) : fAlt(DecimalSeparator) { DecimalSeparator = QChar::fromLatin1(c); }
    ~Trenner() { DecimalSeparator = fAlt; }

private:
    QChar fAlt;
};

double toleranz(double w) { return 1e-9 * std::max(1.0, std::abs(w)); }

TEST(TextmeterVektoren, EveryProtocolHasFrames)
{
    std::map<QByteArray, int> arten;
    for (const MetexVektor& v : metexVektoren(kDatei)) {
        EXPECT_NE(modellVon(v.art), TModell(ModellAnzahl)) << v.art.constData();
        ++arten[v.art];
    }
    EXPECT_EQ(arten.size(), 12u);
}

// Every frame of the file, in order per stream, through the decoder alone.
TEST(TextmeterVektoren, DecoderGivesTheValuesAndTexts)
{
    Trenner punkt('.');
    std::map<QByteArray, std::vector<double>> werte;
    std::map<QByteArray, QByteArray> texte;
    for (const MetexVektor& v : metexVektoren(kDatei)) {
        SCOPED_TRACE(std::string(kDatei) + " line " + std::to_string(v.zeile));
        ASSERT_EQ(int(v.werte.size()), v.kanaele);
        auto& w = werte[v.strom];
        w.resize(TextMaxKanaele);
        QByteArray& text = texte[v.strom];
        FuzzKorpusAblegen("metex", v.frame);
        EXPECT_EQ(TextDekodieren(modellVon(v.art), v.frame, w.data(), text), !v.verworfen);
        for (int k = 0; k < v.kanaele; ++k)
            EXPECT_NEAR(w[size_t(k)], v.werte[size_t(k)], toleranz(v.werte[size_t(k)])) << "channel " << k + 1;
        if (!v.verworfen) {
            EXPECT_EQ(text, v.text);
        }
    }
}

// The same frames sent by the instrument on a pty, through the protocol objects and the way
// each gathers its text: the framework's frame cycle, the VC 6x5's lines, the GDM's STX pairs.
// An instrument of a fixed layout sends frames of one length: a good frame of another length
// meets an instrument of its own, settled on that frame first (its first frame waits for a
// second to show the length); a refused one meets the last instrument of its stream.
TEST(TextmeterVektoren, MetersOnAPtyDecodeEveryFrame)
{
    Trenner punkt('.');
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    std::map<std::pair<QByteArray, qsizetype>, std::unique_ptr<TSerialMultimeter>> meter;
    std::map<QByteArray, TSerialMultimeter*> letzter;
    for (const MetexVektor& v : metexVektoren(kDatei)) {
        SCOPED_TRACE(std::string(kDatei) + " line " + std::to_string(v.zeile));
        const TModell modell = modellVon(v.art);
        const bool eineLaenge = ProtokollZeile(modell).Form.EineLaenge;
        auto& neu = meter[{v.strom, eineLaenge ? v.frame.size() : qsizetype(0)}];
        TSerialMultimeter* m = v.verworfen && letzter[v.strom] ? letzter[v.strom] : neu.get();
        if (!m) {
            for (auto& [name, anderes] : meter)
                if (anderes)
                    anderes->setAnschluss(0);
            neu.reset(NeuesMultimeter(modell));
            m = neu.get();
            meterVonHand(*m, pty, 4);
            stillNachOeffnen(modell);
            if (modell == GDM7xx) {
                ASSERT_TRUE(meterSendet(*m, pty, "\x02"));
            }
            if (eineLaenge) {
                for (int i = 0; i < 2; ++i) // three frames of its length teach it
                    meterFrame(*m, pty, v.frame, 3);
                pty.readAvailable();
            }
        }
        letzter[v.strom] = m;
        ASSERT_EQ(m->KanalAnz(), v.kanaele);
        const QByteArray textVorher = m->MesswertString();
        const bool readyVorher = m->Ready.load();
        const int32_t verworfenVorher = m->Verworfen();
        if (modell == VC6x5Standard) {
            ASSERT_TRUE(meterSendet(*m, pty, v.frame));
            m->CommRXChar(m->Comm->InQueLen());
        } else if (modell == GDM7xx) { // the reading closes with the next one's STX
            ASSERT_TRUE(meterSendet(*m, pty, v.frame + '\x02'));
            m->OnReceiveTimer();
        } else {
            meterFrame(*m, pty, v.frame, 3);
        }
        for (int k = 0; k < v.kanaele; ++k)
            EXPECT_NEAR(double(m->GetMesswert(k + 1)), v.werte[size_t(k)], toleranz(v.werte[size_t(k)])) << "channel " << k + 1;
        EXPECT_EQ(m->MesswertString(), v.verworfen ? textVorher : v.text);
        EXPECT_EQ(m->Ready.load(), v.verworfen ? readyVorher : true);
        // A frame's start without its end waits for the rest; the next frame drops it.
        EXPECT_EQ(m->Verworfen() + (m->Empfang.isEmpty() ? 0 : 1), verworfenVorher + (v.verworfen ? 1 : 0));
        m->EmpfangLeeren();
        pty.readAvailable(); // the follow-up requests
    }
}

// Line settings, channel names and the request each instrument gets when its port opens.
TEST(TextMeter, LineChannelsAndRequestPerProtocol)
{
    TestSprache englisch(1);
    const struct {
        TModell modell;
        TBaudRate baud;
        TDataBits daten;
        TParity paritaet;
        TStopBits stopp;
        QStringList kurz;
        QByteArray anfrage; // at the port's opening
    } faelle[] = {
        {Protek506, TBaudRate::br1200, TDataBits::db7, TParity::None, TStopBits::sb2, {"CH1", "OL"}, "D"},
        {VC350alt, TBaudRate::br1200, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1", "OL"}, "\xE0\xFF"},
        {VC350neu, TBaudRate::br1200, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1", "OL"}, "\xE0\x0D"},
        {VC6x5Standard, TBaudRate::br2400, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1"}, ""},
        {GDM7xx, TBaudRate::br9600, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1", "CH2"}, ""},
        {HyTec8711, TBaudRate::br1200, TDataBits::db7, TParity::None, TStopBits::sb1, {"CH1", "CH2"}, ""},
        {HyTec8856, TBaudRate::br2400, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1", "CH2"}, ""},
        {SartoriusWaage, TBaudRate::br1200, TDataBits::db7, TParity::Odd, TStopBits::sb1, {"Z", "RDY"},
         QByteArray("\x1BP\r\n").repeated(2)},
        {PCE910, TBaudRate::br9600, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1", "CH2"}, ""},
        {PCET390, TBaudRate::br9600, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1", "CH2", "CH3", "CH4"}, ""},
        {LX1108, TBaudRate::br9600, TDataBits::db8, TParity::None, TStopBits::sb1, {"CH1", "O", "U", "Lux"}, ""},
    };
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    for (const auto& f : faelle) {
        SCOPED_TRACE(ProtokollZeile(f.modell).Klasse);
        std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(f.modell));
        EXPECT_EQ(m->Comm->BaudRate(), f.baud);
        EXPECT_EQ(m->Comm->Databits(), f.daten);
        EXPECT_EQ(m->Comm->Parity(), f.paritaet);
        EXPECT_EQ(m->Comm->Stopbits(), f.stopp);
        EXPECT_EQ(m->KanalKurzNamen, f.kurz);
        m->Comm->OnRxChar = nullptr;
        m->ReceiveTimer->stop();
        m->setAnschluss(4);
        QByteArray gesendet;
        serialkit::waitUntil([&] {
            gesendet += pty.readAvailable();
            return gesendet.size() >= f.anfrage.size();
        }, 2000);
        EXPECT_EQ(gesendet, f.anfrage);
        m->TimerStoppen();
        m->setAnschluss(0);
    }
    std::unique_ptr<TSerialMultimeter> waage(NeuesMultimeter(SartoriusWaage));
    EXPECT_EQ(waage->KanalNamen, QStringList({"Value", "Ready"}));
    std::unique_ptr<TSerialMultimeter> lx(NeuesMultimeter(LX1108));
    EXPECT_EQ(lx->KanalNamen.mid(1), QStringList({"Overrange", "Underrange", "Lux/Fc"}));
    EXPECT_EQ(lx->Comm->ReadBufferSize(), 2048);
}

// GDM: a reading counts only once the next STX closes it; 100 silent ticks clear the ready
// flag and keep the values; without an STX pair the reception stays bounded.
TEST(TGDM70x, DecodesBetweenTwoSTXAndTimesOutKeepingTheValues)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    TGDM70x m(GDM7xx);
    EXPECT_TRUE(m.Comm->BisteGDM);
    EXPECT_FALSE(m.Comm->Multimeter);
    EXPECT_EQ(m.ReceiveTimer->interval(), 10);
    meterVonHand(m, pty, 4);

    ASSERT_TRUE(meterSendet(m, pty, "\x02" "DC 1.234  V AC 0.567 mV "));
    m.OnReceiveTimer();
    EXPECT_FALSE(m.Ready.load()) << "no second STX yet";
    EXPECT_EQ(m.GetMesswert(1), 0.0L);
    ASSERT_TRUE(meterSendet(m, pty, "\x02" "DC 2.0"));
    m.OnReceiveTimer();
    EXPECT_TRUE(m.Ready.load());
    EXPECT_NEAR(double(m.GetMesswert(1)), 1.234, 1e-12);
    EXPECT_NEAR(double(m.GetMesswert(2)), 0.000567, 1e-12);
    EXPECT_EQ(m.ReceiveString, QByteArray("\x02" "DC 2.0"));

    for (int i = 0; i < 100; ++i)
        m.OnReceiveTimer();
    EXPECT_TRUE(m.Ready.load()) << "100 ticks are not over yet";
    m.OnReceiveTimer();
    EXPECT_FALSE(m.Ready.load());
    EXPECT_NEAR(double(m.GetMesswert(1)), 1.234, 1e-12) << "the values stay";

    // Noise without STX: the reception keeps only its newest bytes, and says so once per cut.
    const int32_t verworfen = m.Verworfen();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(meterSendet(m, pty, QByteArray(200, 'x')));
        m.OnReceiveTimer();
        EXPECT_LE(m.ReceiveString.size(), ProtokollZeile(GDM7xx).Form.Laengste());
    }
    EXPECT_GE(m.Verworfen(), verworfen + 3);
    EXPECT_FALSE(m.Ready.load()) << "noise is no reading";
}

// A port error inside the GDM's timer closes the port, so the driver's recovery opens it again.
TEST(TGDM70x, APortErrorLeavesThePortToTheRecovery)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    serialkit::SimulatedLines lines;
    TGDM70x m(Scope_DMM750);
    EXPECT_TRUE(m.Comm->Multimeter);
    EXPECT_FALSE(m.Comm->BisteGDM);
    meterVonHand(m, pty, 4);
    ASSERT_TRUE(meterSendet(m, pty, "\x02"));
    lines.failNext(serialkit::SimulatedLines::Op::Read, EINVAL); // an error that is no hang-up
    m.OnReceiveTimer();
    EXPECT_FALSE(m.Comm->isOpen());
}

// VC 6x5: a line may come in pieces and several may come at once; only an accepted line makes
// the meter ready; without LF the buffer keeps its newest bytes.
// A VC 6x5 on COM 4 whose character event the test calls.
struct VC6x5AmPort {
    VC6x5AmPort() { meterVonHand(m, pty, 4); }
    // The meter was quiet for longer than a frame since the port opened: its next line is whole
    // (the first line of a meter that was sending as the port opened may be a line's tail).
    static void gepaust(platform::FakeClock& uhr) { uhr.advanceMs(250); }
    void senden(const QByteArray& b)
    {
        ASSERT_TRUE(meterSendet(m, pty, b));
        m.CommRXChar(m.Comm->InQueLen());
    }
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    TVC6x5 m{VC6x5Standard};
};

TEST(TVC6x5, GathersLinesUpToLF)
{
    platform::ScopedFakeClock uhr;
    VC6x5AmPort vc;
    TVC6x5& m = vc.m;
    const auto senden = [&](const QByteArray& b) { vc.senden(b); };
    vc.gepaust(uhr.clock);
    senden("DC  1.2x4 V\r\n");
    EXPECT_FALSE(m.Ready.load()) << "a refused line makes nothing ready";
    EXPECT_EQ(m.Verworfen(), 1);
    senden("DC  1.2");
    EXPECT_FALSE(m.Ready.load());
    senden("34 V\r\nAC  2.000 mV\r\nDC ");
    EXPECT_TRUE(m.Ready.load());
    EXPECT_NEAR(double(m.GetMesswert(1)), 0.002, 1e-12) << "the second line of the read";
    EXPECT_EQ(m.DatenPuffer, QByteArray("DC "));
    for (int i = 0; i < 3; ++i)
        senden(QByteArray(50, '1'));
    EXPECT_LE(m.DatenPuffer.size(), TVC6x5::MaxPuffer);
    EXPECT_GE(m.Verworfen(), 3);
    senden("\r\nDC  3.000 V\r\n");
    EXPECT_NEAR(double(m.GetMesswert(1)), 3.0, 1e-12);
}

// A piece of a line that waited through a pause longer than a frame is a line cut short: it is
// dropped and counted, and the next line reads as its own; without the pause a line split over
// two reads is one line.
TEST(TVC6x5, APieceBeforeAPauseNeverHeadsTheNextLine)
{
    platform::ScopedFakeClock uhr;
    VC6x5AmPort vc;
    TVC6x5& m = vc.m;
    const auto senden = [&](const QByteArray& b) { vc.senden(b); };
    vc.gepaust(uhr.clock);
    senden("DC  1.2");
    uhr.clock.advanceMs(150);
    senden("34 V\r\n");
    EXPECT_NEAR(double(m.GetMesswert(1)), 1.234, 1e-12);
    EXPECT_EQ(m.Verworfen(), 0);
    senden("DC  7");
    uhr.clock.advanceMs(250);
    senden("DC  2.000 V\r\n");
    EXPECT_NEAR(double(m.GetMesswert(1)), 2.0, 1e-12);
    EXPECT_EQ(m.Verworfen(), 1);
}

// A line whose head came, then a pause longer than a frame, then its tail: the tail never shows
// a reading of its own, at every cut (where it reads as the whole line would, it may show that);
// the next whole line reads. A head that ended with its CR (its LF lost) is a line of its own:
// the next line after it reads, as does a line behind noise.
TEST(TVC6x5, ALineWhoseTailComesAfterAPauseIsNeverReadFromItsTail)
{
    platform::ScopedFakeClock uhr;
    VC6x5AmPort vc;
    TVC6x5& m = vc.m;
    const QByteArray zeile = "AC 230.1  V\r\n";
    vc.gepaust(uhr.clock);
    vc.senden("DC  1.000 V\r\n");
    ASSERT_NEAR(double(m.GetMesswert(1)), 1.0, 1e-12);
    for (qsizetype k = 1; k < zeile.indexOf('\r'); ++k) {
        SCOPED_TRACE("cut after " + std::to_string(k));
        const int32_t vorher = m.Verworfen();
        vc.senden(zeile.left(k));
        uhr.clock.advanceMs(250);
        vc.senden(zeile.mid(k));
        const double w = double(m.GetMesswert(1));
        EXPECT_TRUE(std::abs(w - 1.0) < 1e-12 || std::abs(w - 230.1) < 1e-9) << "read from its tail: " << w;
        EXPECT_GT(m.Verworfen(), vorher) << "the head";
        EXPECT_FALSE(m.NeuesterVerworfen()) << "pieces: the newest whole line is still the newest";
        uhr.clock.advanceMs(250);
        vc.senden(zeile);
        EXPECT_NEAR(double(m.GetMesswert(1)), 230.1, 1e-9);
        uhr.clock.advanceMs(250);
        vc.senden("DC  1.000 V\r\n");
    }
    for (const QByteArray& kopf : {QByteArray("DC  2.000 V\r"), QByteArray("zq#")}) {
        SCOPED_TRACE(kopf.toStdString());
        vc.senden(kopf);
        uhr.clock.advanceMs(250);
        vc.senden(zeile);
        EXPECT_NEAR(double(m.GetMesswert(1)), 230.1, 1e-9);
        vc.senden("DC  1.000 V\r\n");
    }
}

// PCE-T390: 16-byte blocks, one per probe; probe 4 completes the display text, its numbers in
// the program's number format.
TEST(TPCE_T390, FourProbesGiveFourValuesAndTheText)
{
    Trenner komma(',');
    const auto block = [](char probe, const char* code, char vorzeichen, char punkt, const QByteArray& ziffern) {
        return QByteArray("\x02" "4") + probe + code + vorzeichen + punkt + ziffern + '\r';
    };
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    TPCE_T390 m(PCET390);
    meterVonHand(m, pty, 4);
    const QByteArray zyklus = block('1', "01", '0', '1', "00000215") + block('2', "01", '1', '1', "00000050") +
                              block('3', "01", '0', '0', "0000\x18\x18\x18\x18") + block('4', "01", '0', '2', "00002000");
    // Cut anywhere: the blocks are put together across frames.
    meterFrame(m, pty, zyklus.left(23), 5);
    EXPECT_TRUE(m.Ready.load());
    EXPECT_EQ(m.MesswertString(), QByteArray()) << "probe 4 not yet there";
    meterFrame(m, pty, zyklus.mid(23), 5);
    EXPECT_NEAR(double(m.GetMesswert(1)), 21.5, 1e-12);
    EXPECT_NEAR(double(m.GetMesswert(2)), -5.0, 1e-12);
    EXPECT_EQ(m.GetMesswert(3), 0.0L);
    EXPECT_NEAR(double(m.GetMesswert(4)), 20.0, 1e-12);
    EXPECT_EQ(m.MesswertString(), QByteArray("21,500;-5,000;-----;20,000;\xB0" "C"));
    EXPECT_EQ(m.Verworfen(), 0);

    // Unit code 3, probe 5, digits that are no number: each block dropped and counted.
    const QByteArray schlecht = block('1', "03", '0', '1', "00000215") + block('5', "01", '0', '1', "00000215") +
                                block('1', "02", '0', '1', "0000x215");
    meterFrame(m, pty, schlecht, 5);
    EXPECT_EQ(m.Verworfen(), 3);
    EXPECT_NEAR(double(m.GetMesswert(1)), 21.5, 1e-12);

    // A stream that starts in mid-block: the blocks are found again, the lost one counted.
    const int32_t vorher = m.Verworfen();
    meterFrame(m, pty, zyklus.mid(5), 5);
    EXPECT_EQ(m.MesswertString(), QByteArray("-5,000;-----;20,000;\xB0" "C")) << "probe 1 was lost";
    meterFrame(m, pty, zyklus, 5);
    EXPECT_EQ(m.Verworfen(), vorher + 1);
    EXPECT_EQ(m.MesswertString(), QByteArray("21,500;-5,000;-----;20,000;\xB0" "C"));
    EXPECT_TRUE(m.Puffer.isEmpty());

    // A new port starts the blocks anew.
    meterFrame(m, pty, zyklus.left(7), 5);
    m.setAnschluss(4);
    EXPECT_TRUE(m.Puffer.isEmpty());
    EXPECT_EQ(m.MWS.Laenge, 0);
    m.setAnschluss(0);
}

// Damaged lines for every protocol: refused with nothing changed, or taken with finite values.
TEST(TextDekodieren, DamagedLinesAreRefusedOrDecodedNeverMisread)
{
    std::mt19937 zufall(81);
    for (const MetexVektor& v : metexVektoren(kDatei)) {
        if (v.verworfen)
            continue;
        for (int runde = 0; runde < 100; ++runde) {
            QByteArray f = v.frame;
            f[int(zufall() % uint32_t(f.size()))] = char(zufall() % 256);
            if (zufall() % 4 == 0)
                f.truncate(int(zufall() % uint32_t(f.size())));
            double w[TextMaxKanaele] = {7, 7, 7, 7};
            QByteArray text = "vorher";
            if (!TextDekodieren(modellVon(v.art), f, w, text)) {
                for (double x : w)
                    EXPECT_EQ(x, 7);
                EXPECT_EQ(text, QByteArray("vorher"));
                continue;
            }
            for (double x : w)
                EXPECT_TRUE(std::isfinite(x));
        }
    }
}

// A B+B 82xxx whose reading gains a digit without a pause ("P 250 Pa", then "P 1013.2 hPa"): the
// first three longer lines are refused, the fourth reads; never a value no line had.
TEST(TextMeter, A82xxxWhoseReadingGainsADigitIsReadAfterThreeLines)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    platform::ScopedFakeClock uhr;
    PtyMeter zm(HyTec82xxx, pty);
    uhr.clock.advanceMs(300); // the meter pauses after the port opened: a bound
    for (int i = 0; i < 3; ++i)
        zm.liest("P 250 Pa\r");
    const double kurz = double(zm.m->GetMesswert(1));
    ASSERT_NEAR(kurz, 250, 1e-9);
    for (int i = 0; i < 3; ++i) {
        zm.liest("P 1013.2 hPa\r");
        ASSERT_EQ(double(zm.m->GetMesswert(1)), kurz) << "longer line " << i;
    }
    zm.liest("P 1013.2 hPa\r");
    const double lang = double(zm.m->GetMesswert(1));
    EXPECT_TRUE(std::abs(lang - 1013.2) < 1e-9 || std::abs(lang - 101320) < 1e-6) << lang;
}

} // namespace
