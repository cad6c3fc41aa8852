/*
 * Covers two device classes that still load, show their dialog and save, but cannot run. Each is
 * created by name from the class registry, and its state is carried through the whole test. The
 * dialog sets the device number, a record copies that number and a pin value into a second object,
 * and this copy writes the INI entry and is then started. The order matters, because later
 * expectations read the 126 and the 2.5 set earlier.
 */
#include "drivers/usb/adusb.h"

#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/inifile.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TIOInterface> adUsbNeu(const char* klasse)
{
    return std::unique_ptr<TIOInterface>(TreiberKlassen().Create(QString::fromLatin1(klasse)));
}

class AdUsbTest : public ::testing::Test {
protected:
    // The row captions compared below are the German ones, and the language index is global, so it
    // is set before each test.
    void SetUp() override { SprachIndex = 0; }
    usbtest::Warnungen warnungen;
};

TEST_F(AdUsbTest, BothBoxesKeepPinsAndDeviceNumberAndRunAsNotSupported)
{
    for (const char* klasse : {"TVoltcraft_AD_USB3", "TVoltcraft_AD_USB4"}) {
        SCOPED_TRACE(klasse);
        const QString nr = QString::fromLatin1(klasse).right(1);
        auto t = adUsbNeu(klasse);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Name, QStringLiteral("Voltcraft AD-USB ") + nr);
        EXPECT_EQ(t->Praefix(), QStringLiteral("AD-USB%1-").arg(nr));
        EXPECT_EQ(t->BiboName(), QStringLiteral("Voltcraft\rAD-USB %1 (obsolete)").arg(nr));
        EXPECT_TRUE(t->Veraltet);
        ASSERT_EQ(t->OutputAnz, 10);
        ASSERT_EQ(t->InputAnz(), 16);
        EXPECT_EQ(t->OutKurzName(1), QStringLiteral("AO1"));
        EXPECT_EQ(t->OutKurzName(9), QStringLiteral("DO7"));
        EXPECT_EQ(t->InKurzName(7), QStringLiteral("AI7"));
        EXPECT_EQ(t->InPinName(8), QStringLiteral("Digital IN0"));
        EXPECT_EQ(t->PortListe[0]->PinListe[0]->LowValue, -10.0L);
        EXPECT_EQ(t->PortListe[0]->PinListe[7]->Name, QStringLiteral("Analog IN7"));

        {
            usbtest::Dialog d(*t);
            EXPECT_EQ(d.namen().value(0), NichtUnterstuetztText());
            auto* geraet = d.zeile<TSpinProp>(QStringLiteral("Gerät #"));
            ASSERT_TRUE(geraet) << d.namen().join(QLatin1Char('|')).toStdString();
            geraet->SetValue(300); // kept within 0 .. 126
            d.schliessen(true);
        }
        EXPECT_EQ(t->BasisAdresse, 126);
        // The component's hint names the device as the dialog does, not as a port.
        EXPECT_EQ(t->AdressZeile(), QStringLiteral("Gerät #126"));
        t->PortListe[0]->PinListe[3]->SetStatus(2.5L);
        const QByteArray daten = ComRecordBytes(*t);
        auto kopie = adUsbNeu(klasse);
        ComRecordLesen(*kopie, daten);
        EXPECT_EQ(kopie->BasisAdresse, 126);
        // Comparing whole records also covers stored fields that no expectation here names.
        EXPECT_EQ(ComRecordBytes(*kopie), daten);

        QTemporaryDir dir;
        platform::IniFile ini(dir.filePath(QStringLiteral("HW.INI")));
        kopie->writeToIni(ini, QStringLiteral("HW1"));
        // 126 is 0x7E, written as four hex digits.
        EXPECT_EQ(ini.readString(QStringLiteral("HW1"), QStringLiteral("Device"), QString()), QStringLiteral("007E"));

        warnungen.liste.clear();
        for (int lauf = 0; lauf < 2; ++lauf) {
            kopie->SimStart();
            kopie->MachEsJetzt();
            kopie->SimStop();
        }
        // Two runs leave two equal lines, so start, step and stop together warn once per run.
        EXPECT_EQ(warnungen.liste, QStringList(2, kopie->Name + QStringLiteral(" | ") + NichtUnterstuetztText()));
        // The 2.5 set on the first object came over in the record, and the runs leave it as it
        // was.
        EXPECT_EQ(kopie->getInput(3), 2.5L);
        EXPECT_FALSE(kopie->SimGestartet);
    }
}

} // namespace
