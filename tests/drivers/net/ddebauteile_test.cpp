// The DDE components in one program: item names through the circuit, the servers' turn, a client
// on its own service, poking, and the turn of a deleted server.

#include "drivers/net/ddebauteile.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "core/ddeclientdienst.h"
#include "core/makro.h"
#include "core/platine.h"
#include "platform/clock.h"
#include "tests/drivers/net/dde_testhelper.h"
#include "tests/support/platinebau.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DdeMakro : public TMakro {
public:
    // Keeps only the address of the sheet, so the caller has to hold the sheet for as long as the
    // macro points at it.
    explicit DdeMakro(TPlatine& innen) { Schaltung = &innen; }
};

// Every text an item takes, in order.
struct DdeMitschrift : TDDEAbnehmer {
    // Stores name and text as they are at the moment of the call, so a later change of the item
    // leaves earlier entries alone. The tests compare the list by position to prove the order of
    // the updates.
    void DDENeuerText(const TDDEServerItem& I) override { Texte.emplace_back(I.Name(), I.Text()); }
    std::vector<std::pair<QString, QString>> Texte;
};

// Gives each test its own runtime folder, service name and fake clock. All three are set for the
// whole process, so TearDown has to put them back before the next test runs.
class DDEBauteile : public ::testing::Test {
protected:
    void SetUp() override
    {
        altRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ddeLaufordner(ordner, QStringLiteral("run"))));
        SetDDEDienstName(QStringLiteral("DdeTest"));
        // Drops a server conversation left from before, so that the test's own starts under the
        // folder and name just set.
        DDEServerConvFreigeben();
        platform::setClockSource(&uhr);
    }
    void TearDown() override
    {
        // The simulation ends first, while the clock and the conversations it works with are still
        // there.
        P.SimulationStop();
        // The hook may be unset, and calling it then would fail.
        if (DDEClientKonversationenFreigeben)
            DDEClientKonversationenFreigeben();
        DDEServerConvFreigeben();
        SetDDEDienstName({});
        // The clock is a member of the fixture and dies with it, so the pointer to it is withdrawn
        // here.
        platform::setClockSource(nullptr);
        qputenv("XDG_RUNTIME_DIR", altRuntime);
    }
    // Passes one millisecond apart.
    void Passe(int n)
    {
        // Time moves before the pass, so even Passe(1) runs a pass that sees one millisecond gone
        // by.
        for (int i = 0; i < n; ++i) {
            uhr.advanceMs(1);
            P.Simuliere();
        }
    }
    // Fills in the address before the component is placed. The result has the base type, so a poke
    // client comes back as TBT_DDE_Client too.
    TBT_DDE_Client* Client(TBT_DDE_Client* c, const QString& item, QPoint pos)
    {
        c->ServerName = QStringLiteral("ddetest"); // the own service, in other case
        c->ServerTopic = QStringLiteral("dde");
        c->ServerItem = item;
        return TestSetzen(P, c, pos);
    }
    static QStringList Namen(const TBT_DDE_Server& s)
    {
        QStringList n;
        for (const auto& i : s.DDEServers)
            n << i->Name();
        return n;
    }

    QTemporaryDir ordner;
    QByteArray altRuntime;
    platform::FakeClock uhr;
    TPlatine innen; // a macro's sheet, outliving the macro
    // Declared last and so destroyed first: the components on this sheet go before the inner sheet
    // a macro points at, and before the clock.
    TPlatine P;
};

