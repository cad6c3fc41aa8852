/*
 * Checks the BMC drivers from creation to a simulated run: names, ports and pins, the binary
 * record, the settings dialog, the project file and the messages of a run. The table bmcFaelle
 * holds what is expected of each class, and its class names are passed to the factory to create
 * the drivers. Settings go from the dialog into the driver, from there into the record and back
 * into a fresh driver. SprachIndex is global and decides the language of names and dialogs, so it
 * has to be set before a driver or dialog is built.
 */
#include "drivers/daq/bmc.h"

#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bthardware.h"
#include "core/lauf.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "hardware/treiberklassen.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/support/projektrundreise.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TIOInterface> bmcNeu(const char* klasse)
{
    return std::unique_ptr<TIOInterface>(TreiberKlassen().Create(QString::fromLatin1(klasse)));
}

// "R1-3 AO1" -> R1, R2, R3, AO1
QStringList bmcKurz(const char* liste)
{
    QStringList r;
    for (const QString& teil : QString::fromLatin1(liste).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Splits at the first digit: "A0-7" gives the head A and the numbers 0 to 7. A word
        // without digits, such as DOUT, is taken whole. An empty list gives no names, as for a
        // device without inputs.
        qsizetype ziffer = 0;
        while (ziffer < teil.size() && !teil[ziffer].isDigit())
            ++ziffer;
        const QString kopf = teil.left(ziffer);
        if (ziffer == teil.size()) {
            r << teil;
            continue;
        }
        const QStringList bereich = teil.mid(ziffer).split(QLatin1Char('-'));
        const int von = bereich[0].toInt(), bis = bereich.value(1, bereich[0]).toInt();
        for (int i = von; i <= bis; ++i)
            r << kopf + QString::number(i);
    }
    return r;
}

QStringList bmcNamen(TIOInterface& t, bool ausgaenge)
{
    QStringList r;
    // The index runs on across ports: TBMCMEMPIO has 12 outputs, A0 to A7 at 0 to 7 and C0 to C3
    // at 8 to 11.
    const int n = ausgaenge ? t.OutputAnz : t.InputAnz();
    for (int i = 0; i < n; ++i)
        r << (ausgaenge ? t.OutKurzName(i) : t.InKurzName(i));
    return r;
}

// One row per driver class. ausgaenge and eingaenge are in the short form that bmcKurz() expands.
struct BmcFall {
    const char* klasse;
    const char* name;
    const char* praefix;
    const char* bibo;
    const char* beschriftung;
    bool veraltet;
    const char* ausgaenge;
    const char* eingaenge;
    const char* ersterPort; // German
    const char* ersterPin;
};

