/*
 * Checks MetexDekodieren twice against the frame vectors from the text file: called directly, and
 * through multimeter objects that receive the same bytes on a pseudo terminal. Both passes keep
 * state per stream, because a vector lists the values and text that stand after its frame, and a
 * refused frame leaves those of the frame before it. Two further tests work without the file:
 * random damage to a good frame, and lengths or channel counts that do not fit the frame.
 */
#include "drivers/dmm/metex.h"

#include "drivers/dmm/modelle.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/drivers/dmm/metexvektoren_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

TMetexArt artVon(const QByteArray& a) { return a == "vc6x0" ? TMetexArt::VC6x0 : TMetexArt::Metex; }

// The channel count matters only for the metex kind: five channels, four lines plus Overrange,
// need the four-channel model, and any other count gets the standard one.
TModell modellVon(const MetexVektor& v)
{
    if (v.art == "vc6x0")
        return VC6xxStandard;
    return v.kanaele == 5 ? Metex4Kanal : MetexStandard;
}

TEST(MetexVektoren, FileHoldsEveryKind)
{
    const auto v = metexVektoren();
    // The helper returns an empty vector when the file cannot be opened, and the loops in the
    // tests below would then pass without checking a frame.
    ASSERT_FALSE(v.empty()) << TESSEL_TEST_DATA "/metex_frames.txt";
    std::map<QByteArray, int> arten;
    for (const MetexVektor& m : v)
        ++arten[m.art];
    EXPECT_GT(arten["metex"], 0);
    EXPECT_GT(arten["vc6x0"], 0);
}

// Every frame of the file, in order per stream, through the decoder alone.
TEST(MetexVektoren, DecoderGivesTheValuesAndTexts)
{
    std::map<QByteArray, std::vector<double>> werte;
    std::map<QByteArray, QByteArray> texte;
    for (const MetexVektor& v : metexVektoren()) {
        SCOPED_TRACE("metex_frames.txt line " + std::to_string(v.zeile));
        ASSERT_EQ(int(v.werte.size()), v.kanaele);
        auto& w = werte[v.strom];
        // Sizes the vector at a stream's first frame. Later frames find the old values in place,
        // which a refused frame has to leave there.
        w.resize(size_t(v.kanaele));
        QByteArray& text = texte[v.strom];
        const bool ok = MetexDekodieren(artVon(v.art), v.frame.constData(), int(v.frame.size()), w.data(), v.kanaele, text);
        EXPECT_EQ(ok, !v.verworfen);
        // The tolerance is absolute up to 1 and relative above it: 1e-9 for 0.5, but 1.234e-4 for
        // 123400.
        for (int k = 0; k < v.kanaele; ++k)
            EXPECT_NEAR(w[size_t(k)], v.werte[size_t(k)], 1e-9 * std::max(1.0, std::abs(v.werte[size_t(k)]))) << "channel " << k + 1;
        // For a refused frame the vector holds an empty text, while the variable still has the
        // last accepted one, so the two cannot be compared.
        if (!v.verworfen) {
            EXPECT_EQ(text, v.text);
        }
    }
}

