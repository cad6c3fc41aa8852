#include "drivers/usb/ch341.h"

#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/library.h"
#include "platform/vendorlib.h"
#include "platform/winpath.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

// Driver outputs (from the circuit) and inputs (to the circuit).
enum { wa, wb, wc, wd, w1, clk };
// These number a separate pin list from the enum above, so both start at 0: wa goes to setOutput
// and ra to getInput.
enum { ra, rb, rc, rd, r1, err };

// A TCH341A created by class name on the stand-in library.
class Ch341Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        // The binding outlives a test, so a library left loaded by an earlier one is dropped
        // before the path is set.
        UnloadCh341Library();
        Ch341Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CH341));
    }
    void TearDown() override
    {
        // The driver is destroyed while its library is still loaded, and only then is the library
        // released.
        treiber.reset();
        UnloadCh341Library();
        Ch341Bibliothek().setPath(QString());
    }
    TCH341A& neu()
    {
        // This destroys the previous driver, so a reference from an earlier call must not be used
        // afterwards. The cast relies on the registry creating exactly this class for the name.
        treiber.reset(static_cast<TCH341A*>(TreiberKlassen().Create(QStringLiteral("TCH341A"))));
        return *treiber;
    }
    // Returns a running driver with an empty call list. Starting records an open call, and
    // clearing it lets tests compare only what the edges cause.
    TCH341A& gestartet(uint32_t funktion)
    {
        neu().FunctionType = funktion;
        treiber->SimStart();
        hub().clearCalls();
        return *treiber;
    }
    void pass(long double clock)
    {
        treiber->setOutput(clk, clock);
        treiber->MachEsJetzt();
    }
    // One high-to-low transition of Clock.
    void flanke()
    {
        // The high pass is needed every time: the clock rests at 0 after the previous edge, and
        // another low pass alone would call nothing.
        pass(5.0L);
        pass(0.0L);
    }
    QStringList aufrufe() { return hub().calls(); }

    usbtest::Warnungen warnungen;
    std::unique_ptr<TCH341A> treiber;
};

