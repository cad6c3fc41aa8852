#include "drivers/usb/phidgets.h"

#include "base/translate.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

// Gives each test a cleared hub and a freshly set library path, and puts the global language and
// speed settings back afterwards, so that no test depends on the one before it.
class PhidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        Phidget21Bibliothek().unload();
        Phidget21Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_PHIDGET21));
        // The texts compared below, such as "Serial number", are the English ones that belong to
        // this language index.
        SprachIndex = 1;
        SimSchnell = true;
    }
    void TearDown() override
    {
        // The check covers a test that ends before it has created a board. The order matters: stop
        // the run, destroy the board, and only then unload the library its handle came from.
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        Phidget21Bibliothek().unload();
        Phidget21Bibliothek().setPath(QString());
        SprachIndex = 0;
        SimSchnell = false;
    }
    // A board with this serial number; its pauses move the fake clock, 1 ms a turn.
    TPhidgets& neu(const char* klasse, int serial = 0, bool pinsFragen = false)
    {
        // The cast is unchecked, so klasse has to name a class derived from TPhidgets. The new
        // board is built before reset() destroys the previous one; references from an earlier
        // neu() dangle from here on.
        treiber.reset(static_cast<TPhidgets*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        // Set before SetDevicePins(), which opens the board under this number to ask for its
        // counts.
        treiber->BasisAdresse = serial;
        if (pinsFragen)
            treiber->SetDevicePins();
        treiber->DisableProcessMessages = true;
        treiber->OnSleeping = [this] { uhr.clock.advanceMs(1); };
        // Comes after SetDevicePins(), because that call can change the number of pins and the new
        // ones need the flag as well.
        for (auto& port : treiber->PortListe)
            for (auto& pin : port->PinListe)
                pin->angeschlossen = true;
        return *treiber;
    }
    void starten()
    {
        treiber->OnSleeping = [this] { uhr.clock.advanceMs(1); }; // a stop lets go of it
        treiber->SimStart();
        // Drops the calls made by the start, so that a test counts just what its steps send.
        hub().clearCalls();
    }
    // Matches by substring: "setOutputState" finds that call for any channel, "_set" finds the
    // setters of a board but not its getters.
    QStringList aufrufe(const QString& teil) const { return hub().calls().filter(teil); }
    int ausgang(const QString& kurz) const
    {
        // Looks pins up by short name, since their index depends on the counts the board reported.
        for (int i = 0; i < treiber->OutputAnz; ++i)
            if (treiber->OutKurzName(i) == kurz)
                return i;
        // An ASSERT_ macro cannot be used in a function that returns a value. The failure is
        // recorded and the test goes on with pin 0, so later mismatches in the same test may be
        // mere consequences.
        ADD_FAILURE() << kurz.toStdString();
        return 0;
    }
    int eingang(const QString& kurz) const
    {
        for (int i = 0; i < treiber->InputAnz(); ++i)
            if (treiber->InKurzName(i) == kurz)
                return i;
        // As in ausgang(): a wrong name fails the test, and index 0 merely lets it run to its end.
        ADD_FAILURE() << kurz.toStdString();
        return 0;
    }

    // Declared before treiber and therefore destroyed after it; the board's OnSleeping handler
    // moves this clock.
    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TPhidgets> treiber;
};

