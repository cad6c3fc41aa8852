// Every serial meter protocol with its frames glued, cut and mixed with noise, as a late frame
// timer or a busy line delivers them: a reading comes from one whole frame or not at all.

#include "drivers/dmm/lcdmeter.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/pollmeter.h"
#include "drivers/dmm/rahmenform.h"
#include "drivers/dmm/textmeter.h"
#include "drivers/dmm/ut61e.h"
#include "drivers/dmm/ut803.h"
#include "drivers/serial/cate.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/drivers/dmm/metexvektoren_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

// Named: the test files of this folder meet in one unity batch.
namespace rahmenform_test {

// Where a row's frames come from: a vector file, how its frame column reads, what the stream
// or protocol column must say, and what follows each frame on the line.
enum class Spalte { Hex0, Text3, Hex1 };
struct Quelle {
    const char* datei;
    Spalte spalte;
    const char* art; // the first column's value; nullptr: every line
    const char* ende = "";
    const char* anfang = "";
};

struct Zeile {
    TModell modell;
    Quelle quelle;
    // Frames that only show after the meter has settled on them (a new range, function or point
    // is held back one frame): such a meter is settled on the frame first and glued to itself.
    bool haelt = false;
    // Bytes that close a frame for meters that know a frame is whole only when the next begins:
    // a frame read alone is followed by them, as the meter's next frame would follow it.
    const char* schluss = "";
    // Blocks that follow each other with no byte of their own to find them by (their open bytes
    // may be anything): a block cut short shifts the ones after it, which no reader can tell.
    bool strom = false;
    // The shortest frame counts its line end among the bytes the decoder reads (VC 9x0: 9 bytes
    // in all): a frame that lost its last bytes but ends at a length the protocol allows is a
    // frame, its end bytes read as fields, which no reader can tell.
    bool endeGelesen = false;
};

const Zeile zeilen[] = {
    {MetexStandard, {"metex_frames.txt", Spalte::Text3, "m3610"}},
    {Metex4Kanal, {"metex_frames.txt", Spalte::Text3, "m4660"}},
    {Protek506, {"textmeter_frames.txt", Spalte::Text3, "pr506"}},
    {GDM7xx, {"textmeter_frames.txt", Spalte::Text3, "gdm", "", "\x02"}, false, "\x02"},
    {ME22, {"metex_frames.txt", Spalte::Text3, "m3610"}},
    {ME32, {"metex_frames.txt", Spalte::Text3, "m3610"}},
    {VC350alt, {"textmeter_frames.txt", Spalte::Text3, "vc350"}},
    {VC6xxStandard, {"metex_frames.txt", Spalte::Text3, "vc6x0"}},
    {VC350neu, {"textmeter_frames.txt", Spalte::Text3, "vc350"}},
    {HyTec8903, {"textmeter_frames.txt", Spalte::Text3, "h8903"}},
    {HyTec8711, {"textmeter_frames.txt", Spalte::Text3, "h8711"}},
    {ME42, {"metex_frames.txt", Spalte::Text3, "m3610"}},
    {SartoriusWaage, {"textmeter_frames.txt", Spalte::Text3, "sarto"}},
    {VC6x5Standard, {"textmeter_frames.txt", Spalte::Text3, "vc6x5"}},
    {VC8x0, {"vc8x0_frames.txt", Spalte::Hex0, nullptr}},
    {HC608, {"anzeige_frames.txt", Spalte::Hex1, "HC608"}, true},
    {HyTec8851, {"textmeter_frames.txt", Spalte::Text3, "h8851"}},
    {HyTec82xxx, {"textmeter_frames.txt", Spalte::Text3, "h82xxx"}},
    {HyTec8856, {"textmeter_frames.txt", Spalte::Text3, "h8856"}},
    {Scope_DMM750, {"textmeter_frames.txt", Spalte::Text3, "gdm", "", "\x02"}, false, "\x02"},
    {DT4000ZC, {"anzeige_frames.txt", Spalte::Hex1, "DT4000ZC"}},
    // The nine bytes the decoder reads, then the meter's other two and its CR LF.
    {VC9x0, {"vc9x0_frames.txt", Spalte::Hex0, nullptr, "00\r\n"}, false, "", false, true},
    {LX1108, {"textmeter_frames.txt", Spalte::Text3, "lx"}},
    {MetexMS1280, {"anzeige_frames.txt", Spalte::Hex1, "MS1280"}},
    {VA18B, {"anzeige_frames.txt", Spalte::Hex1, "VA18B1"}, false, "\x10"},
    {DPM8xx, {"anzeige_frames.txt", Spalte::Hex1, "DPM"}},
    {Benning_MM10, {"anzeige_frames.txt", Spalte::Hex1, "BENNING"}},
    {UT803, {"ut803_frames.txt", Spalte::Hex0, nullptr, "\r\n"}},
    {UT70D, {"ut70d_frames.txt", Spalte::Hex0, nullptr}},
    {UT70B, {"ut70b_frames.txt", Spalte::Hex0, nullptr}},
    {VC870, {"vc870_frames.txt", Spalte::Hex0, nullptr, "\r\n"}, true},
    {VC850, {"vc850_frames.txt", Spalte::Hex0, nullptr, "\r\n"}},
    {UT803II, {"ut803_frames.txt", Spalte::Hex0, nullptr, "\r\n"}},
    {UT61E, {"ut61e_frames.txt", Spalte::Hex0, nullptr, "\r\n"}},
    {PCE910, {"textmeter_frames.txt", Spalte::Text3, "pce910"}},
    {PCET390, {nullptr, Spalte::Hex0, nullptr}, false, "", true},
    {PeakTech3430, {"anzeige_frames.txt", Spalte::Hex1, "PT3430"}, true},
    {PeakTech2025A, {"anzeige_frames.txt", Spalte::Hex1, "PT2025A"}, true},
    {PeakTech2035A, {"anzeige_frames.txt", Spalte::Hex1, "PT2025A"}, true},
    {PeakTech2040, {"anzeige_frames.txt", Spalte::Hex1, "PT2025A"}, true},
};
static_assert(std::size(zeilen) == ModellAnzahl, "a row of every protocol");

// Two cycles of the PCE-T390's four probe blocks.
QList<QByteArray> t390Zyklen()
{
    const auto block = [](char probe, char punkt, const QByteArray& ziffern) {
        return QByteArray("\x02" "4") + probe + "01" + '0' + punkt + ziffern + '\r';
    };
    return {block('1', '1', "00000215") + block('2', '1', "00000050") + block('3', '0', "00000007") +
                block('4', '2', "00002000"),
            block('1', '1', "00000333") + block('2', '0', "00000012") + block('3', '1', "00000100") +
                block('4', '1', "00000400")};
}

QList<QByteArray> frames(const Zeile& z)
{
    if (!z.quelle.datei)
        return t390Zyklen();
    QList<QByteArray> f;
    if (z.quelle.spalte == Spalte::Text3) {
        for (const MetexVektor& v : metexVektoren(z.quelle.datei))
            if (v.strom == z.quelle.art)
                f << QByteArray(z.quelle.anfang) + v.frame + z.quelle.ende;
        return f;
    }
    for (const QList<QByteArray>& teile : hidVektorZeilen(z.quelle.datei)) {
        QByteArray b;
        switch (z.quelle.spalte) {
        case Spalte::Hex0:
            b = QByteArray::fromHex(teile[0]);
            break;
        case Spalte::Hex1:
            if (teile.size() < 2 || teile[0] != z.quelle.art)
                continue;
            b = QByteArray::fromHex(teile[1]);
            break;
        case Spalte::Text3:
            break;
        }
        f << QByteArray(z.quelle.anfang) + b + z.quelle.ende;
    }
    return f;
}

// What a meter shows: ready, its channels and its text.
struct Stand {
    bool ready = false;
    std::vector<double> werte;
    QByteArray text;
    bool operator==(const Stand&) const = default;
};

Stand stand(const TSerialMultimeter& m)
{
    Stand s;
    s.ready = m.Ready.load();
    for (int k = 1; k <= m.KanalAnz(); ++k)
        s.werte.push_back(double(m.GetMesswert(k)));
    s.text = m.MesswertString();
    return s;
}

std::string zeigen(const Stand& s)
{
    std::string t = s.ready ? "ready" : "not ready";
    for (double w : s.werte)
        t += " " + std::to_string(w);
    return t + " \"" + s.text.toStdString() + "\"";
}

// One meter of a row on a pty, its handlers called by the test.
class ZeilenMeter : public PtyMeter {
public:
    ZeilenMeter(const Zeile& z, serialkit::PtyDevice& pty) : PtyMeter(z.modell, pty), fZeile(z) {}
    // Values, text and the bytes in waiting cleared; what the meter settled on stays.
    void leeren(double Vorher = 0)
    {
        m->AlleMesswerteInvalidieren();
        for (int k = 1; k <= m->KanalAnz() && Vorher != 0; ++k)
            m->SetMesswert(k, Vorher);
        m->SetMesswertString({});
        m->Ready.store(false);
        m->EmpfangLeeren();
    }
    // The meter's reading of x alone (settled on it first where the meter holds frames back; a
    // meter of one length shows its first frames once three show that length, the first read after
    // the port opened being no bounded one).
    Stand allein(const QByteArray& x, double Vorher = 0)
    {
        leeren(Vorher);
        const bool eineLaenge = ProtokollZeile(fZeile.modell).Form.EineLaenge;
        for (int i = 0; i < (fZeile.haelt ? 4 : 1) + (eineLaenge ? 3 : 0); ++i)
            liest(x + fZeile.schluss);
        return stand(*m);
    }

private:
    const Zeile& fZeile;
};

const QByteArray rauschen("zq#\x7f", 4);

// The bytes that end a frame of a row, where its frames end in bytes of their own: a frame that
// lost bytes before its end still ends. Empty for frames known by their length alone, and for
// free text (a line of any length), where a line that lost its last words is another reading.
QByteArray endeVon(const Zeile& z)
{
    if (*z.schluss)
        return z.schluss;
    const TRahmenForm& f = ProtokollZeile(z.modell).Form;
    if (f.Art != TRahmenArt::Zeile || f.MaxLaenge == 0)
        return {};
    return f.Ende ? QByteArray(f.Ende) : QByteArray("\r");
}

// Each frame after another one, after two, after noise, after noise and another frame: the
// meter shows the last frame's reading. After the start of another frame cut at any byte: the
// reading of the frame that follows, or no reading with the cut one dropped and counted.
TEST(MeterRahmen, EveryRowReadsOnlyWholeFrames)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    for (const Zeile& z : zeilen) {
        SCOPED_TRACE(std::string("protocol ") + std::to_string(int(z.modell)) + " " + ProtokollZeile(z.modell).Klasse);
        ZeilenMeter zm(z, pty);
        TSerialMultimeter& m = *zm.m;
        // The frames the meter reads alone, each with its reading; an overload that holds the
        // channels shows what came before, so it is no frame to compare with.
        QList<QByteArray> gute;
        std::vector<Stand> soll;
        // A meter of one length meets only frames of its length: any other is another meter's.
        const QList<QByteArray> alle = frames(z);
        ASSERT_FALSE(alle.isEmpty());
        for (const QByteArray& x : alle) {
            if (ProtokollZeile(z.modell).Form.EineLaenge && x.size() != alle.front().size())
                continue;
            const Stand s = zm.allein(x);
            if (s.ready && !gute.contains(x) && zm.allein(x, 7.25) == s) {
                gute << x;
                soll.push_back(s);
            }
        }
        ASSERT_GE(gute.size(), 1) << "frames that read alone";
        const TRahmenForm& form = ProtokollZeile(z.modell).Form;
        if (form.Art == TRahmenArt::Stoss) {
            // A frame is what comes in one go: frames in one burst cannot be told from one long
            // frame. A frame cut short and alone is dropped and counted.
            for (qsizetype k = 1; k < form.Laenge; ++k) {
                SCOPED_TRACE("cut to " + std::to_string(k) + " alone");
                zm.allein(gute[0]);
                zm.leeren();
                const int32_t vorher = m.Verworfen();
                zm.liest(gute[0].left(k));
                EXPECT_FALSE(m.Ready.load()) << zeigen(stand(m));
                EXPECT_GT(m.Verworfen(), vorher);
            }
            continue;
        }
        // Lines of at least some length: noise comes as a line of its own, and a frame cut short
        // with the next glued to it is one longer line (the frame table checks those whose cut
        // lies behind the fields).
        const bool mindest = form.Art == TRahmenArt::Zeile && form.MaxLaenge == 0;
        const QByteArray rauschen = mindest ? rahmenform_test::rauschen + QByteArray(form.Ende ? form.Ende : "\r")
                                            : rahmenform_test::rauschen;
        for (qsizetype i = 0; i < gute.size(); ++i) {
            const QByteArray& x = gute[i];
            // Another frame before it; a meter that holds frames back meets the same one again.
            const QByteArray y = z.haelt ? x : gute[(i + 1) % gute.size()];
            const Stand sollY = z.haelt ? soll[size_t(i)] : soll[size_t((i + 1) % gute.size())];
            const struct {
                const char* was;
                QByteArray bytes;
                bool genau; // the last frame's reading and nothing else
            } faelle[] = {
                {"two glued", y + x, true},
                {"three glued", y + y + x, true},
                {"noise before", rauschen + x, false},
                {"noise before and between", rauschen + y + rauschen + x, false},
                {"noise between three", y + rauschen + y + rauschen + x, false},
            };
            for (const auto& f : faelle) {
                SCOPED_TRACE(std::string(f.was) + ": " + x.toHex().toStdString());
                zm.allein(x); // settled where the meter holds frames back
                zm.leeren();
                const int32_t vorher = m.Verworfen();
                zm.liest(f.bytes);
                const Stand ist = stand(m);
                if (ist == soll[size_t(i)])
                    continue;
                EXPECT_FALSE(f.genau) << "not the last frame's reading: " << zeigen(ist);
                // Noise may cost a frame, which is dropped and counted; an older whole frame's
                // reading is right too, never anything else.
                EXPECT_GT(m.Verworfen(), vorher);
                EXPECT_TRUE(!ist.ready || ist == sollY) << "a reading no frame gave: " << zeigen(ist);
            }
        }
        // A frame cut at every byte, the next one glued to it.
        const QByteArray& y = gute[0];
        const QByteArray& x = gute.size() > 1 && !z.haelt ? gute[1] : gute[0];
        const Stand& sollX = gute.size() > 1 && !z.haelt ? soll[1] : soll[0];
        for (qsizetype k = 1; k < y.size() && !mindest && !z.strom; ++k) {
            SCOPED_TRACE("cut after " + std::to_string(k) + ": " + x.toHex().toStdString());
            zm.allein(x);
            zm.leeren();
            const int32_t vorher = m.Verworfen();
            zm.liest(y.left(k) + x + z.schluss);
            const Stand ist = stand(m);
            if (ist == sollX)
                continue;
            EXPECT_FALSE(ist.ready) << "a reading no frame gave: " << zeigen(ist);
            EXPECT_GT(m.Verworfen(), vorher) << "the cut frame is dropped and counted";
        }
        // A frame that lost its last bytes but ends, after a whole one: a piece. It is dropped and
        // counted, or read where every byte its fields need came; dropped, it leaves the whole
        // frame before it the newest.
        const QByteArray ende = endeVon(z);
        const Stand& sollY = soll[0];
        for (qsizetype k = 1; !ende.isEmpty() && k + ende.size() < y.size(); ++k) {
            if (z.endeGelesen && k < form.Laenge && k + ende.size() >= form.Laenge)
                continue;
            const QByteArray schnitt = y.left(k) + (*z.schluss ? QByteArray() : ende);
            SCOPED_TRACE("cut to " + std::to_string(k) + " after a whole frame: " + schnitt.toHex().toStdString());
            zm.allein(x);
            zm.leeren();
            const int32_t vorher = m.Verworfen();
            zm.liest(x + z.schluss + schnitt + z.schluss);
            const Stand ist = stand(m);
            if (ist == sollY)
                continue;
            EXPECT_TRUE(!ist.ready || ist == sollX) << "a reading no frame gave: " << zeigen(ist);
            EXPECT_GT(m.Verworfen(), vorher) << "the cut frame is dropped and counted";
            EXPECT_FALSE(m.NeuesterVerworfen()) << "a piece left the newest whole frame the newest";
        }
        // One frame over two reads, split at every byte: its own reading or none.
        for (qsizetype k = 1; k < x.size(); ++k) {
            SCOPED_TRACE("split after " + std::to_string(k));
            zm.allein(x);
            zm.leeren();
            zm.liest(x.left(k));
            zm.liest(x.mid(k) + z.schluss);
            const Stand ist = stand(m);
            EXPECT_TRUE(!ist.ready || ist == sollX) << "a reading no frame gave: " << zeigen(ist);
        }
    }
}

