/*
 * Checks the three instrument drivers THygrotecInterface, TSartoriusInterface and TPCEInterface
 * from creation to live reading. The table-driven tests build drivers by class name through
 * instrumentTreiber and follow one chain: a name is turned into a TModell by FindeModell, and the
 * model decides which meter the driver holds and how many channels it has. The live tests attach a
 * FakeDevice to a pty as COM 3, set the driver to index 3 and only then call SimStart; bytes pass
 * through the meter to the pins, which waitUntil polls. The error pin reads 5 for an error and 0
 * once a frame was read.
 */
#include "drivers/dmm/instrumenttreiber.h"

#include "base/propdialog.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/dmm/textmeter.h"
#include "platform/inifile.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"
#include "tests/support/sprachwahl.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <mutex>
#include <gtest/gtest.h>

using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

// Joins the dialog interface a driver owns as KonfigDlg with the scripted dialog of the tests.
// ShowModal forwards to the scripted base, so that DoKonfigDlg runs the test's Script instead of
// waiting for a user.
class InstrumentKonfig : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// Goes through a register of its own, so each call also checks that RegisterDMMTreiber knows the
// class and that the object reports the name it was created by. release() hands the ownership
// over, since a unique_ptr cannot be cast dynamically itself.
std::unique_ptr<TDMMInterface> instrumentTreiber(const QString& klasse)
{
    TKlassenRegister<TIOInterface> r;
    RegisterDMMTreiber(r);
    std::unique_ptr<TIOInterface> t(r.Create(klasse));
    EXPECT_EQ(t->ClassName(), klasse);
    return std::unique_ptr<TDMMInterface>(dynamic_cast<TDMMInterface*>(t.release()));
}

TEST(InstrumentTreiber, RegisteredOnTheMeterPage)
{
    for (const char* k : {"THygrotecInterface", "TSartoriusInterface", "TPCEInterface"}) {
        // Without this flag a class missing from the table would pass: the page check below runs
        // for matching rows only.
        bool gefunden = false;
        for (const TTreiberZeile& z : DMMTreiberZeilen())
            if (QLatin1String(z.Klasse) == QLatin1String(k)) {
                gefunden = true;
                EXPECT_STREQ(z.Seite, "dmm.bib");
            }
        EXPECT_TRUE(gefunden) << k;
    }
}

// What each driver is after creation, in each language.
TEST(InstrumentTreiber, NamesPinsAndProtocolAfterCreation)
{
    // Declared before the drivers, so it is destroyed after them.
    serialkit::ComPortSandbox box;
    const struct {
        const char* klasse;
        uint8_t sprache;
        const char* name;
        const char* bibo;
        const char* port;
        const char* praefix;
        const char* beschriftung;
        TModell modell;
        bool veraltet;
        int hilfe;
        int pins;
    } faelle[] = {
        {"THygrotecInterface", 0, "Hygrometer 8711", "B+B\rMessgeräte", "Kanäle", "B+B", "HYG", HyTec8711, true, 36000, 3},
        {"THygrotecInterface", 2, "Hygrometer 8711", "B+B\rvumètre", "canaux", "B+B", "HYG", HyTec8711, true, 36000, 3},
        {"TSartoriusInterface", 0, "Sartorius-Waage", "Sartorius-Waage", "Sartorius-Waage", "SAR", "SAR", SartoriusWaage, true, 18765, 3},
        {"TSartoriusInterface", 1, "Sartorius scale", "Sartorius-Scales", "Sartorius scales", "SAR", "SAR", SartoriusWaage, true, 18765, 3},
        {"TSartoriusInterface", 2, "Balance Sartorius", "Balances Sartorius", "Balances Sartorius", "SAR", "SAR", SartoriusWaage, true, 18765, 3},
        {"TPCEInterface", 1, "PCE", "PCE\rmeter", "DMM channels", "PCE", "PCE", PCE910, false, 36000, 4},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.klasse) + " language " + std::to_string(f.sprache));
        // Set before the driver is made, because the texts checked below are those it has from its
        // creation.
        TestSprache sprache(f.sprache);
        auto d = instrumentTreiber(QString::fromLatin1(f.klasse));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Name, QString::fromUtf8(f.name));
        // The table's texts are UTF-8: read as Latin-1, the ä of Messgeräte would become two
        // characters.
        EXPECT_EQ(d->BiboName(), QString::fromUtf8(f.bibo));
        EXPECT_EQ(d->DMMPort->Name, QString::fromUtf8(f.port));
        EXPECT_EQ(d->Praefix(), QString::fromLatin1(f.praefix));
        EXPECT_EQ(d->Beschriftung(), QString::fromLatin1(f.beschriftung));
        EXPECT_EQ(d->Modell(), f.modell);
        EXPECT_EQ(d->Veraltet, f.veraltet);
        EXPECT_EQ(d->GetHelpContext(), f.hilfe);
        EXPECT_EQ(d->OutputAnz, 0);
        EXPECT_EQ(int(d->DMMPort->PinListe.size()), f.pins);
        // The two channels come first, so the error pin is 2 in every row; the PCE driver's fourth
        // pin, index 3, is its text pin.
        EXPECT_EQ(d->ErrorPinIndex(), 2);
        EXPECT_EQ(d->getInput(2), 5.0L) << "nothing read yet";
    }
}

