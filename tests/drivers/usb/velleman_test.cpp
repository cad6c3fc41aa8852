#include "drivers/usb/velleman.h"

#include "base/translate.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/logfang.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

// K8055 pins: outputs AO1 AO2 DO1..DO8 /RC1 /RC2, inputs AI1 AI2 DI1..DI5 C1 C2.
enum { ao1 = 0, do1 = 2, rc1 = 10, rc2 = 11 };
// The two analog inputs come first, so DI1..DI5 are inputs 2..6, C1 is 7 and C2 is c1 + 1 = 8.
enum { ai1 = 0, di1 = 2, c1 = 7 };
// K8061 pins: outputs AO1..AO8 DO1..DO8 PWM, inputs AI1..AI8 DI1..DI8.
enum { k61ao1 = 0, k61do1 = 8, k61pwm = 16 };

// Holds one driver at a time and the notices shown while the test runs. A test calls neu() first,
// since schritte() uses the driver without a null check.
class VellemanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        K8055Bibliothek().unload();
        K8061Bibliothek().unload();
        K8055Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_K8055));
        K8061Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_K8061));
        // The expected row names and messages are the English ones, such as "Address [0..3]";
        // TearDown sets the index back to 0.
        SprachIndex = 1;
    }
    void TearDown() override
    {
        // A test may end in mid-run, by a failed ASSERT or because it never stops the driver
        // itself. The run is ended and the driver deleted while its library is still loaded; only
        // then are the libraries unloaded.
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        K8055Bibliothek().unload();
        K8061Bibliothek().unload();
        K8055Bibliothek().setPath(QString());
        K8061Bibliothek().setPath(QString());
        SprachIndex = 0;
    }
    // Creates a driver through the class register, as the program does by name, and replaces the
    // one before it. References from an earlier call are dead afterwards, which is why the loops
    // take a new one in each pass. The cast is unchecked, so klasse must name a class derived from
    // TVellemanUsb.
    TVellemanUsb& neu(const char* klasse, int adresse = 0)
    {
        treiber.reset(static_cast<TVellemanUsb*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        treiber->BasisAdresse = adresse;
        // The address is only a field until SetBasisAdresse() is called, so the two lines belong
        // together.
        treiber->SetBasisAdresse();
        // All wired, as in a circuit: a start clears only the inputs that are not.
        for (auto& port : treiber->PortListe)
            for (auto& pin : port->PinListe)
                pin->angeschlossen = true;
        return *treiber;
    }
    // Runs n simulation steps in a row with no pause of its own between them.
    void schritte(int n)
    {
        for (int i = 0; i < n; ++i)
            treiber->MachEsJetzt();
    }
    // Gives the recorded calls in order without ReadAllAnalog, ReadAllDigital and ReadCounter,
    // which recur while a run goes on. ResetCounter stays in, as it begins with "Res", so an
    // unwanted reset shows up in a comparison.
    QStringList ohneLesen() const
    {
        QStringList r;
        for (const QString& c : hub().calls())
            if (!c.startsWith(QLatin1String("Read")))
                r << c;
        return r;
    }

    // Declared before the driver, so the notice hooks are in place before a driver exists and
    // outlast it.
    usbtest::Warnungen warnungen;
    std::unique_ptr<TVellemanUsb> treiber;
};

