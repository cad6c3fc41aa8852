#include "drivers/daq/meport.h"

#include "base/propdialog.h"
#include "platform/inifile.h"
#include "tests/drivers/daq/meilhaus_testhelper.h"

using standin::hub;

namespace {

class MePortTest : public metest::MeTest {
protected:
    TMEPortTreiber& port(const char* klasse, QChar buchstabe, bool ausgang)
    {
        auto& t = neu<TMEPortTreiber>(klasse);
        t.PortInt = int(QByteArray("ABCDEF").indexOf(char(buchstabe.unicode())));
        t.DirInt = ausgang ? 1 : 0;
        t.setKonfigData();
        return t;
    }
};

// Every letter of a card reaches its library port number; an ME-1400's port E is port 9.
TEST_F(MePortTest, LettersAndPortNumbers)
{
    const struct {
        const char* klasse;
        QChar buchstabe;
        const char* richtung;
    } faelle[] = {
        {"TME1400", u'E', "me1400DIOSetPortDirection(0,9,0)"},
        {"TME1400", u'D', "me1400DIOSetPortDirection(0,8,0)"},
        {"TME1000", u'D', "me1000DIOSetPortDirection(0,3,0)"},
    };
    for (const auto& f : faelle) {
        port(f.klasse, f.buchstabe, false);
        start(false);
        EXPECT_EQ(aufrufe(QStringLiteral("me")), QStringList({QString::fromLatin1(f.richtung)}));
        hub().clearCalls();
        stop();
    }
    EXPECT_EQ(treiber->PortListe[0]->Name, QStringLiteral("ME-1000 Port D"));
    EXPECT_EQ(treiber->InputAnz(), 32);
}

// ME-1400 and ME-1000 outputs are written in the first step of every run, whatever they hold.
TEST_F(MePortTest, OutputsAreWrittenInTheFirstStepOfEveryRun)
{
    for (const char* klasse : {"TME1400", "TME1000"}) {
        port(klasse, u'B', true);
        for (int lauf = 0; lauf < 2; ++lauf) {
            start();
            schritt();
            schritt();
            EXPECT_EQ(aufrufe(QStringLiteral("me")).size(), 1) << klasse << lauf;
            EXPECT_TRUE(aufrufe(QStringLiteral("me")).value(0).endsWith(QStringLiteral("(0,1,0)"))) << klasse;
            stop();
        }
    }
    setze(QStringLiteral("B31"), 5.0L);
    start();
    schritt();
    EXPECT_EQ(aufrufe(QStringLiteral("me")), QStringList({"me1000DOSetLong(0,1,2147483648)"}));
}

TEST_F(MePortTest, InputsTakeTheirBitsAndNegativeMe8100WordsAreDropped)
{
    port("TME1400", u'C', false);
    hub().setResult(QStringLiteral("me1400DIGetByte.2"), 0x1F0);
    start();
    schritt();
    EXPECT_EQ(lies(QStringLiteral("C4")), 5.0L);
    EXPECT_EQ(lies(QStringLiteral("C3")), 0.0L);

    port("TME8100", u'B', false);
    EXPECT_EQ(treiber->InputAnz(), 16);
    hub().setResult(QStringLiteral("me8100DIGetWord.1"), 0x8001);
    start();
    schritt();
    EXPECT_EQ(lies(QStringLiteral("B15")), 5.0L);
    hub().setResult(QStringLiteral("me8100DIGetWord.1"), -1);
    schritt();
    EXPECT_EQ(lies(QStringLiteral("B15")), 5.0L);
    EXPECT_EQ(lies(QStringLiteral("B1")), 0.0L);
}

// Low to high: the word goes out before the outputs are driven; high to low: the outputs go
// high-impedance before the word.
TEST_F(MePortTest, Me8100OutputEnableOrder)
{
    auto& t = port("TME8100", u'A', true);
    t.ThePort().PortMode = pmSource;
    start(false);
    EXPECT_EQ(aufrufe(QStringLiteral("me")), QStringList({"me8100SetSinkSourceMode(0,0,1)"}));
    hub().clearCalls();
    schritt();
    EXPECT_EQ(aufrufe(), QStringList({"me8100DOSetWord(0,0,0)"}));
    hub().clearCalls();
    setze(QStringLiteral("A0"), 5.0L);
    setze(QStringLiteral("OE"), 5.0L);
    schritt();
    EXPECT_EQ(aufrufe(), QStringList({"me8100DOSetWord(0,0,1)", "me8100DIOSetTristateOFF(0,0)"}));
    hub().clearCalls();
    setze(QStringLiteral("A1"), 5.0L);
    setze(QStringLiteral("OE"), 0.0L);
    schritt();
    EXPECT_EQ(aufrufe(), QStringList({"me8100DIOSetTristateON(0,0)", "me8100DOSetWord(0,0,3)"}));
}

// A card back (the frame forgets its outputs) gets its word and its output enable again, in the
// order of a change, though neither changed; then nothing more.
TEST_F(MePortTest, Me8100BackGetsWordAndOutputEnable)
{
    auto& t = port("TME8100", u'A', true);
    start();
    setze(QStringLiteral("A0"), 5.0L);
    for (const bool an : {true, false}) {
        setze(QStringLiteral("OE"), an ? 5.0L : 0.0L);
        schritt();
        hub().clearCalls();
        t.AusgabenVergessen();
        schritt();
        schritt();
        EXPECT_EQ(aufrufe(), an ? QStringList({"me8100DOSetWord(0,0,1)", "me8100DIOSetTristateOFF(0,0)"})
                                : QStringList({"me8100DIOSetTristateON(0,0)", "me8100DOSetWord(0,0,1)"}))
            << an;
    }
}

// A card that refuses the output-enable call is asked again every 50 ms, not in every step; once
// it takes the call, the card is back and gets every output once more, the enable too (the
// frame's return); then no further call goes out.
TEST_F(MePortTest, Me8100FailingOutputEnableIsPaced)
{
    for (const char* eintrag : {"me8100DIOSetTristateOFF", "me8100DIOSetTristateON"}) {
        const bool an = QByteArray(eintrag).endsWith("OFF");
        port("TME8100", u'A', true);
        start();
        if (!an) { // driven first, so that low is a change
            setze(QStringLiteral("OE"), 5.0L);
            schritt();
        }
        hub().setResult(QString::fromLatin1(eintrag), 1);
        setze(QStringLiteral("OE"), an ? 5.0L : 0.0L);
        hub().clearCalls();
        for (int i = 0; i < 1000; ++i) {
            schritt();
            uhr.clock.advanceMs(1);
        }
        EXPECT_EQ(aufrufe(QString::fromLatin1(eintrag)).size(), 20) << eintrag;
        hub().setResult(QString::fromLatin1(eintrag), 0);
        hub().clearCalls();
        for (int i = 0; i < 200; ++i) {
            schritt();
            uhr.clock.advanceMs(1);
        }
        EXPECT_EQ(aufrufe(QString::fromLatin1(eintrag)).size(), 2) << eintrag;
        stop();
    }
}

// Every output call of the port cards, failing, while its pin follows a 10 Hz clock: stepped
// every millisecond for a second, the card is asked no more often than when every call goes
// through, and no less than every 50 ms while it fails and its pin stands.
TEST_F(MePortTest, AFailingCallIsAskedNoMoreOftenThanAHealthyOne)
{
    const struct {
        const char* klasse;
        QChar buchstabe;
        const char* pin;
        const char* eintrag;
    } faelle[] = {
        {"TME1000", u'B', "B0", "me1000DOSetLong"},
        {"TME1400", u'B', "B0", "me1400DOSetByte"},
        {"TME8100", u'A', "A0", "me8100DOSetWord"},
        {"TME8100", u'A', "OE", "me8100DIOSetTristateOFF"},
        {"TME8100", u'A', "OE", "me8100DIOSetTristateON"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.eintrag);
        const QString eintrag = QString::fromLatin1(f.eintrag);
        const QString pin = QString::fromLatin1(f.pin);
        // The calls in a second of the clock; `stehen`: the pin stands high.
        const auto sekunde = [&](int fehler, bool stehen) {
            hub().setResult(eintrag, fehler);
            port(f.klasse, f.buchstabe, true);
            start();
            for (int ms = 0; ms < 1000; ++ms) {
                setze(pin, stehen || (ms / 50) % 2 == 0 ? 5.0L : 0.0L);
                schritt();
                uhr.clock.advanceMs(1);
            }
            const auto n = aufrufe(eintrag).size();
            stop();
            hub().setResult(eintrag, 0);
            return n;
        };
        const auto gesund = sekunde(0, false);
        EXPECT_GE(gesund, 10);
        EXPECT_LE(sekunde(1, false), gesund);
        if (eintrag.endsWith(QStringLiteral("ON")))
            continue; // a pin that stands high asks for it once and for all
        EXPECT_EQ(sekunde(1, true), 1000 / qsizetype(TIOInterface::WiederholMs));
    }
}

// An ME-8100 input switched to output gets its output-enable pin when the dialog is confirmed.
TEST_F(MePortTest, Me8100DialogAddsOutputEnableOnConfirm)
{
    auto& t = port("TME8100", u'A', false);
    usbtest::Dialog d(t);
    auto* modus = d.zeile<TComboProp>(QStringLiteral("Modus"));
    ASSERT_TRUE(modus);
    EXPECT_FALSE(modus->Visible);
    d.zeile<TComboProp>(QStringLiteral("Richtung"))->SetItemIndex(1);
    EXPECT_TRUE(modus->Visible);
    EXPECT_EQ(t.ThePort().PinListe.size(), 16u) << "not while the dialog is open";
    modus->SetItemIndex(1);
    d.schliessen(true);
    EXPECT_EQ(t.ThePort().PinListe.size(), 17u);
    EXPECT_EQ(t.ThePort().PortMode, pmSource);

    // The record keeps letter, direction and mode; a letter the card lacks is refused.
    const QByteArray data = record();
    std::unique_ptr<TIOInterface> kopie(TreiberKlassen().Create(QStringLiteral("TME8100")));
    lesen(*kopie, data);
    auto& k = static_cast<TMEPortTreiber&>(*kopie);
    EXPECT_EQ(k.ThePort().PortMode, pmSource);
    EXPECT_EQ(k.OutputAnz, 17);
    t.ThePort().PortChar = u'F';
    EXPECT_THROW(lesen(*kopie, record()), EReadError);
}

// The ME-1400's new letter shows its pins as inputs until the dialog is confirmed.
TEST_F(MePortTest, Me1400LetterChangeInDialog)
{
    auto& t = port("TME1400", u'A', true);
    usbtest::Dialog d(t);
    d.zeile<TComboProp>(QStringLiteral("Port"))->SetItemIndex(5);
    EXPECT_EQ(t.ThePort().Name, QStringLiteral("ME-1400 Port F"));
    EXPECT_EQ(t.OutputAnz, 0);
    d.schliessen(true);
    EXPECT_EQ(t.OutputAnz, 8);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("F0"));
}

// The ME-1000 keeps its board as "Device" in 4 hex digits; a card the dialog cannot show gives 0.
TEST_F(MePortTest, Me1000IniDevice)
{
    platform::IniFile ini;
    auto& t = neu<TMEPortTreiber>("TME1000");
    t.BasisAdresse = 26;
    t.writeToIni(ini, QStringLiteral("HW"));
    EXPECT_EQ(ini.readString(QStringLiteral("HW"), QStringLiteral("Device"), {}), QStringLiteral("001A"));
    for (const char* eintrag : {"001A", "0020", "zz", "-1"}) {
        ini.writeString(QStringLiteral("HW"), QStringLiteral("Device"), QString::fromLatin1(eintrag));
        t.BasisAdresse = 5;
        t.readFromIni(ini, QStringLiteral("HW"));
        EXPECT_EQ(t.BasisAdresse, QByteArray(eintrag) == "001A" ? 26 : 0) << eintrag;
        EXPECT_EQ(t.ThePort().BasisAdresse, t.BasisAdresse);
    }
}

} // namespace
