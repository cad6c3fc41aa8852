#include "hardware/hidinterface.h"

#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/support/hidstandin.h"
#include "tests/support/logfang.h"
#include "tests/support/sprachwahl.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using hidkit::FakeHid;
using hidkit::HidStandIn;

namespace {

// Reduces a list to its names, so that one comparison checks count, order and text together.
QStringList namen(const std::vector<TDeviceInfo>& l)
{
    QStringList n;
    for (const TDeviceInfo& e : l)
        n << e.Name;
    return n;
}

TEST(HIDListe, NoneFirstThenEveryDeviceWithTheMeterMarks)
{
    HidStandIn hid;
    hid.add("/dev/hidraw0", 0x0925, 0x1234, "Meter");
    hid.add("/dev/hidraw1", 0x0925, 0x1234, "Meter");
    hid.add("/dev/hidraw2", 0x046D, 0xC077, "Mouse");
    std::vector<TDeviceInfo> l;
    // Zero for both vendor and product sets no filter, so every added device is listed.
    THIDInterface::FillInList(l, 0, 0);
    // The number in brackets counts the equal 0925:1234 devices from 1 in list order. The path in
    // the name keeps them apart for the user.
    EXPECT_EQ(namen(l), (QStringList{"Kein", "Meter (/dev/hidraw0)[1] = M-3890D USB", "Meter (/dev/hidraw1)[2] = M-3890D USB",
                                     "Mouse (/dev/hidraw2)"}));
    // Entry 0 stands for no device. It carries no vendor and no path, so a search result of 0 can
    // mean "nothing found".
    EXPECT_EQ(l[0].VendorID, 0);
    EXPECT_TRUE(l[0].Driver.isEmpty());
    EXPECT_EQ(l[3].Driver, QByteArray("/dev/hidraw2"));
    EXPECT_EQ(l[3].ProductID, 0xC077);
}

TEST(HIDListe, FilterAndTheRuleOf1B67)
{
    HidStandIn hid;
    hid.add("/dev/hidraw0", 0x1B67, 0x000A, "A");
    hid.add("/dev/hidraw1", 0x1234, 0x0004, "B");
    hid.add("/dev/hidraw2", 0x1B67, 0x0005, "C");
    hid.add("/dev/hidraw3", 0x1234, 0x000A, "D");
    // A zero in the filter matches any value. The full pair 1B67:000A also lets in 1234:0004 (B),
    // yet not 1B67:0005 (C). The exception does not work backwards: 1234:0004 finds B alone, and
    // product 000A without a vendor finds A and D but not B.
    const struct {
        uint16_t v, p;
        QStringList erwartet;
    } faelle[] = {
        {0x1B67, 0x000A, {"Kein", "A (/dev/hidraw0)", "B (/dev/hidraw1)"}},
        {0x1B67, 0, {"Kein", "A (/dev/hidraw0)", "C (/dev/hidraw2)"}},
        {0, 0x000A, {"Kein", "A (/dev/hidraw0)", "D (/dev/hidraw3)"}},
        {0x1234, 0x0004, {"Kein", "B (/dev/hidraw1)"}},
    };
    for (const auto& f : faelle) {
        std::vector<TDeviceInfo> l;
        THIDInterface::FillInList(l, f.v, f.p);
        EXPECT_EQ(namen(l), f.erwartet) << std::hex << f.v << ":" << f.p;
    }
}

TEST(HIDListe, FindDeviceCountsEqualDevicesOnly)
{
    HidStandIn hid;
    hid.add("/dev/hidraw0", 0x0925, 0x1234);
    hid.add("/dev/hidraw1", 0x046D, 0xC077);
    hid.add("/dev/hidraw2", 0x0925, 0x1234);
    THIDInterface d;
    TDeviceInfo w;
    w.VendorID = 0x0925;
    w.ProductID = 0x1234;
    // The result is a position in the list, where 0 is "Kein". The first 0925:1234 is entry 1. The
    // second is entry 3, because the other device in between takes entry 2 but is not counted.
    // There is no third, so index 3 gives 0, as does index 0.
    const uint16_t erwartet[] = {0, 1, 3, 0};
    for (uint16_t i = 0; i < 4; ++i) {
        w.DeviceIndex = i;
        EXPECT_EQ(d.FindDevice(w), erwartet[i]) << "index " << i;
    }
}

TEST(HIDListe, IniKeyDeviceIndex)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    THIDInterface d;
    d.readFromIni(ini, QStringLiteral("HID1"));
    EXPECT_EQ(d.WantedDevice.DeviceIndex, 1) << "no key: device 1";
    EXPECT_EQ(d.BasisAdresse, 1);
    // The number written comes from BasisAdresse, not from WantedDevice.DeviceIndex, which is
    // still 1 here. It is stored as four hex digits, so 0x12 becomes "0012", and reading it back
    // sets DeviceIndex to 0x12.
    d.BasisAdresse = 0x12;
    d.writeToIni(ini, QStringLiteral("HID1"));
    EXPECT_EQ(ini.readString(QStringLiteral("HID1"), QStringLiteral("DeviceIndex"), {}), QStringLiteral("0012"));
    THIDInterface e;
    e.readFromIni(ini, QStringLiteral("HID1"));
    EXPECT_EQ(e.WantedDevice.DeviceIndex, 0x12);
}

