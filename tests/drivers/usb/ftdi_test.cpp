#include "drivers/usb/ftdi.h"

#include "base/translate.h"
#include "tests/drivers/usb/ftdi_testhelper.h"

#include <gtest/gtest.h>

using standin::hub;

namespace {

// A device built on the FTDI base, as the drivers on it are: its filter, and CheckDLL before
// the base's start.
class TFilterGeraet : public TFTDIDevice {
public:
    // An empty filter accepts any description; otherwise the description must match exactly,
    // including case and trailing blanks.
    TFilterGeraet(const QString& filter = QStringLiteral("filter"))
    {
        Name = QStringLiteral("Testgerät");
        DeviceNameFilterString = filter;
    }
    void SimStart() override
    {
        // Without a usable library the base's start is skipped, so SimGestartet stays false and no
        // device is opened.
        if (CheckDLL())
            TFTDIDevice::SimStart();
    }
};

class FtdiTest : public usbtest::FtdiStandinTest {};

TEST_F(FtdiTest, NamesOfTheBase)
{
    TFTDIDevice t;
    EXPECT_EQ(t.Name, QStringLiteral("FTDI"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("LPT"));
    EXPECT_EQ(t.Beschriftung(), QStringLiteral("FTDI"));
    EXPECT_TRUE(t.DeviceNameFilter(QStringLiteral("anything")));
    TFilterGeraet f;
    EXPECT_TRUE(f.DeviceNameFilter(QStringLiteral("filter")));
    EXPECT_FALSE(f.DeviceNameFilter(QStringLiteral("Filter")));
    EXPECT_FALSE(f.DeviceNameFilter(QStringLiteral("filter ")));
}

// Two matching devices with another between them: numbered among the matching, opened by their
// D2XX index; the handle is closed at the stop.
TEST_F(FtdiTest, ChosenDeviceOpensByItsIndex)
{
    // The names are separated by line breaks and take the D2XX indices 0, 1 and 2. The second
    // "filter" is number 2 among the matching devices and also has index 2; number 1 would be
    // index 0.
    geraete("filter\nother\nfilter");
    TFilterGeraet t;
    {
        usbtest::Dialog d(t);
        EXPECT_EQ(d.dlg->Caption, QStringLiteral("filter"));
        auto* row = d.zeile<TComboProp>(QStringLiteral("Gerät"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Items(), (QStringList{"Kein", "filter #1", "filter #2"}));
        EXPECT_EQ(row->Wdth, 220);
        // Item 0 is "Kein", so the item index is the stored number itself.
        row->SetItemIndex(2);
        d.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 2);
    EXPECT_EQ(t.GetDeviceIndex(), 2);
    // Forgets the calls made by the dialog, leaving only those of the start and stop.
    hub().clearCalls();
    t.SimStart();
    EXPECT_TRUE(t.SimGestartet);
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Open")), QStringList{QStringLiteral("FT_Open(2)")});
    // The handle ends in the index that was opened, so it shows that the driver kept the result of
    // this very call.
    EXPECT_EQ(t.DeviceHandle, reinterpret_cast<void*>(0x1002));
    t.SimStop();
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Close")), QStringList{QStringLiteral("FT_Close(1002)")});
    EXPECT_EQ(t.DeviceHandle, nullptr);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(FtdiTest, StoredNumberBeyondTheMatchingDevices)
{
    geraete("filter\nother\nfilter");
    TFilterGeraet t;
    // Only two devices match, so number 3 has no index. The start leaves the number as it is; only
    // opening the dialog sets it to 0.
    t.BasisAdresse = 3;
    t.SimStart();
    EXPECT_FALSE(t.SimGestartet);
    EXPECT_TRUE(hub().callsOf(QStringLiteral("FT_Open")).isEmpty()) << "a start without the dialog opens nothing";
    t.SimStop();

    usbtest::Dialog d(t);
    EXPECT_EQ(t.BasisAdresse, 0) << "the dialog resets it";
    EXPECT_EQ(d.zeile<TComboProp>(QStringLiteral("Gerät"))->ItemIndex(), 0);
    d.schliessen(false);
    EXPECT_EQ(t.GetDeviceIndex(), -1) << "\"Kein\"";
}

TEST_F(FtdiTest, ListingFollowsTheConnectedDevices)
{
    // An empty filter lists every device.
    geraete("A\nB\nC");
    TFilterGeraet alle{QString()};
    // Each label is the filter text followed by a number, so an empty filter leaves just " #1".
    EXPECT_EQ(items(alle), (QStringList{"Kein", " #1", " #2", " #3"}));

    // A description fills the 64-byte buffer without a zero: it ends there.
    const QByteArray lang(80, 'x');
    geraete(QByteArray("filter\n" + lang).constData());
    // The filter equals the first 64 characters, so the device matches only if its description is
    // cut exactly there. "Kein" and this device make two items.
    TFilterGeraet t{QString(lang.left(64))};
    EXPECT_EQ(items(t).size(), 2);
    EXPECT_EQ(FtdiDeviceList.value(1).size(), 64);

    // A count beyond any real bus is not walked.
    hub().setResult(QStringLiteral("FT_ListDevices.count"), 100000);
    hub().clearCalls();
    items(t);
    // The bound leaves room for a few calls besides one for each possible device.
    EXPECT_LE(hub().callsOf(QStringLiteral("FT_ListDevices")).size(), ftdi::MaxDevices + 3);

    // Devices plugged in meanwhile: the start lists them again.
    hub().setResult(QStringLiteral("FT_ListDevices.count"), 3);
    geraete("other\nfilter\nfilter");
    TFilterGeraet s;
    // With this stale list number 2 would match nothing. The fresh one has matches at indices 1
    // and 2, so number 2 opens index 2.
    FtdiDeviceList = QStringList{"filter"};
    s.BasisAdresse = 2;
    s.SimStart();
    // value(0) yields an empty string when nothing was opened, so the comparison fails without
    // reading past the list.
    EXPECT_EQ(hub().callsOf(QStringLiteral("FT_Open")).value(0), QStringLiteral("FT_Open(2)"));
    s.SimStop();
}

TEST_F(FtdiTest, OpenFailureLeavesNoHandle)
{
    geraete("filter");
    hub().setResult(QStringLiteral("FT_Open"), 3);
    TFilterGeraet t;
    t.BasisAdresse = 1;
    t.SimStart();
    EXPECT_EQ(t.DeviceHandle, nullptr);
    // The stop has to cope with a null handle after a failed opening.
    t.SimStop();
}

TEST_F(FtdiTest, StatusTexts)
{
    // The expected texts are exact, including the absent hyphen for 8 and 9 and the blank before
    // the dots for 17. Status 0 gives an empty text, and 18, beyond the known ones, carries its
    // number.
    const struct {
        uint32_t status;
        const char* text;
    } faelle[] = {
        {0, ""},
        {1, "Ctx - Invalid handle..."},
        {2, "Ctx - Device not found..."},
        {7, "Ctx - Invalid baud rate..."},
        {8, "Ctx Device not opened for erase..."},
        {9, "Ctx Device not opened for write..."},
        {16, "Ctx - Invalid arguments..."},
        {17, "Ctx - Other error ..."},
        {18, "Ctx - Unknown error (status 18)..."},
    };
    const uint8_t sprache = SprachIndex;
    SprachIndex = 1;
    for (const auto& f : faelle)
        EXPECT_EQ(FtdiStatusMeldung(QStringLiteral("Ctx"), f.status), QString::fromLatin1(f.text)) << f.status;
    // The reason follows the user's language; the entry keeps the library's name.
    SprachIndex = 0;
    EXPECT_EQ(FtdiStatusMeldung(QStringLiteral("FT_Read"), 4), QStringLiteral("FT_Read - Allgemeiner Ein-/Ausgabefehler..."));
    EXPECT_EQ(FtdiStatusMeldung(QStringLiteral("Ctx"), 18), QStringLiteral("Ctx - Unbekannter Fehler (Status 18)..."));
    SprachIndex = 2;
    EXPECT_EQ(FtdiStatusMeldung(QStringLiteral("FT_Read"), 4), QStringLiteral("FT_Read - Erreur générale d´entrée/sortie..."));
    // Must come before the last check of this test, which expects the German text.
    SprachIndex = sprache;

    // Status 0 is success and must not produce a message.
    FtdiStatusText(QStringLiteral("Ctx"), 0);
    EXPECT_TRUE(warnungen.liste.isEmpty());

    // Counting fails: the message names the operation; the count keeps what D2XX left.
    geraete("filter\nfilter");
    // The call reports failure but still delivers the count, so both the return value and the
    // global are 2.
    hub().setResult(QStringLiteral("FT_ListDevices"), 2);
    ASSERT_TRUE(LoadFtdiLibrary());
    EXPECT_EQ(GetFTDeviceCount(), 2u);
    EXPECT_EQ(warnungen.liste, QStringList{QStringLiteral("FTDI | GetFTDeviceCount - Gerät nicht gefunden...")});
    EXPECT_EQ(FtdiDeviceCount, 2);
}

TEST_F(FtdiTest, LibraryMissingOrIncomplete)
{
    geraete("filter");
    for (const char* pfad : {"/nirgends/libftd2xx.so", TESSEL_STANDIN_FTD2XX_PARTIAL}) {
        SCOPED_TRACE(pfad);
        FtdiBibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        TFilterGeraet t;
        t.BasisAdresse = 1;
        EXPECT_EQ(items(t), QStringList{QStringLiteral("Kein")});
        ASSERT_EQ(warnungen.liste.size(), 1);
        EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("Testgerät | "))) << warnungen.liste[0].toStdString();
        EXPECT_EQ(t.BasisAdresse, 0);
        // The dialog has just reset the number to 0. Setting it again gives the start a device to
        // look for, so the empty call list shows that the library check held it back.
        t.BasisAdresse = 1;
        t.SimStart();
        EXPECT_FALSE(t.SimGestartet);
        t.SimStop();
        EXPECT_TRUE(hub().calls().isEmpty());
        EXPECT_FALSE(FtdiLoaded());
    }
}

} // namespace
