/*
 * Runs the TBTHardware component against a fake driver and checks how it mirrors the driver's
 * pins, passes values, streams itself, opens the configuration dialog, builds its hint and paints.
 * The suite registers the fake under a real driver name, so building or loading a component by
 * name yields a fake that treiber() can cast back and inspect through its counters. Directions
 * cross over: driver outputs appear as component inputs in the same order, while driver inputs
 * appear as component outputs in reverse. The simulation flags and the dialog factory are global,
 * so the fixture puts them back around each test.
 */
#include "core/bthardware.h"
#include "tests/core/streambytes_testhelper.h"

#include "hardware/iointerface.h"
#include "core/klassenregister.h"
#include "base/propdialog.h"
#include "base/publics.h"
#include "hardware/serialservices.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "guiapp_testhelper.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A port of n pins of one direction, named <kurz>0 ...
class BtHwPort : public TIOPort {
public:
    BtHwPort(int n, const char* kurz, TPinDirection richtung)
    {
        Name = QString::fromLatin1(kurz);
        for (int i = 0; i < n; ++i)
            neuerPin(QStringLiteral("Pin %1").arg(i), QStringLiteral("%1%2").arg(QLatin1String(kurz)).arg(i), 0, 10,
                     false)
                ->Direction = richtung;
        fIstEingang = richtung == pdInput;
    }
};

// A driver with 2 outputs (O0, O1) and 3 inputs (I0 .. I2), standing in for the port write
// driver TwPort, under whose name the tests register it.
class BtHwTreiber : public TIOInterface {
public:
    BtHwTreiber()
    {
        Name = QStringLiteral("Testkarte");
        // The order fixes the port numbers used by pin(): port 0 holds the outputs, port 1 the
        // inputs.
        neuerPort(std::make_unique<BtHwPort>(2, "O", pdOutput));
        neuerPort(std::make_unique<BtHwPort>(3, "I", pdInput));
        getPinListe();
        SetHelpContext(4711);
    }
    // Must equal the name used in SetUpTestSuite: a record stores this string, and reading it back
    // looks the class up under it.
    QString ClassName() const override { return QStringLiteral("TwPort"); }
    // The component's Praefix comes out without the eleventh character, the underscore, as
    // PORTW_LANG.
    QString Praefix() override { return QStringLiteral("PORTW_LANG_"); } // 11 characters
    QString BiboName() override { return QStringLiteral("Port schreiben"); }
    QString Beschriftung() override { return beschriftung; }
    // Counts the steps and how deeply they nest. The hook runs while tiefe is raised, so a step
    // started from inside it would push maxTiefe to 2.
    void MachEsJetzt() override
    {
        ++schritte;
        ++tiefe;
        maxTiefe = std::max(maxTiefe, tiefe);
        if (imSchritt)
            imSchritt(); // a wait that runs passes meanwhile
        TIOInterface::MachEsJetzt();
        --tiefe;
    }
    // No port-I/O device in tests.
    void SimStart() override
    {
        // The base method is not called, so SimGestartet has to be set here by hand; the hint text
        // test depends on it.
        ++starts;
        SimGestartet = true;
    }
    void SimStop() override
    {
        ++stops;
        SimGestartet = false;
    }

    // Neither index is checked; pin(1, 2) is I2, the last driver input.
    TPin& pin(int port, int i) { return *PortListe[size_t(port)]->PinListe[size_t(i)]; }

    void getResources() override
    {
        // Assigns the list instead of appending, so repeated calls still leave one line.
        Resources = {QStringLiteral("Testkarte: Com 5 (keine Antwort), verworfene Antworten: 3")};
    }

    QString beschriftung = QStringLiteral("Testkarte");
    int schritte = 0;
    int tiefe = 0, maxTiefe = 0;
    std::function<void()> imSchritt;
    int starts = 0;
    int stops = 0;
};

// Lets a test choose the port type through art, so that one class can play receiver as well as
// sender. The type is reported through the second base, TComPortArt, beside the driver interface.
class BtHwComTreiber : public BtHwTreiber, public TComPortArt {
public:
    QString ClassName() const override { return QStringLiteral("TComByteEmpfangen"); }
    TPortType PortType() const override { return art; }
    TPortType art = ComReceiveByte;
};

