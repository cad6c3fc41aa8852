/*
 * Checks sound output and capture without sound hardware. For playback, wave files are built in
 * memory and either parsed directly or written to a temporary directory and played on ALSA's null
 * device, where the count of played frames tells what happened. For capture, TonAlsa writes a
 * configuration and a sample file and points ALSA_CONFIG_PATH at them; it has to exist before the
 * component, whose device list is read right after creation. Both directions take real time, so
 * the tests wait for idle or poll with a limit.
 */
#include "components/system/systemton.h"

#include "core/dienste.h"
#include "platform/alsaaudio.h"
#include "tests/components/logic/schaltkreis_testhelper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a wave file with a 44-byte header: 12 bytes up to and including WAVE, 8 + 16 for the
// format chunk and 8 for the head of the data chunk. art is the format tag, 1 being plain PCM.
// Impossible arguments are written as given, which yields broken headers for the parser test.
QByteArray tonWav(int kanaele, int rate, int bits, int frames, uint16_t art = 1)
{
    // Lowest byte first, as RIFF demands, whatever the byte order of the machine: le(44100, 4)
    // gives 44 AC 00 00.
    const auto le = [](uint32_t v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // Bytes of one frame over all channels: two channels of 16 bits give 4, so 100 frames are 400
    // data bytes.
    const int block = kanaele * bits / 8;
    const QByteArray daten(frames * block, '\x10');
    QByteArray fmt = le(art, 2) + le(uint32_t(kanaele), 2) + le(uint32_t(rate), 4) + le(uint32_t(rate * block), 4)
                     + le(uint32_t(block), 2) + le(uint32_t(bits), 2);
    const QByteArray rumpf = "WAVEfmt " + le(uint32_t(fmt.size()), 4) + fmt + "data" + le(uint32_t(daten.size()), 4) + daten;
    return "RIFF" + le(uint32_t(rumpf.size()), 4) + rumpf;
}

// ALSA's own configuration plus capture devices of the test: "file" devices on the "null"
// device that deliver the frames of a file of the test's own.
class TonAlsa {
public:
    TonAlsa()
    {
        roh = dir.filePath(QStringLiteral("ein.raw"));
        QFile r(roh);
        r.open(QIODevice::WriteOnly);
        // A quarter second of full scale on the left, then silence.
        for (int i = 0; i < 11025 * 8; ++i) {
            // One stereo frame. The file has 88200 of them, eight times the loud part, and the
            // right channel is silent throughout.
            const int16_t s[2] = {int16_t(i < 11025 ? 32767 : 0), 0};
            r.write(reinterpret_cast<const char*>(s), sizeof(s));
        }
        r.close();
        const QString conf = dir.filePath(QStringLiteral("asound.conf"));
        QFile c(conf);
        c.open(QIODevice::WriteOnly);
        QByteArray text = "</usr/share/alsa/alsa.conf>\n";
        // The hint entry puts the devices on ALSA's list of names, where the component finds them.
        // There are two, so that a wrong step from entry to device would show.
        for (const char* name : {"tesselein", "tesselzwei"})
            text += QByteArray("pcm.") + name + " { type file slave.pcm \"null\" file \"/dev/null\" infile \""
                    + roh.toUtf8() + "\" format \"raw\" hint { show on description \"" + name + "\" } }\n";
        c.write(text);
        c.close();
        qputenv("ALSA_CONFIG_PATH", conf.toUtf8());
    }
    // Runs before dir deletes its files, so the variable is gone before the file it names.
    ~TonAlsa() { qunsetenv("ALSA_CONFIG_PATH"); }
    QTemporaryDir dir;
    QString roh;
};

} // namespace