// The row order matters: fuellen() and treiber() pick drivers by row, from 0 for TBMC_LIBADX to 8
// for TAD16f. A row put in between shifts them, and the reference casts then throw std::bad_cast.
const BmcFall bmcFaelle[] = {
    {"TBMC_LIBADX", "BMC-LIBADX V4", "LibadX-", "BMC\rLibadX", "BMC-LIBADX V4", false, "DOUT", "", "LibadX", "DOUT"},
    {"TBMC_AD25A", "BMC iM-AD25a", "iM-", "BMC\riM-AD25a", "BMC iM-AD25a", true, "D1-4", "An1-16", "AIN", "Anal. In1"},
    {"TBMCMEMPIO", "BMC meM-PIO", "meM-PIO-", "BMC\rmeM-PIO", "BMC meM-PIO", true, "A0-7 C0-3", "B0-7 C4-7",
     "Port A als Ausgang", "Port A - Bit 0"},
    {"TBMCUSBPIO", "BMC USB-PIO", "USB-PIO-", "BMC\rUSB-PIO", "BMC USB-PIO", true, "A0-7 C0-3", "B0-7 C4-7",
     "Port A als Ausgang", "Port A - Bit 0"},
    {"TBMC_PC20", "BMC-PC20", "PC20-", "BMC\rPC16/PC20", "BMC-PC16/PC20", true, "AO1-2", "An1-16 D1-32",
     "Analogeingänge", "Analog In1"},
    {"TBMCMEMADFO", "BMC meM-ADfo", "meM-ADfo-", "BMC\rmeM-ADfo", "BMC meM-ADfo", true, "R1-8 AO1", "D1-8 AI1-16",
     "Relais", "Relais 1"},
    {"TBMCMEMADDA", "BMC\rmeM-ADDA", "meM-ADDA-", "BMC\rmeM-ADDA", "BMC meM-ADDA", true, "AO1 DO1-4", "AI1-16 DI1-4",
     "Analogeingänge", "Analog IN1"},
    {"TBMC_USB_AD12", "BMC\rUSB-AD12", "USB-AD12-", "BMC\rUSB-AD12", "BMC USB-AD12", true, "AO1 DO1-4",
     "AI1-16 DI1-4", "Analogeingänge", "Analog IN1"},
    {"TAD16f", "USB-AD16f", "AD16f-", "BMC\rUSB-AD16f", "USB-AD16f", true, "AO0-1 DO0-3", "AI0-15 DI0-3",
     "Analog IN (AutoRange)", "AIn0"},
};

// Puts the language back to German before each test, since a test may leave it changed. warnungen
// belongs to the fixture, so each test collects its own list.
class BmcTest : public ::testing::Test {
protected:
    void SetUp() override { SprachIndex = 0; }
    usbtest::Warnungen warnungen;
};

TEST_F(BmcTest, EveryClassHasItsNamesPortsAndPins)
{
    for (const BmcFall& f : bmcFaelle) {
        SCOPED_TRACE(f.klasse);
        auto t = bmcNeu(f.klasse);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->ClassName(), QLatin1String(f.klasse));
        EXPECT_EQ(t->Name, QString::fromUtf8(f.name));
        EXPECT_EQ(t->Praefix(), QLatin1String(f.praefix));
        EXPECT_EQ(t->BiboName(), QLatin1String(f.bibo));
        EXPECT_EQ(t->Beschriftung(), QLatin1String(f.beschriftung));
        EXPECT_EQ(t->Veraltet, f.veraltet);
        EXPECT_EQ(bmcNamen(*t, true), bmcKurz(f.ausgaenge));
        EXPECT_EQ(bmcNamen(*t, false), bmcKurz(f.eingaenge));
        EXPECT_EQ(t->PortListe[0]->Name, QString::fromUtf8(f.ersterPort));
        EXPECT_EQ(t->PortListe[0]->PinListe[0]->Name, QString::fromUtf8(f.ersterPin));
    }
    // Ranges where the devices differ.
    EXPECT_EQ(bmcNeu("TAD16f")->PortListe[0]->PinListe[0]->LowValue, -10.0L);
    EXPECT_EQ(bmcNeu("TBMCMEMADDA")->PortListe[0]->PinListe[15]->LowValue, -5.0L);
    EXPECT_EQ(bmcNeu("TBMC_AD25A")->PortListe[0]->PinListe[0]->HighValue, 10.0L);
    EXPECT_EQ(bmcNeu("TBMC_LIBADX")->GetHelpContext(), 36019);
    // The drivers are built anew after each switch to get their names in that language. On the
    // PC20, ports 2 to 5 hold the digital inputs in groups of eight, so port 5 covers 25 to 32.
    SprachIndex = 1;
    EXPECT_EQ(bmcNeu("TBMCMEMADFO")->PortListe[0]->PinListe[7]->Name, QStringLiteral("Relay 8"));
    EXPECT_EQ(bmcNeu("TBMC_PC20")->PortListe[5]->Name, QStringLiteral("Digital 25..32"));
    SprachIndex = 2;
    EXPECT_EQ(bmcNeu("TBMC_PC20")->PortListe[2]->PinListe[0]->Name, QStringLiteral("Digitale 1"));
}

