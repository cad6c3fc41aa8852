/*
 * Tests the pin, port and driver base classes without any card. Pins belong to ports and ports to
 * a driver, whose getPinListe gathers the pins into one flat list with the outputs first; the
 * driver's numbered calls go through that list, so it is rebuilt after pins change. Further tests
 * write ports and drivers to a stream and read them over existing objects, keep and restore names
 * around the settings dialog, and step runs from SimStart through MachEsJetzt to SimStop under a
 * fake clock. Language, library flag, links file and services are globals, which the fixture
 * resets around its tests.
 */
#include "hardware/iointerface.h"
#include "tests/core/streambytes_testhelper.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/portaccess.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

// The smallest complete driver: port 0 has eight digital outputs and port 1 eight digital inputs.
// Many expected numbers below rest on this order and on these counts.
class IOTestDioDriver : public TIOInterface {
public:
    IOTestDioDriver()
    {
        Name = "Testkarte";
        neuerPort(std::make_unique<TDOutPort>());
        neuerPort(std::make_unique<TDInPort>());
        // Comes last, because the flat list is gathered from the ports the driver has at that
        // moment.
        getPinListe();
    }
    QString ClassName() const override { return QStringLiteral("IOTestDioDriver"); }
};

// A port whose channel count is a setting: any stored count from 1 to 16 is taken.
class IOTestChannelPort : public TAInPort {
public:
    IOTestChannelPort()
    {
        for (int i = 0; i < 4; ++i)
            neuerPin(QStringLiteral("Kanal %1").arg(i), QStringLiteral("AI%1").arg(i), 0, 10, true);
        setIstEingang(true);
    }
    // This range lets a stored record change the number of pins. The plain digital output port, by
    // contrast, keeps its eight whatever the record says.
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override
    {
        minAnzahl = 1;
        maxAnzahl = 16;
    }
};

// A port record as older versions wrote it: no "^" in the name, pin records of version 0.
void ioWriteOldPortRecord(TWriter& w, const QString& name, bool input, int pins)
{
    w.WriteString(name);
    w.WriteInteger(int32_t(0x300));
    w.WriteBoolean(input);
    w.WriteInteger(int32_t(pins));
    for (int i = 0; i < pins; ++i) {
        w.WriteString(QStringLiteral("Alt %1").arg(i));
        w.WriteString(QStringLiteral("A%1").arg(i));
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(i));
        w.WriteFloat(0);
        w.WriteFloat(5);
        w.WriteBoolean(false);
        w.WriteFloat(0);
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(255));
    }
}

class IOInterfaceTest : public ::testing::Test {
protected:
    // Resets before the test as well as after it, so that a global left behind by some other test
    // cannot change the result.
    void SetUp() override
    {
        SprachIndex = 0;
        BiboLesen = false;
        HardwareDienste() = THardwareDienste{};
    }
    void TearDown() override
    {
        SprachIndex = 0;
        BiboLesen = false;
        // Tests point this at an IniFile on their own stack, so it must not outlive them.
        HardwareLinksIni = nullptr;
        // Drops service lambdas that may hold references to a finished test's locals.
        HardwareDienste() = THardwareDienste{};
    }
    platform::ScopedSimulatedPorts ports; // no test here reaches the machine's ports
};

TEST_F(IOInterfaceTest, DriverPinListOutputsFirst)
{
    IOTestDioDriver d;
    EXPECT_EQ(d.OutputAnz, 8);
    EXPECT_EQ(d.InputAnz(), 8);
    EXPECT_EQ(d.Pinanzahl(), 16);

    d.PortListe[1]->PinListe[0]->SetStatus(5);
    d.PortListe[1]->PinListe[7]->SetStatus(2);
    // Input numbers start after the outputs: input 0 is entry 8 of the flat list, the first pin of
    // port 1.
    EXPECT_EQ(d.getInput(0), 5);
    EXPECT_EQ(d.getInput(7), 2);
    EXPECT_EQ(d.getInput(8), 0) << "beyond the inputs";
    // Nine below input 0 would be entry -1 of the flat list (8 - 9), so this checks the lower end
    // as well as the upper one.
    EXPECT_EQ(d.getInput(-9), 0);

    d.setOutput(3, 5);
    EXPECT_EQ(d.PortListe[0]->PinListe[3]->GetStatus(), 5);
    EXPECT_EQ(d.OutputState(3), 5);
    d.setOutput(99, 5); // ignored

    d.setStringOutput(1, "abc");
    EXPECT_EQ(d.PortListe[0]->PinListe[1]->StringStatus, "abc");
    d.PortListe[1]->PinListe[2]->StringStatus = "in";
    EXPECT_EQ(d.getStringInput(2), "in");

    d.setInputAngeschlossen(4, true);
    EXPECT_TRUE(d.PortListe[1]->PinListe[4]->angeschlossen);
    d.setOutputAngeschlossen(4, true);
    EXPECT_TRUE(d.PortListe[0]->PinListe[4]->angeschlossen);

    EXPECT_EQ(d.OutKurzName(0), "DO0");
    EXPECT_EQ(d.InKurzName(7), "DI7");
    EXPECT_EQ(d.OutPinName(2), "Bit 2");
    // A number out of range gives a fixed text in place of a name, and "!!!" in place of a short
    // name, so callers need no check of their own.
    EXPECT_EQ(d.InPinName(8), "Pin nicht vorhanden!");
    EXPECT_EQ(d.OutPinName(-1), "Pin nicht vorhanden!");
    EXPECT_EQ(d.InKurzName(8), "!!!");
    // 16 is the first number past all the driver's pins, not just past its outputs.
    EXPECT_EQ(d.OutKurzName(16), "!!!");
}