TEST_F(DDEBauteile, ItemsAreNamedAfterCircuitComponentAndInput)
{
    auto* frei = new TBT_DDE_Server;
    EXPECT_TRUE(frei->DDEServers.empty()); // not placed, no number: nothing published
    delete frei;

    auto* s = TestSetzen(P, new TBT_DDE_Server, QPoint(300, 300));
    // A name is put together from the circuit, the component with its number, and the input's own
    // label, as in MAIN + DDES1 + S0.
    EXPECT_EQ(Namen(*s), (QStringList{"MAIN_DDES1_S0", "MAIN_DDES1_S1", "MAIN_DDES1_S2", "MAIN_DDES1_S3"}));
    EXPECT_EQ(s->E_Pin[2]->Text.str(), QStringLiteral("S2"));
    // The lookup ignores case and yields the very object the server component holds, not a copy.
    EXPECT_EQ(DDEServerConv().Suchen(QStringLiteral("main_ddes1_s3")), s->DDEServers[3].get());

    innen.BenutztVonSchaltung = &P;
    auto* drinnen = TestSetzen(innen, new TBT_DDE_Server, QPoint(300, 300));
    EXPECT_TRUE(drinnen->DDEServers.empty()); // a macro's sheet not yet named makes none
    // Placing the macro gives the inner sheet its name, and the server on it publishes only now.
    // The macro's MCR1 comes between circuit and component; numbering starts anew on the inner
    // sheet, so DDES1 appears there as well.
    TestSetzen(P, new DdeMakro(innen), QPoint(900, 300));
    ASSERT_EQ(drinnen->DDEServers.size(), 4u);
    EXPECT_EQ(drinnen->DDEServers[0]->Name(), QStringLiteral("MAIN_MCR1_DDES1_S0"));

    // The dialog's count rebuilds the items.
    auto* dlg = dynamic_cast<TScriptedPropDialog*>(Default_Dlg);
    ASSERT_NE(dlg, nullptr);
    // Stands in for the user while ShowDlg runs; its return value becomes that of ShowDlg. The
    // first entry is the count: index 1 leaves two inputs, S0 and S1.
    dlg->Script = [](TScriptedPropDialog& d) {
        auto* combo = dynamic_cast<TComboProp*>(d.PropScrollBox().PropList.at(0).get());
        EXPECT_EQ(combo->Items().size(), 16);
        combo->SetItemIndex(1);
        return 1;
    };
    EXPECT_EQ(s->ShowDlg(), 1);
    dlg->Script = nullptr;
    EXPECT_EQ(dlg->HelpContext, 18859);
    EXPECT_EQ(Namen(*s), (QStringList{"MAIN_DDES1_S0", "MAIN_DDES1_S1"}));
    // The items taken away must also be gone from the server conversation, or a client could still
    // find a name without an input.
    EXPECT_EQ(DDEServerConv().Suchen(QStringLiteral("MAIN_DDES1_S3")), nullptr);
}

TEST_F(DDEBauteile, TheClientsSheetAndRecordCarryServiceTopicAndItem)
{
    auto* dlg = dynamic_cast<TScriptedPropDialog*>(Default_Dlg);
    ASSERT_NE(dlg, nullptr);
    TBT_DDE_Client_Poke a;
    QStringList zeilen;
    dlg->Script = [&](TScriptedPropDialog& d) {
        const char* werte[] = {"andere", "DDE", "MAIN_DDES2_S1"};
        // The casts are unchecked and rely on the first three entries being edit fields, in the
        // order server, topic, item.
        for (int i = 0; i < 3; ++i)
            static_cast<TEditProp*>(d.PropScrollBox().PropList.at(size_t(i)).get())->SetText(QString::fromLatin1(werte[i]));
        for (const auto& z : d.PropScrollBox().PropList)
            zeilen << z->Name;
        return 1;
    };
    EXPECT_EQ(a.ShowDlg(), 1);
    // The script refers to this test's locals, and the dialog outlives them, so it is taken out
    // before they go.
    dlg->Script = nullptr;
    EXPECT_EQ(zeilen.mid(0, 3), (QStringList{"Server", "Thema", "Objekt"}));
    EXPECT_EQ(dlg->HelpContext, 0);

    QByteArray roh;
    {
        QBuffer buf(&roh);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        a.WriteToStream(w);
    }
    TBT_DDE_Client_Poke b;
    QBuffer buf(&roh);
    buf.open(QIODevice::ReadOnly);
    TReader r(buf);
    b.ReadFromStream(r, 47);
    EXPECT_EQ(b.ServerName, QStringLiteral("andere"));
    EXPECT_EQ(b.ServerTopic, QStringLiteral("DDE"));
    EXPECT_EQ(b.ServerItem, QStringLiteral("MAIN_DDES2_S1"));
    // Nothing left over means that reading takes exactly as many bytes as writing produced; a
    // field handled on one side only would show here.
    EXPECT_EQ(buf.bytesAvailable(), 0);
    // A plain client's record has one output and no input: the poke client refuses it.
    TBT_DDE_Client c;
    QByteArray roh2;
    {
        QBuffer b2(&roh2);
        b2.open(QIODevice::WriteOnly);
        TWriter w(b2);
        c.WriteToStream(w);
    }
    QBuffer b2(&roh2);
    b2.open(QIODevice::ReadOnly);
    TReader r2(b2);
    TBT_DDE_Client_Poke d;
    EXPECT_THROW(d.ReadFromStream(r2, 47), EReadError);
}