// The same frames sent byte for byte by the meter on a pty, through the protocol objects.
TEST(MetexVektoren, MetersOnAPtyDecodeEveryFrame)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    std::map<QByteArray, std::unique_ptr<TSerialMultimeter>> meter;
    for (const MetexVektor& v : metexVektoren()) {
        SCOPED_TRACE("metex_frames.txt line " + std::to_string(v.zeile));
        // Two whole frames in one buffer, which the decoder alone refuses: on the line the last
        // one reads (MeterRahmen covers it).
        if (v.verworfen && v.art == "vc6x0" && v.frame.count('\r') > 1)
            continue;
        auto& m = meter[v.strom];
        if (!m) {
            // The meters take turns on port 4: the others are set to 0 before the new one is
            // attached. Nothing attaches an earlier meter again, so the lines of one stream must
            // stand together in the file. The new entry is still null here and is skipped.
            for (auto& [name, anderes] : meter)
                if (anderes)
                    anderes->setAnschluss(0);
            m.reset(NeuesMultimeter(modellVon(v)));
            meterVonHand(*m, pty, 4);
        }
        ASSERT_EQ(m->KanalAnz(), v.kanaele);
        // Text, ready flag and drop count are taken before the frame, since a refusal is judged by
        // what stays the same.
        const QByteArray textVorher = m->MesswertString();
        const bool readyVorher = m->Ready.load();
        const int32_t verworfenVorher = m->Verworfen();
        meterFrame(*m, pty, v.frame, 7);
        for (int k = 0; k < v.kanaele; ++k)
            EXPECT_NEAR(double(m->GetMesswert(k + 1)), v.werte[size_t(k)], 1e-9 * std::max(1.0, std::abs(v.werte[size_t(k)])))
                << "channel " << k + 1;
        EXPECT_EQ(m->MesswertString(), v.verworfen ? textVorher : v.text);
        EXPECT_EQ(m->Ready.load(), v.verworfen ? readyVorher : true);
        // A frame's start without its end waits for the rest; the next frame drops it.
        EXPECT_EQ(m->Verworfen() + (m->Empfang.isEmpty() ? 0 : 1), verworfenVorher + (v.verworfen ? 1 : 0));
        // Emptied so that a leftover start is not counted again with the next vector. A refused
        // frame gives either a count one higher and an empty buffer, or the old count and a filled
        // buffer; both add up to one.
        m->EmpfangLeeren();
        // The error follows any line in overload, shown in the text or not.
        const bool overrange = v.art == "metex" && v.werte.back() >= 2.5;
        EXPECT_EQ(m->Ueberlauf(), overrange || ZeigtUeberlauf(m->MesswertString()));
        pty.readAvailable(); // the follow-up requests
    }
}

// Damaged frames: each is either refused with nothing changed, or accepted with finite values.
TEST(MetexDekodieren, DamagedFramesAreRefusedOrDecodedNeverMisread)
{
    // The fixed seed gives the same 2000 frames on every run, so a failure can be repeated.
    std::mt19937 zufall(26);
    const QByteArray gut = QByteArray("DC -1.234   V\r") + "AC  0.567  mV\r" + "OH  12.34kOhm\r" + "FR  1.000 kHz\r";
    for (int runde = 0; runde < 2000; ++runde) {
        QByteArray f = gut;
        // One to three bytes are overwritten. Positions may repeat and a new byte may equal the
        // old one, so some frames stay intact and both outcomes must be allowed.
        const int schaeden = 1 + int(zufall() % 3);
        for (int s = 0; s < schaeden; ++s)
            f[int(zufall() % uint32_t(f.size()))] = char(zufall() % 256);
        if (zufall() % 8 == 0)
            f.truncate(int(zufall() % uint32_t(f.size())));
        // Marker values: a refused frame must leave the 7s and the text alone. As 7 is neither 0
        // nor 5, the Overrange check below also proves that an accepted frame wrote that channel.
        double w[5] = {7, 7, 7, 7, 7};
        QByteArray text = "vorher";
        const bool ok = MetexDekodieren(TMetexArt::Metex, f.constData(), int(f.size()), w, 5, text);
        if (!ok) {
            for (double x : w)
                EXPECT_EQ(x, 7);
            EXPECT_EQ(text, QByteArray("vorher"));
            continue;
        }
        for (double x : w)
            EXPECT_TRUE(std::isfinite(x));
        EXPECT_EQ(text.size(), MetexZeile);
        EXPECT_TRUE(w[4] == 0 || w[4] == 5);
    }
}

// For the metex kind the count includes Overrange, which has no line of its own. The same 14 bytes
// are therefore refused with one channel and accepted with two, as the last call shows.
TEST(MetexDekodieren, LengthsAndChannelCountsOutsideTheFrameAreRefused)
{
    double w[MetexMaxKanaele + 1] = {};
    QByteArray text;
    const QByteArray zeile = "DC  1.000   V\r";
    EXPECT_FALSE(MetexDekodieren(TMetexArt::Metex, zeile.constData(), 14, w, 1, text)) << "Overrange alone";
    EXPECT_FALSE(MetexDekodieren(TMetexArt::VC6x0, zeile.constData(), 14, w, 0, text));
    EXPECT_FALSE(MetexDekodieren(TMetexArt::Metex, zeile.constData(), 0, w, 2, text));
    const QByteArray neun = zeile.repeated(9);
    EXPECT_FALSE(MetexDekodieren(TMetexArt::VC6x0, neun.constData(), int(neun.size()), w, 9, text));
    EXPECT_TRUE(MetexDekodieren(TMetexArt::Metex, zeile.constData(), 14, w, 2, text));
}

} // namespace