// The shapes themselves, on bytes alone.
TEST(MeterRahmen, ShapesCutFramesAndCountNoise)
{
    using A = TRahmenArt;
    const TRahmenForm crlf{.Art = A::Zeile, .Laenge = 6, .MaxLaenge = 6, .Ende = "\r\n"};
    const TRahmenForm mindestens{.Art = A::Zeile, .Laenge = 6, .Ende = "\r\n"};
    const TRahmenForm zeilenende{.Art = A::Zeile, .Laenge = 5, .MaxLaenge = 5};
    const TRahmenForm stoss{.Art = A::Stoss, .Laenge = 6};
    const TRahmenForm worte{.Art = A::Zeile, .Laenge = 2, .Ende = "\r", .Pruefen = &rahmenfeld::DreiWorte};
    const TRahmenForm vorsatz{.Laenge = 4, .Vorsatz = 0x7E};
    const TRahmenForm antwort{.Laenge = 4, .Ganz = true};
    const TRahmenForm festCrlf{.Laenge = 4, .Pruefen = &rahmenfeld::CRLFAmEnde};
    const TRahmenForm start{.Art = A::Start, .Laenge = 3, .Anfang = 0x02};
    const struct {
        const char* was;
        const TRahmenForm& form;
        QByteArray bytes;
        QList<QByteArray> rahmen;
        int muell;
        qsizetype rest; // bytes left waiting
        bool stossZuEnde = false;
    } faelle[] = {
        {"whole", crlf, "abcd\r\n", {"abcd\r\n"}, 0, 0},
        {"glued", crlf, "abcd\r\nefgh\r\n", {"abcd\r\n", "efgh\r\n"}, 0, 0},
        {"noise before a line makes it too long", crlf, "zqabcd\r\nefgh\r\n", {"efgh\r\n"}, 1, 0},
        {"a longer line is dropped, never read from its end", crlf, "abcdefgh\r\n", {}, 1, 0},
        {"cut line glued to the next", crlf, "abcefgh\r\nijkl\r\n", {"ijkl\r\n"}, 1, 0},
        {"a short line", crlf, "ab\r\nefgh\r\n", {"efgh\r\n"}, 1, 0},
        {"a frame and the start of the next", crlf, "abcd\r\nef", {"abcd\r\n"}, 0, 2},
        {"only a start", crlf, "abc", {}, 0, 3},
        {"an end in two reads waits", crlf, "abcd\r", {}, 0, 5},
        {"at least: longer lines are frames", mindestens, "abcd\r\nabcdefghij\r\n", {"abcd\r\n", "abcdefghij\r\n"}, 0, 0},
        {"at least: a shorter line is not", mindestens, "abc\r\n", {}, 1, 0},
        {"no end in sight", mindestens, QByteArray(RahmenMaxZeile + 1, 'x'), {}, 1, 0},
        {"CR or LF ends a line", zeilenende, "abcd\rabcd\nabcd\r\n", {"abcd\r", "abcd\n", "abcd\r"}, 0, 0},
        {"a line of two lines' length", zeilenende, "abcdabcd\r", {}, 1, 0},
        {"a burst, over: CR LF in it are its bytes", stoss, "ab\r\nefghi", {"ab\r\nefghi"}, 0, 0, true},
        {"a burst going on waits", stoss, "abcdefghi", {}, 0, 9},
        {"a short burst is dropped, never joined to the next", stoss, "abc", {}, 1, 0, true},
        {"lines of three words", worte, "DC 1 V\rDC -1 AC 2 mV\rAC 2 mV\rAC", {"DC 1 V\r", "AC 2 mV\r"}, 1, 2},
        {"an answer of whole frames", antwort, "abcdefgh", {"abcd", "efgh"}, 0, 0, true},
        {"an answer of another length is none", antwort, "abcdefghi", {}, 1, 0, true},
        {"a fixed frame's start waits", festCrlf, "ab\r\ncd", {"ab\r\n"}, 0, 2},
        {"a fixed frame cut short when the burst is over", festCrlf, "ab\r\ncd", {"ab\r\n"}, 1, 0, true},
        {"a lead-in is no noise", vorsatz, "\x7E" "abcd\x7E" "efgh", {"abcd", "efgh"}, 0, 0},
        {"start bytes", start, "zz\x02" "abc\x02" "a\x02" "def\x02" "g", {"\x02" "abc", "\x02" "def"}, 2, 2},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        QList<QByteArray> rahmen;
        TMuell muell;
        const qsizetype fertig =
            RahmenSchneiden(f.form, f.bytes, muell, [&](QByteArrayView r) { rahmen << r.toByteArray(); }, f.stossZuEnde);
        EXPECT_EQ(rahmen, f.rahmen);
        EXPECT_EQ(muell.Anzahl(), f.muell);
        EXPECT_EQ(f.bytes.size() - fertig, f.rest);
    }
}