// Names one component input to be labelled in addition to those covered by OutputAnz. The value is
// an index into E_Pin, so the default 1 means the second input.
class BtHwPortTreiber : public BtHwTreiber, public TPortTreiberBeschriftung {
public:
    int32_t NachbeschrifteterEingang() const override { return eingang; }
    int32_t eingang = 1;
};

// The driver's configuration dialog without a window.
class BtHwKonfigDialog : public TScriptedPropDialog, public TKonfigDialog {
public:
    // Hands over to the scripted base, so the test's Script plays the user and its return value
    // becomes the dialog's result.
    int ShowModal() override { return TScriptedPropDialog::ShowModal(); }
    // Keeps the topic in a field, where the script can read what the component passed in.
    void SetHelpContext(int context) override { HelpContext = context; }
};

class BTHardwareTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TreiberKlassen().Register<BtHwTreiber>(QStringLiteral("TwPort"));
        RegisterKernKlassen();
    }
    void SetUp() override
    {
        // Expected texts are German literals, so the language index is pinned before each test.
        SprachIndex = 0;
        SimLaeuft = false;
        CompiledFlag = false;
    }
    void TearDown() override
    {
        SimLaeuft = false;
        CompiledFlag = false;
        // The factory set by the dialog test captures that test's locals by reference; left in
        // place, it would refer to dead variables in later tests.
        HardwareDienste().CreateKonfigDlg = nullptr;
    }

    // The cast is unchecked: the component must hold a driver, and that driver must be a
    // BtHwTreiber or derived from it.
    static BtHwTreiber& treiber(TBTHardware& b) { return static_cast<BtHwTreiber&>(*b.Hardware); }
    static QStringList labels(const std::vector<TBauteilPin*>& pins)
    {
        QStringList l;
        for (const TBauteilPin* p : pins)
            l << p->Text.str();
        return l;
    }
};

