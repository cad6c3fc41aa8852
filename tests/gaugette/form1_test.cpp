#include "gaugette/form1.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/hiddmm.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/serial/comports.h"
#include "gaugette/chart/graf.h"
#include "gaugette/grfdatei.h"
#include "gaugette/konfig_dlg.h"
#include "gaugette/messgeraet.h"
#include "gaugette/setup.h"
#include "gaugette/ytgraf.h"
#include "platform/clock.h"
#include "platform/signalende.h"
#include "hardware/hardwaredienste.h"
#include "platform/winpath.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/gezeigtedialoge.h"
#include "tests/support/hidstandin.h"
#include "tests/support/prozesssignal.h"
#include "tests/support/serialkit.h"
#include "tests/support/whenmodal.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>

using namespace logger;
using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

// Settings in folders of the test's own; the COM table on empty roots.
class LoggerForm1Test : public ::testing::Test {
protected:
    // The user's settings file, its meter's name cut off after "M 466".
    static bool beschaedigteEinstellungen(const QString& datei)
    {
        QDir().mkpath(QFileInfo(datei).absolutePath());
        QFile d(datei);
        return d.open(QIODevice::WriteOnly) && d.write("\x09\x06\x05M 466") == 8;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("programm")));
        platform::setProgramDirOverride(dir.filePath(QStringLiteral("programm/")));
        SprachIndex = 0;
    }
    void TearDown() override
    {
        platform::setProgramDirOverride(QString());
        qunsetenv("XDG_CONFIG_HOME");
        SprachIndex = 0;
    }

    // A form on screen whose messages land in `meldungen`.
    std::unique_ptr<TForm1> neueForm()
    {
        auto f = std::make_unique<TForm1>(nullptr, [this](const QString& t) { meldungen << t; });
        f->show();
        QApplication::processEvents();
        return f;
    }

    static void setupSchreiben(const QString& datei, int com, const char* modell = "M 4660")
    {
        TDMMInterface d;
        d.Name = QString::fromLatin1(modell);
        d.SetModell(d.FindeModell(d.Name));
        d.setComIndex(com);
        QString fehler;
        ASSERT_TRUE(SetupSchreiben(datei, false, d, fehler)) << fehler.toStdString();
        QFile f(datei);
        if (f.open(QIODevice::ReadOnly))
            FuzzKorpusAblegen("gaugettesetup", f.readAll());
    }

    serialkit::ComPortSandbox box;
    QTemporaryDir dir;
    QStringList meldungen;
};

TEST_F(LoggerForm1Test, ReadingDisplayAndList)
{
    auto f = neueForm();
    const struct {
        QByteArray ein;
        QString aus;
    } faelle[] = {
        {"1.234 k\xEAm", QStringLiteral("1.234 kOhm")},        // 9 characters
        {"12.345 k\xEAm", QStringLiteral("12.345 kOhm")},      // 10
        {"1.23 k\xEAm", QString::fromUtf8("1.23 kêm")},        // 8: never
        {"\xEA 1.234 kO", QString::fromUtf8("ê 1.234 kO")},    // 234 elsewhere
        {"DC -1.234 V", QStringLiteral("DC -1.234 V")},
    };
    for (const auto& c : faelle) {
        f->ShowMesswert(c.ein);
        EXPECT_EQ(f->P_AktMesswert->text(), c.aus) << c.ein.constData();
    }
    f->MemoAnz = 10;
    for (int i = 1; i <= 11; ++i)
        f->ShowMesswert(QByteArray::number(i));
    const QStringList zeilen = f->Messwert_Tabelle->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(zeilen.size(), 10);
    EXPECT_EQ(zeilen.first(), QStringLiteral("11"));
    EXPECT_EQ(zeilen.last(), QStringLiteral("2"));
}