// The meter's own length from the lengths its bounded frames came in, frame by frame: the first
// once three came in a row, in force from the third; then another length, longer or shorter,
// only after three of it in a row, in force from the frame behind them. Damaged frames between
// its own, longer or shorter, teach nothing however often they come.
TEST(MeterRahmen, TheMetersLengthIsLearntFromItsFrames)
{
    const struct {
        const char* was;
        std::vector<int> laengen;
        std::vector<int> gelernt; // in force for each frame
    } faelle[] = {
        {"three times the same", {11, 11, 11, 11}, {0, 0, 11, 11}},
        {"glued ones first, then its own", {12, 11, 13, 11, 11, 11}, {0, 0, 0, 0, 0, 11}},
        {"glued ones of one length between its own", {12, 11, 12, 11, 12, 11, 11, 11}, {0, 0, 0, 0, 0, 0, 0, 11}},
        {"lost heads between its own", {11, 10, 11, 10, 11, 10, 10, 11, 11, 11}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 11}},
        {"two damaged ones first", {10, 10, 11, 11, 11, 11}, {0, 0, 0, 0, 11, 11}},
        {"twice glued in a row teaches nothing", {11, 11, 11, 12, 12, 11}, {0, 0, 11, 11, 11, 11}},
        {"three glued in a row: a meter of that length", {11, 11, 11, 12, 12, 12, 12}, {0, 0, 11, 11, 11, 11, 12}},
        {"twice damaged in a row teaches nothing", {11, 11, 11, 10, 10, 11, 10}, {0, 0, 11, 11, 11, 11, 11}},
        {"a piece alone between its frames", {11, 11, 9, 11, 9, 11, 10, 11, 11, 11}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 11}},
        {"a meter of shorter frames", {13, 13, 13, 11, 11, 11, 11}, {0, 0, 13, 13, 13, 13, 11}},
        {"a function change and back", {9, 9, 9, 11, 11, 11, 11, 9, 9, 9, 9}, {0, 0, 9, 9, 9, 9, 11, 11, 11, 11, 9}},
        {"the new length interrupted by the old", {9, 9, 9, 11, 11, 9, 11, 11, 11, 11}, {0, 0, 9, 9, 9, 9, 9, 9, 9, 11}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        TLaengenLerner l;
        std::vector<int> ist;
        for (const int n : f.laengen)
            ist.push_back(int(l.Gesehen(n)));
        EXPECT_EQ(ist, f.gelernt);
        l.Vergessen();
        EXPECT_EQ(l.Laenge(), 0) << "a meter that paused is learnt anew";
    }
}