// Gives each test one plugged-in meter at a known node. Tests keep the reference to it so that
// they can unplug it, refuse it or count its opens and closes while a driver is using it.
class HIDSharing : public ::testing::Test {
protected:
    HIDSharing() : meter(hid.add("/dev/hidraw4", 0x0925, 0x1234, "Meter")) {}
    // Chooses the first 0925:1234 device and prepares the driver, but does not start it, so a test
    // can still change the device before the run.
    void wollen(THIDInterface& d)
    {
        d.WantedDevice.VendorID = 0x0925;
        d.WantedDevice.ProductID = 0x1234;
        d.WantedDevice.DeviceIndex = 1;
        d.SimPrepare();
    }
    // Must stay declared before meter: members are initialised in declaration order, and the
    // initialiser of meter calls hid.add.
    HidStandIn hid;
    FakeHid& meter;
};

TEST_F(HIDSharing, OnePathOneHandleTheLastUserCloses)
{
    THIDInterface a, b;
    wollen(a);
    wollen(b);
    a.SimStart();
    b.SimStart();
    ASSERT_NE(a.HUSB(), nullptr);
    // Both drivers want the same path, so the second start takes a share in the open handle and
    // opens nothing.
    EXPECT_EQ(a.HUSB(), b.HUSB());
    EXPECT_EQ(meter.opens(), 1);
    EXPECT_EQ(HIDOffeneGeraete(), 1);
    a.SimStop();
    // The driver that stops loses its own handle at once, while the device stays open for the
    // other one.
    EXPECT_EQ(a.HUSB(), nullptr);
    EXPECT_EQ(meter.closes(), 0) << "the other driver still reads";
    // The report arrives after the first driver has stopped, so reading it proves that the shared
    // handle still works.
    meter.report(QByteArray::fromHex("00F14100000000000000"));
    uint8_t puffer[65];
    EXPECT_GT(b.HUSB()->Lesen(puffer, 65), 0);
    b.SimStop();
    EXPECT_EQ(meter.closes(), 1);
    EXPECT_EQ(HIDOffeneGeraete(), 0);
}

TEST_F(HIDSharing, RebuildingTheListKeepsTheDeviceOpen)
{
    THIDInterface a;
    wollen(a);
    a.SimStart();
    const THIDHandle h = a.HUSB();
    ASSERT_NE(h, nullptr);
    // A new list and a second SimPrepare in the middle of a run are what a settings dialog could
    // cause. The handle must be the very same one, since closing and reopening would interrupt the
    // run.
    THIDInterface::FillInList(a.DeviceList, 0, 0);
    a.SimPrepare();
    EXPECT_EQ(a.HUSB(), h);
    EXPECT_EQ(meter.closes(), 0);
    // The "Kein" entry and the meter; the old entries are replaced, not added to.
    EXPECT_EQ(a.DeviceList.size(), 2u);
    a.SimStop();
}

TEST_F(HIDSharing, EntryZeroOpensNothing)
{
    THIDInterface a;
    // Index 0 is the choice of no device, so starting must neither open one nor look for one.
    a.WantedDevice.DeviceIndex = 0;
    a.SimStart();
    EXPECT_EQ(a.HUSB(), nullptr);
    EXPECT_EQ(meter.opens(), 0);
    a.getResources();
    EXPECT_EQ(a.Resources, QStringList{a.Name + QStringLiteral(": keine")});
    a.SimStop();
}

// Collects the warnings shown to the user (caption | text) while it lives.
struct HidWarnungen {
    HidWarnungen()
    {
        // The lambda keeps a pointer to this object, so the destructor has to remove it from the
        // shared table. A copy of the object would not collect anything.
        HardwareDienste().Warnung = [this](const QString& caption, const QString& text) {
            liste << caption + QStringLiteral(" | ") + text;
        };
    }
    ~HidWarnungen() { HardwareDienste().Warnung = nullptr; }
    QStringList liste;
};

