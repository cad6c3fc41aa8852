#include "platform/hid.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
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

} // namespace