TEST(WavDatei, HeaderIsCheckedAgainstTheFile)
{
    platform::WavFormat f;
    const QByteArray gut = tonWav(2, 44100, 16, 100);
    ASSERT_TRUE(platform::parseWav(gut, f).isEmpty());
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.sampleRate, 44100);
    EXPECT_EQ(f.dataOffset, 44);
    EXPECT_EQ(f.dataBytes, 400);

    // A data length beyond the end plays the whole frames that are there.
    QByteArray kurz = gut.left(44 + 399);
    // 443 bytes leave 399 behind the header; that is 99 whole frames of 4 bytes, hence 396.
    ASSERT_TRUE(platform::parseWav(kurz, f).isEmpty());
    EXPECT_EQ(f.dataBytes, 396);

    // parseWav returns an error text, or an empty one on success. The format chunk ends at byte
    // 36, so cutting at 30 goes through it, while cutting at 36 leaves it whole with nothing
    // behind it.
    const QByteArray kaputt[] = {
        QByteArray("RIFX") + gut.mid(4),       // not RIFF
        gut.left(30),                          // format chunk cut off
        tonWav(2, 44100, 16, 10, 2),           // ADPCM
        tonWav(0, 44100, 16, 10),              // no channels
        tonWav(2, 44100, 12, 10),              // odd sample width
        gut.left(36),                          // no data chunk
    };
    for (const QByteArray& d : kaputt)
        EXPECT_FALSE(platform::parseWav(d, f).isEmpty());
}

TEST(SoundModul, PlaysTheWholeFileOnEachFallingEdge)
{
    platform::setSoundDevice(QStringLiteral("null"));
    platform::SoundPlayer& spieler = platform::soundPlayer();
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("ton.wav"));
    {
        QFile f(wav);
        f.open(QIODevice::WriteOnly);
        f.write(tonWav(2, 44100, 16, 4410));
    }
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& snd = s.Neu<TBTSound>();
    Schaltkreis::Verbinde(q, 0, snd, 0);
    snd.Datei = wav;
    q.Setze(0, false);
    s.Start();
    s.Pass();
    ASSERT_TRUE(spieler.waitIdle(5000));
    EXPECT_EQ(spieler.framesPlayed(), 0);
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    // Gives the player time to take up the file; asked at once, waitIdle could find it still idle
    // and return too early.
    QTest::qWait(20);
    ASSERT_TRUE(spieler.waitIdle(10000));
    EXPECT_EQ(spieler.framesPlayed(), 4410);
    EXPECT_TRUE(spieler.lastError().isEmpty()) << spieler.lastError().toStdString();

    // A file that is no wave file plays nothing; the name is taken at the start of a run.
    const QString falsch = dir.filePath(QStringLiteral("falsch.wav"));
    {
        QFile f(falsch);
        f.open(QIODevice::WriteOnly);
        f.write("RIFF....WAVEjunk");
    }
    snd.Datei = falsch;
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    QTest::qWait(20);
    ASSERT_TRUE(spieler.waitIdle(10000));
    // 4410 again and not 8820, as the count covers the latest playback only.
    EXPECT_EQ(spieler.framesPlayed(), 4410); // still the old file
    s.Stop();
    s.Start();
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    QTest::qWait(20);
    ASSERT_TRUE(spieler.waitIdle(10000));
    EXPECT_EQ(spieler.framesPlayed(), 0);
    EXPECT_FALSE(spieler.lastError().isEmpty());
}

TEST(SoundModul, RecordIs256RawBytesZeroedBehindTheName)
{
    TBTSound a;
    a.Datei = QStringLiteral("/daten/töne/gong.wav");
    QByteArray roh;
    {
        QBuffer buf(&roh);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        a.WriteToStream(w);
    }
    // One byte per character: the ö is the single byte F6, so the name has 20 bytes.
    const QByteArray name = QByteArray("/daten/t\xF6ne/gong.wav");
    // The name field closes the record: a length byte, 20 bytes of name and 235 zeros make 256.
    const QByteArray ende = roh.right(256);
    EXPECT_EQ(uint8_t(ende[0]), name.size());
    EXPECT_EQ(ende.mid(1, name.size()), name);
    EXPECT_EQ(ende.mid(1 + name.size()), QByteArray(255 - name.size(), '\0'));
    // Read back, the name is looked up again: a file that exists stays as it is.
    QTemporaryDir dir;
    a.Datei = dir.filePath(QStringLiteral("gong.wav"));
    QFile(a.Datei).open(QIODevice::WriteOnly);
    TBTSound b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.Datei, a.Datei);
}

