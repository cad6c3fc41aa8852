/*
 * Records and plays back multi-channel samples in a simulated circuit and checks the frames, the
 * output pins, the files and the warnings. A rising RUN starts a recording or a playback depending
 * on P/R, passes of simulated time move it on by one frame per sample period, and a falling RUN
 * ends it and, if the option is set, saves the recording to the sample file. Until then the frames
 * are in a temporary working file. Most tests first create an environment that redirects the data
 * folder and collects warnings, then a wired sampler. The last tests cover the working file
 * itself, the stream record and the dialog.
 */
#include "components/analog/sampler.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/analogregister.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "core/sharedhelpers.h"
#include "hardware/hardwaredienste.h"
#include "platform/winpath.h"
#include "tests/support/sonderdateien.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t smpMs = 1'000'000; // ns

// Builds the contents of a sample file: 32-bit floats in little-endian order, channel after
// channel within a frame, frame after frame, with no header.
QByteArray smpFrames(std::initializer_list<std::initializer_list<float>> frames)
{
    QByteArray b;
    for (const auto& frame : frames)
        for (float f : frame) {
            uint32_t u;
            // Copying the bytes keeps the exact bit pattern and avoids reading a float through a
            // pointer of another type.
            std::memcpy(&u, &f, 4);
            char le[4];
            qToLittleEndian(u, le);
            b.append(le, 4);
        }
    return b;
}

std::vector<float> smpWerte(const QByteArray& b)
{
    std::vector<float> v;
    // An incomplete value at the end is dropped, so tests that care about the exact length check
    // the byte count as well.
    for (qsizetype i = 0; i + 4 <= b.size(); i += 4) {
        const uint32_t u = qFromLittleEndian<uint32_t>(b.constData() + i);
        float f;
        std::memcpy(&f, &u, 4);
        v.push_back(f);
    }
    return v;
}