TEST_F(BTHardwareTest, OldNamesMapToDriversWithoutRegardToCase)
{
    // An empty klasse means that no entry is found; the lookup reports this as an empty string,
    // not as an error.
    const struct {
        const char* name;
        const char* klasse;
    } faelle[] = {
        {"TBTPort_W", "TwPort"},
        {"tbtport_w", "TwPort"},
        {"TBTPORT16_R", "TrPort16"},
        {"TBTHardware", "TIOInterface"},
        {"TBTIntelligentExtension", "TFT_IntelligentExtension"},
        {"TBTAnd", ""},
        {"TwPort", ""}, // a driver name is not an old component name
        {"", ""},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(FindeHardwareKlasse(QString::fromLatin1(f.name)), QString::fromLatin1(f.klasse)) << f.name;
}

TEST_F(BTHardwareTest, OldNameTableNamesOnlyKnownDrivers)
{
    int n = 0;
    const THardwareAltName* t = HardwareAltNamen(n);
    // Pins the table size, so adding or removing an entry means changing this number too.
    ASSERT_EQ(n, 75);
    QSet<QString> alt;
    for (int i = 0; i < n; ++i) {
        // Folding to upper case makes two names that differ only in case collapse into one entry,
        // which leaves the set smaller than n.
        alt.insert(QString::fromLatin1(t[i].AlterName).toUpper());
        const QString klasse = QString::fromLatin1(t[i].TreiberKlasse);
        // The base class is exempt from the check against the intended driver classes.
        if (klasse != QLatin1String("TIOInterface")) {
            EXPECT_TRUE(VorgeseheneTreiberKlassen().contains(klasse)) << t[i].AlterName << " -> " << t[i].TreiberKlasse;
        }
    }
    EXPECT_EQ(alt.size(), n) << "old names are unique without regard to case";
}

TEST_F(BTHardwareTest, CreationMirrorsTheDriver)
{
    // Built from an old component name: the table turns TBTPort_W into TwPort, and the registry
    // turns that into the fake driver.
    TBTHardware b(QStringLiteral("TBTPort_W"));
    ASSERT_NE(b.Hardware, nullptr);
    EXPECT_EQ(b.Hardware->ClassName(), QStringLiteral("TwPort"));
    EXPECT_EQ(b.EingangsAnz(), 2);
    EXPECT_EQ(b.AusgangsAnz(), 3);
    EXPECT_EQ(labels(b.E_Pin), QStringList({"O0", "O1"}));
    // The topmost output (last index) is driver input 0.
    EXPECT_EQ(labels(b.A_Pin), QStringList({"I2", "I1", "I0"}));
    EXPECT_EQ(b.Praefix, QStringLiteral("PORTW_LANG"));
    EXPECT_EQ(b.Beschriftung.str(), QStringLiteral("Testkarte"));
    EXPECT_EQ(b.HelpContext, 4711);
    EXPECT_TRUE(b.HasteDialog);
    EXPECT_EQ(b.VerlaufsFarbe1, QColor(144, 144, 144));
    EXPECT_EQ(b.VerlaufsFarbe2, QColor(208, 208, 208));
    EXPECT_EQ(b.BiboName(), QStringLiteral("Port schreiben"));

    // The name table maps TBTHardware to TIOInterface, yet constructing under this name creates no
    // driver. The calls below must therefore cope with a null Hardware.
    TBTHardware leer(QStringLiteral("TBTHardware"));
    EXPECT_EQ(leer.Hardware, nullptr);
    EXPECT_EQ(leer.HelpContext, 35500);
    EXPECT_EQ(leer.BiboName(), QStringLiteral("Hardware"));
    EXPECT_EQ(leer.getName(), QStringLiteral("Hardware"));
    EXPECT_EQ(leer.EingangsAnz() + leer.AusgangsAnz(), 0);
    leer.Simuliere(); // nothing to do without a driver
    leer.Reset();
    leer.SimulationStop();
    EXPECT_EQ(leer.ShowDlg(), 0);
}

TEST_F(BTHardwareTest, UnregisteredDriverClassFailsNamingIt)
{
    // Caught by hand because the exception's class name and message are checked, not just its
    // type.
    try {
        TBTHardware b(QStringLiteral("TBTChip8255")); // T8255Interface is not registered here
        FAIL() << "created without a driver class";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.className(), QStringLiteral("T8255Interface"));
        EXPECT_EQ(e.message(), QStringLiteral("Klasse T8255Interface nicht gefunden"));
    }
}

TEST_F(BTHardwareTest, PassHandsValuesThroughTheDriver)
{
    // TwPort is no old name, so here the constructor takes the driver class name directly.
    TBTHardware b(QStringLiteral("TwPort"));
    BtHwTreiber& hw = treiber(b);
    TBauteilPin quelle;
    quelle.Value = 3.25L;
    b.E_Pin[0]->ConnectedTo = &quelle; // input 1 stays open and reads high
    // Three different values make a wrong pin order visible. Output i reads driver input 2 - i, so
    // I2 with 7 arrives at A_Pin[0] and I0 with 1 at A_Pin[2].
    hw.pin(1, 0).SetStatus(1);
    hw.pin(1, 1).SetStatus(2);
    hw.pin(1, 2).SetStatus(7);

    b.Simuliere();
    EXPECT_EQ(hw.schritte, 1);
    EXPECT_EQ(hw.pin(0, 0).GetStatus(), 3.25L);
    EXPECT_EQ(hw.pin(0, 1).GetStatus(), 5.0L);
    // Output 0, the lowest on the box, reads the last driver input.
    EXPECT_EQ(b.A_Pin[0]->Value, 7.0L);
    EXPECT_EQ(b.A_Pin[1]->Value, 2.0L);
    EXPECT_EQ(b.A_Pin[2]->Value, 1.0L);
}