// Each function has its pin; a record brings it back with the user's pin settings, byte for byte.
TEST_F(BmcTest, EachLibadxFunctionKeepsItsPinThroughTheRecord)
{
    // DINLINE and DOUTLINE have the same pins as DIN and DOUT, so the pin alone can't tell the
    // functions apart; fLibFunction is compared for that reason.
    struct Fall {
        int32_t funktion;
        const char* pin;
        TPinDirection richtung;
        TPinType typ;
    } faelle[] = {
        {AIN, "AIN", pdInput, ptAnalogue},   {AOUT, "AOUT", pdOutput, ptAnalogue}, {DIN, "DIN", pdInput, ptDigital},
        {DOUT, "DOUT", pdOutput, ptDigital}, {DINLINE, "DIN", pdInput, ptDigital}, {DOUTLINE, "DOUT", pdOutput, ptDigital},
        {DDIR, "DIR", pdOutput, ptDigital},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.funktion);
        TBMC_LIBADX quelle;
        quelle.OpenString = QStringLiteral("im:192.168.0.7");
        // Must come before the pin is set up, because changing the function makes a new pin and
        // would lose the settings.
        quelle.SetLibFunction(f.funktion);
        quelle.Channel = 3;
        quelle.Range = -2;
        TPin& gesetzt = *quelle.PortListe[0]->PinListe[0];
        gesetzt.HighValue = 10.0L; // what the user set in the pin dialog
        gesetzt.Gain = 2.5L;
        gesetzt.Options[3] = 42;
        quelle.getPinListe();
        const QByteArray daten = ComRecordBytes(quelle);
        TBMC_LIBADX t; // created with DOUT
        ComRecordLesen(t, daten);
        ASSERT_EQ(t.PortListe[0]->PinListe.size(), 1u);
        const TPin& pin = *t.PortListe[0]->PinListe[0];
        EXPECT_EQ(pin.HighValue, 10.0L);
        EXPECT_EQ(pin.Gain, 2.5L);
        EXPECT_EQ(pin.Options[3], 42);
        EXPECT_EQ(pin.Name, QLatin1String(f.pin));
        EXPECT_EQ(pin.KurzName, QLatin1String(f.pin));
        EXPECT_EQ(pin.Direction, f.richtung);
        EXPECT_EQ(pin.PinType, f.typ);
        EXPECT_EQ(t.OutputAnz, f.richtung == pdOutput ? 1 : 0);
        EXPECT_EQ(t.fLibFunction, f.funktion);
        EXPECT_EQ(t.OpenString, QStringLiteral("im:192.168.0.7"));
        EXPECT_EQ(t.Channel, 3);
        EXPECT_EQ(t.Range, -2);
        // Writing the driver again must give the same bytes, which also covers fields not compared
        // above.
        EXPECT_EQ(ComRecordBytes(t), daten);
    }
}

// Bytes of a record with one field replaced: `alt` is looked for after the base record.
QByteArray bmcErsetzt(QByteArray daten, const QByteArray& alt, const QByteArray& neu)
{
    // A missing pattern is reported here, so a case can't pass unnoticed on an undamaged record.
    const qsizetype i = daten.lastIndexOf(alt);
    EXPECT_GE(i, 0);
    return daten.replace(i, alt.size(), neu);
}

QByteArray bmcInt(int32_t v)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    // The real writer is used, so the patterns follow its integer format. It buffers, so
    // FlushBuffer() is needed before the bytes are returned.
    TWriter w(buf, 64);
    w.WriteInteger(v);
    w.FlushBuffer();
    return b;
}