TEST_F(IOInterfaceTest, DirectionDecidesTheSide)
{
    IOTestDioDriver d;
    d.PortListe[0]->PinListe[7]->Direction = pdInput; // one output pin turned round
    // The flat list and its counts are rebuilt here from the changed direction.
    d.getPinListe();
    EXPECT_EQ(d.OutputAnz, 7);
    EXPECT_EQ(d.InputAnz(), 9);
    EXPECT_EQ(d.InKurzName(0), "DO7") << "inputs in port order";
    // With seven outputs in entries 0 to 6, the turned pin is entry 7, the first input. PortIndex
    // and PinIndex still lead back to its place in port 0.
    EXPECT_EQ(d.PinListe[7]->PortIndex, 0);
    EXPECT_EQ(d.PinListe[7]->PinIndex, 7);
}

TEST_F(IOInterfaceTest, PortWords)
{
    TDOutPort port;
    for (auto& pin : port.PinListe)
        pin->SetStatus(0);
    // The two words differ for a pin nobody has wired: getPortWord gives the level as read, hence
    // 0xFF with every pin at 0, while getPortDWord gives the stored level.
    EXPECT_TRUE(port.PinListe[0]->getBoolStatus()) << "an unwired digital output reads high";
    EXPECT_EQ(port.getPortDWord() & 1u, 0u) << "but is a 0 bit in the port's double word";
    EXPECT_EQ(port.getPortWord(), 0xFF);

    // Reading a pin's change flag clears it, so the checks below start without flags from the
    // setup.
    for (auto& pin : port.PinListe)
        pin->getStatusChanged();
    bool gemeldet = false;
    // Pin 6 is chosen because its bit in 0xA5 (1010 0101) is 0, as it was before: the owner is
    // told although the stored level stays the same.
    port.PinListe[6]->Aenderungsmeldung = &gemeldet;
    port.SetPortWord(0xA5);
    EXPECT_EQ(port.getPortDWord(), 0xA5u);
    EXPECT_EQ(port.getPortChangesWord(), 0) << "SetPortWord stores without change flags";
    EXPECT_TRUE(gemeldet) << "but tells a pin's owner that its level may have changed";
    gemeldet = false;
    // Setting the wiring to what it already is must not report anything; only the real change two
    // lines on does.
    port.setOutputAngeschlossen(6, port.PinListe[6]->angeschlossen);
    EXPECT_FALSE(gemeldet);
    port.setOutputAngeschlossen(6, !port.PinListe[6]->angeschlossen);
    EXPECT_TRUE(gemeldet) << "an open digital output reads high";
    // The flag is a local declared after the port and so goes away first; the pin must not keep a
    // pointer to it.
    port.PinListe[6]->Aenderungsmeldung = nullptr;
    // Bit 5 of 0xA5 is set, and a set bit is stored as level 5, not 1.
    EXPECT_EQ(port.PinListe[5]->GetStatus(), 5);

    port.PinListe[1]->SetStatus(5);
    port.PinListe[3]->SetStatus(5);
    // Pins 1 and 3 were 0 after 0xA5 and are now 5, which gives 2 + 8 = 0x0A.
    EXPECT_EQ(port.getPortChangesDWord(), 0x0Au);
    EXPECT_EQ(port.getPortChangesDWord(), 0u) << "the read clears the flags";
}

TEST_F(IOInterfaceTest, PlainPortNamesFollowTheLanguage)
{
    const struct {
        uint8_t sprache;
        const char* dout;
        const char* ain;
    } cases[] = {{0, "Digitalausgänge", "Analogeingänge"},
                 {1, "Digital outputs", "Analogue inputs"},
                 {2, "Sorties digitales", "Entrées analogiques"}};
    for (const auto& c : cases) {
        // Set before the ports are made, since a port takes its name in the language valid at its
        // construction.
        SprachIndex = c.sprache;
        EXPECT_EQ(TDOutPort().Name, QString::fromUtf8(c.dout));
        EXPECT_EQ(TAInPort().Name, QString::fromUtf8(c.ain));
    }
    TDInPort din;
    EXPECT_TRUE(din.istEingang());
    EXPECT_EQ(din.PinListe.size(), 8u);
    EXPECT_EQ(din.PinListe[3]->KurzName, "DI3");
    EXPECT_EQ(din.PinListe[3]->PinType, ptDigital);
    // Analogue outputs have no usual number, so this port starts empty and its driver adds the
    // pins.
    EXPECT_EQ(TAOutPort().PinListe.size(), 0u);
}