// The pin numbers are what a circuit refers to, so names and counts are pinned together: 2 + 8 + 2
// = 12 outputs and 2 + 5 + 2 = 9 inputs.
TEST_F(VellemanTest, K8055PinsIniAndDialog)
{
    TVellemanUsb& t = neu("TK8055");
    EXPECT_EQ(t.Name, QStringLiteral("Velleman K8055"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("UIO"));
    ASSERT_EQ(t.OutputAnz, 12);
    ASSERT_EQ(t.InputAnz(), 9);
    EXPECT_EQ(t.OutKurzName(ao1), QStringLiteral("AO1"));
    EXPECT_EQ(t.OutKurzName(do1 + 7), QStringLiteral("DO8"));
    EXPECT_EQ(t.OutKurzName(rc2), QStringLiteral("/RC2"));
    EXPECT_EQ(t.InKurzName(di1 + 4), QStringLiteral("DI5"));
    EXPECT_EQ(t.InKurzName(c1 + 1), QStringLiteral("C2"));
    EXPECT_EQ(t.OutPinName(rc1), QStringLiteral("Reset counter 1"));

    QTemporaryDir dir;
    {
        platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
        t.BasisAdresse = 2;
        t.writeToIni(ini, QStringLiteral("K"));
        // The address is stored padded to four characters, so 2 becomes "0002".
        EXPECT_EQ(ini.readString(QStringLiteral("K"), QStringLiteral("Device"), QString()), QStringLiteral("0002"));
        // Not corrected: an address outside 0..3 goes to the board as it stands.
        ini.writeString(QStringLiteral("K"), QStringLiteral("Device"), QStringLiteral("0007"));
        t.readFromIni(ini, QStringLiteral("K"));
        EXPECT_EQ(t.BasisAdresse, 7);
    }

    usbtest::Dialog d(t);
    auto* spin = d.zeile<TSpinProp>(QStringLiteral("Address [0..3]"));
    // A null here means either that no row has this name or that the row is of another type; the
    // message lists the names there are.
    ASSERT_NE(spin, nullptr) << d.namen().join(QLatin1Char('|')).toStdString();
    // Stands for the user's edit. Closing with OK must carry the 3 to the driver's address and on
    // to its ports, of which the third is checked.
    t.BasisInt = 3;
    d.schliessen(true);
    EXPECT_EQ(t.BasisAdresse, 3);
    EXPECT_EQ(t.PortListe[2]->BasisAdresse, 3);
}

// Without its library the board says so when it is configured, not only at the next run start;
// the dialog opens all the same. With the library it says nothing.
TEST_F(VellemanTest, AMissingLibraryIsSaidWhenTheDialogOpens)
{
    for (const char* klasse : {"TK8055", "TK8061"}) {
        warnungen.liste.clear();
        // Both paths are broken, so the loop need not know which library belongs to the class. The
        // list was cleared before neu(), so a notice given at creation would count against the
        // single one expected.
        K8055Bibliothek().setPath(QStringLiteral("/nonexistent/libk8055d.so"));
        K8061Bibliothek().setPath(QStringLiteral("/nonexistent/libk8061.so"));
        TVellemanUsb& t = neu(klasse);
        {
            usbtest::Dialog d(t);
            EXPECT_FALSE(d.namen().isEmpty()) << klasse;
            d.schliessen(false);
        }
        ASSERT_EQ(warnungen.liste.size(), 1) << klasse;
        EXPECT_TRUE(warnungen.liste[0].startsWith(t.Name + QStringLiteral(" | "))) << warnungen.liste[0].toStdString();
        EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("/nonexistent/"))) << warnungen.liste[0].toStdString();

        warnungen.liste.clear();
        K8055Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_K8055));
        K8061Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_K8061));
        {
            // The same driver opens a second dialog, which shows that the library is looked for at
            // each opening and not just once per driver.
            usbtest::Dialog d(t);
            d.schliessen(false);
        }
        EXPECT_TRUE(warnungen.liste.isEmpty()) << warnungen.liste.join('\n').toStdString();
    }
}

