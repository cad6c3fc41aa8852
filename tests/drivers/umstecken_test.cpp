// A module that is only written, unplugged and plugged back in while the circuit holds its
// outputs, comes back at its power-up state: nothing changes, so nothing would be sent, and only
// a call on it could show that it was gone. After its return the module must have every output
// the circuit holds: the same state calls as after the run's start reach the device again.
// One row per output-only driver whose transport sees a device come back, each on its stand-in:
// the D2XX stand-in and the IO-Warrior library's kill the handles of before a replug, as the
// real ones do; the HID stand-in does the same; the CH341 modules' libraries fail while the
// module is away. Modules that answer questions (the UIO88, the CSI 8, the Top16) have rows of a
// module that falls silent behind a chip that stays open, its outputs reset, and answers again:
// no call fails, only the answers tell. On the Top16 it is another driver's questions that tell
// (the output driver asks nothing while its output holds).

#include "drivers/modules/relvo9.h"
#include "drivers/usb/ch341.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdi.h"
#include "drivers/usb/ftdimodule.h"
#include "drivers/usb/iowarrior.h"
#include "drivers/usb/oak.h"
#include "hardware/iointerface.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/vendorlib.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/hidstandin.h"
#include "tests/support/schreitendeuhr.h"
#include "tests/support/standin.h"

#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace umsteckentest {

using standin::hub;

class UmsteckenTest;

struct Zeile {
    const char* name;
    const char* klasse;
    std::function<void(UmsteckenTest&, TIOInterface&)> einrichten;
    std::function<void(UmsteckenTest&)> abziehen, einstecken;
    // The calls that carried the module's state since the records were last cleared.
    std::function<QStringList(UmsteckenTest&)> zustand;
    // How long the module has after its return to get them: a Top16 driver asked again holds the
    // module for the late replies of its asks before another driver has its turn.
    int zurueckMs = 6000;
};

void PrintTo(const Zeile& z, std::ostream* os) { *os << z.name; }

class UmsteckenTest : public ::testing::TestWithParam<Zeile> {
public:
    void TearDown() override
    {
        if (neben)
            neben->SimStop();
        neben.reset();
        treiber.reset();
        for (platform::VendorLibrary* lib : bindungen) {
            lib->unload();
            lib->setPath(QString());
        }
        FtdiDeviceList.clear();
        FtdiDeviceCount = 0;
        hub().reset();
    }

    void binden(platform::VendorLibrary& lib, const char* pfad)
    {
        lib.unload();
        lib.setPath(QString::fromUtf8(pfad));
        bindungen.push_back(&lib);
    }
    // Steps every 10 ms for `ms` of the test's clock.
    void laufen(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            uhr.clock.advanceMs(10);
            for (TIOInterface* d : {treiber.get(), neben.get()}) {
                if (!d)
                    continue;
                const TIOInterface::TSchritt schritt(*d);
                if (schritt)
                    d->MachEsJetzt();
            }
        }
    }
    void leeren()
    {
        hub().clearCalls();
        if (oak)
            oak->clearRecords();
    }
    // The calls of `eintrag` that went through.
    static QStringList aufrufe(const char* eintrag)
    {
        QStringList r;
        for (const QString& c : hub().callsOf(QString::fromLatin1(eintrag)))
            if (!c.endsWith(QStringLiteral("=fail")))
                r << c;
        return r;
    }
    void ch341Ergebnisse(int wert)
    {
        for (const char* e : {"CH341OpenDevice", "CH341SetOutput", "CH341Set_D5_D0", "CH341BitStreamSPI"})
            hub().setResult(QString::fromLatin1(e), wert);
    }

    SchreitendeUhr uhr{1000}; // a microsecond a reading: a driver's wait on the clock ends too
    usbtest::Warnungen warnungen;
    hidkit::HidStandIn hid;
    hidkit::FakeHid* oak = nullptr;
    std::unique_ptr<TIOInterface> treiber;
    std::unique_ptr<TIOInterface> neben; // another driver on the same module, stepped alongside
    std::vector<platform::VendorLibrary*> bindungen;
    int replugs = 0;
    bool stumm = false; // the module behind the D2XX chip answers nothing
};

// The D2XX modules: found by their description, unplugged and back under a new handle life.
void ftdi(UmsteckenTest& u, TIOInterface& t, const char* geraet)
{
    for (platform::VendorLibrary* lib : {&FtdiBibliothek(), &FtdiBasicBibliothek(), &Uio88Bibliothek()})
        u.binden(*lib, TESSEL_STANDIN_FTD2XX);
    hub().setData(QStringLiteral("devices"), geraet);
    t.BasisAdresse = 1;
}
void ftdiAb(UmsteckenTest&) { hub().setResult(QStringLiteral("unplugged"), 1); }
void ftdiEin(UmsteckenTest& u)
{
    hub().setResult(QStringLiteral("unplugged"), 0);
    hub().setResult(QStringLiteral("replugs"), ++u.replugs);
}