TEST_F(IOInterfaceTest, PortRecordNameAndVersion)
{
    TIOPort port;
    // In the record, "^" separates the name from the version. A name that contains one gets a
    // blank in its place, and the port itself is changed too, not just the stored text.
    port.Name = "A^B";
    port.neuerPin("P", "p", 0, 10, true);
    const QByteArray data = StreamBytes([&](TWriter& w) { port.writeToStream(w); });
    EXPECT_EQ(port.Name, "A B");
    ReadBytes(data, [](TReader& r) { EXPECT_EQ(r.ReadString(), "A B^1"); });

    // The constructor's name stays, in the current language.
    SprachIndex = 0;
    TDOutPort german;
    const QByteArray germanRecord = StreamBytes([&](TWriter& w) { german.writeToStream(w); });
    SprachIndex = 1;
    TDOutPort english;
    // The record holds the German name, which must not replace the English one; only the version
    // after the "^" is taken from it.
    ReadBytes(germanRecord, [&](TReader& r) { english.readFromStream(r); });
    EXPECT_EQ(english.Name, "Digital outputs");
    EXPECT_EQ(english.FilePortVersion, 1);
}

TEST_F(IOInterfaceTest, OldPortRecordSetsDirectionsFromInputFlag)
{
    const QByteArray data = StreamBytes([](TWriter& w) { ioWriteOldPortRecord(w, "Digitalausgänge", false, 8); });
    TDOutPort port;
    ReadBytes(data, [&](TReader& r) { port.readFromStream(r); });
    // A name without "^" is how an old record is recognised, and it counts as version 0.
    EXPECT_EQ(port.FilePortVersion, 0);
    EXPECT_EQ(port.BasisAdresse, 0x300);
    ASSERT_EQ(port.PinListe.size(), 8u);
    // The directions come from the record's input flag, which is false here, and not from the
    // single pin records.
    for (auto& pin : port.PinListe)
        EXPECT_EQ(pin->Direction, pdOutput); // old pin records say pdInput
    EXPECT_EQ(port.PinListe[2]->Name, "Alt 2");
}

TEST_F(IOInterfaceTest, LibraryReadKeepsNamesProjectReadTakesThem)
{
    TDOutPort src;
    src.PinListe[0]->Name = "Pumpe";
    src.PinListe[0]->HighValue = 7;
    const QByteArray data = StreamBytes([&](TWriter& w) { src.writeToStream(w); });

    // While this is set, a record counts as read from the library: the pin keeps its own name and
    // takes the other values.
    BiboLesen = true;
    TDOutPort lib;
    ReadBytes(data, [&](TReader& r) { lib.readFromStream(r); });
    EXPECT_EQ(lib.PinListe[0]->Name, "Bit 0");
    EXPECT_EQ(lib.PinListe[0]->HighValue, 7) << "the rest of the record is read";

    BiboLesen = false;
    TDOutPort project;
    ReadBytes(data, [&](TReader& r) { project.readFromStream(r); });
    EXPECT_EQ(project.PinListe[0]->Name, "Pumpe");
}

TEST_F(IOInterfaceTest, RecordWithOtherPinCountKeepsThePortsPins)
{
    // Ten stored pins: the first eight are taken and two are read past. Three stored: pins 0 to 2
    // are taken and pin 7 keeps "Bit 7". None stored: every pin keeps its own name.
    const struct {
        int stored;
        size_t keptPins;
        const char* pin0;
        const char* pin7;
    } cases[] = {{10, 8, "Alt 0", "Alt 7"}, {3, 8, "Alt 0", "Bit 7"}, {0, 8, "Bit 0", "Bit 7"}};
    for (const auto& c : cases) {
        const QByteArray data = StreamBytes([&](TWriter& w) {
            ioWriteOldPortRecord(w, "x", false, c.stored);
            w.WriteInteger(int32_t(4711)); // the next record must still be found
        });
        TDOutPort port;
        // The address is kept to show that the record is read into the existing pins, as others
        // may hold pointers to them.
        TPin* first = port.PinListe[0].get();
        ReadBytes(data, [&](TReader& r) {
            port.readFromStream(r);
            EXPECT_EQ(r.ReadInteger(), 4711) << c.stored;
        });
        ASSERT_EQ(port.PinListe.size(), c.keptPins);
        EXPECT_EQ(port.PinListe[0].get(), first) << "the pins themselves are kept";
        EXPECT_EQ(port.PinListe[0]->Name, c.pin0);
        EXPECT_EQ(port.PinListe[7]->Name, c.pin7);
    }

    // A negative count cannot be read past, so it throws, and the port must still have its eight
    // pins afterwards.
    const QByteArray negative = StreamBytes([](TWriter& w) { ioWriteOldPortRecord(w, "x", false, -1); });
    TDOutPort port;
    ReadBytes(negative, [&](TReader& r) { EXPECT_THROW(port.readFromStream(r), EReadError); });
    EXPECT_EQ(port.PinListe.size(), 8u);
}