// The window as it opens: the list of readings keeps as many lines as its own height holds,
// a state text wraps instead of being cut, the tool buttons have pictures, and Qt's own texts
// (the file dialogs) speak German as the program does.
TEST_F(LoggerForm1Test, TheWindowShowsItsTextsWhole)
{
    auto f = neueForm();
    const int zeile = f->Messwert_Tabelle->fontMetrics().height() + 3;
    EXPECT_GT(f->MemoAnz, 5);
    EXPECT_EQ(f->MemoAnz, f->Messwert_Tabelle->height() / zeile);
    f->resize(729, 700);
    QApplication::processEvents();
    EXPECT_EQ(f->MemoAnz, f->Messwert_Tabelle->height() / zeile) << "and after a resize";

    for (const QString& t : {QStringLiteral("Multimeter getrennt"), QString::fromUtf8("Multimètre déconnecté")}) {
        f->P_AktMesswert->setText(t);
        QApplication::processEvents();
        const QRect platz = f->P_AktMesswert->contentsRect();
        const QRect braucht = f->P_AktMesswert->fontMetrics().boundingRect(platz, Qt::AlignCenter | Qt::TextWordWrap, t);
        EXPECT_TRUE(platz.contains(braucht)) << t.toStdString();
    }
    for (QToolButton* b : {f->SB_Clipboard, f->SB_Print}) {
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_TRUE(b->text().isEmpty());
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
}

// No settings file: a COM meter "M 4660" without a port, in each language.
TEST_F(LoggerForm1Test, FirstStartInThreeLanguages)
{
    const struct {
        int sprache;
        const char *port, *knopf, *anzeige, *letzte;
    } faelle[] = {
        {0, "kein...", "&Multimeter...", "0.1 Sek", "1 Min"},
        {1, "None", "&Setup", "0.1 sec", "1 min"},
        {2, "Aucun", "&Multimètre...", "0.1 Sec", "1 Min"},
    };
    for (const auto& c : faelle) {
        SprachIndex = uint8_t(c.sprache);
        auto f = neueForm();
        auto* d = dynamic_cast<TDMMInterface*>(f->Graf->Hardware.get());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Name, QStringLiteral("M 4660"));
        EXPECT_EQ(d->Modell(), Metex4Kanal) << "the protocol of the name";
        EXPECT_EQ(d->ComIndex(), 0);
        EXPECT_FALSE(f->USBFlag);
        EXPECT_EQ(f->DMM_Label->text(), QStringLiteral("M 4660"));
        EXPECT_EQ(f->COM_Label->text(), QString::fromUtf8(c.port));
        EXPECT_EQ(f->SetupKnopf->text(), QString::fromUtf8(c.knopf));
        EXPECT_EQ(f->P_TBDisplay->text(), QString::fromUtf8(c.anzeige));
        ASSERT_EQ(f->TBStringList.size(), 9);
        EXPECT_EQ(f->TBStringList.last(), QString::fromUtf8(c.letzte));
        EXPECT_FALSE(f->COM_Label->isHidden());
        EXPECT_TRUE(f->Graf->Fliessend());
        EXPECT_DOUBLE_EQ(f->Graf->TimeBase, 0.1);
        EXPECT_TRUE(meldungen.isEmpty());
    }
}

TEST_F(LoggerForm1Test, TimeBaseSteps)
{
    auto f = neueForm();
    for (int i = 0; i < 12; ++i)
        f->SB_TBUpDownUpClick();
    EXPECT_EQ(f->Graf->TBIndex, 8);
    EXPECT_DOUBLE_EQ(f->Graf->TimeBase, 60);
    EXPECT_EQ(f->P_TBDisplay->text(), QStringLiteral("1 Min"));
    f->SB_TBUpDownDownClick();
    EXPECT_DOUBLE_EQ(f->Graf->TimeBase, 30);
    for (int i = 0; i < 12; ++i)
        f->SB_TBUpDownDownClick();
    EXPECT_EQ(f->Graf->TBIndex, 0);
    EXPECT_DOUBLE_EQ(f->Graf->TimeBase, 0.1);
    EXPECT_EQ(f->P_TBDisplay->text(), QStringLiteral("0.1 Sek"));
}