TEST_F(DDEBauteile, TwoServersTakeTurnsOneInputPerMillisecond)
{
    TBT_DDE_Server* s[2];
    for (int k = 0; k < 2; ++k) {
        // Each server has its own area 3000 units from the other, and each source carries server
        // and input number as its text: "01" is server 0, input 1.
        s[k] = TestSetzen(P, new TBT_DDE_Server, QPoint(3000 * k + 1000, 300));
        for (int i = 0; i < 4; ++i) {
            auto* q = TestSetzen(P, new DdeQuelle, QPoint(3000 * k + 100, 2000 + 1500 * i));
            q->Text = QStringLiteral("%1%2").arg(k).arg(i);
            TestDraht(P, q->A_Pin[1]->Pos, s[k]->E_Pin[size_t(i)]->Pos, 3000 * k + 600 + 40 * i);
        }
    }
    DdeMitschrift m;
    for (auto* server : s)
        for (auto& i : server->DDEServers)
            DDEServerConv().Advise(&m, i->Name());
    // Advise delivers the present text at once. Clearing the list leaves only what the run itself
    // publishes.
    m.Texte.clear(); // the texts at the advise
    ASSERT_TRUE(P.SimulationVorbereiten()) << P.SimulationsFehler.toStdString();
    P.Simuliere(); // no time has passed since the reset: nothing
    EXPECT_TRUE(m.Texte.empty());
    // Sixteen passes for eight expected texts: the size check below also proves that the surplus
    // time brings no repeats.
    Passe(16);
    // The servers alternate after each item, and a round begins with S1 and reaches S0 last.
    const std::vector<QString> erwartet = {"MAIN_DDES1_S1", "MAIN_DDES2_S1", "MAIN_DDES1_S2", "MAIN_DDES2_S2",
                                           "MAIN_DDES1_S3", "MAIN_DDES2_S3", "MAIN_DDES1_S0", "MAIN_DDES2_S0"};
    ASSERT_EQ(m.Texte.size(), erwartet.size());
    for (size_t i = 0; i < erwartet.size(); ++i)
        EXPECT_EQ(m.Texte[i].first, erwartet[i]) << i;
    EXPECT_EQ(m.Texte[0].second, QStringLiteral("01"));
    // Unchanged inputs change no item.
    Passe(40);
    EXPECT_EQ(m.Texte.size(), erwartet.size());
    // The list is a local, while the server conversation lives on until TearDown, so it has to be
    // signed off.
    DDEServerConv().Entfernen(&m);
}

TEST_F(DDEBauteile, DeletingTheServerThatHoldsTheTurnLetsTheOtherGoOn)
{
    auto* a = TestSetzen(P, new TBT_DDE_Server, QPoint(1000, 300));
    auto* b = TestSetzen(P, new TBT_DDE_Server, QPoint(4000, 300));
    auto* q = TestSetzen(P, new DdeQuelle, QPoint(100, 3000));
    TestDraht(P, q->A_Pin[1]->Pos, b->E_Pin[1]->Pos, 3500);
    ASSERT_TRUE(P.SimulationVorbereiten());
    Passe(1); // a publishes and holds the turn
    ASSERT_EQ(AktDDEServer, a);
    ASSERT_TRUE(a->Busy);
    P.SimulationStop();
    // Clearing the selection first makes the deletion hit a alone.
    P.AllesMarkieren(false);
    P.BtMarkieren(a, true);
    P.OnDelete();
    // From here on a is a deleted object: its address may be compared, but nothing behind it
    // touched. A turn still held by it would block b for good.
    EXPECT_NE(AktDDEServer, a);
    q->Text = QStringLiteral("weiter");
    ASSERT_TRUE(P.SimulationVorbereiten());
    Passe(12); // a full round of b's inputs
    EXPECT_EQ(b->DDEServers[1]->Text(), QStringLiteral("weiter"));
}