TEST_F(IOInterfaceTest, ChannelPortTakesStoredCount)
{
    IOTestChannelPort src;
    // Four pins plus eight make twelve, which lies within the allowed 1 to 16, so the reading port
    // has to grow from four to twelve.
    for (int i = 4; i < 12; ++i)
        src.neuerPin(QStringLiteral("Kanal %1").arg(i), QStringLiteral("AI%1").arg(i), 0, 10, true);
    src.setIstEingang(true);
    const QByteArray data = StreamBytes([&](TWriter& w) { src.writeToStream(w); });
    IOTestChannelPort dst;
    ReadBytes(data, [&](TReader& r) { dst.readFromStream(r); });
    ASSERT_EQ(dst.PinListe.size(), 12u);
    EXPECT_EQ(dst.PinListe[11]->KurzName, "AI11");
    // The added pins must be numbered as well, because PinIndex is what leads from the flat list
    // back to the port.
    EXPECT_EQ(dst.PinListe[11]->PinIndex, 11);
}

// A port's description of its pins: runs in pin order, the rest of its kind; a kind left open
// is the pin type's (digital, or a temperature as analogue), else nothing describes the pin. A
// port that rebuilds its pins from a record keeps its description.
TEST_F(IOInterfaceTest, KanalArtVonFollowsTheRunsThenThePortThenThePinType)
{
    using K = TKanalArt;
    IOTestChannelPort port; // four plain pins 0..10
    // Pins 0 and 3 keep their plain type, so they show what happens when neither a run, nor the
    // port, nor the pin type gives a kind.
    port.PinListe[1]->PinType = ptDigital;
    port.PinListe[2]->PinType = ptTemperature;
    // Each run is a length and a kind. In the third row, pin 0 is Zaehler, pins 1 and 2 are
    // Relais, and pin 3 falls to the port's Kein. In the fourth, Kein inside a run is an answer
    // and does not lead on to the pin type. In the last, the run of length 0 covers nothing, four
    // pins are Analog, and pin 4 gets the port's Digital.
    const struct {
        K art;
        std::vector<TKanalAbschnitt> folge;
        std::array<K, 5> erwartet; // pins 0..3 and one past the last
    } faelle[] = {
        {K::NachPin, {}, {K::NachPin, K::Digital, K::Analog, K::NachPin, K::NachPin}},
        {K::Analog, {}, {K::Analog, K::Analog, K::Analog, K::Analog, K::Analog}},
        {K::Kein, {{1, K::Zaehler}, {2, K::Relais}}, {K::Zaehler, K::Relais, K::Relais, K::Kein, K::Kein}},
        {K::NachPin, {{1, K::Kein}}, {K::Kein, K::Digital, K::Analog, K::NachPin, K::NachPin}},
        {K::Digital, {{0, K::Kein}, {4, K::Analog}}, {K::Analog, K::Analog, K::Analog, K::Analog, K::Digital}},
    };
    for (const auto& f : faelle) {
        port.KanalArt = f.art;
        port.KanalFolge = f.folge;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(port.KanalArtVon(i), f.erwartet[size_t(i)]) << "case " << &f - faelle << ", pin " << i;
    }

    // The run covers two pins. After the port has grown from four to six, pin 1 must still fall in
    // the run and pin 5 under the port's own kind.
    port.KanalFolge = {{2, K::Zaehler}};
    port.KanalArt = K::Kein;
    IOTestChannelPort src;
    for (int i = 4; i < 6; ++i)
        src.neuerPin(QStringLiteral("Kanal %1").arg(i), QStringLiteral("AI%1").arg(i), 0, 10, true);
    const QByteArray data = StreamBytes([&](TWriter& w) { src.writeToStream(w); });
    ReadBytes(data, [&](TReader& r) { port.readFromStream(r); });
    ASSERT_EQ(port.PinListe.size(), 6u);
    EXPECT_EQ(port.KanalArtVon(1), K::Zaehler);
    EXPECT_EQ(port.KanalArtVon(5), K::Kein);
}

TEST_F(IOInterfaceTest, DriverRecordRoundTrip)
{
    IOTestDioDriver src;
    src.BasisAdresse = 0x378;
    src.PortListe[1]->PinListe[3]->Name = "Endschalter";
    // Levels are part of the record too, as the last check of this test shows.
    src.PortListe[0]->PinListe[0]->SetStatus(5);
    src.getPinListe();
    const QByteArray data = StreamBytes([&](TWriter& w) { src.writeToStream(w); });

    IOTestDioDriver dst;
    // Reading also rebuilds the flat list: the checks below use the driver's numbering without
    // calling getPinListe first.
    ReadBytes(data, [&](TReader& r) { dst.readFromStream(r); });
    EXPECT_EQ(dst.BasisAdresse, 0x378);
    EXPECT_EQ(dst.Name, "Testkarte");
    EXPECT_EQ(dst.InPinName(3), "Endschalter");
    EXPECT_EQ(dst.PinListe.size(), 16u);
    EXPECT_EQ(dst.OutputState(0), 5);
}