// A chart file sets the time base before its samples arrive: they are not swept away by it.
TEST_F(LoggerForm1Test, ChartFileBringsItsTimeBase)
{
    auto f = neueForm();
    TYTGraf& g = *f->Graf;
    for (int k = 0; k < 20; ++k)
        g.AddKurvenPunkt(0, k, k * 0.5);
    const struct {
        int index;
        const char* anzeige;
        double zeitbasis;
    } faelle[] = {{3, "1 Sek", 1}, {12, "1 Sek", 0.1}}; // an index beyond the list changes nothing
    for (const auto& c : faelle) {
        g.TBIndex = c.index;
        const QString datei = dir.filePath(QStringLiteral("t%1.GRF").arg(c.index));
        ASSERT_TRUE(g.SaveToFile(datei));
        g.TBIndex = 0;
        g.SetTimeBase(0.1);
        ASSERT_TRUE(g.LoadFromFile(datei));
        EXPECT_EQ(g.TBIndex, c.index);
        EXPECT_EQ(f->P_TBDisplay->text(), QString::fromLatin1(c.anzeige));
        EXPECT_DOUBLE_EQ(g.TimeBase, c.zeitbasis);
        EXPECT_EQ(g.KurvenListe[0].size(), 20u);
    }
}

TEST_F(LoggerForm1Test, RecordingEndsAndTheButtonsComeBack)
{
    platform::ScopedFakeClock uhr;
    auto f = neueForm();
    f->Graf->Hardware = std::make_unique<TIOInterface>(); // a driver that always reads (0)
    f->SB_Start->click();
    EXPECT_TRUE(f->Graf->Running);
    EXPECT_FALSE(f->SB_Save->isEnabled());
    EXPECT_FALSE(f->SB_Load->isEnabled());
    for (int k = 0; k < 16000; ++k) {
        uhr.clock.advanceMs(100);
        f->Graf->TimerTick();
    }
    EXPECT_EQ(f->Graf->KurvenListe[0].size(), 16000u);
    EXPECT_FALSE(f->Graf->Running);
    for (QToolButton* b : {f->SB_ZoomAll, f->SB_Print, f->SB_Clipboard, f->SB_Save, f->SB_Load})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(f->SB_Stop->isChecked());
}

TEST_F(LoggerForm1Test, ClosingWritesTheSettingsEvenUnchanged)
{
    const QString benutzer = SetupBenutzerDatei();
    ASSERT_TRUE(benutzer.startsWith(dir.path()));
    {
        auto f = neueForm();
        f->close();
    }
    ASSERT_TRUE(QFile::exists(benutzer));
    TSetup s;
    QString fehler;
    ASSERT_TRUE(SetupLesen(benutzer, s, fehler)) << fehler.toStdString();
    EXPECT_FALSE(s.USBFlag);
    EXPECT_EQ(s.Treiber->Name, QStringLiteral("M 4660"));
    EXPECT_FALSE(QFile::exists(SetupProgrammDatei()));
}

// The program folder's file is read while it is the only one; the user's file wins after.
TEST_F(LoggerForm1Test, SettingsFromTheProgramFolder)
{
    setupSchreiben(SetupProgrammDatei(), 7, "VC 830");
    {
        auto f = neueForm();
        EXPECT_EQ(f->COM_Label->text(), QStringLiteral("COM7"));
        EXPECT_EQ(f->DMM_Label->text(), QStringLiteral("VC 830"));
        dynamic_cast<TDMMInterface&>(*f->Graf->Hardware).setComIndex(9);
        f->close();
    }
    auto f = neueForm();
    EXPECT_EQ(f->COM_Label->text(), QStringLiteral("COM9"));
    EXPECT_EQ(f->DMM_Label->text(), QStringLiteral("VC 830"));
}

TEST_F(LoggerForm1Test, DamagedSettingsKeepTheMeter)
{
    const QString benutzer = SetupBenutzerDatei();
    ASSERT_TRUE(beschaedigteEinstellungen(benutzer));
    // At start-up: a message, then the default meter.
    auto f = neueForm();
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].contains(QStringLiteral("setup.ini"))) << meldungen[0].toStdString();
    EXPECT_EQ(f->Graf->Hardware->Name, QStringLiteral("M 4660"));
    meldungen.clear();

    // Later: the meter in use stays, its port with it.
    auto& com = dynamic_cast<TDMMInterface&>(*f->Graf->Hardware);
    com.setComIndex(4);
    TIOInterface* vorher = f->Graf->Hardware.get();
    setupSchreiben(benutzer, 6);
    QFile d(benutzer);
    ASSERT_TRUE(d.open(QIODevice::ReadWrite));
    d.resize(d.size() - 3); // cut short
    d.close();
    f->LoadSetup();
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_EQ(f->Graf->Hardware.get(), vorher);
    EXPECT_EQ(com.ComIndex(), 4);
    EXPECT_EQ(CateTabelle[4].get(), com.Multimeter()->Comm.get());
    EXPECT_EQ(f->COM_Label->text(), QStringLiteral("COM4"));
}