TEST_F(Ch341Test, PinsAndNames)
{
    TCH341A& t = neu();
    EXPECT_EQ(t.Name, QStringLiteral("CH341A"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("CH341A-"));
    EXPECT_EQ(t.OutputAnz, 6);
    EXPECT_EQ(t.InputAnz(), 6);
    const QStringList kurz = {"wa", "wb", "wc", "wd", "$w", "|CLK"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t.OutKurzName(i), kurz[i]);
    EXPECT_EQ(t.InKurzName(4), QStringLiteral("$r"));
    EXPECT_EQ(t.InKurzName(5), QStringLiteral("ERR"));
    // The name is already in the list, and the driver must not add it a second time.
    QStringList dateien{QStringLiteral("libch341.so")};
    t.GetRequiredExtFiles(dateien);
    EXPECT_EQ(dateien, QStringList{QStringLiteral("libch341.so")});
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(Ch341Test, OneCallPerFallingClockEdge)
{
    gestartet(18);
    treiber->setOutput(wa, 7);
    // The clock starts low here, which must not count as an edge either.
    for (int i = 0; i < 3; ++i)
        pass(0.0L);
    for (int i = 0; i < 3; ++i)
        pass(5.0L);
    EXPECT_TRUE(aufrufe().isEmpty()) << "a clock held low or high calls nothing";
    pass(0.0L);
    EXPECT_EQ(aufrufe(), QStringList{QStringLiteral("CH341SetStream(0,7)")});
    pass(0.0L);
    pass(2.5L); // 2.5 reads as high
    // 2.5 counted as high and 2.4 counts as low, so this pass is the second falling edge.
    pass(2.4L);
    EXPECT_EQ(aufrufe().size(), 2);
    EXPECT_EQ(treiber->getInput(err), 0.0L);

    treiber->SimStop();
    hub().clearCalls();
    flanke();
    EXPECT_TRUE(aufrufe().isEmpty()) << "a stopped driver calls nothing";
}

TEST_F(Ch341Test, FunctionOutsideTheTableFailsWithoutACall)
{
    // The table has 22 functions, 0 to 21, so 22 is the first number past it. The largest value
    // would turn negative if it were treated as a signed index.
    for (uint32_t f : {22u, 1000u, 0xFFFFFFFFu}) {
        // Each pass gets a new driver, so an error pin left at 5 by the previous number cannot
        // satisfy the check.
        gestartet(f);
        flanke();
        EXPECT_TRUE(aufrufe().isEmpty()) << f;
        EXPECT_EQ(treiber->getInput(err), 5.0L) << f;
        treiber->SimStop();
    }
}

// Every function with the arguments it passes; lengths from pins never exceed the work buffer
// (1001 bytes) nor, when writing, the text.
TEST_F(Ch341Test, ArgumentsAndBoundedLengths)
{
    const QString k1001 = QString::number(TCH341A::PufferGroesse);
    // Function 17 is not in this table: it makes no call until its switch is on, and it has its
    // own test below.
    const struct {
        uint32_t funktion;
        // Values for wa, wb and wc. Lengths are rounded and kept within 0 and 1001: -8 gives 0,
        // 2.5 gives 2 and 1e30 gives 1001. Function 8 keeps only the low byte instead, so 258 is
        // passed as 2, while function 11 rounds 3.5 to 4 and passes 65536 whole.
        long double a, b, c;
        // Text for w1. Functions that only write stop at its end, so 5000 with "abcd" sends 4
        // bytes. Function 19 sends the full length asked for, up to 1001, with zero bytes after
        // the text: "xy" becomes 78 79 00 00 00 and so on. Function 20 does not send the text, and
        // its data begins with zeros.
        const char* text;
        QString erwartet; // the call, or its beginning when it ends with "*"
    } faelle[] = {
        {0, 5000, 0, 0, "abcd", "CH341MemWriteAddr0(0,4,61626364)"},
        {1, 2, 0, 0, "abcd", "CH341MemWriteAddr1(0,2,6162)"},
        {4, 3, 0, 0, "", "CH341EppWriteData(0,0,)"},
        {5, -8, 0, 0, "xyz", "CH341EppWriteAddr(0,0,)"},
        {2, 5000, 0, 0, "", "CH341MemReadAddr0(0," + k1001 + ")"},
        {3, 2.5, 0, 0, "", "CH341MemReadAddr1(0,2)"}, // ties to even
        {6, -1, 0, 0, "", "CH341EppReadData(0,0)"},
        {7, 1e30L, 0, 0, "", "CH341EppReadAddr(0," + k1001 + ")"},
        {8, 258, 0, 0, "", "CH341EppSetAddr(0,2)"},
        {9, 0, 0, 0, "", "CH341GetStatus(0)"},
        {10, 0, 0, 0, "", "CH341GetInput(0)"},
        {11, 255, 3.5, 65536, "", "CH341SetOutput(0,255,4,65536)"},
        {12, 63, 21, 0, "", "CH341Set_D5_D0(0,63,21)"},
        {13, 5000, 5000, 0, "ab", "CH341StreamI2C(0,2,6162," + k1001 + ")"},
        {14, 0x50, 0x10, 0, "", "CH341ReadI2C(0,80,16)"},
        {15, 0x50, 0x10, 0x1FF, "", "CH341WriteI2C(0,80,16,255)"},
        {16, 1, 16, 5000, "", "CH341ReadEEPROM(0,1,16," + k1001 + ")"},
        {18, 0x81, 0, 0, "", "CH341SetStream(0,129)"},
        {19, 5000, 0, 0, "xy", "CH341BitStreamSPI(0," + k1001 + ",7879000000*"},
        {19, 1, 0, 0, "xy", "CH341BitStreamSPI(0,1,78)"},
        {20, 0x80, 5000, 0, "xy", "CH341StreamSPI4(0,128," + k1001 + ",000000*"},
        {21, 0x80, 2, 0, "", "CH341StreamSPI3(0,128,2,0000)"},
    };
    for (const auto& f : faelle) {
        gestartet(f.funktion);
        treiber->setOutput(wa, f.a);
        treiber->setOutput(wb, f.b);
        treiber->setOutput(wc, f.c);
        treiber->setStringOutput(w1, QString::fromLatin1(f.text));
        flanke();
        const QStringList a = aufrufe();
        // The checks below index the first call, so the test has to end here if there is none.
        ASSERT_EQ(a.size(), 1) << f.erwartet.toStdString();
        if (f.erwartet.endsWith(u'*'))
            EXPECT_TRUE(a[0].startsWith(f.erwartet.chopped(1))) << a[0].left(80).toStdString();
        else
            EXPECT_EQ(a[0], f.erwartet);
        EXPECT_EQ(treiber->getInput(err), 0.0L) << f.erwartet.toStdString();
        treiber->SimStop();
    }
}

TEST_F(Ch341Test, StatusWordOnFourPinsAndAsHex)
{
    // A key with a suffix plants the word or length the call hands back, while the bare function
    // name sets its return value.
    hub().setResult(QStringLiteral("CH341GetStatus.status"), 0x12345678);
    gestartet(9);
    flanke();
    // The status word is split from its low byte upwards: 0x78 is 120 on ra, 0x56 is 86, 0x34 is
    // 52 and 0x12 is 18 on rd.
    EXPECT_EQ(treiber->getInput(ra), 120.0L);
    EXPECT_EQ(treiber->getInput(rb), 86.0L);
    EXPECT_EQ(treiber->getInput(rc), 52.0L);
    EXPECT_EQ(treiber->getInput(rd), 18.0L);
    EXPECT_EQ(treiber->getStringInput(r1), QStringLiteral("12345678"));
    EXPECT_EQ(treiber->getInput(err), 0.0L);

    hub().setResult(QStringLiteral("CH341GetInput.status"), 0xABCDEF01);
    // A function changed during a run applies from the next edge, without a restart.
    treiber->FunctionType = 10;
    flanke();
    EXPECT_EQ(treiber->getStringInput(r1), QStringLiteral("ABCDEF01"));
    EXPECT_EQ(treiber->getInput(rd), 171.0L);
}

// A failed call writes no result, even where the library filled its buffer or word.
TEST_F(Ch341Test, AFailedCallWritesNothingAndRaisesError)
{
    hub().setResult(QStringLiteral("CH341GetStatus.status"), 0x01020304);
    gestartet(9);
    flanke();
    ASSERT_EQ(treiber->getStringInput(r1), QStringLiteral("01020304"));

    // The planted word differs from the one shown, so a result written despite the failure would
    // be seen: ra would read 127 instead of 4.
    hub().setResult(QStringLiteral("CH341GetStatus.status"), 0x7F7F7F7F);
    hub().setResult(QStringLiteral("CH341GetStatus"), 0x100); // low byte zero: failed
    flanke();
    EXPECT_EQ(treiber->getInput(err), 5.0L);
    EXPECT_EQ(treiber->getInput(ra), 4.0L);
    EXPECT_EQ(treiber->getStringInput(r1), QStringLiteral("01020304"));

    hub().setData(QStringLiteral("CH341MemReadAddr0"), "neu");
    hub().setResult(QStringLiteral("CH341MemReadAddr0"), 0);
    treiber->FunctionType = 2;
    treiber->setOutput(wa, 3);
    flanke();
    EXPECT_EQ(treiber->getStringInput(r1), QStringLiteral("01020304"));
    EXPECT_EQ(treiber->getInput(err), 5.0L);

    // Only the return value changes from the failed call, and the same planted text now arrives
    // and the error clears.
    hub().setResult(QStringLiteral("CH341MemReadAddr0"), 1);
    flanke();
    EXPECT_EQ(treiber->getStringInput(r1), QStringLiteral("neu"));
    EXPECT_EQ(treiber->getInput(err), 0.0L);
}

TEST_F(Ch341Test, ReadResultsAsText)
{
    // Zero bytes stay in the text; the length is what the library reports, never more than asked.
    hub().setData(QStringLiteral("CH341EppReadData"), QByteArray("h\0i\xE4", 4));
    gestartet(6);
    treiber->setOutput(wa, 4);
    flanke();
    // Each byte becomes the character with the same code, so 0xE4 reads as U+00E4 and the zero
    // byte counts as one of the four characters.
    EXPECT_EQ(treiber->getStringInput(r1), QString(QStringLiteral("h")) + QChar(0) + QStringLiteral("i\u00E4"));
    // The library reports 1 although 4 were asked for and 4 are planted, so only the first
    // character is shown.
    hub().setResult(QStringLiteral("CH341EppReadData.length"), 1);
    flanke();
    EXPECT_EQ(treiber->getStringInput(r1), QStringLiteral("h"));
    // A reported length beyond the request is cut to the 4 bytes asked for.
    hub().setResult(QStringLiteral("CH341EppReadData.length"), 100000);
    flanke();
    EXPECT_EQ(treiber->getStringInput(r1).size(), 4);
    treiber->SimStop();

    // A length of 0: the call is made, $r1 becomes empty.
    hub().setData(QStringLiteral("CH341StreamI2C"), "xy");
    gestartet(13);
    // For this function wb is the read length. A text of "xy" has to be shown first, so that the
    // empty text after a length of 0 proves the pin was cleared.
    treiber->setOutput(wb, 2);
    flanke();
    ASSERT_EQ(treiber->getStringInput(r1), QStringLiteral("xy"));
    treiber->setOutput(wb, 0);
    flanke();
    EXPECT_EQ(aufrufe().size(), 2);
    EXPECT_EQ(treiber->getStringInput(r1), QString());
    treiber->SimStop();

    // One byte from I2C: one character and its code.
    hub().setData(QStringLiteral("CH341ReadI2C"), "A");
    gestartet(14);
    flanke();
    EXPECT_EQ(treiber->getStringInput(r1), QStringLiteral("A"));
    EXPECT_EQ(treiber->getInput(ra), 65.0L);
}

// Writing the EEPROM can rewrite the bridge's identity: only with the driver's own switch on.
TEST_F(Ch341Test, EepromWritesOnlyWhenAllowedInTheDialog)
{
    // The switch is still off in a new driver: the edge makes no call and raises the error pin.
    gestartet(TCH341A::WriteEEPROMFunktion);
    treiber->setOutput(wa, 3);
    treiber->setOutput(wb, 16);
    treiber->setOutput(wc, 5000);
    treiber->setStringOutput(w1, QStringLiteral("ID"));
    flanke();
    EXPECT_TRUE(aufrufe().isEmpty());
    EXPECT_EQ(treiber->getInput(err), 5.0L);
    treiber->SimStop();

    usbtest::Dialog d(*treiber);
    // Only the last four rows are compared, so rows placed before them may change without breaking
    // this.
    EXPECT_EQ(d.namen().mid(d.namen().size() - 4),
              (QStringList{QStringLiteral("Gerät"), QStringLiteral("Funktion"), QStringLiteral("EEPROM schreiben erlauben"),
                           QStringLiteral("Bibliothek")}));
    auto* geraet = d.zeile<TSpinProp>(QStringLiteral("Gerät"));
    auto* funktion = d.zeile<TComboProp>(QStringLiteral("Funktion"));
    auto* erlaubt = d.zeile<TCheckProp>(QStringLiteral("EEPROM schreiben erlauben"));
    ASSERT_TRUE(geraet && funktion && erlaubt);
    EXPECT_EQ(geraet->Min, 0);
    EXPECT_EQ(geraet->Max, 255);
    EXPECT_EQ(geraet->Wdth, 60);
    EXPECT_EQ(funktion->Items(), TCH341A::FunktionsNamen());
    EXPECT_EQ(funktion->Items().size(), 22);
    EXPECT_EQ(funktion->ItemIndex(), 17);
    EXPECT_FALSE(erlaubt->Checked());
    geraet->SetValue(4);
    erlaubt->SetChecked(true);
    // Closing with true applies the rows to the driver, here the device number and the switch.
    d.schliessen(true);
    EXPECT_EQ(treiber->BasisAdresse, 4);
    EXPECT_TRUE(treiber->EEPROMSchreibenErlaubt);

    treiber->SimStart();
    // The start records opening device 4, which is cleared so that only the write remains.
    hub().clearCalls();
    flanke();
    // The length of 5000 is cut to the 2 bytes of "ID", which are 49 and 44 in hex.
    EXPECT_EQ(aufrufe(), QStringList{QStringLiteral("CH341WriteEEPROM(4,3,16,2,4944)")});
    EXPECT_EQ(treiber->getInput(err), 0.0L);
}

TEST_F(Ch341Test, DeviceOpenedAtStartClosedAtStopByIndex)
{
    // The counter runs on across tests, so only its growth can be checked.
    const int geladen = Ch341Bibliothek().loadCount();
    TCH341A& a = neu();
    a.BasisAdresse = 3;
    a.SetBasisAdresse();
    // The fixture owns a single driver, so the second one is created directly and held here.
    auto b = std::make_unique<TCH341A>();
    b->BasisAdresse = 3;
    b->SetBasisAdresse();
    a.SimStart();
    b->SimStart();
    a.SimStop();
    b->SimStop();
    // Opening is not shared between drivers: two on the same index give two opens and two closes,
    // one pair each.
    EXPECT_EQ(aufrufe(), (QStringList{"CH341OpenDevice(3)", "CH341OpenDevice(3)", "CH341CloseDevice(3)",
                                      "CH341CloseDevice(3)"}));
    EXPECT_EQ(Ch341Bibliothek().loadCount(), geladen + 1) << "one binding for both";
    EXPECT_TRUE(Ch341Loaded());
}

TEST_F(Ch341Test, StreamRecordEndsWithTheFunction)
{
    TCH341A& t = neu();
    t.FunctionType = 16;
    t.BasisAdresse = 9;
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        t.writeToStream(w);
        // The writer buffers, so its bytes have to be flushed before they are read back.
        w.FlushBuffer();
    }
    TCH341A zurueck;
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    zurueck.readFromStream(r);
    EXPECT_EQ(zurueck.FunctionType, 16u);
    EXPECT_EQ(zurueck.BasisAdresse, 9);
    // Reading has to use up the record exactly. A field that is written but not read would leave
    // bytes here.
    EXPECT_TRUE(r.EndOfStream());
    EXPECT_FALSE(zurueck.EEPROMSchreibenErlaubt);
}

// Missing, or lacking one entry: the message names the driver, the driver does not start.
TEST_F(Ch341Test, LibraryMissingOrIncomplete)
{
    // The first path names no file and the second a library that lacks an entry. The driver has to
    // treat both alike.
    for (const char* pfad : {"/nirgends/libch341.so", TESSEL_STANDIN_CH341_PARTIAL}) {
        SCOPED_TRACE(pfad);
        UnloadCh341Library();
        Ch341Bibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        TCH341A& t = neu();
        EXPECT_TRUE(warnungen.liste.isEmpty()) << "creating is quiet";
        EXPECT_FALSE(Ch341Loaded());
        EXPECT_FALSE(Ch341Bibliothek().failure().isEmpty());
        t.SimStart();
        EXPECT_FALSE(t.SimGestartet);
        ASSERT_EQ(warnungen.liste.size(), 1);
        EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("CH341A | "))) << warnungen.liste[0].toStdString();
        flanke();
        t.SimStop();
        EXPECT_TRUE(aufrufe().isEmpty());
        // After a failed load no entry may be handed out, not even one that the incomplete library
        // does have.
        EXPECT_EQ(Ch341Entry<ch341::Geraet>(ch341OpenDevice), nullptr);
        EXPECT_FALSE(standin::isMapped(QString::fromLatin1(pfad))) << "nothing stays loaded";

        usbtest::Dialog d(t); // reported again, and the dialog still opens
        EXPECT_EQ(warnungen.liste.size(), 2);
        EXPECT_NE(d.zeile<TComboProp>(QStringLiteral("Funktion")), nullptr);
        d.schliessen(false);
    }
    // Once the library is there, the next start finds it.
    Ch341Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CH341));
    // This is the driver from the last pass, still stopped after its failed start. A failed load
    // is not final: the next start tries the new path without an unload in between.
    treiber->SimStart();
    EXPECT_TRUE(treiber->SimGestartet);
    EXPECT_EQ(aufrufe(), QStringList{QStringLiteral("CH341OpenDevice(0)")});
}