// Follows the values through the K8055 scaling, in which 255 stands for 5 V: a reading of 51 gives
// 51 * 5 / 255 = 1 V, and 5 V on AO1 is sent as 255. DO2 is bit 1, hence WriteAllDigital(2).
TEST_F(VellemanTest, K8055ReadsOpensAtItsAddressAndSendsOnlyChanges)
{
    TVellemanUsb& t = neu("TK8055", 2);
    hub().setResult(QStringLiteral("ReadAllAnalog.1"), 255);
    hub().setResult(QStringLiteral("ReadAllAnalog.2"), 51);
    hub().setResult(QStringLiteral("ReadAllDigital"), 0b10101);
    hub().setResult(QStringLiteral("ReadCounter.2"), 1234);
    t.setOutput(ao1, 5.0L);
    t.setOutput(do1 + 1, 5.0L);
    // Both reset pins are held high; a low one would add a ResetCounter call to the list compared
    // below.
    t.setOutput(rc1, 5.0L);
    t.setOutput(rc2, 5.0L);
    const int freigegeben = K8055Bibliothek().unloadCount();
    // The second run must send the unchanged outputs again, since the board was closed in between.
    for (int lauf = 0; lauf < 2; ++lauf) {
        hub().clearCalls();
        t.SimStart();
        schritte(3);
        t.SimStop();
        // Constant outputs: sent in the first step of each run, then never again.
        EXPECT_EQ(ohneLesen(), (QStringList{"OpenDevice(2)", "OutputAllAnalog(255,0)", "WriteAllDigital(2)", "CloseDevice()"}))
            << "run " << lauf;
        EXPECT_EQ(hub().callsOf(QStringLiteral("ReadAllDigital")).size(), 3);
    }
    EXPECT_DOUBLE_EQ(double(t.getInput(ai1)), 5.0);
    EXPECT_DOUBLE_EQ(double(t.getInput(ai1 + 1)), 1.0);
    // 0b10101 sets bits 0, 2 and 4, so DI1, DI3 and DI5 read 5 V.
    const double bits[5] = {5, 0, 5, 0, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(double(t.getInput(di1 + i)), bits[i]) << i;
    EXPECT_DOUBLE_EQ(double(t.getInput(c1)), 0.0);
    EXPECT_DOUBLE_EQ(double(t.getInput(c1 + 1)), 1234.0);
    EXPECT_TRUE(K8055Bibliothek().isLoaded()); // loaded on first use and kept
    EXPECT_EQ(K8055Bibliothek().unloadCount(), freigegeben);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

// While a driver pauses, the circuit may go on and call MachEsJetzt again from within the step.
// Such a nested call must not reach the board: one outer step gives exactly one analog and one
// digital read, and any more would mean that it was entered twice.
TEST_F(VellemanTest, PausesRunTheCircuitWithoutReenteringTheBoard)
{
    for (const char* klasse : {"TK8055", "TK8061"}) {
        TVellemanUsb& t = neu(klasse);
        for (auto& port : t.PortListe)
            port->OnSleeping = [&t] { t.MachEsJetzt(); };
        t.SimStart();
        // Set again after the start, so the step under test has these handlers whatever SimStart
        // did with them.
        for (auto& port : t.PortListe)
            port->OnSleeping = [&t] { t.MachEsJetzt(); };
        hub().clearCalls();
        t.MachEsJetzt();
        EXPECT_EQ(hub().callsOf(QStringLiteral("ReadAllAnalog")).size(), 1) << klasse;
        EXPECT_EQ(hub().callsOf(QStringLiteral("ReadAllDigital")).size(), 1) << klasse;
        t.SimStop();
    }
}

TEST_F(VellemanTest, K8055CounterResetOnceEachFallingEdge)
{
    TVellemanUsb& t = neu("TK8055");
    t.setOutput(rc2, 5.0L);
    t.SimStart(); // reset pin 1 held low from the start: reset once
    // The counts are totals since the start, as the calls are never cleared. 5 to 0 is a falling
    // edge and gives the second reset; 0 to 1 and 1 to 4 give none; 4 to 2.4 gives the third, so
    // 2.4 V already counts as low.
    const struct {
        long double pin;
        int resets;
    } schritt[] = {{0, 1}, {0, 1}, {0, 1}, {5, 1}, {5, 1}, {0, 2}, {0, 2}, {1, 2}, {4, 2}, {2.4L, 3}};
    for (const auto& s : schritt) {
        t.setOutput(rc1, s.pin);
        t.MachEsJetzt();
        EXPECT_EQ(hub().callsOf(QStringLiteral("ResetCounter")),
                  QStringList(s.resets, QStringLiteral("ResetCounter(1)")))
            << double(s.pin);
    }
}

TEST_F(VellemanTest, BoardAbsentOrSilentIsReportedOnceAndInputsKept)
{
    TVellemanUsb& t = neu("TK8055", 1);
    hub().setResult(QStringLiteral("ReadAllDigital"), 0b11);
    t.SimStart();
    t.MachEsJetzt();
    ASSERT_EQ(t.getInput(di1), 5.0L);

    // Unplugged mid-run: the reads fail; one message, the inputs keep their values.
    hub().setResult(QStringLiteral("ReadAllDigital"), -1);
    hub().setResult(QStringLiteral("ReadAllAnalog.1"), -1);
    hub().setResult(QStringLiteral("ReadCounter.1"), -1);
    schritte(3);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste.value(0).startsWith(QLatin1String("Velleman K8055 | The board at card address 1")))
        << warnungen.liste.value(0).toStdString();
    EXPECT_EQ(t.getInput(di1), 5.0L);
    EXPECT_EQ(t.getInput(di1 + 1), 5.0L);
    t.SimStop();

    // Not there at the next start: reported, nothing else called; opened again at the one after.
    hub().setResult(QStringLiteral("OpenDevice"), -1);
    hub().clearCalls();
    warnungen.liste.clear();
    t.SimStart();
    schritte(2);
    t.SimStop();
    // The failed open is the only call: the steps leave the board alone, and the stop does not
    // close what was never opened.
    EXPECT_EQ(hub().calls(), QStringList{"OpenDevice(1)"});
    EXPECT_EQ(warnungen.liste, QStringList{"Velleman K8055 | No board found at card address 1."});
    EXPECT_EQ(t.getInput(di1), 5.0L);

    hub().setResult(QStringLiteral("OpenDevice"), 1);
    hub().setResult(QStringLiteral("ReadAllDigital"), 0);
    t.SimStart();
    t.MachEsJetzt();
    EXPECT_EQ(t.getInput(di1), 0.0L);
}

// Whether the board answers is said once per change, in the log and in the board's one notice,
// which says what is true now: failing, answering again, failing again. A board whose one read
// fails while the others go through still does not answer.
TEST_F(VellemanTest, EachChangeOfAnsweringIsSaidOnce)
{
    for (const char* klasse : {"TK8055", "TK8061"}) {
        SCOPED_TRACE(klasse);
        // The pass before ends with a failing read still scripted, which would make the next board
        // silent from its first step.
        hub().reset();
        warnungen.liste.clear();
        warnungen.zustaende.clear();
        serialkit::LogFang log;
        TVellemanUsb& t = neu(klasse, 1);
        const QString wer = t.Name + QStringLiteral(" #1");
        const QStringList zeilen = {wer + QStringLiteral(": no answer"), wer + QStringLiteral(": answers again")};
        const QString nicht = t.Name + QStringLiteral(" | #1 | The board at card address 1 does not answer; the inputs keep "
                                                      "their values.");
        const QString wieder = t.Name + QStringLiteral(" | #1 | The board at card address 1 answers again.");
        t.SimStart();
        schritte(3);
        EXPECT_TRUE(warnungen.liste.isEmpty());
        // Only the digital read fails; analog values and counters still arrive, yet the board must
        // count as not answering.
        hub().setResult(QStringLiteral("ReadAllDigital"), -1);
        schritte(5);
        EXPECT_EQ(warnungen.zustaende, QStringList{nicht});
        // The expected numbers are positions in zeilen, in the order logged: 0 for "no answer", 1
        // for "answers again".
        EXPECT_EQ(log.folge(zeilen), std::vector<int>({0}));
        hub().setResult(QStringLiteral("ReadAllDigital"), 3);
        schritte(5);
        EXPECT_EQ(warnungen.zustaende, (QStringList{nicht, wieder}));
        EXPECT_EQ(log.folge(zeilen), std::vector<int>({0, 1}));
        // 3 sets the first two digital inputs. On the K8061 the first one is input 8, after eight
        // analog ones; on the K8055 it is input 2.
        EXPECT_EQ(t.getInput(std::string(klasse) == "TK8061" ? 8 : di1), 5.0L) << "read again";
        hub().setResult(QStringLiteral("ReadAllDigital"), -1);
        schritte(5);
        EXPECT_EQ(warnungen.zustaende, (QStringList{nicht, wieder, nicht}));
        EXPECT_EQ(log.folge(zeilen), std::vector<int>({0, 1, 0}));
        // This list takes warnings as well as states, so three entries mean that nothing came
        // besides the three changes.
        EXPECT_EQ(warnungen.liste.size(), 3) << "no other notice";
        t.SimStop();
    }
}

// A board whose reads fail for a while may have been off meanwhile, its outputs reset: once it
// answers again it gets every output the circuit holds, though none changed.
TEST_F(VellemanTest, ABoardThatAnswersAgainGetsEveryOutput)
{
    const struct {
        const char* klasse;
        std::vector<std::pair<int, long double>> ausgaenge;
        // One call covers all channels of a kind: the K8055 has an analog and a digital entry, and
        // the K8061 has OutputPWM besides.
        int entries; // the output entries the first step calls
    } faelle[] = {
        {"TK8055", {{ao1, 5.0L}, {do1 + 1, 5.0L}}, 2},
        {"TK8061", {{k61ao1, 10.0L}, {k61do1 + 2, 5.0L}, {k61pwm, 50.0L}}, 3},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        hub().reset();
        TVellemanUsb& t = neu(f.klasse, 1);
        for (const auto& [pin, wert] : f.ausgaenge)
            t.setOutput(pin, wert);
        t.SimStart();
        platform::ScopedFakeClock uhr;
        // The fake clock moves by 1 ms at each pause of the driver and not otherwise. The two
        // loops below wait on this clock, so they rely on the steps pausing.
        t.OnSleeping = [&] { uhr.clock.advanceMs(1); };
        schritte(3);
        // "Write" catches the K8055's WriteAllDigital; the other output entries of both boards
        // begin with "Output".
        const auto geschrieben = [] {
            QStringList r;
            for (const QString& c : hub().calls())
                if (c.startsWith(QLatin1String("Output")) || c.startsWith(QLatin1String("Write")))
                    r << c;
            return r;
        };
        const QStringList erst = geschrieben();
        ASSERT_EQ(erst.size(), f.entries) << erst.join(u' ').toStdString();
        hub().clearCalls();
        hub().setResult(QStringLiteral("ReadAllDigital"), -1);
        for (const uint64_t bis = uhr.clock.tickMs() + 10000; uhr.clock.tickMs() < bis;)
            schritte(1);
        EXPECT_TRUE(geschrieben().isEmpty()) << "steady outputs: nothing to send while the board is silent";
        hub().setResult(QStringLiteral("ReadAllDigital"), 3);
        const uint64_t zurueck = uhr.clock.tickMs();
        // Ends as soon as as many calls were made as in the first steps. The 5000 ms limit lies
        // above the 2000 ms allowed, so a driver that is late or sends nothing fails the checks
        // below instead of looping on.
        while (geschrieben().size() < erst.size() && uhr.clock.tickMs() - zurueck < 5000)
            schritte(1);
        EXPECT_LE(uhr.clock.tickMs() - zurueck, 2000u) << "within 2 s of the return";
        EXPECT_EQ(geschrieben(), erst) << "every output again, once";
        hub().clearCalls();
        schritte(5);
        EXPECT_TRUE(geschrieben().isEmpty()) << "then only changes";
        t.SimStop();
    }
}

TEST_F(VellemanTest, LibraryMissingOrIncompleteOneMessagePerRunDriverInactive)
{
    // Each library fails in two ways: the file is not there, or it loads but lacks an entry. The
    // message must name the path in the first case and the entry in the second.
    const struct {
        const char* klasse;
        platform::VendorLibrary& (*lib)();
        QString pfad;
        const char* grund;
    } faelle[] = {
        {"TK8055", &K8055Bibliothek, QStringLiteral("/nonexistent/libk8055d.so"), "/nonexistent/libk8055d.so"},
        {"TK8055", &K8055Bibliothek, QStringLiteral(TESSEL_STANDIN_K8055_PARTIAL), "SetCounterDebounceTime"},
        {"TK8061", &K8061Bibliothek, QStringLiteral("/nonexistent/libk8061.so"), "/nonexistent/libk8061.so"},
        {"TK8061", &K8061Bibliothek, QStringLiteral(TESSEL_STANDIN_K8061_PARTIAL), "OutputPWM"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.klasse) + " " + f.grund);
        f.lib().setPath(f.pfad);
        TVellemanUsb& t = neu(f.klasse);
        t.getInput(0);
        t.PortListe[0]->PinListe[0]->SetStatus(3.0L); // an input's last value stays
        // The second run shows that the failure is reported anew at each start, while the steps
        // within a run add nothing.
        for (int lauf = 0; lauf < 2; ++lauf) {
            warnungen.liste.clear();
            t.SimStart();
            schritte(2);
            t.SimStop();
            ASSERT_EQ(warnungen.liste.size(), 1) << lauf;
            EXPECT_TRUE(warnungen.liste[0].startsWith(t.Name + QStringLiteral(" | ")));
            EXPECT_TRUE(warnungen.liste[0].contains(QLatin1String(f.grund))) << warnungen.liste[0].toStdString();
        }
        // Holds for the partial libraries too: although their other entries exist, not even
        // OpenDevice is called.
        EXPECT_TRUE(hub().calls().isEmpty()) << hub().calls().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(t.getInput(0), 3.0L);
        // The driver goes before its library, and the unload makes the next case load from its own
        // path.
        treiber.reset();
        f.lib().unload();
        f.lib().setPath(QString());
    }
}