TEST_F(IOInterfaceTest, DriverRecordWithExtraPinsKeepsTheDriversPins)
{
    IOTestDioDriver src;
    // Gives the source ten outputs where the reading driver has eight, as if the card's pin count
    // had changed since the record was written.
    src.PortListe[0]->neuerDigitalPin("Bit 8", "DO8", pdOutput);
    src.PortListe[0]->neuerDigitalPin("Bit 9", "DO9", pdOutput);
    src.PortListe[1]->PinListe[0]->Name = "Nach den Extras";
    src.getPinListe();
    ASSERT_EQ(src.OutputAnz, 10);
    const QByteArray data = StreamBytes([&](TWriter& w) { src.writeToStream(w); });

    IOTestDioDriver dst;
    ReadBytes(data, [&](TReader& r) { dst.readFromStream(r); });
    EXPECT_EQ(dst.OutputAnz, 8);
    EXPECT_EQ(dst.InputAnz(), 8);
    EXPECT_EQ(dst.PortListe[0]->PinListe.size(), 8u);
    EXPECT_EQ(dst.InPinName(0), "Nach den Extras") << "the next port's record is found after the skipped pins";
}

TEST_F(IOInterfaceTest, KonfigSnapshotRestoresPinNames)
{
    IOTestDioDriver d;
    d.BasisAdresse = 0x3BC;
    // Takes the snapshot that a cancelled dialog goes back to, and fills the address for the
    // dialog as four hex digits and as a number.
    d.getKonfigData();
    EXPECT_EQ(d.BasisStr, "03BC");
    EXPECT_EQ(d.BasisInt, 0x3BC);
    ASSERT_TRUE(d.KonfigStream.has_value());

    d.PortListe[0]->PinListe[2]->Name = "Umbenannt";
    d.getPinListe();
    EXPECT_EQ(d.OutPinName(2), "Umbenannt");
    // Reads the names back from the snapshot, rebuilds the flat list and uses up the snapshot, so
    // it can be restored only once.
    d.RestorePinNamen();
    EXPECT_EQ(d.OutPinName(2), "Bit 2");
    EXPECT_EQ(d.PortListe[0]->PinListe[2]->Name, "Bit 2");
    EXPECT_FALSE(d.KonfigStream.has_value());

    d.getKonfigData();
    d.PortListe[0]->PinListe[2]->Name = "Behalten";
    // Accepting throws the snapshot away. Were it kept, a later RestorePinNamen would undo names
    // the user had confirmed.
    d.setKonfigData();
    EXPECT_FALSE(d.KonfigStream.has_value());
    d.RestorePinNamen(); // no snapshot: only the pin list is rebuilt
    EXPECT_EQ(d.OutPinName(2), "Behalten");
}

// Plays the user: ShowModal carries out the edits given to it and then returns the chosen button's
// result without showing anything.
class IOTestKonfigDialog : public TKonfigDialog {
public:
    explicit IOTestKonfigDialog(int result, std::function<void()> whileShown)
        : result_(result)
        , whileShown_(std::move(whileShown))
    {
    }
    int ShowModal() override
    {
        whileShown_();
        return result_;
    }

private:
    int result_;
    std::function<void()> whileShown_;
};

TEST_F(IOInterfaceTest, DoKonfigDlg)
{
    IOTestDioDriver d;
    EXPECT_EQ(d.CreateKonfigDlg(), nullptr) << "no dialogs in this program";
    // DoKonfigDlg restores from this snapshot when the dialog is cancelled, so it has to be taken
    // before anything is changed.
    d.getKonfigData();
    d.PortListe[0]->PinListe[0]->Name = "X";
    EXPECT_EQ(d.DoKonfigDlg(), 2);
    EXPECT_EQ(d.OutPinName(0), "Bit 0") << "no dialog counts as cancelled";

    // 1 accepts and 2 cancels. Both rounds make the same edit, so only the result decides which
    // name remains.
    for (int result : {1, 2}) {
        HardwareDienste().CreateKonfigDlg = [&](TIOInterface& drv) -> std::unique_ptr<TKonfigDialog> {
            return std::make_unique<IOTestKonfigDialog>(result, [&drv] { drv.PortListe[0]->PinListe[0]->Name = "Neu"; });
        };
        d.KonfigDlg = d.CreateKonfigDlg();
        d.getKonfigData();
        EXPECT_EQ(d.DoKonfigDlg(), result);
        // On acceptance the caller must store the data itself; DoKonfigDlg only reports the
        // result.
        if (result == 1)
            d.setKonfigData();
        d.KonfigDlg.reset();
        d.getPinListe();
        EXPECT_EQ(d.OutPinName(0), result == 1 ? "Neu" : "Bit 0");
        // The accepted round leaves "Neu" behind, and the next round must start from the original
        // name.
        d.PortListe[0]->PinListe[0]->Name = "Bit 0";
    }
}