TEST_F(BmcTest, DamagedRecordsAreRefusedNamingTheClass)
{
    TBMC_LIBADX libadx;
    libadx.OpenString = QStringLiteral("usbbase");
    // An unusual channel number makes the pair of function and channel easy to find; the function
    // value alone could match elsewhere.
    libadx.Channel = 77;
    const QByteArray gut = ComRecordBytes(libadx);
    TBMC_AD25A ad25a;
    TBMCMEMPIO pio;
    TBMC_PC20 pc20;
    TAD16f ad16f;
    ad16f.OpenString = QStringLiteral("usb1");
    // Each case spoils one spot of a good record. The text is cut after 3 of its 7 letters while
    // the stored length still says 7. 0x18A has the same low byte as the valid 0x8A, so a reader
    // that cuts the value to a byte would miss it. The jumper range is found by the byte 9 that
    // follows it; 4 is refused, while 3 is valid.
    struct Fall {
        const char* was;
        TIOInterface* t;
        QByteArray daten;
    } faelle[] = {
        {"function beyond the table", &libadx, bmcErsetzt(gut, bmcInt(DOUT) + bmcInt(77), bmcInt(7) + bmcInt(77))},
        {"negative function", &libadx, bmcErsetzt(gut, bmcInt(DOUT) + bmcInt(77), bmcInt(-1) + bmcInt(77))},
        {"string length beyond the stream", &libadx, gut.left(gut.lastIndexOf("usbbase") + 3)},
        {"record cut short", &libadx, gut.left(gut.size() - 1)},
        {"range index beyond the table", &ad25a, bmcErsetzt(ComRecordBytes(ad25a), bmcInt(1), bmcInt(2))},
        {"control byte beyond a byte", &pio, bmcErsetzt(ComRecordBytes(pio), bmcInt(0x8A), bmcInt(0x18A))},
        {"jumper range beyond the table", &pc20,
         bmcErsetzt(ComRecordBytes(pc20), bmcInt(0) + QByteArray(1, char(9)), bmcInt(4) + QByteArray(1, char(9)))},
        {"device name beyond the stream", &ad16f, ComRecordBytes(ad16f).chopped(2)},
    };
    for (Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        auto neu = bmcNeu(f.t->ClassName().toLatin1().constData());
        try {
            // Must throw EReadError. Returning normally is a failure, and so is an exception of
            // another type, which isn't caught here.
            ComRecordLesen(*neu, f.daten);
            ADD_FAILURE() << "read on";
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.message().startsWith(f.t->ClassName() + QLatin1Char(':'))) << e.message().toStdString();
        }
    }
}