// The program ended by SIGTERM while the box about its damaged settings is open: the box goes,
// the program ends as its close does (exit 0, the settings written) and no box waits.
TEST_F(LoggerForm1Test, ASignalEndsTheProgramWithItsBoxOpen)
{
    const QString benutzer = SetupBenutzerDatei();
    ASSERT_TRUE(beschaedigteEinstellungen(benutzer));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(GAUGETTE_PROGRAM), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return signalGefangen(p.processId(), SIGTERM); }, 30000));
    signalSenden(p.processId(), SIGTERM);
    const bool beendet = p.waitForFinished(30000);
    if (!beendet) {
        p.kill();
        p.waitForFinished(5000);
    }
    ASSERT_TRUE(beendet) << "the program waits for something";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    QFile f(benutzer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_GT(f.size(), 6) << "the settings were written on the way out";
}

// SIGTERM while the meter chooser ("Multimeter...") is open: the chooser goes, the meter's own
// dialog does not follow, and the window closes as its close does, writing the settings.
TEST_F(LoggerForm1Test, ASignalInTheMeterChooserOpensNoFurtherDialog)
{
    auto f = neueForm();
    const QString datei = SetupBenutzerDatei();
    QFile::remove(datei);
    platform::TSignalEnde signale;
    SignalEndeVerbinden(signale, *f);
    std::unique_ptr<GezeigteDialoge> danach;
    WhenModal<TKonfig_Dlg>([&](TKonfig_Dlg*) {
        danach = std::make_unique<GezeigteDialoge>();
        ::raise(SIGTERM);
    });
    QEventLoop warten;
    QTimer::singleShot(0, f.get(), [&] { f->SetupKnopfClick(); });
    QTimer ende;
    QObject::connect(&ende, &QTimer::timeout, &warten, [&] {
        if (!f->isVisible() && !QApplication::activeModalWidget())
            warten.quit();
    });
    ende.start(20);
    QTimer::singleShot(20000, &warten, &QEventLoop::quit);
    warten.exec();
    ASSERT_TRUE(danach);
    EXPECT_FALSE(f->isVisible()) << "the window closed";
    EXPECT_EQ(danach->Liste, QStringList()) << "no dialog after the signal";
    EXPECT_TRUE(QFileInfo::exists(datei)) << "the settings were written";
}

// The meter-type dialog: another type replaces the driver, the same type keeps it.
TEST_F(LoggerForm1Test, MeterSetup)
{
    auto f = neueForm();
    const auto waehlen = [&](bool usb) {
        WhenModal<TKonfig_Dlg>([usb](TKonfig_Dlg* d) {
            (usb ? d->RB_USB : d->RB_COM)->setChecked(true);
            d->OKBtn->click();
        });
        f->SetupKnopfClick();
    };
    TIOInterface* com = f->Graf->Hardware.get();
    waehlen(false);
    EXPECT_EQ(f->Graf->Hardware.get(), com);
    EXPECT_FALSE(f->USBFlag);
    waehlen(true);
    EXPECT_NE(dynamic_cast<THID_DMM*>(f->Graf->Hardware.get()), nullptr);
    EXPECT_TRUE(f->USBFlag);
    EXPECT_TRUE(f->COM_Label->isHidden());
    EXPECT_TRUE(f->Label3->isHidden());
    TIOInterface* usb = f->Graf->Hardware.get();
    waehlen(true);
    EXPECT_EQ(f->Graf->Hardware.get(), usb);
    f->Timer1Timer();
    EXPECT_EQ(f->P_AktMesswert->text(), QStringLiteral("Keine Daten")) << "no device chosen";
    f->close();

    // The USB choice and its record come back.
    auto g = neueForm();
    EXPECT_TRUE(g->USBFlag);
    EXPECT_TRUE(IstUSBTreiber(*g->Graf->Hardware));
    EXPECT_TRUE(meldungen.isEmpty()) << meldungen.join('\n').toStdString();
}