// A file that cannot be opened yields an empty array, just like an empty file.
QByteArray smpInhalt(const QString& Pfad)
{
    QFile f(Pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Has to be created before the sampler in a test, so that it is destroyed after it and the folder
// and the warning hook last as long as the component.
struct SmpUmgebung {
    QTemporaryDir tmp;
    QStringList warnungen;
    SmpUmgebung()
    {
        platform::setSettingsBaseDirOverride(tmp.path());
        QDir().mkpath(DatenOrdner());
        // The hook captures this object, so the destructor must clear it before the list it writes
        // to goes away.
        HardwareDienste().Warnung = [this](const QString&, const QString& t) { warnungen << t; };
    }
    ~SmpUmgebung()
    {
        HardwareDienste().Warnung = nullptr;
        platform::setSettingsBaseDirOverride(QString());
    }
    QString Daten(const QString& name) const { return DatenOrdner() + name; }
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void Schreibe(const QString& name, const QByteArray& b) const
    {
        QFile f(Daten(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
};

// RUN, P/R and the channels from one source; the run has started with RUN low.
struct SmpAufbau {
    Schaltkreis s;
    SkQuelle& q;
    TBTSampler& smp;
    explicit SmpAufbau(int32_t kanaele, int32_t rate) : q(s.Quelle(kanaele + 2)), smp(s.Neu<TBTSampler>())
    {
        // The channel count determines the pins, so it is set before the inputs are wired.
        smp.SetKanalAnz(kanaele);
        smp.SampleRate = rate;
        for (int32_t i = 0; i < kanaele + 2; ++i)
            Schaltkreis::Verbinde(q, i, smp, i);
        // One pass with RUN low comes first, so that the later Run(true) is a rising edge.
        q.Setze(0, false);
        s.Start();
        s.Schritt(smpMs);
    }
    void Run(bool b) { q.Setze(0, b); }
    void Aufnahme(bool b) { q.Setze(1, b); }
    // The outputs begin with REC and PLY, so channel k is at pin 2 + k.
    long double A(int32_t k) const { return smp.A_Pin[size_t(2 + k)]->Value; }
    bool Rec() const { return Schaltkreis::Pegel(smp, 0); }
    bool Ply() const { return Schaltkreis::Pegel(smp, 1); }
};

TEST(Sampler, RecordsTenFramesInOneSecond)
{
    SmpUmgebung u;
    SmpAufbau a(4, 100);
    a.smp.WillsteSpeichern = true;
    a.smp.SaveFileName = QStringLiteral("DATA\\aufnahme.smp");
    // The third value is beyond the range of a 32-bit float and is expected as infinity in the
    // file; 0.1 is expected rounded to float.
    const long double werte[] = {1.5L, -2, 1e40L, 0.1L};
    for (int k = 0; k < 4; ++k)
        a.q.SetzeWert(2 + k, werte[k]);
    a.Aufnahme(true);
    a.Run(true);
    a.s.Laufe(1000);
    EXPECT_TRUE(a.Rec());
    EXPECT_FALSE(a.Ply());
    // Recording passes the inputs through.
    EXPECT_EQ(a.A(0), 1.5L);
    // The sample file is written when RUN falls, which the component notices only in the next
    // pass.
    a.Run(false);
    a.s.Schritt(smpMs);
    EXPECT_FALSE(a.Rec());

    const QByteArray datei = smpInhalt(u.Daten(QStringLiteral("aufnahme.smp")));
    // 1000 ms at 100 ms a frame give 10 frames of 4 channels with 4 bytes each, 160 bytes.
    ASSERT_EQ(datei.size(), 10 * 4 * 4);
    EXPECT_EQ(a.smp.ArbeitsdateiGroesse(), datei.size());
    const std::vector<float> v = smpWerte(datei);
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(v[size_t(frame * 4)], 1.5f);
        EXPECT_EQ(v[size_t(frame * 4 + 1)], -2.0f);
        EXPECT_TRUE(std::isinf(v[size_t(frame * 4 + 2)]) && v[size_t(frame * 4 + 2)] > 0);
        EXPECT_EQ(v[size_t(frame * 4 + 3)], 0.1f);
    }
    EXPECT_TRUE(u.warnungen.isEmpty());
}

TEST(Sampler, OneFramePerPeriodEvenWhenItEqualsThePassInterval)
{
    SmpUmgebung u;
    struct Fall {
        int32_t rate;
        int64_t frames; // in 100 passes of 1 ms
    };
    // The first frame falls in the first pass, so the count is 100 / rate rounded up: with 3 ms in
    // passes 1, 4 and so on to 100, which makes 34, with 7 ms up to pass 99, which makes 15.
    for (const Fall f : {Fall{1, 100}, Fall{3, 34}, Fall{7, 15}, Fall{10, 10}, Fall{1000, 1}}) {
        SmpAufbau a(1, f.rate);
        a.Aufnahme(true);
        a.Run(true);
        a.s.Laufe(100);
        EXPECT_EQ(a.smp.ArbeitsdateiGroesse(), f.frames * 4) << f.rate;
    }
}

TEST(Sampler, PlaysOnceThenPassesThrough)
{
    SmpUmgebung u;
    u.Schreibe(QStringLiteral("drei.smp"), smpFrames({{1, 10}, {2, 20}, {3, 30}}));
    for (bool loop : {false, true}) {
        SmpAufbau a(2, 100);
        a.smp.WillsteSpeichern = true;
        a.smp.WillsteLoop = loop;
        a.smp.SaveFileName = QStringLiteral("DATA\\drei.smp");
        // The inputs differ from all values in the file, so the outputs tell playback and
        // pass-through apart.
        a.q.SetzeWert(2, 7);
        a.q.SetzeWert(3, 8);
        a.Aufnahme(false);
        a.Run(true);
        a.s.Schritt(smpMs);
        // Starting the playback has replaced the relative Windows path by the full path in the
        // data folder.
        EXPECT_EQ(a.smp.SaveFileName, u.Daten(QStringLiteral("drei.smp")));
        EXPECT_TRUE(a.Ply());
        EXPECT_FALSE(a.Rec());
        EXPECT_EQ(a.A(0), 1);
        EXPECT_EQ(a.A(1), 10);
        // The first frame came in the pass at the start, so 99 ms later its period of 100 ms is
        // still running and the next pass ends it.
        a.s.Laufe(99);
        EXPECT_EQ(a.A(0), 1) << "before the period";
        a.s.Schritt(smpMs);
        EXPECT_EQ(a.A(0), 2);
        a.s.Laufe(100);
        EXPECT_EQ(a.A(1), 30);
        a.s.Laufe(100);
        if (!loop) {
            EXPECT_FALSE(a.Ply());
            EXPECT_EQ(a.A(0), 7);
            EXPECT_EQ(a.A(1), 8);
            a.s.Laufe(300);
            EXPECT_EQ(a.A(0), 7) << "until RUN falls and rises again";
        } else {
            // The end of the data rewinds; the next period plays the first frame.
            EXPECT_TRUE(a.Ply());
            // At the rewind the last frame stays on the outputs for one more period: the loop
            // takes four periods for three frames.
            EXPECT_EQ(a.A(0), 3);
            a.s.Laufe(100);
            EXPECT_EQ(a.A(0), 1);
            EXPECT_EQ(a.A(1), 10);
        }
    }
    EXPECT_TRUE(u.warnungen.isEmpty());
}

TEST(Sampler, WorkingFilePlaysTheLastRecording)
{
    SmpUmgebung u;
    SmpAufbau a(1, 10);
    a.Aufnahme(true);
    a.Run(true);
    // The input changes every 10 ms, which is one sample period, so the file gets the three frames
    // 1, 2 and 3, 12 bytes in all.
    for (int i = 0; i < 3; ++i) {
        a.q.SetzeWert(2, i + 1);
        a.s.Laufe(10);
    }
    a.Run(false);
    a.s.Schritt(smpMs);
    EXPECT_EQ(a.smp.ArbeitsdateiGroesse(), 12);
    // With 99 at the input, an output of 1 can only come from the recording. The save option is
    // off, so playback reads the working file.
    a.q.SetzeWert(2, 99);
    a.Aufnahme(false);
    a.Run(true);
    a.s.Schritt(smpMs);
    EXPECT_EQ(a.A(0), 1);
    // A change of P/R while running changes nothing.
    a.Aufnahme(true);
    a.s.Laufe(10);
    EXPECT_EQ(a.A(0), 2);
    EXPECT_TRUE(a.Ply());
    EXPECT_FALSE(QFileInfo::exists(a.smp.SaveFileName)) << "nothing saved without the option";
}

TEST(Sampler, StoppedRunDoesNotSave)
{
    SmpUmgebung u;
    SmpAufbau a(2, 10);
    a.smp.WillsteSpeichern = true;
    a.smp.SaveFileName = u.Daten(QStringLiteral("stopp.smp"));
    a.Aufnahme(true);
    a.Run(true);
    a.s.Laufe(50);
    EXPECT_TRUE(a.Rec());
    // The circuit stops while RUN is still high. No falling edge is seen, so nothing is saved, but
    // the frames taken so far remain in the working file.
    a.s.Stop();
    EXPECT_FALSE(a.Rec());
    EXPECT_FALSE(a.Ply());
    EXPECT_FALSE(QFileInfo::exists(a.smp.SaveFileName));
    EXPECT_GT(a.smp.ArbeitsdateiGroesse(), 0);
}

TEST(Sampler, FailedLoadAndSaveReportedOncePerRun)
{
    SmpUmgebung u;
    SmpAufbau a(1, 10);
    a.smp.WillsteSpeichern = true;
    a.smp.WillsteLoop = false;
    a.smp.SaveFileName = QStringLiteral("DATA\\fehlt.smp");
    a.q.SetzeWert(2, 4);
    // RUN rises twice within one run of the circuit and the load fails both times, yet just one
    // warning is expected.
    for (int mal = 0; mal < 2; ++mal) {
        a.Run(true);
        a.s.Schritt(smpMs);
        // Nothing to play: the playback ends at once and the input shows.
        EXPECT_FALSE(a.Ply());
        EXPECT_EQ(a.A(0), 4);
        a.Run(false);
        a.s.Schritt(smpMs);
    }
    ASSERT_EQ(u.warnungen.size(), 1);
    EXPECT_TRUE(u.warnungen[0].contains(QStringLiteral("fehlt.smp")));
    EXPECT_EQ(a.smp.ArbeitsdateiGroesse(), 0);

    // A sample file that cannot be written: the old one stays, the next run reports again.
    a.s.Stop();
    a.s.Start();
    const QString ordner = u.Daten(QStringLiteral("nurlesen"));
    ASSERT_TRUE(QDir().mkpath(ordner));
    const QString ziel = ordner + QStringLiteral("/alt.smp");
    {
        QFile f(ziel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    // Only the folder is write-protected, not the file. Overwriting alt.smp in place would still
    // work, so the expected failure requires a save that needs to create a file in the folder.
    QFile::setPermissions(ordner, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    a.smp.SaveFileName = ziel;
    a.Aufnahme(true);
    a.Run(true);
    a.s.Laufe(30);
    a.Run(false);
    a.s.Schritt(smpMs);
    // Restored before the checks, because a failed ASSERT would leave the test at once and the
    // temporary folder could then not be removed.
    QFile::setPermissions(ordner, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root may write in spite of the permissions, so the save does not fail there and the checks
    // would not hold.
    if (::geteuid() != 0) {
        ASSERT_EQ(u.warnungen.size(), 2);
        EXPECT_TRUE(u.warnungen[1].contains(QStringLiteral("alt.smp")));
        EXPECT_EQ(smpInhalt(ziel), QByteArray("alt"));
    }
}

TEST(Sampler, ARecordingIsNeverSavedOverADeviceOrPipe)
{
    SmpUmgebung u;
    const std::vector<TSonderDatei> knoten = SonderDateienAnlegen(u.tmp.path());
    ASSERT_FALSE(knoten.empty());
    for (const TSonderDatei& k : knoten) {
        // A new circuit for each node, since a failure is reported once per run and the second
        // node would otherwise give no warning.
        SmpAufbau a(1, 10);
        u.warnungen.clear();
        a.smp.WillsteSpeichern = true;
        a.smp.SaveFileName = k.Pfad;
        a.Aufnahme(true);
        a.Run(true);
        a.s.Laufe(50);
        a.Run(false);
        a.s.Schritt(smpMs);
        // The node must still be of its special kind: a save that replaced it with a regular file
        // would fail here.
        EXPECT_TRUE(IstNochSonderdatei(k.Pfad)) << k.Art;
        ASSERT_EQ(u.warnungen.size(), 1) << k.Art;
        EXPECT_TRUE(u.warnungen[0].contains(k.Pfad)) << u.warnungen[0].toStdString();
    }
}

// The working file's writes fail once the process may not make files larger than a few bytes.
class SmpDateiGrenze {
public:
    explicit SmpDateiGrenze(rlim_t Bytes)
    {
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is
        // ignored, the write just returns an error.
        fSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &fAlt);
        rlimit neu = fAlt;
        // Only the soft limit is lowered; a process without privileges could not raise a lowered
        // hard limit again. The limit holds for the whole process, so the object should live only
        // briefly.
        neu.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &neu);
    }
    ~SmpDateiGrenze()
    {
        ::setrlimit(RLIMIT_FSIZE, &fAlt);
        // The signal handling is put back last, after the limit no longer applies.
        std::signal(SIGXFSZ, fSignal);
    }

private:
    rlimit fAlt{};
    void (*fSignal)(int) = nullptr;
};

TEST(Sampler, ARecordingTheWorkingFileCannotTakeIsReportedOnceAndNotSaved)
{
    SmpUmgebung u;
    u.Schreibe(QStringLiteral("gut.smp"), smpFrames({{1}, {2}}));
    SmpAufbau a(1, 1);
    a.smp.WillsteSpeichern = true;
    a.smp.SaveFileName = u.Daten(QStringLiteral("gut.smp"));
    a.Aufnahme(true);
    a.Run(true);
    {
        // The recording also ends inside this block, so that data still buffered is written out
        // under the limit too.
        SmpDateiGrenze grenze(64);
        // More frames than the file's write buffer holds, so the writes themselves fail.
        a.s.Laufe(6000);
        a.Run(false);
        a.s.Schritt(smpMs);
    }
    ASSERT_EQ(u.warnungen.size(), 1);
    EXPECT_TRUE(u.warnungen[0].contains(a.smp.TempFileName())) << u.warnungen[0].toStdString();
    // The sample file keeps its two old frames instead of being replaced by a truncated recording.
    EXPECT_EQ(smpInhalt(a.smp.SaveFileName), smpFrames({{1}, {2}}));

    // Only that recording: the next one is whole and saved.
    a.s.Stop();
    a.s.Start();
    a.Run(true);
    // At 1 ms a frame this gives 20 frames or 80 bytes, well above the 8 bytes of the old file.
    // P/R is still set to recording.
    a.s.Laufe(20);
    a.Run(false);
    a.s.Schritt(smpMs);
    EXPECT_EQ(u.warnungen.size(), 1);
    EXPECT_GT(smpInhalt(a.smp.SaveFileName).size(), 8);
}

TEST(Sampler, WorkingFileIsPrivateAndGoesWithTheComponent)
{
    // The name is kept outside the block so that the file can be looked for after the component is
    // gone.
    QString name;
    {
        TBTSampler s;
        name = s.TempFileName();
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("SMP")));
        EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo::exists(name));
        // Neither the group nor others may read the recording, whatever the permissions of the
        // temporary folder.
        EXPECT_EQ(QFile::permissions(name) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        // The second sampler exists at the same time as the first, so a shared name would let them
        // overwrite each other's frames.
        TBTSampler t;
        EXPECT_NE(t.TempFileName(), name);
    }
    EXPECT_FALSE(QFileInfo::exists(name));
}

TEST(Sampler, RecordDialogAndPage)
{
    SkSprache sprache;
    TBTSampler s;
    EXPECT_EQ(s.KanalAnz(), 4);
    // Four channels plus RUN and P/R make six inputs; the outputs are the channels plus REC and
    // PLY.
    EXPECT_EQ(s.EingangsAnz(), 6);
    EXPECT_EQ(s.AusgangsAnz(), 6);
    EXPECT_EQ(s.E_Pin[1]->Text, QStringLiteral("P/R"));
    EXPECT_EQ(s.E_Pin[5]->Text, QStringLiteral("E4"));
    EXPECT_EQ(s.A_Pin[1]->Text, QStringLiteral("PLY"));
    EXPECT_EQ(s.A_Pin[2]->Text, QStringLiteral("A1"));
    EXPECT_TRUE(s.SaveFileName.endsWith(QStringLiteral("SAMPLE.SMP")));
    s.SetKanalAnz(7);
    s.SampleRate = 250;
    s.WillsteSpeichern = true;
    s.WillsteLoop = false;
    s.SaveFileName = QStringLiteral("/daten/x/probe.smp");

    TBTSampler b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(s)));
    EXPECT_EQ(b.KanalAnz(), 7);
    EXPECT_EQ(b.EingangsAnz(), 9);
    EXPECT_EQ(b.SampleRate, 250);
    EXPECT_TRUE(b.WillsteSpeichern);
    EXPECT_FALSE(b.WillsteLoop);
    EXPECT_EQ(b.SaveFileName, QStringLiteral("/daten/x/probe.smp"));
    // Comparing the written bytes also covers fields that have no check of their own above.
    EXPECT_EQ(SkSchreibe(b), SkSchreibe(s));
    EXPECT_EQ(b.HintText().section(QLatin1Char('\r'), -2), QStringLiteral("probe.smp\rT = 250 ms"));

    // Counts the class cannot have, or that do not match the pins, are refused.
    for (int32_t n : {0, 17, 3}) {
        TBTSampler falsch;
        falsch.SetKanalAnz(n == 17 ? 16 : 4);
        TBTSampler ziel;
        // The channel count is the first field after the base record: write a wrong one.
        QByteArray basis;
        {
            TBTSampler nurBasis;
            nurBasis.SetKanalAnz(falsch.KanalAnz());
            QBuffer buf(&basis);
            buf.open(QIODevice::WriteOnly);
            TWriter w(buf);
            // The qualified call bypasses the override and writes just the base record, so the
            // fields after it can be written by hand.
            nurBasis.TGrundBT::WriteToStream(w);
            w.WriteInteger(n);
            w.WriteInteger(int32_t(1000));
            w.WriteBoolean(false);
            w.WriteBoolean(true);
            w.WriteString(QString());
            w.WriteInteger(int32_t(4711));
        }
        EXPECT_THROW(SkLese(ziel, basis), EReadError) << n;
    }

    // The fields in their order after the base record, as written by hand.
    {
        TBTSampler vier;
        QByteArray hand;
        {
            QBuffer buf(&hand);
            buf.open(QIODevice::WriteOnly);
            TWriter w(buf);
            vier.TGrundBT::WriteToStream(w);
            w.WriteInteger(int32_t(4));
            w.WriteInteger(int32_t(40));
            w.WriteBoolean(true);
            w.WriteBoolean(false);
            w.WriteString(QStringLiteral("C:\\Prog\\DATA\\x.smp"));
            w.WriteInteger(int32_t(4711));
        }
        TBTSampler gelesen;
        ASSERT_TRUE(SkLese(gelesen, hand));
        EXPECT_EQ(gelesen.SampleRate, 40);
        EXPECT_TRUE(gelesen.WillsteSpeichern);
        EXPECT_FALSE(gelesen.WillsteLoop);
        // Reading leaves the Windows path as it is; it is resolved only when the file is used.
        EXPECT_EQ(gelesen.SaveFileName, QStringLiteral("C:\\Prog\\DATA\\x.smp"));
        // Writing the object again must give the same bytes, including the integer at the end.
        EXPECT_EQ(SkSchreibe(gelesen), hand);
    }

    SkriptDialog dlg;
    dlg.Skript(
        [](TPropSheet& sh) {
            // The changes are entered but the dialog is then cancelled, so ShowDlg returns 2 and
            // the component must keep 7 channels and 250 ms.
            SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Kanäle"))->SetValue(2);
            SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Abtastrate [ms]"))->SetValue(5);
        },
        false);
    EXPECT_EQ(b.ShowDlg(), 2);
    EXPECT_EQ(dlg.namen, QStringList({QStringLiteral("Kanäle"), QStringLiteral("Abtastrate [ms]"),
                                      QStringLiteral("Wiedergabeschleife"), QStringLiteral("Aufzeichnung in Datei"),
                                      QStringLiteral("Datei [*.smp]"), QStringLiteral("Optionen"), QStringLiteral("Name"),
                                      QStringLiteral("Zur Laufzeit einstellbar")}));
    EXPECT_EQ(dlg.helpContext, 18575);
    EXPECT_EQ(b.KanalAnz(), 7);
    EXPECT_EQ(b.SampleRate, 250);
    // The same change, this time confirmed: the surplus pins go, leaving REC, PLY and two
    // channels.
    dlg.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Kanäle"))->SetValue(2); }, true);
    EXPECT_EQ(b.ShowDlg(), 1);
    EXPECT_EQ(b.KanalAnz(), 2);
    EXPECT_EQ(b.AusgangsAnz(), 4);
    EXPECT_EQ(b.A_Pin[3]->Text, QStringLiteral("A2"));

    RegisterAnalogBauteile();
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("Files.bib")).contains(QStringLiteral("TBTSampler")));
}

} // namespace