// Gone during a run: let go and reported to the user, looked for every 2000 ms, open again when
// back, and the notice says so; gone again in the same run, reported again: once per change.
TEST_F(HIDSharing, UnplugAndReplugInARun)
{
    platform::ScopedFakeClock uhr;
    HidWarnungen warnungen;
    THIDInterface a;
    a.Name = QStringLiteral("Oak");
    wollen(a);
    a.SimStart();
    ASSERT_NE(a.HUSB(), nullptr);
    EXPECT_TRUE(warnungen.liste.isEmpty());
    meter.unplug();
    uint8_t puffer[65];
    // The failed read comes before the passes: -1 is how the loss of the device shows.
    EXPECT_EQ(a.HUSB()->Lesen(puffer, 65), -1);
    // Taken after the start, so that only the looks made while the device is gone are counted.
    const int enumerationen = hid.enumerations();
    for (int i = 0; i < 100; ++i) { // ten seconds of passes, 100 ms apart
        a.MachEsJetzt();
        uhr.clock.advanceMs(100);
    }
    EXPECT_EQ(warnungen.liste, QStringList{QStringLiteral("Oak | Das Gerät (HID 0925:1234 [1]) antwortet nicht mehr; es wird gesucht.")});
    EXPECT_EQ(a.HUSB(), nullptr);
    EXPECT_EQ(meter.closes(), 1);
    // Ten seconds hold five intervals of 2000 ms, and one more look may fall at the very start,
    // which makes six.
    EXPECT_LE(hid.enumerations() - enumerationen, 6) << "at most one look every 2000 ms";
    a.getResources();
    EXPECT_TRUE(a.Resources.value(0).endsWith(QStringLiteral("(getrennt)"))) << a.Resources.value(0).toStdString();
    // The path differs from the first one on purpose: the device has to be found again by vendor,
    // product and index.
    meter.plug("/dev/hidraw9"); // back on another node
    // 25 passes of 100 ms cover 2500 ms, so at least one look falls within them wherever the last
    // interval began.
    for (int i = 0; i < 25; ++i) {
        a.MachEsJetzt();
        uhr.clock.advanceMs(100);
    }
    ASSERT_NE(a.HUSB(), nullptr);
    EXPECT_EQ(a.HUSB()->Pfad(), QByteArray("/dev/hidraw9"));
    EXPECT_EQ(meter.opens(), 2);
    EXPECT_EQ(warnungen.liste.value(1), QStringLiteral("Oak | Das Gerät (HID 0925:1234 [1]) antwortet wieder."));
    a.getResources();
    EXPECT_EQ(a.Resources.value(0), a.Name + QStringLiteral(": HID 0925:1234 [1]"));
    meter.unplug();
    EXPECT_EQ(a.HUSB()->Lesen(puffer, 65), -1);
    for (int i = 0; i < 30; ++i) {
        a.MachEsJetzt();
        uhr.clock.advanceMs(100);
    }
    EXPECT_EQ(a.HUSB(), nullptr);
    // Loss, return and second loss: thirty more passes without the device add no further notice.
    EXPECT_EQ(warnungen.liste.size(), 3) << "once per change";
    EXPECT_EQ(warnungen.liste.value(2), warnungen.liste.value(0));
    a.SimStop();
}

// Chosen but not plugged in: reported once at the start, looked for, opened when it comes; the
// next run reports it again when it is gone again. Listed but not to be opened: the reason.
TEST_F(HIDSharing, ChosenButAbsentIsReportedOncePerRun)
{
    platform::ScopedFakeClock uhr;
    HidWarnungen warnungen;
    THIDInterface a;
    a.Name = QStringLiteral("ELV USB-BAT");
    wollen(a);
    // Done after wollen, so the first SimPrepare inside the loop already meets a missing device.
    meter.unplug();
    for (int lauf = 1; lauf <= 2; ++lauf) {
        SCOPED_TRACE(lauf);
        a.SimPrepare();
        a.SimStart();
        EXPECT_EQ(a.HUSB(), nullptr);
        for (int i = 0; i < 30; ++i) {
            a.MachEsJetzt();
            uhr.clock.advanceMs(100);
        }
        // The list is never cleared, so its size equals the run's number only if each run adds
        // exactly one notice in its thirty passes.
        ASSERT_EQ(warnungen.liste.size(), lauf);
        EXPECT_EQ(warnungen.liste.last(),
                  QStringLiteral("ELV USB-BAT | Das gewählte Gerät (HID 0925:1234 [1]) ist nicht angeschlossen."));
        a.SimStop();
    }
    // Listed but without access to its node: the reason is what the user reads.
    meter.plug("/dev/hidraw5");
    // The system's English text goes in, and the notice further down must show it in the user's
    // language.
    meter.denyOpen(QStringLiteral("Permission denied"));
    a.SimPrepare();
    a.SimStart();
    EXPECT_EQ(a.HUSB(), nullptr);
    ASSERT_EQ(warnungen.liste.size(), 3);
    EXPECT_EQ(warnungen.liste.last(),
              QStringLiteral("ELV USB-BAT | Das gewählte Gerät (HID 0925:1234 [1]) lässt sich nicht öffnen: Zugriff verweigert"));
    a.SimStop();
    // The refusal is lifted before the last run, so that this run starts with nothing but an
    // absent device.
    meter.denyOpen(QString());
    meter.unplug();
    a.SimPrepare();
    a.SimStart();
    meter.plug("/dev/hidraw5");
    for (int i = 0; i < 25; ++i) {
        a.MachEsJetzt();
        uhr.clock.advanceMs(100);
    }
    EXPECT_NE(a.HUSB(), nullptr) << "plugged in during the run: opened";
    // Two absent starts, one refusal, the absent start of this run and the return make five.
    ASSERT_EQ(warnungen.liste.size(), 5);
    EXPECT_EQ(warnungen.liste.last(), QStringLiteral("ELV USB-BAT | Das Gerät (HID 0925:1234 [1]) antwortet wieder."));
    a.SimStop();
}