// A module behind the D2XX chip that, while it is not silent, answers its input question `frage`
// with `antwort` and anything else with `quittung` (none: nothing); the chip's calls go through
// either way.
void ftdiAntwortet(UmsteckenTest& u, TIOInterface& t, const char* geraet, QByteArray frage, QByteArray antwort,
                   QByteArray quittung = {})
{
    ftdi(u, t, geraet);
    hub().setData(QStringLiteral("serials"), "UIO-1");
    hub().setResponder([&u, frage, antwort, quittung](const QString& call) {
        if (u.stumm || !call.startsWith(QStringLiteral("FT_Write(1000,")) || call.endsWith(QStringLiteral("=fail")))
            return;
        const bool gefragt = QByteArray::fromHex(call.section(QLatin1Char(','), 2).chopped(1).toLatin1()) == frage;
        if (const QByteArray& a = gefragt ? antwort : quittung; !a.isEmpty())
            hub().push(QStringLiteral("rx.1000"), a);
    });
}
void verstummen(UmsteckenTest& u) { u.stumm = true; }
void antworten(UmsteckenTest& u) { u.stumm = false; }
// The writes on the module that begin with `kopf` (its output command), in hex.
QStringList schreibenMit(const QByteArray& kopf)
{
    QStringList r;
    for (const QString& c : UmsteckenTest::aufrufe("FT_Write"))
        if (const QByteArray b = QByteArray::fromHex(c.section(QLatin1Char(','), 2).chopped(1).toLatin1()); b.startsWith(kopf))
            r << QString::fromLatin1(b.toHex());
    return r;
}

void iowarrior(UmsteckenTest& u, TIOInterface& t, int produkt)
{
    u.binden(IowKitBibliothek(), TESSEL_STANDIN_IOWKIT);
    hub().setResult(QStringLiteral("IowKitGetProductId"), produkt);
    t.BasisAdresse = 1;
}
void iowAb(UmsteckenTest&) { hub().setResult(QStringLiteral("IowKitGetNumDevs"), 0); }
void iowEin(UmsteckenTest& u)
{
    hub().setResult(QStringLiteral("IowKitGetNumDevs"), 1);
    hub().setResult(QStringLiteral("replugs"), ++u.replugs);
}

// clang-format off
const Zeile zeilen[] = {
    {"Super4", "TSuper4Rel", [](UmsteckenTest& u, TIOInterface& t) { ftdi(u, t, "TCTEC USB RELAY"); },
     ftdiAb, ftdiEin, [](UmsteckenTest&) { return UmsteckenTest::aufrufe("FT_Write"); }},
    {"UDA7", "TUDA7", [](UmsteckenTest& u, TIOInterface& t) { ftdi(u, t, "ELV USB-DA-Wandler"); },
     ftdiAb, ftdiEin, [](UmsteckenTest&) { return UmsteckenTest::aufrufe("FT_Write"); }},
    {"OakRelais", "TOak_Relais",
     [](UmsteckenTest& u, TIOInterface& t) {
         u.oak = &u.hid.add("/dev/hidraw13", THID_OAK::VID, 13, QStringLiteral("Oak"));
         static_cast<THID_OAK&>(t).WantedDevice.DeviceIndex = 1;
     },
     [](UmsteckenTest& u) { u.oak->unplug(); }, [](UmsteckenTest& u) { u.oak->plug("/dev/hidraw13"); },
     [](UmsteckenTest& u) {
         QStringList r;
         for (const QByteArray& b : u.oak->written())
             r << QString::fromLatin1(b.toHex());
         return r;
     }},
    {"Relvo9", "TRelvo9", [](UmsteckenTest& u, TIOInterface&) { u.binden(Relvo9Bibliothek(), TESSEL_STANDIN_RELVO9); },
     [](UmsteckenTest& u) { u.ch341Ergebnisse(0); }, [](UmsteckenTest& u) { u.ch341Ergebnisse(1); },
     [](UmsteckenTest&) { return UmsteckenTest::aufrufe("CH341SetOutput"); }},
    {"QuirbaDAC", "TQUIRBA_DAC", [](UmsteckenTest& u, TIOInterface&) { u.binden(Ch341Bibliothek(), TESSEL_STANDIN_CH341); },
     [](UmsteckenTest& u) { u.ch341Ergebnisse(0); }, [](UmsteckenTest& u) { u.ch341Ergebnisse(1); },
     [](UmsteckenTest&) { return UmsteckenTest::aufrufe("CH341BitStreamSPI"); }},
    {"QuirbaLumbo", "TQUIRBA_Lumbo", [](UmsteckenTest& u, TIOInterface&) { u.binden(Ch341Bibliothek(), TESSEL_STANDIN_CH341); },
     [](UmsteckenTest& u) { u.ch341Ergebnisse(0); }, [](UmsteckenTest& u) { u.ch341Ergebnisse(1); },
     [](UmsteckenTest&) { return UmsteckenTest::aufrufe("CH341SetOutput"); }},
    {"Warrior24", "TWarrior", [](UmsteckenTest& u, TIOInterface& t) { iowarrior(u, t, 0x1500); }, iowAb, iowEin,
     [](UmsteckenTest&) { return UmsteckenTest::aufrufe("IowKitWrite"); }},
    {"Warrior100DAC", "TWarrior100_dac", [](UmsteckenTest& u, TIOInterface& t) { iowarrior(u, t, 0x1506); }, iowAb, iowEin,
     [](UmsteckenTest&) { return UmsteckenTest::aufrufe("IowKitWrite"); }},
    {"Warrior100PWM", "TWarrior100_pwm", [](UmsteckenTest& u, TIOInterface& t) { iowarrior(u, t, 0x1506); }, iowAb, iowEin,
     [](UmsteckenTest&) { return UmsteckenTest::aufrufe("IowKitWrite"); }},
    {"UIO88_silent", "TUIO88",
     [](UmsteckenTest& u, TIOInterface& t) {
         ftdiAntwortet(u, t, "ELV USB-I/O-Interface", QByteArray::fromHex("024903"), QByteArray::fromHex("02495a03"));
     },
     verstummen, antworten, [](UmsteckenTest&) { return schreibenMit(QByteArray::fromHex("026f")); }},
    {"CSI8_silent", "TELV_CSI8",
     [](UmsteckenTest& u, TIOInterface& t) {
         ftdiAntwortet(u, t, "ELV CSI 8", QByteArray::fromHex("01444504"), QByteArray::fromHex("101404"),
                       QByteArray::fromHex("04"));
     },
     verstummen, antworten, [](UmsteckenTest&) { return schreibenMit(QByteArray::fromHex("0141")); }},
    {"Top16_silent", "TTop16",
     [](UmsteckenTest& u, TIOInterface& t) {
         ftdiAntwortet(u, t, "TCTEC TOP16DIO", "#0000\r", "!0300\r", "!0000\r");
         static_cast<TTop16&>(t).SetRequestType(rqDOUT);
         auto din = std::make_unique<TTop16>(); // the module's inputs, asked all the time
         din->BasisAdresse = 1;
         din->SimStart();
         u.neben = std::move(din);
     },
     verstummen, antworten,
     [](UmsteckenTest&) {
         QStringList r;
         for (const QString& w : schreibenMit("#"))
             if (w != QString::fromLatin1(QByteArray("#0000\r").toHex()))
                 r << w;
         return r;
     },
     int(TTop16::SpaetMs) + 3000},
};
// clang-format on