TEST(InstrumentTreiber, ModelNamesSelectTheirProtocol)
{
    serialkit::ComPortSandbox box;
    // Some rows fix the fallback of each class: an empty name and M 3610 D give HyTec8711, VC 350
    // (alt) gives the balance, and pce-t390 gives PCE910 because the match is case-sensitive. Two
    // names with 89... lead to different protocols, so the number alone does not decide.
    const struct {
        const char* klasse;
        const char* name;
        TModell modell;
    } faelle[] = {
        {"THygrotecInterface", "Hygrometer 8711", HyTec8711},   {"THygrotecInterface", "Anemometer 8903", HyTec8903},
        {"THygrotecInterface", "Thermometer 8851", HyTec8851},  {"THygrotecInterface", "Manometer 82...", HyTec82xxx},
        {"THygrotecInterface", "Anemometer 89...", HyTec8903},  {"THygrotecInterface", "Hygrometer 87...", HyTec8711},
        {"THygrotecInterface", "Schallpegel 89...", HyTec82xxx}, {"THygrotecInterface", "pH/mV-Meter 86...", HyTec82xxx},
        {"THygrotecInterface", "Thermometer 8856", HyTec8856},  {"THygrotecInterface", "M 3610 D", HyTec8711},
        {"THygrotecInterface", "", HyTec8711},
        {"TSartoriusInterface", "Sartorius-Waage", SartoriusWaage}, {"TSartoriusInterface", "Sartorius scale", SartoriusWaage},
        {"TSartoriusInterface", "Balance Sartorius", SartoriusWaage}, {"TSartoriusInterface", "VC 350 (alt)", SartoriusWaage},
        {"TPCEInterface", "PCE-910", PCE910}, {"TPCEInterface", "PCE-T390", PCET390}, {"TPCEInterface", "PCE", PCE910},
        {"TPCEInterface", "pce-t390", PCE910},
    };
    for (const auto& f : faelle) {
        auto d = instrumentTreiber(QString::fromLatin1(f.klasse));
        EXPECT_EQ(d->FindeModell(QString::fromLatin1(f.name)), f.modell) << f.klasse << " " << f.name;
    }
    EXPECT_EQ(instrumentTreiber(QStringLiteral("THygrotecInterface"))->DMMListe.size(), 9);
    // The list holds the German name only; the English and French names above are accepted by
    // FindeModell without being offered.
    EXPECT_EQ(instrumentTreiber(QStringLiteral("TSartoriusInterface"))->DMMListe, QStringList({"Sartorius-Waage"}));
    EXPECT_EQ(instrumentTreiber(QStringLiteral("TPCEInterface"))->DMMListe, QStringList({"PCE-910", "PCE-T390"}));
}