// Unplugged during a run and back without access to its node, so every look every 2000 ms fails
// the same way: one line for the loss, one for the reason, one when it opens again, each in the
// user's language.
TEST_F(HIDSharing, ARunsDeviceLinesComeOnceInTheUsersLanguage)
{
    // One row for each language, in the order of the language index, since the loop below uses
    // that index to pick the row.
    const struct {
        const char* getrennt;
        const char* verweigert;
        const char* wieder;
        const char* grund; // the resource line's end meanwhile
    } texte[] = {
        {"Oak: HID 0925:1234 [1] (/dev/hidraw4) getrennt", "Oak: HID 0925:1234 [1] nicht geöffnet: Zugriff verweigert",
         "Oak: HID 0925:1234 [1] wieder geöffnet", " (Zugriff verweigert)"},
        {"Oak: HID 0925:1234 [1] (/dev/hidraw4) disconnected", "Oak: HID 0925:1234 [1] not open: Permission denied",
         "Oak: HID 0925:1234 [1] open again", " (Permission denied)"},
        {"Oak : HID 0925:1234 [1] (/dev/hidraw4) déconnecté",
         "Oak : HID 0925:1234 [1] non ouvert : Permission refusée", "Oak : HID 0925:1234 [1] de nouveau ouvert",
         " (Permission refusée)"},
    };
    platform::ScopedFakeClock uhr;
    HidWarnungen warnungen;
    for (uint8_t sprache = 0; sprache < 3; ++sprache) {
        SCOPED_TRACE(int(sprache));
        TestSprache gewaehlt(sprache);
        // A new driver and a new log for each language, so that lines already reported for one
        // cannot hide or add to those of the next.
        THIDInterface a;
        a.Name = QStringLiteral("Oak");
        wollen(a);
        // Set up before SimStart. As the full log is compared at the end, this also shows that an
        // ordinary open writes no line.
        serialkit::LogFang log;
        a.SimStart();
        ASSERT_NE(a.HUSB(), nullptr);
        meter.unplug();
        uint8_t puffer[65];
        EXPECT_EQ(a.HUSB()->Lesen(puffer, 65), -1);
        // The device is back at its old node but refuses to open, so the search finds it and fails
        // for another reason than absence.
        meter.plug("/dev/hidraw4");
        meter.denyOpen(QStringLiteral("Permission denied"));
        for (int i = 0; i < 100; ++i) { // ten seconds of passes, 100 ms apart
            a.MachEsJetzt();
            uhr.clock.advanceMs(100);
        }
        EXPECT_EQ(a.HUSB(), nullptr);
        a.getResources();
        EXPECT_TRUE(a.Resources.value(0).endsWith(QString::fromUtf8(texte[sprache].grund)))
            << "the reason stays on the line: " << a.Resources.value(0).toStdString();
        // Also needed by the next round of the loop, whose SimStart expects the meter to open.
        meter.denyOpen(QString());
        for (int i = 0; i < 25; ++i) {
            a.MachEsJetzt();
            uhr.clock.advanceMs(100);
        }
        ASSERT_NE(a.HUSB(), nullptr);
        // The search fails several times within the ten seconds, yet the refusal appears once. A
        // repeated line would make the list longer than three.
        EXPECT_EQ(log.zeilen(), (QStringList{QString::fromUtf8(texte[sprache].getrennt), QString::fromUtf8(texte[sprache].verweigert),
                                             QString::fromUtf8(texte[sprache].wieder)}));
        a.SimStop();
    }
}

} // namespace