// The fake M 4660 answering "D" on a pty that the settings folder's COMPORTS.INI names COM 7:
// the reading shows and is recorded. Unplugged while recording: the display says so and no
// sample is written; plugged in again, the driver's step finds it within 2 s and the recording
// goes on by itself, with a gap where the meter was away.
TEST_F(LoggerForm1Test, MeterOnAPtyNamedInTheComTable)
{
    serialkit::PtyDevice& pty = box.attach(7);
    FakeDevice dev(pty);
    dev.on("D", FakeDevice::Reply::whole(vierKanal));
    {
        QDir().mkpath(QFileInfo(ComPortsDatei()).absolutePath());
        QFile ini(ComPortsDatei());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[COM]\nCOM7=" + pty.link().toUtf8() + "\n");
    }
    setupSchreiben(SetupBenutzerDatei(), 7);
    auto f = neueForm();
    EXPECT_EQ(ComPorts().IniDatei(), ComPortsDatei());
    EXPECT_EQ(f->COM_Label->text(), QStringLiteral("COM7"));
    auto& d = dynamic_cast<TDMMInterface&>(*f->Graf->Hardware);
    ASSERT_TRUE(waitUntil([&] { return d.Multimeter()->Ready.load(); }, 10000));
    f->Timer1Timer();
    const QString text = f->P_AktMesswert->text();
    EXPECT_TRUE(text.contains(QStringLiteral("-1.234"))) << text.toStdString();
    EXPECT_EQ(f->Messwert_Tabelle->toPlainText().split(QLatin1Char('\n')).first(), text);

    TYTGraf& g = *f->Graf;
    const auto& L = g.KurvenListe[0];
    g.Start();
    ASSERT_TRUE(waitUntil([&] { return L.size() >= 3; }, 30000));
    EXPECT_NEAR(L[1].y, -1.234, 1e-9);

    pty.unplug();
    ASSERT_TRUE(waitUntil([&] { return MeterLesen(d).Zustand == TMeterZustand::Getrennt; }, 10000));
    f->Timer1Timer();
    EXPECT_EQ(f->P_AktMesswert->text(), QStringLiteral("Multimeter getrennt"));
    const size_t n = L.size();
    const int32_t bisher = g.Count;
    ASSERT_TRUE(waitUntil([&] { return g.Count >= bisher + 5; }, 30000));
    EXPECT_EQ(L.size(), n) << "no sample while the meter is away";

    pty.plug();
    ASSERT_TRUE(waitUntil([&] { return L.size() >= n + 3; }, 15000)) << "the recording goes on by itself";
    EXPECT_GT(L[n].x - L[n - 1].x, 5 * g.TimeBase) << "a gap where the meter was away";
    EXPECT_NEAR(L[n].y, -1.234, 1e-9);
    g.ScrollToLast();
    const QList<QPointF>& P = g.Graf->KurvenListe[0]->Punkte;
    EXPECT_TRUE(std::any_of(P.begin(), P.end(), [](const QPointF& p) { return std::isnan(p.y()); }))
        << "the chart breaks the line there";

    // Stop and Start look for the meter at once, without waiting for the next attempt.
    f->Timer1.stop();
    g.Stop();
    pty.unplug();
    ASSERT_TRUE(waitUntil([&] { return !d.getCate()->isOpen(); }));
    pty.plug();
    g.Start();
    EXPECT_TRUE(d.getCate()->isOpen());
    ASSERT_TRUE(waitUntil([&] { return L.size() >= 3; }, 30000));
    g.Stop();
    f->close();
}

// The driver's dialog without a window: the script picks the rows as a user would.
class USBMeterSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

TComboProp* usbZeile(TScriptedPropDialog& d, const QString& name)
{
    for (auto& row : d.PropScrollBox().PropList)
        if (auto* c = dynamic_cast<TComboProp*>(row.get()); c && c->Name == name)
            return c;
    return nullptr;
}

