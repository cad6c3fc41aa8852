#include "platform/hid.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The real backend, where no HID device exists: nothing listed, opens fail cleanly.
TEST(HidReal, NoDeviceHereNothingListedOpensFail)
{
    platform::HidBackend& echt = platform::hidBackend();
    const bool knoten = !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("hidraw*")}, QDir::System).isEmpty();
    if (!knoten) {
        EXPECT_TRUE(echt.enumerate().empty());
    }
    for (const platform::HidDeviceInfo& d : echt.enumerate())
        EXPECT_FALSE(d.path.isEmpty());

    QString fehler;
    EXPECT_EQ(echt.open("/dev/hidraw-none-here", fehler), nullptr);
    EXPECT_FALSE(fehler.isEmpty());

    // A plain file is no HID device.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("hidraw0")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a device");
    f.close();
    fehler.clear();
    EXPECT_EQ(echt.open(QFile::encodeName(f.fileName()), fehler), nullptr);
    EXPECT_FALSE(fehler.isEmpty());
}

TEST(HidReal, ReportIdsInTheDescriptor)
{
    const struct {
        const char* hex;
        bool nummern;
    } faelle[] = {
        // Usage page, usage, collection, report size/count, input, end collection: no Report ID.
        {"0600FF0901A1017508950815002600FF09018102C0", false},
        {"0600FF0901A10185017508950809018102C0", true},
        // A long item whose data holds 0x85 is skipped whole.
        {"FE0201850005", false},
        {"FE0201AABB8502", true},
        // Cut short: nothing read past the end.
        {"0600", false},
        {"FE", false},
        {"", false},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(platform::hidDescriptorHasReportIds(QByteArray::fromHex(f.hex)), f.nummern) << f.hex;
}

// The real backend on the test kit's preloaded device (the run HidRealPreloaded sets it up):
// listed with its ids, read without a report number from hidapi and handed over with 0 in
// front, answering a request; gone, reads and writes fail and the list is empty.
TEST(HidReal, ThePreloadedDevice)
{
    if (!dlsym(RTLD_DEFAULT, "tessel_hidpreload_aktiv"))
        GTEST_SKIP() << "runs with the test kit's device preloaded";
    QTemporaryDir dir;
    const QString weg = dir.filePath(QStringLiteral("weg"));
    QFile skript(dir.filePath(QStringLiteral("geraet.skript")));
    ASSERT_TRUE(skript.open(QIODevice::WriteOnly));
    skript.write("device /dev/hidraw-kit 0925 1234 M-3890D USB\n"
                 "reply 004141 000200123400210000 0000000000000000FA\n"
                 "unplugged " + QFile::encodeName(weg) + "\n");
    skript.close();
    qputenv("TESSEL_HID_SKRIPT", QFile::encodeName(skript.fileName()));

    platform::HidBackend& echt = platform::hidBackend();
    const std::vector<platform::HidDeviceInfo> liste = echt.enumerate();
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].path, QByteArray("/dev/hidraw-kit"));
    EXPECT_EQ(liste[0].vendorId, 0x0925);
    EXPECT_EQ(liste[0].productId, 0x1234);
    EXPECT_EQ(liste[0].product, QStringLiteral("M-3890D USB"));
    QString fehler;
    std::unique_ptr<platform::HidDevice> d = echt.open(liste[0].path, fehler);
    ASSERT_NE(d, nullptr) << fehler.toStdString();
    uint8_t b[64] = {};
    EXPECT_EQ(d->read(b, sizeof b, 0), 0) << "nothing before the request";
    const uint8_t anfrage[3] = {0x00, 0x41, 0x41};
    EXPECT_EQ(d->write(anfrage, 3), 3);
    ASSERT_EQ(d->read(b, sizeof b, 0), 9);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(b), 9), QByteArray::fromHex("000200123400210000"));
    ASSERT_EQ(d->read(b, sizeof b, 0), 9);
    EXPECT_EQ(b[8], 0xFA);

    QFile(weg).open(QIODevice::WriteOnly);
    EXPECT_EQ(d->read(b, sizeof b, 0), -1);
    EXPECT_EQ(d->write(anfrage, 3), -1);
    EXPECT_TRUE(echt.enumerate().empty());
    qunsetenv("TESSEL_HID_SKRIPT");
}

} // namespace