TEST_F(BTHardwareTest, APassMadeWhileTheDriversStepWaitsLeavesTheDriverAlone)
{
    TBTHardware b(QStringLiteral("TwPort"));
    BtHwTreiber& hw = treiber(b);
    TBauteilPin quelle;
    b.E_Pin[0]->ConnectedTo = &quelle;
    hw.pin(1, 2).SetStatus(7);
    int verschachtelt = 0;
    // Simulates a wait inside the driver's step during which the program makes another pass. The
    // counter keeps a wrongly repeated step from recursing without end, and would then stand above
    // 1.
    hw.imSchritt = [&] {
        if (verschachtelt++ > 0)
            return;
        // The nested pass: it changes what the waiting step writes, and must neither start the
        // step again nor hand new values to the driver or read its half-done inputs.
        quelle.Value = 9;
        hw.pin(1, 2).SetStatus(1);
        b.Simuliere();
        // Puts the value back before the outer step ends, since the outer pass reads the driver
        // inputs after the step and has to find 7.
        hw.pin(1, 2).SetStatus(7);
    };
    quelle.Value = 3;
    b.Simuliere();
    EXPECT_EQ(verschachtelt, 1);
    EXPECT_EQ(hw.schritte, 1);
    EXPECT_EQ(hw.maxTiefe, 1);
    // The 3 was handed over before the step began; the 9 set during the wait must not have reached
    // the driver.
    EXPECT_EQ(hw.pin(0, 0).GetStatus(), 3.0L);
    EXPECT_EQ(b.A_Pin[0]->Value, 7.0L);
    // The step over, the next pass reaches it again.
    hw.imSchritt = nullptr;
    b.Simuliere();
    EXPECT_EQ(hw.schritte, 2);
    EXPECT_EQ(hw.pin(0, 0).GetStatus(), 9.0L);
}

TEST_F(BTHardwareTest, TextPinsCarryTheDriversTexts)
{
    TBTHardware b(QStringLiteral("TwPort"));
    BtHwTreiber& hw = treiber(b);
    TBauteilPin quelle;
    // A pin whose text starts with a dollar sign carries text; the others pass only their number.
    quelle.Text = QStringLiteral("$T");
    quelle.SetStringValue(QStringLiteral("hallo"));
    b.E_Pin[0]->Text = QStringLiteral("$O0");
    b.E_Pin[0]->ConnectedTo = &quelle;
    b.E_Pin[1]->ConnectedTo = &quelle; // not a text pin: only the number
    b.A_Pin[0]->Text = QStringLiteral("$I2");
    hw.pin(1, 2).SetStatus(4);
    // Number and text differ on purpose: the text output must deliver 12,5 and not a text made
    // from the 4.
    hw.pin(1, 2).StringStatus = QStringLiteral("12,5");
    hw.pin(1, 1).SetStatus(2);
    hw.pin(1, 1).StringStatus = QStringLiteral("nicht kopiert");

    b.Simuliere();
    EXPECT_EQ(hw.pin(0, 0).StringStatus, QStringLiteral("hallo"));
    EXPECT_TRUE(hw.pin(0, 1).StringStatus.isEmpty());
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("12,5"));
    EXPECT_TRUE(b.A_Pin[1]->StringValue().isEmpty());
    EXPECT_EQ(b.A_Pin[1]->Value, 2.0L);
}

TEST_F(BTHardwareTest, ResetTellsTheDriverWhichPinsAreWiredAndStartsIt)
{
    TBTHardware b(QStringLiteral("TwPort"));
    BtHwTreiber& hw = treiber(b);
    b.E_Pin[1]->Belegt = true;
    // Wiring follows the same reversal as the values: A_Pin[0] belongs to I2, so I2 is reported
    // connected and I0, behind A_Pin[2], is not.
    b.A_Pin[0]->Belegt = true; // driver input 2
    b.Reset();
    EXPECT_FALSE(hw.pin(0, 0).angeschlossen);
    EXPECT_TRUE(hw.pin(0, 1).angeschlossen);
    EXPECT_TRUE(hw.pin(1, 2).angeschlossen);
    EXPECT_FALSE(hw.pin(1, 0).angeschlossen);
    EXPECT_EQ(hw.starts, 1);
    b.SimulationStop();
    EXPECT_EQ(hw.stops, 1);
    EXPECT_EQ(hw.starts, 1) << "stopping does not reset";
}