TEST_F(BmcTest, DialogShowsTheNoticeAndStoresItsRows)
{
    auto adda = bmcNeu("TBMCMEMADDA");
    {
        // Set before the dialog is built, because rows are looked up by their translated names.
        SprachIndex = 1;
        usbtest::Dialog d(*adda);
        ASSERT_GE(d.namen().size(), 2);
        EXPECT_EQ(d.namen()[0], QStringLiteral("This device is not supported on this system."));
        auto* geraet = d.zeile<TEditProp>(QStringLiteral("Device [hex]"));
        ASSERT_TRUE(geraet) << d.namen().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(geraet->Text(), QStringLiteral("0000"));
        geraet->SetText(QStringLiteral("12aB"));
        d.schliessen(true);
    }
    EXPECT_EQ(adda->BasisAdresse, 0x12AB);
    auto kopie = bmcNeu("TBMCMEMADDA");
    ComRecordLesen(*kopie, ComRecordBytes(*adda));
    EXPECT_EQ(kopie->BasisAdresse, 0x12AB);

    SprachIndex = 0;
    TBMCMEMPIO pio;
    {
        usbtest::Dialog d(pio);
        EXPECT_EQ(d.namen()[0], QStringLiteral("Dieses Gerät wird unter Linux nicht unterstützt."));
        auto* a = d.zeile<TComboProp>(QStringLiteral("Port A"));
        auto* cl = d.zeile<TComboProp>(QStringLiteral("Port CL"));
        ASSERT_TRUE(a && cl);
        EXPECT_EQ(a->ItemIndex(), 1); // output
        a->SetItemIndex(0);
        EXPECT_EQ(pio.PortListe[0]->Name, QStringLiteral("Port A als Eingang")); // at once, for the pin editor
        cl->SetItemIndex(0);
        d.schliessen(true);
    }
    // The driver starts with 0x8A: A and CL are outputs, B (0x02) and CH (0x08) inputs. Turning A
    // and CL into inputs adds 0x10 and 0x01, which gives 0x9B.
    EXPECT_EQ(pio.SteuerReg, 0x80 | 0x10 | 0x02 | 0x01 | 0x08);
    {
        // A direction changed and cancelled: the stored directions come back.
        usbtest::Dialog d(pio);
        d.zeile<TComboProp>(QStringLiteral("Port B"))->SetItemIndex(1);
        EXPECT_EQ(pio.PortListe[1]->Name, QStringLiteral("Port B als Ausgang"));
        d.schliessen(false);
        // Port names change as soon as a row is switched, so after a cancel they still show the
        // discarded direction until this call sets them back.
        pio.RestorePinNamen();
    }
    EXPECT_EQ(pio.PortListe[1]->Name, QStringLiteral("Port B als Eingang"));
    EXPECT_EQ(pio.PortListe[0]->Name, QStringLiteral("Port A als Eingang"));
    EXPECT_EQ(pio.OutputAnz, 0);

    SprachIndex = 2;
    TBMC_LIBADX libadx;
    {
        usbtest::Dialog d(libadx);
        EXPECT_EQ(d.namen()[0], QStringLiteral("Cet appareil n´est pas pris en charge sur ce système."));
        d.zeile<TEditProp>(QStringLiteral("Open"))->SetText(QStringLiteral("im:10.1.1.1"));
        d.zeile<TComboProp>(QStringLiteral("Function"))->SetItemIndex(AIN);
        d.zeile<TEditProp>(QStringLiteral("Index"))->SetText(QStringLiteral(" 5"));
        // Not a number, unlike the 5 with a leading blank above, which is accepted. Range stays 0
        // with exactly one warning, and the other rows are stored all the same.
        d.zeile<TEditProp>(QStringLiteral("Range/Line"))->SetText(QStringLiteral("x"));
        d.schliessen(true);
    }
    EXPECT_EQ(libadx.OpenString, QStringLiteral("im:10.1.1.1"));
    EXPECT_EQ(libadx.PortListe[0]->PinListe[0]->Name, QStringLiteral("AIN"));
    EXPECT_EQ(libadx.Channel, 5);
    EXPECT_EQ(libadx.Range, 0); // not a whole number: kept, and said
    EXPECT_EQ(warnungen.liste.size(), 1);
    SprachIndex = 0;
}

// OK with the same function keeps the pin the user set up; another function makes it anew.
TEST_F(BmcTest, LibadxOkKeepsThePinSettings)
{
    TBMC_LIBADX libadx;
    libadx.SetLibFunction(AIN);
    const auto einrichten = [&] {
        TPin& pin = *libadx.PortListe[0]->PinListe[0];
        pin.HighValue = 10.0L;
        pin.Gain = 2.5L;
        pin.Options[3] = 42;
    };
    einrichten();
    // The order matters. The first pass leaves the function unchanged and must keep the settings;
    // the second still finds them and switches to DIN, which gives a new pin with 5, 1 and 0.
    for (const int32_t funktion : {int32_t(AIN), int32_t(DIN)}) {
        {
            usbtest::Dialog d(libadx);
            d.zeile<TComboProp>(QStringLiteral("Function"))->SetItemIndex(funktion);
            d.schliessen(true);
        }
        const TPin& pin = *libadx.PortListe[0]->PinListe[0];
        const bool behalten = funktion == AIN;
        EXPECT_EQ(pin.Name, QLatin1String(behalten ? "AIN" : "DIN"));
        EXPECT_EQ(pin.HighValue, behalten ? 10.0L : 5.0L) << funktion;
        EXPECT_EQ(pin.Gain, behalten ? 2.5L : 1.0L) << funktion;
        EXPECT_EQ(pin.Options[3], behalten ? 42 : 0) << funktion;
    }
}