TEST_P(UmsteckenTest, AModuleBackFromAReplugGetsEveryOutputTheCircuitHolds)
{
    const Zeile& z = GetParam();
    hub().reset();
    treiber.reset(TreiberKlassen().Create(QString::fromLatin1(z.klasse)));
    ASSERT_TRUE(treiber) << z.klasse;
    z.einrichten(*this, *treiber);
    // Steady outputs across each pin's range, none at a switching threshold.
    const long double anteile[] = {0.0L, 0.8L, 0.3L, 1.0L, 0.6L};
    for (int i = 0; i < treiber->OutputAnz; ++i) {
        treiber->setOutputAngeschlossen(i, true);
        const long double hoch = treiber->PinListe[size_t(i)]->HighValue;
        const long double tief = treiber->PinListe[size_t(i)]->LowValue;
        treiber->setOutput(i, tief + (hoch - tief) * anteile[i % 5]);
    }
    treiber->SimPrepare();
    treiber->SimStart();
    for (auto& p : treiber->PortListe)
        p->OnSleeping = [this] { uhr.clock.advanceMs(1); };
    treiber->OnSleeping = [this] { uhr.clock.advanceMs(1); };
    laufen(3000);
    const QStringList anfang = z.zustand(*this);
    ASSERT_FALSE(anfang.isEmpty()) << "the run's start sends the outputs";

    z.abziehen(*this);
    laufen(3000);
    z.einstecken(*this);
    leeren();
    laufen(z.zurueckMs);
    const QStringList nachher = z.zustand(*this);
    const QSet<QString> zurueck(nachher.begin(), nachher.end());
    for (const QString& a : anfang)
        EXPECT_TRUE(zurueck.contains(a)) << a.toStdString() << " is not on the module again; after the return: "
                                         << nachher.join(u' ').toStdString();
    // The last state the module got is the circuit's.
    ASSERT_FALSE(nachher.isEmpty());
    EXPECT_TRUE(QSet<QString>(anfang.begin(), anfang.end()).contains(nachher.last())) << nachher.last().toStdString();
    treiber->SimStop();
}

INSTANTIATE_TEST_SUITE_P(Module, UmsteckenTest, ::testing::ValuesIn(zeilen),
                         [](const ::testing::TestParamInfo<Zeile>& info) { return std::string(info.param.name); });

} // namespace umsteckentest