TEST_F(BTHardwareTest, ReceivingComDriversShowOneOutput)
{
    const struct {
        TPortType art;
        int outputAnz;
    } faelle[] = {{ComReceiveByte, 1}, {ComReceiveValue, 1}, {ComReceiveString, 1},
                  {ComSendByte, 2},    {ComControl, 2},      {ComRequestResponse, 2}};
    for (const auto& f : faelle) {
        TBTHardware b;
        auto com = std::make_unique<BtHwComTreiber>();
        com->art = f.art;
        // Taken before the move, because the component owns the driver afterwards.
        BtHwComTreiber* hw = com.get();
        b.SetzeTreiber(std::move(com));
        // A marker that survives only if the pin is not relabelled. With OutputAnz 1 input 1 lies
        // past the count and keeps it; with 2 it becomes O1.
        b.E_Pin[1]->Text = QStringLiteral("alt");
        b.ErsetzeEingangsnamen();
        EXPECT_EQ(hw->OutputAnz, f.outputAnz) << int(f.art);
        const QString erwartet = f.outputAnz == 1 ? QStringLiteral("alt") : QStringLiteral("O1");
        EXPECT_EQ(b.E_Pin[1]->Text.str(), erwartet) << int(f.art);
    }
}

TEST_F(BTHardwareTest, PortDriversLabelTheirExtraInput)
{
    TBTHardware b;
    auto port = std::make_unique<BtHwPortTreiber>();
    BtHwPortTreiber* hw = port.get();
    b.SetzeTreiber(std::move(port));
    // An input beyond the driver's outputs is labelled only by the port drivers' extra rule.
    hw->OutputAnz = 1;
    b.E_Pin[1]->Text = QStringLiteral("alt");
    b.ErsetzeEingangsnamen();
    EXPECT_EQ(b.E_Pin[1]->Text.str(), QStringLiteral("O1"));
    // The component has inputs 0 and 1 only, so index 9 must be ignored and must not reach into
    // E_Pin.
    hw->eingang = 9; // not a pin of the component: left alone
    b.ErsetzeEingangsnamen();
    EXPECT_EQ(b.EingangsAnz(), 2);
}

TEST_F(BTHardwareTest, RecordNamesTheDriverAndReadsItBack)
{
    TBTHardware b(QStringLiteral("TwPort"));
    b.Pos = QPoint(520, 340);
    b.Hardware->BasisAdresse = 0x378;
    // Changed from I0, so the label can only come from the record. As driver input 0 it shows up
    // last in the loaded component's outputs.
    treiber(b).pin(1, 0).KurzName = QStringLiteral("X0");
    treiber(b).pin(1, 0).Name = QStringLiteral("Eingang X");
    b.setName(QStringLiteral("Karte\rlinks"));
    const QByteArray data = StreamBytes([&](TWriter& w) { b.WriteToStream(w); });

    // Starts without a driver, so the class name in the record has to create one.
    TBTHardware c;
    ReadBytes(data, [&](TReader& r) {
        c.ReadFromStream(r, 47);
        // Reading must consume exactly what was written; leftover bytes would shift whatever
        // follows in a larger file.
        EXPECT_TRUE(r.EndOfStream());
    });
    ASSERT_NE(c.Hardware, nullptr);
    EXPECT_EQ(c.Hardware->ClassName(), QStringLiteral("TwPort"));
    EXPECT_EQ(c.Hardware->BasisAdresse, 0x378);
    EXPECT_EQ(c.Pos, QPoint(520, 340));
    EXPECT_EQ(c.Praefix, QStringLiteral("PORTW_LANG"));
    EXPECT_EQ(labels(c.A_Pin), QStringList({"I2", "I1", "X0"}));
    EXPECT_EQ(c.HelpContext, 4711);
    EXPECT_EQ(b.getName(), QStringLiteral("Karte\rlinks")) << "the driver keeps the name as given";
    EXPECT_EQ(c.getName(), QStringLiteral("Karte\rlinks")) << "the loaded driver takes the stored name";
}