// USB meters on the HID stand-in: a mouse and the meter's cable are plugged in.
class LoggerUSBTest : public LoggerForm1Test {
protected:
    void TearDown() override
    {
        HardwareDienste().CreateKonfigDlg = nullptr;
        LoggerForm1Test::TearDown();
    }

    // "Multimeter an USB" with the model `modell` on the device row `zeile`; the rows the
    // dialog offered land in `modelle` and `geraete`.
    void usbWaehlen(TForm1& f, const QString& modell, int zeile)
    {
        HardwareDienste().CreateKonfigDlg = [=, this](TIOInterface&) {
            auto d = std::make_unique<USBMeterSkript>();
            d->Script = [=, this](TScriptedPropDialog& s) {
                TComboProp* g = usbZeile(s, Translate(QStringLiteral("Gerät")));
                TComboProp* t = usbZeile(s, Translate(QStringLiteral("Treiber")) + QStringLiteral(" [HID]"));
                if (!g || !t)
                    return 2;
                modelle = g->Items();
                geraete = t->Items();
                g->SetItemIndex(int32_t(modelle.indexOf(modell)));
                t->SetItemIndex(zeile);
                return 1;
            };
            return std::unique_ptr<TKonfigDialog>(std::move(d));
        };
        WhenModal<TKonfig_Dlg>([](TKonfig_Dlg* d) {
            d->RB_USB->setChecked(true);
            d->OKBtn->click();
        });
        f.SetupKnopfClick();
    }

    hidkit::HidStandIn hid;
    QStringList modelle, geraete;
};