TEST_F(DDEBauteile, AClientOnItsOwnServiceFollowsTheInputAndGetsItAgainAfterAReset)
{
    auto* s = TestSetzen(P, new TBT_DDE_Server, QPoint(1000, 300));
    auto* q = TestSetzen(P, new DdeQuelle, QPoint(100, 3000));
    TestDraht(P, q->A_Pin[1]->Pos, s->E_Pin[2]->Pos, 600);
    auto* c = Client(new TBT_DDE_Client, QStringLiteral("MAIN_DDES1_S2"), QPoint(4000, 300));
    auto* falsch = Client(new TBT_DDE_Client, QStringLiteral("MAIN_DDES1_S2"), QPoint(4000, 3000));
    // Changing the topic after placing is early enough, since the links are made when the
    // simulation is prepared.
    falsch->ServerTopic = QStringLiteral("System");

    ASSERT_TRUE(P.SimulationVorbereiten());
    EXPECT_TRUE(c->LinkOK);
    EXPECT_FALSE(falsch->LinkOK); // only the topic "DDE"
    // Both clients name the same service and item; the differing topic alone gives them separate
    // conversations.
    EXPECT_EQ(DDEKonversationenAnzahl(), 2u);
    Passe(8);
    EXPECT_EQ(c->A_Pin[0]->StringValue(), QStringLiteral("a"));
    q->Text = QStringLiteral("True");
    Passe(8);
    EXPECT_EQ(c->A_Pin[0]->StringValue(), QStringLiteral("True"));
    // An output holding the text "True" reads as the number 5.
    EXPECT_EQ(c->A_Pin[0]->Zahl(), 5.0L);
    P.SimulationStop();
    EXPECT_FALSE(c->LinkOK);
    EXPECT_EQ(DDEKonversationenAnzahl(), 0u);

    // The next run puts the text on the output again, though it did not change.
    c->A_Pin[0]->SetStringValue(QStringLiteral("weg"));
    ASSERT_TRUE(P.SimulationVorbereiten());
    Passe(1);
    EXPECT_EQ(c->A_Pin[0]->StringValue(), QStringLiteral("True"));
    // A partner missing is asked again every 3000 ms.
    auto* conv = falsch->DDEClientConv();
    ASSERT_NE(conv, nullptr);
    const int versuche = conv->Versuche;
    // One pass has run since the start, so this ends at 2991 ms, just short of the next try; the
    // 20 passes after it reach 3011 ms and cover exactly one.
    Passe(2990);
    EXPECT_EQ(conv->Versuche, versuche);
    Passe(20);
    EXPECT_EQ(conv->Versuche, versuche + 1);
}

TEST_F(DDEBauteile, PokeSendsOnAFallingClockAtMost1000BytesAndKeepsTheClockLevelBetweenRuns)
{
    auto* s = TestSetzen(P, new TBT_DDE_Server, QPoint(1000, 300));
    auto* q = TestSetzen(P, new DdeQuelle, QPoint(100, 3000));
    auto* p = Client(new TBT_DDE_Client_Poke, QStringLiteral("MAIN_DDES1_S3"), QPoint(4000, 3000));
    TestDraht(P, q->A_Pin[1]->Pos, p->E_Pin[0]->Pos, 600);
    TestDraht(P, q->A_Pin[0]->Pos, p->E_Pin[1]->Pos, 700);
    EXPECT_EQ(p->E_Pin[1]->Text.str(), QStringLiteral("|CLK"));
    DdeMitschrift m;
    DDEServerConv().Advise(&m, QStringLiteral("MAIN_DDES1_S3"));
    // The list also holds the text delivered at the advise. Whatever this test pokes begins with
    // "p", which tells the two apart.
    const auto gepokt = [&] {
        std::vector<QString> t;
        for (auto& [n, text] : m.Texte)
            if (text.startsWith(QLatin1Char('p')))
                t.push_back(text);
        return t;
    };

    struct Schritt {
        bool pegel;
        const char* text;
        size_t pokes; // pokes seen so far
    };
    // High, low, low, high, low has two falling edges, at p2 and p5. Text and level change
    // together, and the text sent is the one present at the edge: p2, not the p1 from the high
    // phase.
    const Schritt schritte[] = {{true, "p1", 0}, {false, "p2", 1}, {false, "p3", 1}, {true, "p4", 1}, {false, "p5", 2}};
    ASSERT_TRUE(P.SimulationVorbereiten());
    for (const Schritt& x : schritte) {
        q->Pegel = x.pegel;
        q->Text = QString::fromLatin1(x.text);
        Passe(2);
        EXPECT_EQ(gepokt().size(), x.pokes) << x.text;
    }
    EXPECT_EQ(gepokt(), (std::vector<QString>{"p2", "p5"}));

    // 1500 bytes go as their first 1000.
    q->Pegel = true;
    q->Text = QStringLiteral("p") + QString(1499, QLatin1Char('x'));
    // The rising level sends nothing and only arms the next falling edge.
    Passe(2);
    q->Pegel = false;
    Passe(2);
    ASSERT_EQ(gepokt().size(), 3u);
    EXPECT_EQ(gepokt().back().size(), 1000);

    // High at the end of one run, low from the start of the next: that is a falling edge.
    q->Pegel = true;
    Passe(2);
    P.SimulationStop();
    q->Pegel = false;
    q->Text = QStringLiteral("p-neu");
    // Preparing a run must keep the remembered level. Were it reset to low, there would be no
    // edge, and the last poke would still be the long text.
    ASSERT_TRUE(P.SimulationVorbereiten());
    Passe(2);
    EXPECT_EQ(gepokt().back(), QStringLiteral("p-neu"));
    DDEServerConv().Entfernen(&m);
    (void)s;
}

} // namespace