TEST_F(BTHardwareTest, ComponentWithoutDriverStillWritesAReadableRecord)
{
    TBTHardware b;
    const QByteArray data = StreamBytes([&](TWriter& w) { b.WriteToStream(w); });
    TBTHardware c;
    ReadBytes(data, [&](TReader& r) {
        c.ReadFromStream(r, 47);
        EXPECT_TRUE(r.EndOfStream());
    });
    ASSERT_NE(c.Hardware, nullptr);
    // The round trip is not symmetric: a missing driver comes back as a plain TIOInterface without
    // pins.
    EXPECT_EQ(c.Hardware->ClassName(), QStringLiteral("TIOInterface"));
    EXPECT_EQ(c.EingangsAnz() + c.AusgangsAnz(), 0);
}

TEST_F(BTHardwareTest, OldFileHoldsTheDriverRecordWithoutClassName)
{
    TBTHardware alt(QStringLiteral("TwPort"));
    alt.Hardware->BasisAdresse = 0x2F8;
    const QByteArray data = StreamBytes([&](TWriter& w) {
        // The qualified call bypasses TBTHardware's own WriteToStream, so the driver's data
        // follows the base part directly, with no class name between them.
        alt.TGrundBT::WriteToStream(w);
        alt.Hardware->writeToStream(w);
    });

    // Created under its old name, the component already holds a driver before reading, and that
    // driver takes the nameless record.
    std::unique_ptr<TBauteil> neu = ErzeugeBauteil(QStringLiteral("TBTPort_W"));
    auto* b = dynamic_cast<TBTHardware*>(neu.get());
    ASSERT_NE(b, nullptr);
    ReadBytes(data, [&](TReader& r) {
        b->ReadFromStream(r, 47);
        EXPECT_TRUE(r.EndOfStream());
    });
    EXPECT_EQ(b->Hardware->ClassName(), QStringLiteral("TwPort"));
    EXPECT_EQ(b->Hardware->BasisAdresse, 0x2F8);
}

TEST_F(BTHardwareTest, UnknownDriverInRecordStopsTheRead)
{
    TBTHardware b(QStringLiteral("TwPort"));
    const QByteArray data = StreamBytes([&](TWriter& w) {
        b.TGrundBT::WriteToStream(w);
        // Only the name is written. The lookup fails on it before driver data would be needed, and
        // the component must be left without a driver.
        w.WriteString(QStringLiteral("TGibtEsNicht"));
    });
    TBTHardware c;
    ReadBytes(data, [&](TReader& r) {
        try {
            c.ReadFromStream(r, 47);
            FAIL() << "read an unknown driver";
        } catch (const EClassNotFound& e) {
            EXPECT_EQ(e.className(), QStringLiteral("TGibtEsNicht"));
        }
    });
    EXPECT_EQ(c.Hardware, nullptr);
}

TEST_F(BTHardwareTest, ObsoleteDriverPointsToTheObsoleteHelpTopic)
{
    TBTHardware b(QStringLiteral("TwPort"));
    b.Hardware->Veraltet = true;
    const QByteArray data = StreamBytes([&](TWriter& w) {
        b.TGrundBT::WriteToStream(w);
        b.Hardware->writeToStream(w);
    });
    TBTHardware c(QStringLiteral("TwPort"));
    // The receiving driver is marked too, before the read; afterwards topic 221 stands in place of
    // the driver's own 4711.
    c.Hardware->Veraltet = true;
    ReadBytes(data, [&](TReader& r) { c.ReadFromStream(r, 47); });
    EXPECT_EQ(c.HelpContext, 221);
}