TEST_F(IOInterfaceTest, ZeitVergangen)
{
    platform::ScopedFakeClock fake;
    TIOPort port;
    EXPECT_TRUE(port.ZeitVergangen(100)) << "the time base starts at 0";
    fake.clock.advanceMs(2);
    // A call that answers false leaves the time base alone. The waits therefore add up from the
    // last true answer: 2, then 100, then 150 ms, and only 150 is more than 100.
    EXPECT_FALSE(port.ZeitVergangen(100));
    fake.clock.advanceMs(98);
    EXPECT_FALSE(port.ZeitVergangen(100)) << "strictly more than 100 ms";
    fake.clock.advanceMs(50);
    EXPECT_TRUE(port.ZeitVergangen(100));
    EXPECT_FALSE(port.ZeitVergangen(100));

    // The base now lies ahead of the counter, so the elapsed time would be negative. The call
    // answers false and sets the base to the present; otherwise the port would stand still until
    // the counter caught up.
    port.QPCAltZeit = platform::perfCounter() + 1'000'000; // a counter that started anew
    EXPECT_FALSE(port.ZeitVergangen(100));
    EXPECT_EQ(port.QPCAltZeit, platform::perfCounter());
}

// A port that waits in every step, like the drivers of slow converters.
class IOTestSleepyPort : public TIOPort {
public:
    int steps = 0;
    double wait = 5;
    void MachEsJetzt() override
    {
        ++steps;
        mySleep(wait);
    }
};

// Shows how many passes reach a port that sits behind the sleeping one.
class IOTestCountingPort : public TIOPort {
public:
    int steps = 0;
    void MachEsJetzt() override { ++steps; }
};

TEST_F(IOInterfaceTest, SleepingPortRunsNestedPassesAndBlocksTheDriver)
{
    platform::ScopedFakeClock fake;
    TIOInterface d;
    // The driver owns the port; the returned pointer is only for looking at it and holds while the
    // driver lives.
    auto* sleepy = d.neuerPort(std::make_unique<IOTestSleepyPort>());
    auto* counting = d.neuerPort(std::make_unique<IOTestCountingPort>());
    d.SimStart();

    int turns = 0;
    bool sleepingSeen = false;
    // Called on every turn of the wait. The program's other work would go on here, including
    // another pass over the same driver.
    sleepy->OnSleeping = [&] {
        ++turns;
        sleepingSeen = sleepy->isSleeping;
        d.MachEsJetzt(); // a nested pass reaches the driver: it must do nothing
        // Nothing else moves the fake clock, so one millisecond a turn makes the 5 ms wait last
        // exactly five turns.
        fake.clock.advanceMs(1);
    };
    d.MachEsJetzt();
    EXPECT_EQ(turns, 5);
    EXPECT_TRUE(sleepingSeen);
    EXPECT_FALSE(sleepy->isSleeping);
    EXPECT_EQ(sleepy->steps, 1);
    // The one step is the outer pass going on after the wait. Had the five nested passes got
    // through, there would be more.
    EXPECT_EQ(counting->steps, 1);

    // Stopping the run inside the wait ends it at once and clears the callbacks.
    turns = 0;
    sleepy->wait = 1000;
    // This callback does not move the clock, so a wait of 1000 ms can end only through SimStop.
    sleepy->OnSleeping = [&] {
        ++turns;
        d.SimStop();
    };
    d.MachEsJetzt();
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(sleepy->isSleeping);
    EXPECT_FALSE(bool(sleepy->OnSleeping));

}