// The dialog: the driver's caption, its own model list; the English balance's name is not in the
// list, so the row shows the list's only entry.
TEST(InstrumentTreiber, DialogCaptionAndModelRow)
{
    serialkit::ComPortSandbox box;
    TestSprache englisch(1);
    const struct {
        const char* klasse;
        const char* titel;
        const char* gezeigt; // the model row at first
        const char* waehlen; // the model the user picks
        TModell modell;
    } faelle[] = {
        {"THygrotecInterface", "Hygrosens", "Hygrometer 8711", "Schallpegel 89...", HyTec82xxx},
        {"TSartoriusInterface", "Sartorius", "Sartorius-Waage", "Sartorius-Waage", SartoriusWaage},
        {"TPCEInterface", "PCE", "PCE-910", "PCE-T390", PCET390},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        auto d = instrumentTreiber(QString::fromLatin1(f.klasse));
        d->setComIndex(2);
        auto dlg = std::make_unique<InstrumentKonfig>();
        // The driver takes the ownership two lines down; this pointer, and the row found through
        // it, are valid until KonfigDlg is reset.
        InstrumentKonfig* k = dlg.get();
        d->KonfigDlg = std::move(dlg);
        // Fills the caption, the rows and ModellStrings from the driver, so it has to run before
        // the row is searched for.
        d->getKonfigData();
        EXPECT_EQ(k->Caption, QString::fromLatin1(f.titel));
        // ModellInt counts in the sorted list, not in DMMListe. For the PCE driver, PCE-910 is 0
        // and PCE-T390 is 1, as '9' sorts before 'T'. Its name from creation, PCE, is in neither,
        // and the row starts at PCE-910.
        QStringList sortiert = d->DMMListe;
        sortiert.sort();
        EXPECT_EQ(d->ModellStrings, sortiert);
        EXPECT_EQ(d->ModellStrings.value(d->ModellInt), QString::fromLatin1(f.gezeigt));
        // The model row is recognised by its items, as the dialog may hold other combo rows.
        TComboProp* geraet = nullptr;
        for (auto& row : k->PropScrollBox().PropList)
            if (auto* c = dynamic_cast<TComboProp*>(row.get()); c && c->Items() == d->ModellStrings)
                geraet = c;
        ASSERT_NE(geraet, nullptr);
        // Runs inside DoKonfigDlg, while geraet and d are still in scope; the 1 it returns is the
        // result asserted below.
        k->Script = [&](TScriptedPropDialog&) {
            geraet->SetItemIndex(int32_t(d->ModellStrings.indexOf(QString::fromLatin1(f.waehlen))));
            return 1;
        };
        ASSERT_EQ(d->DoKonfigDlg(), 1);
        // Carries the choice from the dialog into the driver: the name, and with it the model. The
        // COM index set before the dialog has to survive this.
        d->setKonfigData();
        EXPECT_EQ(d->Name, QString::fromLatin1(f.waehlen));
        EXPECT_EQ(d->Modell(), f.modell);
        EXPECT_EQ(d->ComIndex(), 2);
        d->KonfigDlg.reset();
    }
}