// Created with serial number 0 and without SetDevicePins(), a board has to show the default pins
// of its class, without any help from the library.
TEST_F(PhidgetsTest, BoardsByRows)
{
    const struct {
        const char* klasse;
        const char* name;
        const char* praefix;
        int ausgaenge, eingaenge; // before a serial number is set
        const char* ersterEingang;
    } faelle[] = {
        {"TPhidgets_IFK", "Interface Kit", "IFK-", 8, 16, "DI0"},
        {"TPhidgets_ACCEL", "Accelerometer", "ACC-", 0, 8, "S0"},
        {"TPhidgets_TEMP", "Temp. Sensor", "TMP-", 0, 8, "TA"},
        {"TPhidgets_Servo", "Servo", "SRV-", 4, 8, "P0"},
        {"TPhidgets_Encoder", "Encoder", "ENC-", 0, 8, "S0"},
        {"TPhidgets_Spatial", "Spatial Sensor", "SPA-", 0, 9, "AX"},
        {"TPhidgets_Motor", "Motor Control", "MCT-", 3, 11, "C0"},
        {"TPhidgets_AdvancedServo", "Advanced Servo", "ASV-", 4, 8, "P0"},
    };
    for (const auto& f : faelle) {
        TPhidgets& t = neu(f.klasse);
        EXPECT_EQ(t.Name, QString::fromLatin1(f.name));
        EXPECT_EQ(t.Praefix(), QString::fromLatin1(f.praefix));
        EXPECT_EQ(t.BiboName(), QStringLiteral("Phidgets\r") + QString::fromLatin1(f.name));
        EXPECT_EQ(t.OutputAnz, f.ausgaenge) << f.klasse;
        EXPECT_EQ(t.InputAnz(), f.eingaenge) << f.klasse;
        EXPECT_EQ(t.InKurzName(0), QString::fromLatin1(f.ersterEingang)) << f.klasse;
        // The accelerometer is the one class in the table expected to carry this flag.
        EXPECT_EQ(t.Veraltet, QByteArray(f.klasse) == "TPhidgets_ACCEL");
    }
    // Nothing asked of a board without a serial number, no message.
    EXPECT_TRUE(aufrufe(QStringLiteral("open")).isEmpty());
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(PhidgetsTest, SetDevicePinsBuildsWhatTheBoardReports)
{
    // The stand-in's boards report 8 of everything.
    TPhidgets& t = neu("TPhidgets_IFK", 4711, true);
    // The whole conversation in order: the board is opened just to be asked for its counts and
    // closed again at once, so a later start has to open it anew.
    EXPECT_EQ(hub().calls(), (QStringList{"CPhidgetInterfaceKit_create()", "CPhidget_open(4711)",
                                          "CPhidget_waitForAttachment(1000)", "CPhidgetInterfaceKit_getOutputCount()",
                                          "CPhidgetInterfaceKit_getInputCount()", "CPhidgetInterfaceKit_getSensorCount()",
                                          "CPhidget_close()"}));
    EXPECT_EQ(t.OutputAnz, 8);
    // 8 digital inputs followed by 8 sensors, which is why index 8 below is "Sensor 0".
    EXPECT_EQ(t.InputAnz(), 16);
    EXPECT_EQ(t.OutKurzName(7), QStringLiteral("DO7"));
    EXPECT_EQ(t.InPinName(8), QStringLiteral("Sensor 0"));

    // Counts from the board are bounded; the motor control has four pins per motor, the
    // temperature sensor one more than its inputs, the spatial sensor always nine.
    hub().setResult(QStringLiteral("CPhidgetMotorControl_getMotorCount"), 2);
    hub().setResult(QStringLiteral("CPhidgetMotorControl_getInputCount"), -5);
    hub().setResult(QStringLiteral("CPhidgetMotorControl_getSensorCount"), 100000);
    hub().setResult(QStringLiteral("CPhidgetMotorControl_getEncoderCount"), 1);
    TPhidgets& m = neu("TPhidgets_Motor", 1, true);
    // Three outputs for each of the 2 motors. They are grouped by motor, so index 3 is the
    // velocity of motor 1, counted from 0.
    EXPECT_EQ(m.OutputAnz, 6);
    // One current input per motor gives 2, the reported -5 counts as 0, one encoder adds 1, and
    // 100000 sensors are cut to PhidgetsMaxAnzahl.
    EXPECT_EQ(m.InputAnz(), 2 + 0 + 1 + PhidgetsMaxAnzahl);
    EXPECT_EQ(m.OutPinName(3), QStringLiteral("Mot 1 Velocity [%]"));
    hub().setResult(QStringLiteral("CPhidgetTemperatureSensor_getTemperatureInputCount"), 4);
    EXPECT_EQ(neu("TPhidgets_TEMP", 1, true).InputAnz(), 5);
    hub().setResult(QStringLiteral("CPhidgetSpatial_getGyroAxisCount"), 0);
    EXPECT_EQ(neu("TPhidgets_Spatial", 1, true).InputAnz(), 9);

    // A board that does not attach: reported, the pins stay.
    hub().setResult(QStringLiteral("CPhidget_waitForAttachment.rc"), 13);
    // A trap: if the count were read in spite of the failed attachment, the board would end up
    // with 2 outputs and not with its default 8.
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getOutputCount"), 2);
    TPhidgets& weg = neu("TPhidgets_IFK", 9, true);
    EXPECT_EQ(weg.OutputAnz, 8);
    EXPECT_EQ(aufrufe(QStringLiteral("getOutputCount")).size(), 1); // the first board's only
    EXPECT_EQ(warnungen.liste.size(), 1);
}

TEST_F(PhidgetsTest, SerialNumberRowAndIni)
{
    TPhidgets& t = neu("TPhidgets_IFK", 12);
    {
        // The inner block ends the dialog's life before the next one is opened on the same board.
        usbtest::Dialog d(t);
        auto* zeile = d.zeile<TEditProp>(QStringLiteral("Serial number"));
        // Ends the test here if the row is missing, as the pointer is used right below; the
        // message lists the rows that do exist.
        ASSERT_NE(zeile, nullptr) << d.namen().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(zeile->Text(), QStringLiteral("12"));
        zeile->SetText(QStringLiteral("12a"));
        d.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 12); // refused, the old number kept
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QLatin1String("\"12a\" is not a serial number")));
    // Removes what came before, so the single CPhidget_open found below belongs to the second
    // dialog.
    hub().clearCalls();
    {
        usbtest::Dialog d(t);
        // The blanks around the number are expected to be ignored, unlike the letter in "12a".
        d.zeile<TEditProp>(QStringLiteral("Serial number"))->SetText(QStringLiteral(" 345 "));
        d.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 345);
    EXPECT_EQ(aufrufe(QStringLiteral("CPhidget_open")), QStringList{QStringLiteral("CPhidget_open(345)")});

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    t.writeToIni(ini, QStringLiteral("P"));
    EXPECT_EQ(ini.readString(QStringLiteral("P"), QStringLiteral("SerialNo"), QString()), QStringLiteral("345"));
    // Destroys the board behind t, so the ini file had to be written before this. The new board
    // starts with 0, and 345 can then come from the file alone.
    TPhidgets& zwei = neu("TPhidgets_IFK", 0);
    zwei.readFromIni(ini, QStringLiteral("P"));
    EXPECT_EQ(zwei.BasisAdresse, 345);
    // Differs from the stored 345, so a number wrongly taken from the other section would show.
    zwei.BasisAdresse = 77;
    zwei.readFromIni(ini, QStringLiteral("leer")); // no key: the number stays
    EXPECT_EQ(zwei.BasisAdresse, 77);
}