// The library's path is a row of the driver's dialog, kept in the library settings: a relative
// path is refused, an absolute one is used from the next start on.
TEST_F(Ch341Test, TheDialogSetsTheLibrarysPath)
{
    QTemporaryDir einst;
    platform::setSettingsBaseDirOverride(einst.path());
    // The search folder is an empty name under the temporary directory that is not created, so a
    // library installed on the machine is not found.
    platform::setLibrarySearchDirs({einst.filePath(QStringLiteral("leer"))});
    Ch341Bibliothek().setPath(QString());
    UnloadCh341Library();
    TCH341A& t = neu();
    // Opens the dialog, enters the path and accepts. ASSERT_NE leaves only this lambda, not the
    // test.
    const auto setzen = [&](const QString& pfad) {
        usbtest::Dialog d(t);
        auto* zeile = d.zeile<TFileProp>(QStringLiteral("Bibliothek"));
        ASSERT_NE(zeile, nullptr);
        zeile->SetText(pfad);
        d.schliessen(true);
    };
    warnungen.liste.clear();
    setzen(QStringLiteral("lib/libch341.so"));
    ASSERT_EQ(warnungen.liste.size(), 2); // the library is missing; the path is refused
    EXPECT_TRUE(warnungen.liste[1].contains(QStringLiteral("kein vollständiger Pfad"))) << warnungen.liste[1].toStdString();
    // A refused path is not stored.
    EXPECT_TRUE(platform::configuredLibraryPath(QLatin1String(Ch341LibName)).isEmpty());

    setzen(QStringLiteral(TESSEL_STANDIN_CH341));
    EXPECT_EQ(platform::configuredLibraryPath(QLatin1String(Ch341LibName)), QStringLiteral(TESSEL_STANDIN_CH341));
    // A dialog opened afresh has to show the stored path.
    usbtest::Dialog d(t);
    EXPECT_EQ(d.zeile<TFileProp>(QStringLiteral("Bibliothek"))->Text(), QStringLiteral(TESSEL_STANDIN_CH341));
    d.schliessen(false);
    t.SimStart();
    EXPECT_TRUE(t.SimGestartet);
    EXPECT_EQ(Ch341Bibliothek().resolvedPath(), QStringLiteral(TESSEL_STANDIN_CH341));
    t.SimStop();
    // Both overrides apply to the whole process and TearDown does not undo them, so they are taken
    // back here.
    platform::setLibrarySearchDirs({});
    platform::setSettingsBaseDirOverride(QString());
}

} // namespace