// The record keeps the name, and the name chooses the protocol when it is read back; the ini
// keeps the COM number.
TEST(InstrumentTreiber, RecordAndIniRoundTrip)
{
    serialkit::ComPortSandbox box;
    TestSprache englisch(1);
    // The channel count shows that the meter itself follows the name: the same PCE class has 2
    // channels as PCE-910 and 4 as PCE-T390.
    const struct {
        const char* klasse;
        const char* name; // "" keeps the name from creation
        TModell modell;
        int kanaele;
    } faelle[] = {
        {"THygrotecInterface", "Schallpegel 89...", HyTec82xxx, 1},
        {"THygrotecInterface", "Thermometer 8856", HyTec8856, 2},
        {"TSartoriusInterface", "", SartoriusWaage, 2},
        {"TPCEInterface", "PCE-T390", PCET390, 4},
        {"TPCEInterface", "", PCE910, 2},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.klasse) + " " + f.name);
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        platform::IniFile ini;
        QString name;
        {
            auto d = instrumentTreiber(QString::fromLatin1(f.klasse));
            if (*f.name)
                d->Name = QString::fromLatin1(f.name);
            // Kept outside the block because the name from creation depends on the language and
            // the driver is gone when the record is read.
            name = d->Name;
            d->setComIndex(5);
            TWriter w(b, 2000);
            d->writeToStream(w);
            // Puts what the writer still holds into b before it is rewound and read.
            w.FlushBuffer();
            d->writeToIni(ini, QStringLiteral("HW1"));
        }
        b.seek(0);
        auto e = instrumentTreiber(QString::fromLatin1(f.klasse));
        TReader r(b, 2000);
        e->readFromStream(r);
        EXPECT_EQ(e->Name, name);
        EXPECT_EQ(e->Modell(), f.modell);
        EXPECT_EQ(e->Multimeter()->KanalAnz(), f.kanaele);
        EXPECT_EQ(e->ComIndex(), 5);
        // Compared by address: the driver must hand out the port of the meter it holds now, not of
        // one it held before the record was read.
        EXPECT_EQ(e->getCate(), e->Multimeter()->Comm.get());

        // A third driver, so that its COM 5 can come from the ini only and not from the record.
        auto i = instrumentTreiber(QString::fromLatin1(f.klasse));
        i->readFromIni(ini, QStringLiteral("HW1"));
        EXPECT_EQ(i->ComIndex(), 5);
        EXPECT_EQ(i->getCate(), i->Multimeter()->Comm.get());
    }
}

// A new PCE driver reads the PCE-910 on a pty with its real timers: channels, text pin and
// error pin; silent, it shows the error and values 0 after two receive periods.
TEST(InstrumentTreiber, PCEDriverReadsThePCE910UntilItFallsSilent)
{
    const QChar trenner = DecimalSeparator;
    // The text pin writes its number with this global separator, and the expected 1234.500 mbar
    // has a point.
    DecimalSeparator = QLatin1Char('.');
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TPCEInterface d;
    d.setComIndex(3);
    d.SimStart();
    const int err = d.ErrorPinIndex(), txt = d.StringPinIndex();
    ASSERT_EQ(err, 2);
    ASSERT_EQ(txt, 3);
    // The instrument sends a frame every 300 ms, each a burst of its own.
    const QByteArray frame("\x02" "4186010001234" "5\r");
    QElapsedTimer takt;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The first pass finds the timer not started and sends at once; later passes send only
            // after 300 ms, however often waitUntil polls.
            if (!takt.isValid() || takt.elapsed() >= 300) {
                dev.send(frame);
                takt.start();
            }
            return d.getInput(err) == 0.0L;
        },
        10000));
    // The digits 00012345 with one decimal are 1234.5, as input 1 shows them; input 0 has the same
    // pressure in pascals, 1234.5 * 100 = 123450.
    EXPECT_NEAR(double(d.getInput(0)), 123450, 1e-6);
    EXPECT_NEAR(double(d.getInput(1)), 1234.5, 1e-9);
    EXPECT_EQ(d.getStringInput(txt), QStringLiteral("1234.500 mbar"));
    EXPECT_TRUE(dev.received().isEmpty()) << "the PCE-910 sends by itself";

    // Shortened only after a frame was read, so that the silent periods pass quickly. Frames were
    // sent from the first wait's lambda, so none follow now.
    d.Multimeter()->ReceiveTimer->setInterval(50);
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 5.0L; }, 10000));
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getStringInput(txt), QStringLiteral("Error"));
    d.SimStop();
    DecimalSeparator = trenner;
}