TEST(AudioEingang, OutputsFollowTheCapturedSamplesInPercent)
{
    TonAlsa alsa;
    Schaltkreis s;
    auto& aud = s.Neu<TBTAudioTrigger>();
    // Both -1, for a device not found, and 0, the entry for no device, fail here.
    const qsizetype eintrag = aud.AudioInput.DeviceNames.indexOf(QStringLiteral("tesselein"));
    ASSERT_GE(eintrag, 1) << aud.AudioInput.DeviceNames.join(',').toStdString();
    EXPECT_EQ(aud.AudioInput.DeviceNames[0], SprachText("KEIN", "NONE", "AUCUN"));
    aud.DevNo = int32_t(eintrag);
    s.Start();
    EXPECT_EQ(aud.AudioInput.OffenesGeraet(), QStringLiteral("tesselein"));
    // The first buffer holds full scale on the left.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The pass belongs inside the poll, since the outputs change only when the component
            // is simulated; qWaitFor repeats it until 100 is reached or 5000 ms are over.
            s.Pass();
            return aud.A_Pin[0]->Zahl() == 100.0L;
        },
        5000)) << double(aud.VU_Links) << " " << aud.AktiverHeader << " " << aud.AudioInput.IsOpen();
    EXPECT_EQ(aud.A_Pin[1]->Zahl(), 0.0L);
    // A quarter second later the next buffer is read: silence.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            s.Schritt(260'000'000);
            return aud.A_Pin[0]->Zahl() == 0.0L;
        },
        5000)) << double(aud.VU_Links) << " " << aud.AktiverHeader << " " << aud.AudioInput.IsOpen();
    s.Stop();
    EXPECT_TRUE(aud.AudioInput.OffenesGeraet().isEmpty());
}

TEST(AudioEingang, EntryKOpensDeviceKMinusOneAndTheFirstEntryNothing)
{
    TonAlsa alsa;
    QStringList warnungen;
    Dienste().Hardware().Warnung = [&](const QString&, const QString& t) { warnungen << t; };
    Schaltkreis s;
    auto& aud = s.Neu<TBTAudioTrigger>();
    const QStringList namen = aud.AudioInput.DeviceNames;
    const qsizetype zwei = namen.indexOf(QStringLiteral("tesselzwei"));
    ASSERT_GE(zwei, 1);
    EXPECT_EQ(aud.AudioInput.MaxDeviceID, namen.size() - 1);
    aud.DevNo = int32_t(zwei);
    s.Start();
    // Entry 0 stands for no device, so list positions run one ahead of device numbers: entry 2
    // opens device 1.
    EXPECT_EQ(aud.AudioInput.DeviceID(), zwei - 1);
    EXPECT_EQ(aud.AudioInput.OffenesGeraet(), QStringLiteral("tesselzwei"));
    s.Stop();
    aud.DevNo = 0;
    s.Start();
    s.Pass();
    EXPECT_FALSE(aud.AudioInput.IsOpen());
    EXPECT_EQ(aud.A_Pin[0]->Zahl(), 0.0L);
    EXPECT_TRUE(warnungen.isEmpty());
    s.Stop();

    // The record keeps the entry.
    aud.DevNo = 3;
    TBTAudioTrigger b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(aud)));
    EXPECT_EQ(b.DevNo, 3);
    // The lambda refers to the local warnungen, so the hook is emptied before the test ends.
    Dienste().Hardware().Warnung = nullptr;
}