// Moves on by one millisecond at every reading, so a busy wait ends without real time passing.
class IOTestTickingClock final : public platform::ClockSource {
public:
    // At 10,000,000 counts a second, one millisecond is 10,000 counts. Only this method moves the
    // time on; tickMs just reports it.
    int64_t counter() const override { return (ms_ += 1) * 10'000; }
    int64_t frequency() const override { return 10'000'000; }
    uint64_t tickMs() const override { return uint64_t(ms_); }
    int64_t readings() const { return ms_ - 1000; }

private:
    // Mutable because the clock's methods are const, yet reading the counter has to advance it.
    // The start value of 1000 is taken off again in readings().
    mutable int64_t ms_ = 1000;
};

TEST_F(IOInterfaceTest, NegativeWaitOnlyWaits)
{
    IOTestTickingClock clock;
    platform::setClockSource(&clock);
    IOTestSleepyPort port;
    // Set by hand, as this port has no driver whose SimStart would do it.
    port.SimGestartet = true;
    int turns = 0;
    port.OnSleeping = [&] { ++turns; };
    // The sign picks the kind of wait: -3 waits 3 ms without calling OnSleeping, so no nested work
    // can come in between, while +3 calls it.
    port.mySleep(-3);
    EXPECT_EQ(turns, 0);
    EXPECT_GE(clock.readings(), 3);
    port.mySleep(3);
    EXPECT_GT(turns, 0);
    // The source is a local object, so the pointer to it must be taken back before the test ends.
    platform::setClockSource(nullptr);
}

TEST_F(IOInterfaceTest, SimStartCountsConnectedPins)
{
    IOTestDioDriver d;
    // Inputs 0 and 1 get the same level but only input 1 is wired, so the start must treat them
    // differently.
    auto& in = d.PortListe[1]->PinListe;
    in[0]->SetStatus(5);
    in[1]->SetStatus(5);
    d.setInputAngeschlossen(1, true);
    d.setOutputAngeschlossen(0, true);
    d.SimStart();
    EXPECT_TRUE(d.PortListe[0]->SimGestartet);
    EXPECT_EQ(d.PortListe[1]->NumPinsAngeschlossen(), 1);
    EXPECT_EQ(d.PortListe[0]->NumPinsAngeschlossen(), 1);
    EXPECT_EQ(in[0]->GetStatus(), 0) << "an unconnected input starts at 0";
    EXPECT_EQ(in[1]->GetStatus(), 5);
    // Wired directly and during the run: the count was taken at SimStart and does not follow.
    in[2]->angeschlossen = true;
    EXPECT_EQ(d.PortListe[1]->NumPinsAngeschlossen(), 1) << "kept while the run lasts";
    d.SimStop();
    EXPECT_FALSE(d.PortListe[1]->SimGestartet);
    // After the stop the count is taken afresh and covers inputs 1 and 2.
    EXPECT_EQ(d.PortListe[1]->NumPinsAngeschlossen(), 2);
}

TEST_F(IOInterfaceTest, ResetSetsEveryPinToZero)
{
    IOTestDioDriver d;
    // Inputs are raised along with outputs, because reset has to clear both sides.
    for (auto& port : d.PortListe)
        for (auto& pin : port->PinListe)
            pin->SetStatus(5);
    d.reset();
    for (auto& port : d.PortListe)
        for (auto& pin : port->PinListe)
            EXPECT_EQ(pin->GetStatus(), 0);
}

TEST_F(IOInterfaceTest, IniResourcesAndHelpContext)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IOTestDioDriver d;
    d.BasisAdresse = 0x378;
    {
        platform::IniFile ini(dir.filePath("HARDWARE.INI"));
        d.writeToIni(ini, "HW1");
        EXPECT_EQ(ini.readString("HW1", "Basisadresse", ""), "0378");
        EXPECT_EQ(ini.readString("HW1", "Name", ""), "Testkarte");
        // Fewer digits and small letters, as a user might type them: the text is still read as a
        // hex number.
        ini.writeString("HW1", "Basisadresse", "2f8");
        IOTestDioDriver e;
        e.readFromIni(ini, "HW1");
        EXPECT_EQ(e.BasisAdresse, 0x2F8);
        // Reading passes the address on to the ports, which use their own copy.
        EXPECT_EQ(e.PortListe[1]->BasisAdresse, 0x2F8);
        IOTestDioDriver f;
        f.BasisAdresse = 5;
        // A missing section does not leave the old address in place: 5 becomes 0.
        f.readFromIni(ini, "fehlt");
        EXPECT_EQ(f.BasisAdresse, 0);
    }

    d.SetBasisAdresse();
    // Changed after SetBasisAdresse has given both ports 0x378, so that one port has no address
    // and its line must read "keine".
    d.PortListe[1]->BasisAdresse = 0;
    d.getResources();
    EXPECT_EQ(d.Resources, QStringList({"Digitalausgänge: 0378", "Digitaleingänge: keine"}));
    // A port can also refresh its own lines, without the driver collecting them.
    d.PortListe[0]->setKonfigData();
    EXPECT_EQ(d.PortListe[0]->Resources, QStringList({"Digitalausgänge: 0378"}));

    EXPECT_EQ(d.GetHelpContext(), 35500);
    // An outdated driver gets another default page, but a context set explicitly comes before both
    // defaults.
    d.Veraltet = true;
    EXPECT_EQ(d.GetHelpContext(), 221);
    d.SetHelpContext(400);
    EXPECT_EQ(d.GetHelpContext(), 400);
    EXPECT_EQ(d.Praefix(), "HW");
    EXPECT_EQ(d.BiboName(), "Hardware");
    EXPECT_EQ(d.Beschriftung(), "Interface");
}