// A driver stored as PCE-T390 reads the four probes of an instrument that streamed into a full
// queue before its port was opened and goes on streaming, the port opened in mid-block.
TEST(InstrumentTreiber, PCEDriverReadsTheT390Stream)
{
    const QChar trenner = DecimalSeparator;
    DecimalSeparator = QLatin1Char('.');
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    // Sent before SimStart, and without the 0x02 or the CR of a block, so the reader has to get
    // past them with no bound to hold on to.
    dev.send(QByteArray(4200, 'x'));
    TPCEInterface d;
    d.Name = QStringLiteral("PCE-T390");
    // The name gives the model and the model installs the meter. This comes before SimStart, so
    // that the run starts with the T390's reader.
    d.SetModell(d.FindeModell(d.Name));
    ASSERT_NE(dynamic_cast<TPCE_T390*>(d.Multimeter()), nullptr);
    d.setComIndex(3);
    d.SimStart();
    // One probe's block of 16 bytes: seven bytes of head with the probe's digit third, eight
    // digits and the CR.
    const auto block = [](char probe, const QByteArray& ziffern) {
        return QByteArray("\x02" "4") + probe + "01" + '0' + '1' + ziffern + '\r';
    };
    const QByteArray zyklus = block('1', "00000215") + block('2', "00000050") + block('3', "00000100") + block('4', "00000200");
    // Cuts the seven bytes of head off the first block, so the stream starts at the digits of
    // probe 1.
    dev.send(zyklus.mid(7));
    ASSERT_TRUE(waitUntil(
        [&] {
            dev.send(zyklus);
            // With four channels, input 3 is the last probe and no longer the text pin, so the pin
            // indexes are asked for again. Waiting for probe 4 as well makes sure the whole cycle
            // was read: its block comes last.
            return d.getInput(d.ErrorPinIndex()) == 0.0L && d.getInput(3) > 0;
        },
        10000));
    EXPECT_NEAR(double(d.getInput(0)), 21.5, 1e-9);
    EXPECT_NEAR(double(d.getInput(3)), 20.0, 1e-9);
    EXPECT_EQ(d.getStringInput(d.StringPinIndex()), QString::fromUtf8("21.500;5.000;10.000;20.000;°C"));
    d.SimStop();
    DecimalSeparator = trenner;
}

// The balance is asked with ESC P CR LF and answers with its line; a line without a unit is
// not settled.
TEST(InstrumentTreiber, SartoriusAsksAndReadsTheBalance)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    // Guards antwort, which the device's callback reads while the test replaces it.
    std::mutex lock;
    QByteArray antwort = "-    12.34 g \r\n";
    const QByteArray anfrage = "\x1BP\r\n";
    // Answers only a complete query: bytes that cannot begin it give -1, a beginning such as ESC P
    // gives 0, and the whole query gives its length, 4.
    dev.onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
        if (!anfrage.startsWith(p.left(anfrage.size())))
            return -1;
        if (p.size() < anfrage.size())
            return 0;
        std::lock_guard g(lock);
        r = FakeDevice::Reply::whole(antwort);
        return int(anfrage.size());
    });
    TSartoriusInterface d;
    d.setComIndex(3);
    d.SimStart();
    // Input 1 is the settled pin: 5 for a line with a unit, 0 for one without. The error pin,
    // input 2, uses the same levels, there with 5 as the fault.
    ASSERT_TRUE(waitUntil([&] { return d.getInput(1) == 5.0L; }, 10000));
    EXPECT_NEAR(double(d.getInput(0)), -12.34, 1e-12);
    EXPECT_EQ(d.getInput(2), 0.0L);
    EXPECT_TRUE(dev.received().startsWith("\x1BP\r\n"));
    {
        std::lock_guard g(lock);
        antwort = "+    12.40   \r\n"; // not settled: no unit, the same layout
    }
    // The device speaks only when asked, so the new value shows that the driver repeats its query.
    // An unsettled line still updates the value.
    ASSERT_TRUE(waitUntil([&] { return d.getInput(1) == 0.0L; }, 10000));
    EXPECT_NEAR(double(d.getInput(0)), 12.4, 1e-12);
    d.SimStop();
}

} // namespace