// Every field check accepts whatever the decoding reads: over the frames of each row with a check,
// one to three bytes varied at random (the open ones among them), every frame the decoder takes
// (a reading, not a display that is no number) passes the row's shape. A check that refused one
// would drop a frame the protocol reads.
TEST(MeterRahmen, EveryFieldCheckAcceptsWhatTheDecoderReads)
{
    using Dekoder = bool (*)(TModell, QByteArrayView);
    const Dekoder text = [](TModell m, QByteArrayView f) {
        double w[TextMaxKanaele] = {};
        QByteArray t;
        return TextDekodieren(m, f, w, t);
    };
    const auto dekoder = [](TFrameDekoder d) {
        return [d](QByteArrayView f) {
            TMeterAblesung a;
            return d(f, a) && !a.Anzeigefehler;
        };
    };
    const struct {
        TModell modell;
        Quelle quelle;
        std::function<bool(QByteArrayView)> liest;
    } reihen[] = {
        {VC350alt, {"textmeter_frames.txt", Spalte::Text3, "vc350"}, [&](QByteArrayView f) { return text(VC350alt, f); }},
        {HyTec8903, {"textmeter_frames.txt", Spalte::Text3, "h8903"}, [&](QByteArrayView f) { return text(HyTec8903, f); }},
        {HyTec8711, {"textmeter_frames.txt", Spalte::Text3, "h8711"}, [&](QByteArrayView f) { return text(HyTec8711, f); }},
        {HyTec8851, {"textmeter_frames.txt", Spalte::Text3, "h8851"}, [&](QByteArrayView f) { return text(HyTec8851, f); }},
        {HyTec8856, {"textmeter_frames.txt", Spalte::Text3, "h8856"}, [&](QByteArrayView f) { return text(HyTec8856, f); }},
        {SartoriusWaage, {"textmeter_frames.txt", Spalte::Text3, "sarto"}, [&](QByteArrayView f) { return text(SartoriusWaage, f); }},
        {PCE910, {"textmeter_frames.txt", Spalte::Text3, "pce910"}, [&](QByteArrayView f) { return text(PCE910, f); }},
        {UT70B, {"ut70b_frames.txt", Spalte::Hex0, nullptr}, dekoder(UT70BDekodieren)},
        {UT70D, {"ut70d_frames.txt", Spalte::Hex0, nullptr}, dekoder(UT70DDekodieren)},
        {UT803, {"ut803_frames.txt", Spalte::Hex0, nullptr, "\r\n"}, dekoder(UT803Dekodieren)},
    };
    std::mt19937 zufall(158);
    for (const auto& r : reihen) {
        const TRahmenForm& form = ProtokollZeile(r.modell).Form;
        SCOPED_TRACE(ProtokollZeile(r.modell).Klasse);
        ASSERT_NE(form.Pruefen, nullptr);
        const QList<QByteArray> alle = frames(Zeile{r.modell, r.quelle});
        ASSERT_FALSE(alle.isEmpty());
        int gelesen = 0, fehler = 0;
        for (int runde = 0; runde < 3000 && fehler < 5; ++runde) {
            QByteArray f = alle[qsizetype(zufall() % uint32_t(alle.size()))];
            for (int k = 0, n = 1 + int(zufall() % 3); k < n; ++k)
                f[qsizetype(zufall() % uint32_t(f.size()))] = char(zufall() % 256);
            if (!r.liest(f))
                continue;
            ++gelesen;
            if (!ZeilePasst(form, f)) {
                ++fehler;
                ADD_FAILURE() << "read, but refused by its shape: " << f.toHex(' ').toStdString();
            }
        }
        EXPECT_GT(gelesen, 50) << "frames the decoder read";
    }
    // The readings of the protocol's own examples, units after their numbers included.
    for (const auto& [modell, frame] : std::initializer_list<std::pair<TModell, QByteArray>>{
             {HyTec8903, " 5.678    12.5 C\r"},
             {HyTec8903, " 5.678V   12.5km/h\r"},
             {HyTec8851, "  25.6\xB0" "C \r"},
             {HyTec8851, " 25.6 \xB0" "F\r"},
             {HyTec8856, " 21.5\xB0" "C     -3.5 \xB0" "F    \r"},
             {SartoriusWaage, "N    12.34 kg\r\n"},
             {PCE910, "\x02" "4186 10001234" "5\r"},
         }) {
        SCOPED_TRACE(frame.toStdString());
        EXPECT_TRUE(text(modell, frame)) << "the decoder reads it";
        EXPECT_TRUE(ZeilePasst(ProtokollZeile(modell).Form, frame));
    }
}

} // namespace rahmenform_test
