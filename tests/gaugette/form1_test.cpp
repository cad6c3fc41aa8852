#include "gaugette/form1.h"

#include "base/translate.h"
#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/serial/comports.h"
#include "gaugette/chart/graf.h"
#include "gaugette/konfig_dlg.h"
#include "gaugette/messgeraet.h"
#include "gaugette/setup.h"
#include "gaugette/ytgraf.h"
#include "platform/clock.h"
#include "platform/winpath.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"
#include "tests/support/whenmodal.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace logger;
using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

// Settings in folders of the test's own; the COM table on empty roots.
class LoggerForm1Test : public ::testing::Test {
protected:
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
    uhr.clock.advanceMs(1600 * 1000);
    f->Graf->TimerTick();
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
    QDir().mkpath(QFileInfo(benutzer).absolutePath());
    {
        QFile d(benutzer);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("\x09\x06\x05M 466");
    }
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
    EXPECT_NE(dynamic_cast<TUSBMeterSicht*>(f->Graf->Hardware.get()), nullptr);
    EXPECT_TRUE(f->USBFlag);
    EXPECT_TRUE(f->COM_Label->isHidden());
    EXPECT_TRUE(f->Label3->isHidden());
    TIOInterface* usb = f->Graf->Hardware.get();
    waehlen(true);
    EXPECT_EQ(f->Graf->Hardware.get(), usb);
    f->Timer1Timer();
    EXPECT_EQ(f->P_AktMesswert->text(), QStringLiteral("Multimeter getrennt"));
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
    ASSERT_TRUE(waitUntil([&] { return L.size() >= 3; }, 5000));
    EXPECT_NEAR(L[1].y, -1.234, 1e-9);

    pty.unplug();
    ASSERT_TRUE(waitUntil([&] { return MeterLesen(d).Zustand == TMeterZustand::Getrennt; }, 10000));
    f->Timer1Timer();
    EXPECT_EQ(f->P_AktMesswert->text(), QStringLiteral("Multimeter getrennt"));
    const size_t n = L.size();
    const int32_t bisher = g.Count;
    ASSERT_TRUE(waitUntil([&] { return g.Count >= bisher + 5; }, 5000));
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
    ASSERT_TRUE(waitUntil([&] { return L.size() >= 3; }, 5000));
    g.Stop();
    f->close();
}

} // namespace