// Both HID protocols the logger is used with, from their frame vectors: the reading shows and is
// listed, the recording and its .GRF file hold it; unplugged, the display says so and no sample
// is written; plugged in again, the driver finds the device within 2 s and the recording goes on
// by itself, with a gap; the choice and the device come back after a restart.
TEST_F(LoggerUSBTest, HIDMetersAreReadShownRecordedAndKept)
{
    const auto metex = hidVektorZeilen("m3890d_frames.txt").at(0);
    const QByteArray metexFrame = QByteArray::fromHex(QByteArray(metex[0]).replace(' ', ""));
    QList<QByteArray> vc;
    for (const auto& z : hidVektorZeilen("vc1008_frames.txt"))
        if (z[2] == "G") {
            vc = z;
            break;
        }
    ASSERT_EQ(vc.size(), 5);
    hid.add("/dev/hidraw0", 0x046D, 0xC077, QStringLiteral("Mouse"));
    const struct {
        const char* pfad;
        const char* modell;
        uint16_t vid, pid;
        bool antwortet;     // the meter answers the request; otherwise it sends by itself
        QByteArray frame;
        double wert;
        QByteArray text;
    } faelle[] = {
        {"/dev/hidraw1", "Multimeter M-3890D USB", 0x0925, 0x1234, true, metexFrame, metex[1].split(' ')[0].toDouble(), hidText(metex[2])},
        {"/dev/hidraw2", "VC1008", 0x1A86, 0xE008, false, vc[1], vc[3].toDouble(), hidText(vc[4])},
    };
    for (const auto& c : faelle) {
        SCOPED_TRACE(c.modell);
        QFile::remove(SetupBenutzerDatei());
        platform::ScopedFakeClock uhr;
        // The cable of the case before is unplugged: this one is the list's row 2 again.
        hidkit::FakeHid& kabel = hid.add(c.pfad, c.vid, c.pid, QStringLiteral("Meter"));
        if (c.antwortet)
            kabel.on(hex("004141"), {c.frame.left(9), c.frame.mid(9)});
        auto f = neueForm();
        f->Timer1.stop(); // the test ticks the display and the meter itself
        usbWaehlen(*f, QString::fromLatin1(c.modell), 2);
        EXPECT_EQ(modelle, hidmulti::ModellNamenListe());
        ASSERT_GE(geraete.size(), 3);
        EXPECT_EQ(geraete[0], QStringLiteral("Kein"));
        EXPECT_TRUE(geraete[2].startsWith(QStringLiteral("Meter (%1)").arg(c.pfad))) << geraete[2].toStdString();
        ASSERT_TRUE(f->USBFlag);
        auto& d = dynamic_cast<THID_DMM&>(*f->Graf->Hardware);
        EXPECT_EQ(d.Name, QString::fromLatin1(c.modell));
        EXPECT_EQ(f->DMM_Label->text(), QString::fromLatin1(c.modell));
        EXPECT_TRUE(f->COM_Label->isHidden());
        ASSERT_NE(d.HUSB(), nullptr) << "the device is open";

        TYTGraf& g = *f->Graf;
        const auto& L = g.KurvenListe[0];
        // One step: the driver's 200 ms receive tick, the display, and a sample every 200 ms.
        const auto schritt = [&] {
            if (!c.antwortet && kabel.plugged()) {
                kabel.reports(statusBerichte(c.frame));
                kabel.report(hex("00F000000000000000"));
            }
            vonHand(*d.Multimeter());
            d.MachEsJetzt();
            d.Multimeter()->OnReceiveTimer();
            f->Timer1Timer();
            uhr.clock.advanceMs(200);
            g.TimerTick();
        };
        for (int i = 0; i < 15 && MeterLesen(d).Zustand != TMeterZustand::Messwert; ++i)
            schritt();
        ASSERT_EQ(MeterLesen(d).Zustand, TMeterZustand::Messwert);
        f->Timer1Timer();
        const QString text = QString::fromLatin1(c.text.trimmed());
        EXPECT_EQ(f->P_AktMesswert->text(), text);
        EXPECT_EQ(f->Messwert_Tabelle->toPlainText().split(QLatin1Char('\n')).first(), text);

        f->SB_TBUpDownUpClick(); // 0.2 s
        g.Start();
        for (int i = 0; i < 5; ++i)
            schritt();
        ASSERT_EQ(L.size(), 5u);
        EXPECT_NEAR(L.back().y, c.wert, 1e-9 * (1 + std::fabs(c.wert)));

        kabel.unplug();
        for (int i = 0; i < 10; ++i)
            schritt();
        EXPECT_EQ(f->P_AktMesswert->text(), QStringLiteral("Multimeter getrennt"));
        const size_t n = L.size();
        EXPECT_LE(n, 6u) << "no sample while the meter is away";
        kabel.plug();
        for (int i = 0; i < 30 && L.size() < n + 3; ++i)
            schritt();
        ASSERT_GE(L.size(), n + 3) << "the recording goes on by itself";
        EXPECT_GT(L[n].x - L[n - 1].x, 5 * g.TimeBase) << "a gap where the meter was away";
        EXPECT_NEAR(L[n].y, c.wert, 1e-9 * (1 + std::fabs(c.wert)));
        EXPECT_EQ(f->P_AktMesswert->text(), text);
        g.Stop();

        const QString grf = dir.filePath(QStringLiteral("usb.GRF"));
        ASSERT_TRUE(g.SaveToFile(grf));
        QFile q(grf);
        ASSERT_TRUE(q.open(QIODevice::ReadOnly));
        TGrfDatei datei;
        QString fehler;
        ASSERT_TRUE(GrfLesen(q.readAll(), datei, fehler)) << fehler.toStdString();
        ASSERT_EQ(datei.Kurven.at(0).Punkte.size(), L.size());
        EXPECT_NEAR(datei.Kurven[0].Punkte.back().y, c.wert, 1e-9 * (1 + std::fabs(c.wert)));
        f->close();
        f.reset();
        EXPECT_EQ(kabel.openHandles(), 0);

        // After a restart: the same meter on the same device, reading again.
        auto h = neueForm();
        h->Timer1.stop();
        EXPECT_TRUE(h->USBFlag);
        auto& e = dynamic_cast<THID_DMM&>(*h->Graf->Hardware);
        EXPECT_EQ(e.Name, QString::fromLatin1(c.modell));
        EXPECT_EQ(e.WantedDevice.VendorID, c.vid);
        EXPECT_EQ(e.WantedDevice.ProductID, c.pid);
        EXPECT_EQ(e.WantedDevice.DeviceIndex, 1);
        ASSERT_NE(e.HUSB(), nullptr);
        EXPECT_EQ(e.HUSB()->Pfad(), QByteArray(c.pfad));
        EXPECT_TRUE(meldungen.isEmpty()) << meldungen.join('\n').toStdString();
        h->close();
        kabel.unplug();
    }
}