TEST_F(BmcTest, PC20StoresItsGroupsAfterTheRange)
{
    TBMC_PC20 pc20;
    {
        usbtest::Dialog d(pc20);
        auto* karte = d.zeile<TEditProp>(QStringLiteral("Gerät"));
        ASSERT_TRUE(karte);
        // Unlike the hexadecimal field of TBMCMEMADDA, 12 stays 12 and doesn't become 0x12, which
        // is 18.
        karte->SetText(QStringLiteral("12")); // decimal
        d.zeile<TComboProp>(QStringLiteral("Bereich [Jumper]"))->SetItemIndex(3);
        d.zeile<TComboProp>(QStringLiteral("Digital [09..16]"))->SetItemIndex(1);
        d.zeile<TComboProp>(QStringLiteral("Digital [25..32]"))->SetItemIndex(1);
        d.schliessen(true);
    }
    EXPECT_EQ(pc20.BasisAdresse, 12);
    const QByteArray daten = ComRecordBytes(pc20);
    // The record ends with the range and one byte per group of eight pins, 09 for inputs and 08
    // for outputs. The second and fourth groups were switched, hence 09 08 09 08. With the two
    // analogue outputs that makes 2 + 16 outputs.
    EXPECT_TRUE(daten.endsWith(bmcInt(3) + QByteArray::fromHex("09080908"))) << daten.right(8).toHex().toStdString();
    TBMC_PC20 kopie;
    ComRecordLesen(kopie, daten);
    EXPECT_EQ(kopie.ADSpannung, 3);
    EXPECT_EQ(kopie.OutputAnz, 2 + 16);
    EXPECT_EQ(ComRecordBytes(kopie), daten);
}

class BmcProjektTest : public BmcTest {
protected:
    // Every BMC class in one circuit, each with settings of its own.
    void fuellen(TProjekt& p)
    {
        std::vector<std::unique_ptr<TIOInterface>> t;
        for (const BmcFall& f : bmcFaelle)
            t.push_back(bmcNeu(f.klasse));
        auto& l = dynamic_cast<TBMC_LIBADX&>(*t[0]);
        l.OpenString = QStringLiteral("im:10.0.0.9");
        l.SetLibFunction(AIN);
        l.Channel = 4;
        auto& ad25 = dynamic_cast<TBMC_AD25A&>(*t[1]);
        ad25.IPString = QStringLiteral("10.0.0.25");
        ad25.ADSpannung = 0;
        // 0x98 is 0x80 + 0x10 + 0x08: A and CH are inputs, B and CL outputs. A new driver has B as
        // an input, so the port name shows after loading whether the value was kept.
        dynamic_cast<TBMCMEMPIO&>(*t[2]).SetSteuerReg(0x98);
        dynamic_cast<TBMC_PC20&>(*t[4]).ADSpannung = 2;
        t[6]->BasisAdresse = 0x0102;
        dynamic_cast<TAD16f&>(*t[8]).OpenString = QStringLiteral("usbbase");
        // Gives the drivers away and leaves empty pointers in t, so the settings have to be made
        // before this loop.
        for (auto& d : t) {
            auto* hw = new TBTHardware();
            hw->SetzeTreiber(std::move(d));
            p.Haupt().BauteilAufnehmen(hw);
        }
    }
    // Finds the driver by the class name of row i, which works because each class occurs once on
    // the board. Components without a driver are skipped. A missing class throws, as there is no
    // reference to return. T may be TIOInterface where a base member is enough.
    template <class T> static T& treiber(TProjekt& p, size_t i)
    {
        const QString klasse = QString::fromLatin1(bmcFaelle[i].klasse);
        for (TBauteil* b : p.Haupt().BauteilListe)
            if (auto* hw = dynamic_cast<TBTHardware*>(b); hw && hw->Hardware && hw->Hardware->ClassName() == klasse)
                return dynamic_cast<T&>(*hw->Hardware);
        throw std::logic_error("no driver");
    }
    QTemporaryDir dir;
};

