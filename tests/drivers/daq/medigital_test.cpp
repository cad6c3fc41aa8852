#include "drivers/daq/medigital.h"

#include "base/propdialog.h"
#include "tests/drivers/daq/meilhaus_testhelper.h"

using standin::hub;

namespace {

class MeDigitalTest : public metest::MeTest {};

TEST_F(MeDigitalTest, CardTypesHaveTheirPorts)
{
    // A and B ports have eight pins and the C port has two, which gives 8 + 8 + 2 = 18 inputs for
    // the TME94 and 8 + 2 = 10 for the TME96.
    const struct {
        const char* klasse;
        QStringList ports;
        int aus, ein;
    } faelle[] = {
        {"TME94", {"TME9xAINPort", "TME9xBINPort", "TME9xCINPort"}, 0, 18},
        {"TME95", {"TME9xAOutPort", "TME9xBOutPort"}, 16, 0},
        {"TME96", {"TME9xAOutPort", "TME9xBINPort", "TME9xCINPort"}, 8, 10},
    };
    for (const auto& f : faelle) {
        TIOInterface& t = neu(f.klasse);
        QStringList ports;
        for (auto& p : t.PortListe)
            ports << p->ClassName();
        EXPECT_EQ(ports, f.ports) << f.klasse;
        EXPECT_EQ(t.OutputAnz, f.aus) << f.klasse;
        EXPECT_EQ(t.InputAnz(), f.ein) << f.klasse;
    }
    // The loop leaves the TME96 as the current driver. Skipping its eight B inputs leaves the two
    // C pins, named after their bits 2 and 4.
    EXPECT_EQ(kurzNamen(false).mid(8), QStringList({"C2", "C4"}));
    EXPECT_EQ(treiber->Praefix(), QStringLiteral("ME96-"));
}

TEST_F(MeDigitalTest, Me96StartStepAndPortC)
{
    TIOInterface& t = neu("TME96");
    t.BasisAdresse = 2;
    t.SetBasisAdresse();
    // 0x14 has bits 2 and 4 set, which are exactly the two pins of port C. 0x03 sets bits 0 and 1,
    // so B1 is high and B2 low.
    hub().setResult(QStringLiteral("me96DIGetByte.2"), 0x14);
    hub().setResult(QStringLiteral("me96DIGetByte.1"), 0x03);
    start(false);
    EXPECT_EQ(aufrufe(QStringLiteral("me9")), QStringList({"me96DisableInt(2)"}));
    hub().clearCalls();
    // A1 is bit 1, hence the output byte 2. Over two steps it is written once, but both input
    // ports are read twice.
    setze(QStringLiteral("A1"), 5.0L);
    schritt();
    schritt();
    EXPECT_EQ(aufrufe(), QStringList({"me96DOSetByte(2,0,2)", "me96DIGetByte(2,1)", "me96DIGetByte(2,2)",
                                       "me96DIGetByte(2,1)", "me96DIGetByte(2,2)"}));
    EXPECT_EQ(lies(QStringLiteral("C2")), 5.0L);
    EXPECT_EQ(lies(QStringLiteral("C4")), 5.0L);
    EXPECT_EQ(lies(QStringLiteral("B1")), 5.0L);
    EXPECT_EQ(lies(QStringLiteral("B2")), 0.0L);
}

// The card's relay word is the reference: equal, nothing is written; changed from elsewhere, it
// is set back.
TEST_F(MeDigitalTest, RelayWordIsWrittenOnlyWhenTheCardDiffers)
{
    neu("TME630");
    hub().setResult(QStringLiteral("_me630DIGetTTLByte.wert"), 0x80);
    start();
    // REL3 is bit 3, hence the word 8. After the first write the card's word matches, so the
    // second step writes nothing.
    setze(QStringLiteral("REL3"), 5.0L);
    schritt();
    schritt();
    EXPECT_EQ(aufrufe(QStringLiteral("_me630DO")), QStringList({"_me630DOSetRelayWord(0,8)"}));
    // The card now reports 1 while the pins still ask for 8, which forces a second write although
    // no pin has changed.
    hub().setResult(QStringLiteral("_me630DIGetRelayWord.wert"), 0x0001);
    schritt();
    EXPECT_EQ(aufrufe(QStringLiteral("_me630DO")).size(), 2);
    EXPECT_EQ(lies(QStringLiteral("A7")), 5.0L);
    EXPECT_EQ(lies(QStringLiteral("B7")), 0.0L);
}

// The board row runs 0 .. 31. Without the library the message comes first and the dialog still
// opens, with the row where the library's path is set.
TEST_F(MeDigitalTest, BoardRowAndLibraryRow)
{
    TIOInterface& t = neu("TME630");
    usbtest::Dialog d(t);
    auto* spin = d.zeile<TSpinProp>(QStringLiteral("Board number"));
    ASSERT_TRUE(spin);
    spin->SetValue(40);
    EXPECT_EQ(spin->Value(), 31);
    d.schliessen(true);
    EXPECT_EQ(t.BasisAdresse, 31);

    metest::alleAuf(QStringLiteral("/nonexistent/libme9x_32.so"));
    TIOInterface& ohne = neu("TME95");
    auto skript = std::make_unique<usbtest::KonfigSkript>();
    QStringList zeilen;
    // The script only collects the row names and then cancels, so nothing is taken over into the
    // driver.
    skript->Script = [&](TScriptedPropDialog& dlg) {
        for (auto& row : dlg.PropScrollBox().PropList)
            zeilen << row->Name;
        return 2;
    };
    ohne.KonfigDlg = std::move(skript);
    ohne.getKonfigData();
    EXPECT_EQ(ohne.DoKonfigDlg(), 2);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(zeilen.contains(QStringLiteral("Bibliothek"))) << zeilen.join(u',').toStdString();
    // The script refers to the local list of rows, so the dialog is removed before that list goes
    // out of scope.
    ohne.KonfigDlg.reset();
}

} // namespace