TEST_F(IOInterfaceTest, MakerLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("HardwareLinks.ini");
    {
        platform::IniFile seed(file);
        // The section is the driver's ClassName, so renaming a driver class would lose its stored
        // links.
        seed.writeString("IOTestDioDriver", "Link1", "https://example.com/a");
        seed.writeString("IOTestDioDriver", "Link3", "https://example.com/c");
    }
    // 6, 5 and 4 store the fields and then open link 1, 2 or 3; 1 only stores; 2 leaves the file
    // alone. With 6 the link opened is the new text, so the dialog's edit counts and not the value
    // read before.
    const struct {
        int result;
        bool written;
        const char* opened;
    } cases[] = {{6, true, "https://example.com/neu"}, {5, true, ""}, {4, true, "https://example.com/c"},
                 {1, true, ""}, {2, false, ""}};
    for (const auto& c : cases) {
        platform::IniFile ini(file);
        // The case before may have stored its new link, so the starting value is written again.
        ini.writeString("IOTestDioDriver", "Link1", "https://example.com/a");
        HardwareLinksIni = &ini;
        QString opened;
        QString caption;
        std::array<QString, 3> seen;
        HardwareDienste().HerstellerDlg = [&](const QString& cap, std::array<QString, 3>& links) {
            caption = cap;
            seen = links;
            // The array is passed by reference, so this is the user's edit, and the caller sees it
            // after the dialog returns.
            links[0] = "https://example.com/neu";
            return c.result;
        };
        HardwareDienste().OpenLink = [&](const QString& link) { opened = link; };
        IOTestDioDriver d;
        d.ShowHerstellerDlg();
        EXPECT_EQ(caption, "Testkarte");
        EXPECT_EQ(seen[0], "https://example.com/a");
        EXPECT_EQ(seen[1], "");
        EXPECT_EQ(seen[2], "https://example.com/c");
        EXPECT_EQ(ini.readString("IOTestDioDriver", "Link1", ""), c.written ? "https://example.com/neu" : "https://example.com/a")
            << c.result;
        EXPECT_EQ(opened, c.opened) << c.result; // link 2 is empty: nothing to open
        // The IniFile ends with this round of the loop, and the global must not point to it any
        // longer.
        HardwareLinksIni = nullptr;
    }

    // Without a links file the fields start empty and nothing is stored.
    std::array<QString, 3> seen{"x", "x", "x"};
    HardwareDienste().HerstellerDlg = [&](const QString&, std::array<QString, 3>& links) {
        seen = links;
        return 1;
    };
    IOTestDioDriver d;
    d.ShowHerstellerDlg();
    EXPECT_EQ(seen, (std::array<QString, 3>{}));
}

// A port whose vendor call fails rests WiederholMs; the driver's other ports are stepped in
// every step of the frame, and a new run tries at once. Stepped outside the frame (a test of a
// driver's protocol), every port steps every time.
TEST(AufrufTaktTest, AFailingPortRestsAndTheOthersKeepTheirPace)
{
    // Reports a failure from inside its own step without naming itself; the driver has to tie it
    // to the port it is just stepping.
    struct ZaehlPort : TIOPort {
        int schritte = 0;
        bool scheitern = false;
        void MachEsJetzt() override
        {
            ++schritte;
            if (scheitern)
                TIOInterface::AufrufFehlgeschlagen();
        }
    };
    platform::ScopedFakeClock uhr;
    TIOInterface t;
    auto* gesund = t.neuerPort(std::make_unique<ZaehlPort>());
    auto* krank = t.neuerPort(std::make_unique<ZaehlPort>());
    krank->scheitern = true;
    t.SimStart();
    int schritte = 0;
    for (int ms = 0; ms < 1000; ++ms, uhr.clock.advanceMs(1)) {
        // The frame lives for one pass of the loop and marks the step as part of a run. It must be
        // made before MachEsJetzt and end before the next pass.
        const TIOInterface::TSchritt schritt(t);
        if (schritt) {
            ++schritte;
            t.MachEsJetzt();
        }
    }
    EXPECT_EQ(schritte, 1000) << "the driver's steps are not held";
    EXPECT_EQ(gesund->schritte, 1000);
    // The first try falls at 0 ms and the next ones WiederholMs apart. The division is exact only
    // if WiederholMs divides 1000; otherwise there would be one try more.
    EXPECT_EQ(krank->schritte, 1000 / int(TAufrufTakt::WiederholMs));

    krank->scheitern = false;
    krank->schritte = 0;
    // Lets the last rest run out, so that the first of the hundred steps already reaches the port.
    uhr.clock.advanceMs(TAufrufTakt::WiederholMs);
    for (int ms = 0; ms < 100; ++ms, uhr.clock.advanceMs(1)) {
        const TIOInterface::TSchritt schritt(t);
        if (schritt)
            t.MachEsJetzt();
    }
    EXPECT_EQ(krank->schritte, 100) << "once its call goes through, every step is its own again";

    // One failing step inside the frame starts a new rest. The clock stands still from here on, so
    // the rest cannot end through time.
    krank->scheitern = true;
    {
        const TIOInterface::TSchritt schritt(t);
        t.MachEsJetzt();
    }
    gesund->schritte = krank->schritte = 0;
    for (int i = 0; i < 5; ++i)
        t.MachEsJetzt();
    EXPECT_EQ(krank->schritte, 5) << "outside the frame";
    t.SimStop();
    t.SimStart();
    {
        const TIOInterface::TSchritt schritt(t);
        t.MachEsJetzt();
    }
    // Five steps outside the frame plus this one. As no time has passed, only the new SimStart can
    // have ended the rest.
    EXPECT_EQ(krank->schritte, 6) << "a new run tries at once";
    t.SimStop();
}

} // namespace