TEST_F(BmcProjektTest, AProjectWithEveryClassSavesBackByteForByte)
{
    const QString a = dir.filePath(QStringLiteral("BMC.PRJ")), b = dir.filePath(QStringLiteral("BMC2.PRJ"));
    {
        // This project is gone before the file is read, so the values compared below have to come
        // from the file.
        TProjekt p;
        fuellen(p);
        QString fehler;
        ASSERT_TRUE(p.Speichern(a, &fehler)) << fehler.toStdString();
    }
    TProjekt p;
    ProjektRundreise(p, a, b);
    // A fatal failure inside ProjektRundreise() ends that function but not this test, which would
    // then ask for drivers that may not have been loaded.
    if (HasFatalFailure())
        return;

    EXPECT_EQ(treiber<TBMC_LIBADX>(p, 0).OpenString, QStringLiteral("im:10.0.0.9"));
    EXPECT_EQ(treiber<TBMC_LIBADX>(p, 0).InKurzName(0), QStringLiteral("AIN"));
    EXPECT_EQ(treiber<TBMC_AD25A>(p, 1).IPString, QStringLiteral("10.0.0.25"));
    EXPECT_EQ(treiber<TBMC_AD25A>(p, 1).ADSpannung, 0);
    EXPECT_EQ(treiber<TBMCMEMPIO>(p, 2).SteuerReg, 0x98);
    EXPECT_EQ(treiber<TBMCMEMPIO>(p, 2).PortListe[1]->Name, QStringLiteral("Port B als Ausgang"));
    EXPECT_EQ(treiber<TBMC_PC20>(p, 4).ADSpannung, 2);
    EXPECT_EQ(treiber<TIOInterface>(p, 6).BasisAdresse, 0x0102);
    EXPECT_EQ(treiber<TAD16f>(p, 8).OpenString, QStringLiteral("usbbase"));
}

TEST_F(BmcProjektTest, ARunSaysOncePerDriverAndChangesNoPin)
{
    TProjekt p;
    fuellen(p);
    auto& adfo = treiber<TIOInterface>(p, 5);
    // AI1 is input 8, behind the digital inputs D1 to D8 at 0 to 7; getInput(8) reads it back
    // after both runs.
    adfo.PortListe[2]->PinListe[0]->SetStatus(1.25L); // AI1, as the last run left it
    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false);
    // Two runs of five steps. One message per driver and run gives 9 after the first and 18 after
    // the second, while one per step would already give 45 in the first.
    for (int lauf_nr = 1; lauf_nr <= 2; ++lauf_nr) {
        ASSERT_TRUE(lauf.Vorbereiten()) << lauf.Fehler().toStdString();
        lauf.Starten(QString());
        for (int i = 0; i < 5; ++i)
            lauf.SimTakt();
        ASSERT_TRUE(lauf.Stoppen(QString()));
        EXPECT_EQ(warnungen.liste.size(), std::size(bmcFaelle) * size_t(lauf_nr));
    }
    // The text begins with Beschriftung(), not with Name, which has a carriage return after BMC
    // for this class.
    EXPECT_TRUE(warnungen.liste.contains(
        QStringLiteral("BMC meM-ADDA | Dieses Gerät wird unter Linux nicht unterstützt.")));
    EXPECT_EQ(adfo.getInput(8), 1.25L);
    for (size_t i = 0; i < std::size(bmcFaelle); ++i)
        EXPECT_FALSE(treiber<TIOInterface>(p, i).SimGestartet);
}

} // namespace