// The meter unplugged during a recording: its warning stands beside the window, not inside the
// meter's timer, so with the box still open the meter is looked for, found again and logged; a
// second unplug while the box is open adds no second box.
TEST_F(LoggerUSBTest, AnUnpluggedMeterWarnsBesideTheWindowAndLoggingGoesOn)
{
    const auto metex = hidVektorZeilen("m3890d_frames.txt").at(0);
    const QByteArray frame = QByteArray::fromHex(QByteArray(metex[0]).replace(' ', ""));
    const double wert = metex[1].split(' ')[0].toDouble();
    hid.add("/dev/hidraw0", 0x046D, 0xC077, QStringLiteral("Mouse"));
    platform::ScopedFakeClock uhr;
    hidkit::FakeHid& kabel = hid.add("/dev/hidraw1", 0x0925, 0x1234, QStringLiteral("Meter"));
    kabel.on(hex("004141"), {frame.left(9), frame.mid(9)});
    auto f = neueForm();
    f->Timer1.stop();
    usbWaehlen(*f, QStringLiteral("Multimeter M-3890D USB"), 2);
    auto& d = dynamic_cast<THID_DMM&>(*f->Graf->Hardware);
    TYTGraf& g = *f->Graf;
    const auto& L = g.KurvenListe[0];
    const auto schritt = [&] {
        vonHand(*d.Multimeter());
        d.MachEsJetzt();
        d.Multimeter()->OnReceiveTimer();
        f->Timer1Timer();
        uhr.clock.advanceMs(200);
        g.TimerTick();
        QApplication::processEvents();
    };
    QString text; // of the last box counted
    const auto warnungen = [&] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                EXPECT_FALSE(b->isModal());
                EXPECT_TRUE(b->text().contains(QStringLiteral("0925:1234"))) << b->text().toStdString();
                text = b->text();
                ++n;
            }
        return n;
    };
    f->SB_TBUpDownUpClick();
    g.Start();
    for (int i = 0; i < 5; ++i)
        schritt();
    ASSERT_GE(L.size(), 3u);

    kabel.unplug();
    for (int i = 0; i < 5; ++i)
        schritt();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing waits for the box";
    EXPECT_EQ(warnungen(), 1);
    const size_t n = L.size();
    kabel.plug();
    for (int i = 0; i < 30 && L.size() < n + 3; ++i)
        schritt();
    ASSERT_GE(L.size(), n + 3) << "the recording goes on with the box still open";
    EXPECT_NEAR(L.back().y, wert, 1e-9 * (1 + std::fabs(wert)));
    EXPECT_EQ(warnungen(), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("antwortet wieder"))) << "the box says what is true now: " << text.toStdString();

    kabel.unplug();
    for (int i = 0; i < 5; ++i)
        schritt();
    EXPECT_EQ(warnungen(), 1) << "one box for one meter while it is open";
    EXPECT_TRUE(text.contains(QStringLiteral("antwortet nicht"))) << text.toStdString();
    g.Stop();
    f->close();
}

// The dialog speaks the user's language: its rows and the device list's first entry.
TEST_F(LoggerUSBTest, TheDialogInEnglish)
{
    SprachIndex = 1;
    hid.add("/dev/hidraw1", 0x0925, 0x1234, QStringLiteral("Meter"));
    auto f = neueForm();
    usbWaehlen(*f, QStringLiteral("VC1008"), 0);
    ASSERT_FALSE(geraete.isEmpty()) << "the rows \"Device\" and \"Driver [HID]\"";
    EXPECT_EQ(geraete[0], QStringLiteral("None"));
    EXPECT_EQ(f->DMM_Label->text(), QStringLiteral("VC1008"));
    f->Timer1Timer();
    EXPECT_EQ(f->P_AktMesswert->text(), QStringLiteral("No data"));
}

} // namespace