TEST_F(BTHardwareTest, CancelledDialogRestoresPinNamesAndCounts)
{
    TBTHardware b(QStringLiteral("TwPort"));
    BtHwTreiber& hw = treiber(b);
    int hilfe = -1;
    bool laufzeitZeile = false;
    // The script's answer, 2 for cancel and 1 for confirm. It is captured by reference, so one
    // factory serves the three dialogs below with different outcomes.
    int32_t ergebnis = 2;
    HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) -> std::unique_ptr<TKonfigDialog> {
        auto dlg = std::make_unique<BtHwKonfigDialog>();
        dlg->Script = [&](TScriptedPropDialog& d) {
            hilfe = d.HelpContext;
            // Cleared at each opening, so that a row found by an earlier dialog does not count for
            // a later one.
            laufzeitZeile = false;
            for (const auto& row : d.PropScrollBox().PropList)
                if (auto* check = dynamic_cast<TCheckProp*>(row.get());
                    check && check->Name == Translate(QStringLiteral("Zur Laufzeit einstellbar"))) {
                    laufzeitZeile = true;
                    check->SetChecked(true);
                }
            // The user renames a pin; confirming, also drops one from the driver.
            hw.pin(1, 0).KurzName = QStringLiteral("NEU");
            if (ergebnis == 1)
                hw.PortListe[1]->PinListe.pop_back();
            return ergebnis;
        };
        return dlg;
    };

    EXPECT_EQ(b.ShowDlg(), 2);
    EXPECT_EQ(hilfe, 4711);
    EXPECT_TRUE(laufzeitZeile);
    // The script ticked the box, but a cancelled dialog must not carry the tick over to the
    // component.
    EXPECT_FALSE(b.RunTimeEditable);
    EXPECT_EQ(hw.KonfigDlg, nullptr) << "the dialog is freed";
    EXPECT_EQ(hw.pin(1, 0).KurzName, QStringLiteral("I0"));
    EXPECT_EQ(b.EingangsAnz(), 2);
    EXPECT_EQ(b.AusgangsAnz(), 3);
    EXPECT_EQ(labels(b.A_Pin), QStringList({"I2", "I1", "I0"}));

    // Confirmed, the driver's new pins become the component's.
    ergebnis = 1;
    EXPECT_EQ(b.ShowDlg(), 1);
    EXPECT_TRUE(b.RunTimeEditable);
    EXPECT_EQ(b.AusgangsAnz(), 2);
    // Dropping the last driver input leaves NEU and I1, which the component shows in reverse.
    EXPECT_EQ(labels(b.A_Pin), QStringList({"I1", "NEU"}));

    // During a run the setting is not offered.
    SimLaeuft = true;
    ergebnis = 2;
    b.ShowDlg();
    EXPECT_FALSE(laufzeitZeile);
    // The driver must be left simulating once the dialog has closed.
    EXPECT_TRUE(hw.Simulieren);
}

TEST_F(BTHardwareTest, HintNamesThePortAddress)
{
    TBTHardware b(QStringLiteral("TwPort"));
    b.Hardware->BasisAdresse = 0x378;
    b.setPRIndex(2);
    // The address appears as four hexadecimal digits and in decimal: 0x378 is 888. Carriage
    // returns separate the lines.
    EXPECT_EQ(b.HintText(), QStringLiteral("PORTW_LANG 2\rTestkarte\rPort schreiben\rPort 0378h ( 888 )"));
    // In a run the driver's resource lines say what its device does.
    b.Hardware->SimStart();
    EXPECT_EQ(b.HintText(), QStringLiteral("PORTW_LANG 2\rTestkarte\rPort schreiben\rPort 0378h ( 888 )\r"
                                           "Testkarte: Com 5 (keine Antwort), verworfene Antworten: 3"));
    b.Hardware->SimStop();
}

TEST_F(BTHardwareTest, PaintShowsPinLevelsAndTheDriversCaption)
{
    ASSERT_TRUE(ensureTestGuiApplication());
    TBTHardware b(QStringLiteral("TwPort"));
    // Five characters more than the 40 that the component keeps.
    treiber(b).beschriftung = QString(45, QLatin1Char('x'));
    b.Simulation = false;
    b.StatusZeichnen = false;
    QImage bild(600, 600, QImage::Format_RGB32);
    bild.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&bild);
        b.Paint(p);
    }
    EXPECT_EQ(b.Beschriftung.length(), 40) << "taken from the driver, cut";
    // The level mark at input 0 is drawn with the pin-status display off: a point inside it,
    // clear of the stub and outside the box.
    const QPoint punkt(b.Gehaeuse.Left - 5, b.E_Pin[0]->Pos.y() - 4);
    // The image was filled with white, so grey here proves that the mark was painted.
    EXPECT_EQ(bild.pixelColor(punkt), QColor(192, 192, 192));
}

} // namespace