TEST_F(PhidgetsTest, InterfaceKitSendsChangesOnlyAndInvertsInputs)
{
    TPhidgets& t = neu("TPhidgets_IFK", 5);
    t.setOutput(1, 5.0L);
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getInputState.0"), 1);
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getSensorValue.3"), 512);
    // The second run shows that a start forgets what was sent before: although no output has
    // changed, all 8 go out again.
    for (int lauf = 0; lauf < 2; ++lauf) {
        starten();
        // Three steps but 8 calls in total, because the second and third find nothing changed.
        for (int i = 0; i < 3; ++i)
            t.MachEsJetzt();
        // Every output in the first step of each run, then nothing.
        EXPECT_EQ(aufrufe(QStringLiteral("setOutputState")).size(), 8) << lauf;
        EXPECT_EQ(aufrufe(QStringLiteral("setOutputState")).value(1),
                  QStringLiteral("CPhidgetInterfaceKit_setOutputState(1,1)"));
        t.SimStop();
    }
    starten();
    // Gets the full set of the first step out of the way; after the clearing, the log holds
    // changes alone.
    t.MachEsJetzt();
    hub().clearCalls();
    // Output 1 stands at 5 beforehand. The steps 5 to 0, 0 to 5 and 5 to 0 are changes, the two
    // repeated values are not: five steps, three calls.
    const long double wechsel[] = {0, 0, 5, 5, 0};
    for (long double w : wechsel) {
        t.setOutput(1, w);
        t.MachEsJetzt();
    }
    EXPECT_EQ(aufrufe(QStringLiteral("setOutputState")),
              (QStringList{"CPhidgetInterfaceKit_setOutputState(1,0)", "CPhidgetInterfaceKit_setOutputState(1,1)",
                           "CPhidgetInterfaceKit_setOutputState(1,0)"}));
    // An input the board reports active reads low; the others high.
    EXPECT_EQ(t.getInput(eingang(QStringLiteral("DI0"))), 0.0L);
    EXPECT_EQ(t.getInput(eingang(QStringLiteral("DI1"))), 5.0L);
    EXPECT_EQ(t.getInput(eingang(QStringLiteral("S3"))), 512.0L);
    // Each step ends with its 10 ms pause.
    const uint64_t vorher = platform::tickCount64();
    t.MachEsJetzt();
    EXPECT_EQ(platform::tickCount64() - vorher, 10u);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(PhidgetsTest, MotorWritesChangedSettingsLimitedAndReadsCurrentEveryStep)
{
    // Has to precede neu(), whose SetDevicePins() builds the pins V0, V1 and so on from this
    // count.
    hub().setResult(QStringLiteral("CPhidgetMotorControl_getMotorCount"), 2);
    TPhidgets& t = neu("TPhidgets_Motor", 3, true);
    t.setOutput(ausgang(QStringLiteral("V1")), 150);
    hub().setResult(QStringLiteral("CPhidgetMotorControl_getCurrent.1"), 1250);
    starten();
    t.MachEsJetzt();
    // The first step of a run sends every setting.
    EXPECT_EQ(aufrufe(QStringLiteral("setVelocity")),
              (QStringList{"CPhidgetMotorControl_setVelocity(0,0)", "CPhidgetMotorControl_setVelocity(1,100)"}));
    // The test leaves the acceleration pin alone, so this is the value sent for an unset pin.
    EXPECT_EQ(aufrufe(QStringLiteral("setAcceleration")).value(0), QStringLiteral("CPhidgetMotorControl_setAcceleration(0,24.51)"));
    hub().clearCalls();
    // A step without changes in between; it must add a current reading but no setting.
    t.MachEsJetzt();
    t.setOutput(ausgang(QStringLiteral("V0")), -30);
    t.setOutput(ausgang(QStringLiteral("B1")), 120);
    t.MachEsJetzt();
    t.MachEsJetzt();
    // Three steps since the clearing, yet just the two altered pins appear, with the braking of
    // 120 cut to 100.
    EXPECT_EQ(aufrufe(QStringLiteral("_set")),
              (QStringList{"CPhidgetMotorControl_setVelocity(0,-30)", "CPhidgetMotorControl_setBraking(1,100)"}));
    // Readings are not filtered by change: one call in each of the three steps.
    EXPECT_EQ(aufrufe(QStringLiteral("getCurrent(1)")).size(), 3);
    EXPECT_DOUBLE_EQ(double(t.getInput(eingang(QStringLiteral("C1")))), 1.25);
}

TEST_F(PhidgetsTest, ServosAndSensorBoardsStep)
{
    // Advanced servo: engaged 800 ms after the open, positions limited to 0..180; the stop
    // waits 500 ms before it closes.
    TPhidgets& a = neu("TPhidgets_AdvancedServo", 8, true);
    a.setOutput(ausgang(QStringLiteral("M2")), 200);
    a.setOutput(ausgang(QStringLiteral("M3")), -4);
    hub().setResult(QStringLiteral("CPhidgetAdvancedServo_getPosition.7"), 90500);
    uint64_t engagedUm = 0;
    // The responder runs while the library call is being made, which lets it note the clock at
    // that moment. Had the call never come, engagedUm would stay 0 and the comparison fail.
    hub().setResponder([&](const QString& call) {
        if (call.startsWith(QLatin1String("CPhidgetAdvancedServo_setEngaged(0")))
            engagedUm = platform::tickCount64();
    });
    const uint64_t start = platform::tickCount64();
    // Not starten(), which would clear the setEngaged calls counted below. neu() has just set
    // OnSleeping, so the wait still moves the clock.
    a.SimStart();
    EXPECT_EQ(engagedUm - start, 800u);
    EXPECT_EQ(aufrufe(QStringLiteral("setEngaged")).size(), 8);
    EXPECT_EQ(aufrufe(QStringLiteral("setEngaged")).value(7), QStringLiteral("CPhidgetAdvancedServo_setEngaged(7,1)"));
    hub().clearCalls();
    a.MachEsJetzt();
    // Skips servos 0 and 1 and takes the next two: 200 is cut to 180 and -4 raised to 0.
    EXPECT_EQ(aufrufe(QStringLiteral("setPosition")).mid(2, 2),
              (QStringList{"CPhidgetAdvancedServo_setPosition(2,180)", "CPhidgetAdvancedServo_setPosition(3,0)"}));
    EXPECT_DOUBLE_EQ(double(a.getInput(eingang(QStringLiteral("P7")))), 90.5);
    uint64_t geschlossenUm = 0;
    hub().setResponder([&](const QString& call) {
        if (call == QLatin1String("CPhidget_close()"))
            geschlossenUm = platform::tickCount64();
    });
    const uint64_t stopp = platform::tickCount64();
    a.SimStop();
    EXPECT_EQ(geschlossenUm - stopp, 500u);
    // The responders hold references to local variables and must not outlive them.
    hub().setResponder(nullptr);

    // The other boards read their values into the sensor pins, each from its own entry.
    const struct {
        const char* klasse;
        const char* schluessel;
        long long wert;
        const char* pin;
        double erwartet;
    } faelle[] = {
        {"TPhidgets_TEMP", "CPhidgetTemperatureSensor_getAmbientTemperature", 21500, "TA", 21.5},
        {"TPhidgets_TEMP", "CPhidgetTemperatureSensor_getTemperature.1", -3250, "T2", -3.25},
        {"TPhidgets_ACCEL", "CPhidgetAccelerometer_getAcceleration.2", 981, "S2", 0.981},
        {"TPhidgets_Encoder", "CPhidgetEncoder_getPosition.1", -77, "S1", -77},
        {"TPhidgets_Servo", "CPhidgetServo_getPosition.3", 45000, "P3", 45},
        {"TPhidgets_Spatial", "CPhidgetSpatial_getAngularRate.2", 1500, "GZ", 1.5},
        {"TPhidgets_Spatial", "CPhidgetSpatial_getMagneticField.0", -400, "MX", -0.4},
    };
    for (const auto& f : faelle) {
        // Removes the value of the preceding case, so a pin can match only through its own entry.
        hub().reset();
        hub().setResult(QString::fromLatin1(f.schluessel), f.wert);
        TPhidgets& t = neu(f.klasse, 2);
        starten();
        t.MachEsJetzt();
        EXPECT_DOUBLE_EQ(double(t.getInput(eingang(QString::fromLatin1(f.pin)))), f.erwartet) << f.schluessel;
    }
}

TEST_F(PhidgetsTest, AbsentOrLostBoardsAreReportedOnceAndOpenedAgainAtTheNextStart)
{
    // Does not open, or does not attach: no step reaches the library, one message.
    for (const char* fehler : {"CPhidget_open.rc", "CPhidget_waitForAttachment.rc"}) {
        hub().reset();
        warnungen.liste.clear();
        hub().setResult(QString::fromLatin1(fehler), 13);
        TPhidgets& t = neu("TPhidgets_Spatial", 6);
        t.SimStart();
        EXPECT_EQ(t.InputAnz(), 9); // nine pins before any step
        EXPECT_FALSE(t.Offen());
        // Drops the calls of the failed start; anything found with "Spatial" afterwards must come
        // from the two steps.
        hub().clearCalls();
        t.MachEsJetzt();
        t.MachEsJetzt();
        EXPECT_TRUE(aufrufe(QStringLiteral("Spatial")).isEmpty()) << fehler;
        ASSERT_EQ(warnungen.liste.size(), 1) << fehler;
        EXPECT_TRUE(warnungen.liste[0].startsWith(QLatin1String("Spatial Sensor | The board with serial number 6")));
    }

    // Lost mid-run: the inputs keep their values, one message, nothing more called; the next
    // start opens it again.
    hub().reset();
    warnungen.liste.clear();
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getSensorValue.0"), 300);
    TPhidgets& t = neu("TPhidgets_IFK", 5);
    starten();
    t.MachEsJetzt();
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getSensorValue.rc"), 5);
    // Scripted together with the error: if the value of a failed call were taken over, the pin
    // would show 999 in place of 300.
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getSensorValue.0"), 999);
    hub().clearCalls();
    for (int i = 0; i < 3; ++i)
        t.MachEsJetzt();
    // One call, not one per sensor or step: the first failure ends the reading, and the two steps
    // after it leave the board alone.
    EXPECT_EQ(aufrufe(QStringLiteral("getSensorValue")).size(), 1);
    EXPECT_EQ(t.getInput(eingang(QStringLiteral("S0"))), 300.0L);
    EXPECT_EQ(warnungen.liste.size(), 1);
    t.SimStop();
    // A lost board is still closed by the stop, and just once.
    EXPECT_EQ(aufrufe(QStringLiteral("CPhidget_close")).size(), 1);
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getSensorValue.rc"), 0);
    starten();
    t.MachEsJetzt();
    EXPECT_EQ(t.getInput(eingang(QStringLiteral("S0"))), 999.0L);

    // A value not measured yet keeps the pin quietly.
    hub().setResult(QStringLiteral("CPhidgetInterfaceKit_getSensorValue.rc"), phidget21::UnknownValue);
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_TRUE(t.Offen());
    EXPECT_EQ(warnungen.liste.size(), 1);
}

TEST_F(PhidgetsTest, MissingOrReplacedLibrary)
{
    QTemporaryDir dir;
    // The new directory is empty, so loading from this path fails.
    Phidget21Bibliothek().setPath(dir.filePath(QStringLiteral("libphidget21.so")));
    TPhidgets& t = neu("TPhidgets_IFK", 5);
    EXPECT_EQ(t.Handle(), nullptr);
    t.SimStart();
    t.MachEsJetzt();
    EXPECT_FALSE(t.Offen());
    // One message for the start and the step together; the step does not repeat it.
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QLatin1String(
        "Phidgets | Please install \"Phidgets21 library 2.1.8\" or higher from https://www.phidgets.com!")));
    t.SimStop();
    // The dialog names it too, and opens all the same.
    warnungen.liste.clear();
    t.KonfigDlg = std::make_unique<usbtest::KonfigSkript>();
    EXPECT_EQ(t.DoKonfigDlg(), 2);
    EXPECT_EQ(warnungen.liste.size(), 1);
    // Found later: the next start creates the board's object and opens it.
    Phidget21Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_PHIDGET21));
    t.SimStart();
    EXPECT_TRUE(t.Offen());
    t.SimStop();

    // The library freed and loaded again (a new path in a dialog): the board's object went with
    // the old one, so the next start makes a new one and never hands the old one over.
    Phidget21Bibliothek().unload();
    hub().clearCalls();
    t.SimStart();
    EXPECT_TRUE(t.Offen());
    // The order proves it: create comes before open, and serial number 5 is kept across the
    // reload.
    EXPECT_EQ(hub().calls().mid(0, 2), (QStringList{"CPhidgetInterfaceKit_create()", "CPhidget_open(5)"}));
}

} // namespace