// Unlike the K8055 library, this one is loaded at each start and unloaded at each stop. A start
// opens eight times, once for each possible card address, and the port calls then name the card
// they mean.
TEST_F(VellemanTest, K8061WholeCardAtItsAddressLoadedPerRun)
{
    TVellemanUsb& t = neu("TK8061", 3);
    EXPECT_EQ(t.OutputAnz, 17);
    EXPECT_EQ(t.OutKurzName(k61pwm), QStringLiteral("PWM"));
    for (int k = 1; k <= 8; ++k)
        hub().setResult(QStringLiteral("ReadAllAnalog.%1").arg(k), k * 100);
    hub().setResult(QStringLiteral("ReadAllDigital"), 0x81);
    t.setOutput(k61do1, 5.0L);
    t.setOutput(k61pwm, 100.0L);
    const int geladen = K8061Bibliothek().loadCount(), freigegeben = K8061Bibliothek().unloadCount();
    for (int lauf = 1; lauf <= 2; ++lauf) {
        hub().clearCalls();
        t.SimStart();
        EXPECT_EQ(K8061Bibliothek().loadCount(), geladen + lauf);
        EXPECT_EQ(hub().callsOf(QStringLiteral("OpenDevice")).size(), 8);
        schritte(2);
        // AO6 gets 5 V in the first run and 10 V in the second. With 255 for 10 V, 5 V is 127.5
        // and is sent as 128.
        t.setOutput(k61ao1 + 5, 10.0L * lauf / 2);
        schritte(2);
        t.SimStop();
        EXPECT_FALSE(K8061Bibliothek().isLoaded());
        EXPECT_EQ(K8061Bibliothek().unloadCount(), freigegeben + lauf);
        // Every port call names card 3; one changed output sends all eight.
        const QString ao6 = QString::number(lauf == 1 ? 128 : 255);
        // The second run begins with the 128 left from the first, because the driver keeps its
        // output values between runs.
        const QString vorher = lauf == 1 ? QStringLiteral("0") : QStringLiteral("128");
        // The first eight calls are the opens and are skipped. The change of AO6 repeats the
        // analog call alone; the digital and PWM values are not sent again.
        EXPECT_EQ(ohneLesen().mid(8), (QStringList{"OutputAllAnalog(3,0,0,0,0,0," + vorher + ",0,0)", "OutputAllDigital(3,1)",
                                                   "OutputPWM(3,1023)", "OutputAllAnalog(3,0,0,0,0,0," + ao6 + ",0,0)",
                                                   "CloseDevices()"}))
            << lauf;
        for (const QString& c : hub().callsOf(QStringLiteral("ReadAllAnalog")) + hub().callsOf(QStringLiteral("ReadAllDigital")))
            EXPECT_TRUE(c.endsWith(QLatin1String("(3)"))) << c.toStdString();
    }
    // Analog inputs scale 1023 to 10 V, so 100 reads about 0.978 V and 800 about 7.82 V. The
    // values remain readable after the library is unloaded. 0x81 sets bits 0 and 7, which are
    // inputs 8 and 15.
    EXPECT_NEAR(double(t.getInput(0)), 100 * 10.0 / 1023, 1e-9);
    EXPECT_NEAR(double(t.getInput(7)), 800 * 10.0 / 1023, 1e-9);
    EXPECT_EQ(t.getInput(8), 5.0L);
    EXPECT_EQ(t.getInput(15), 5.0L);
    EXPECT_EQ(t.getInput(9), 0.0L);
}

TEST_F(VellemanTest, K8061CardNotAmongTheOpenedIsReported)
{
    TVellemanUsb& t = neu("TK8061", 5);
    // With -1 for every open no card is found, so address 5 cannot be among them. The two steps
    // must add no second message and no digital read.
    hub().setResult(QStringLiteral("OpenDevice"), -1);
    t.SimStart();
    schritte(2);
    t.SimStop();
    EXPECT_EQ(warnungen.liste, QStringList{"Velleman K8061 | No board found at card address 5."});
    EXPECT_EQ(hub().callsOf(QStringLiteral("ReadAllDigital")).size(), 0);
}

} // namespace
