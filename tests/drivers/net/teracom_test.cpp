/*
 * Exercises the Teracom SNMP driver from id parsing and model tables up to real queries. The tests
 * build a driver on loopback, start it with SimStart and drive it by hand through passes; its
 * counters Gesendet, Beantwortet and OhneAntwort tell how far the queries have come. Three kinds
 * of partner stand opposite: an snmpd with a prepared value table, an agent that stays silent, and
 * a socket answering with hand-made BER. Where times matter, a fake clock is moved in exact steps,
 * so the passes and not real time decide when something is due.
 */
#include "drivers/net/teracom.h"

#include "base/geheimzeile.h"
#include "base/propdialog.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/drivers/net/snmp_testhelper.h"

#include <QBuffer>
#include <QNetworkDatagram>
#include <gtest/gtest.h>

#include <memory>

namespace {

using nettest::pass;
using nettest::passesUntil;
using snmptest::SnmpAgent;
using snmptest::StummerAgent;

// Written with a leading dot because the value table and the agent's SET and GET log lines use
// that form; the driver's own id lists have none.
const QString kEnt = QStringLiteral(".1.3.6.1.4.1.38783");

// The delay counts in units of 100 ms, so the default of 10 waits 1000 ms between an answer and
// the next query. The driver is returned unstarted, which lets a test preset pins before SimStart.
std::unique_ptr<TTeracomSNMP> tcwTreiber(TTeracomTyp typ, uint16_t port, int32_t delay = 10)
{
    auto d = std::make_unique<TTeracomSNMP>(typ);
    d->Host = QStringLiteral("127.0.0.1");
    d->Port = port;
    d->RequestDelay = delay;
    return d;
}

TPin& tcwPin(TIOPort* port, const QString& kurz)
{
    for (auto& p : port->PinListe)
        if (p->KurzName == kurz)
            return *p;
    // A wrong name marks the test as failed but does not end it; the first pin is returned so that
    // the caller still holds a valid reference. The port must therefore have at least one pin.
    ADD_FAILURE() << "no pin " << kurz.toStdString();
    return *port->PinListe.front();
}

// Answers (or no-replies) handed on so far.
uint64_t tcwErledigt(const TTeracomSNMP& d) { return d.Beantwortet + d.OhneAntwort; }

bool tcwWarteAufErledigt(TTeracomSNMP& d, uint64_t n)
{
    // False means the limit ran out first, so callers assert on it before they read pins. The
    // count is a running total since the start, not the number of answers still to come.
    return passesUntil(d, [&] { return tcwErledigt(d) >= n; }, 8000);
}

// Every read object id of a model with a value, the writable ones as integers.
std::map<QString, QString> tcwWerte(TTeracomTyp typ, const QString& ent, const QStringList& extra = {})
{
    // A throwaway driver of the same model supplies the id lists, so the table follows the model
    // without a second list to maintain.
    TTeracomSNMP d(typ);
    std::map<QString, QString> w;
    // Entry 1 is the prefix a new driver starts with. Cutting it off leaves a tail such as .3.6.0,
    // which is then hung on the caller's ent; that is how the same tree can be served under
    // another enterprise number.
    const QString prefix = QString::fromLatin1(TTeracomSNMP::kPrefixe[1]);
    for (const QString& oid : d.ReadOIDList + d.WriteOIDList)
        w[ent + oid.mid(prefix.size())] = QStringLiteral("integer 0");
    // For ids the driver writes to that stand in neither of its lists, such as those for pulses.
    for (const QString& oid : extra)
        w[ent + oid] = QStringLiteral("integer 0");
    return w;
}

// Both bases bring a ShowModal, so a single override settles which one runs: the scripted
// dialog's, which needs no user.
class TcwKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

template <class Row> Row* tcwZeile(TPropSheet& sheet, const QString& name)
{
    // The first row with the name decides: if it is of another type the cast gives null and the
    // search does not go on. Null thus means either no such row or the wrong kind.
    for (auto& row : sheet.PropList)
        if (row->Name == name)
            return dynamic_cast<Row*>(row.get());
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

TEST(TeracomOid, NumericIdsOnly)
{
    // A length of 0 stands for a refused text. Empty parts, letters, signs and numbers above 32
    // bits are refused as a whole: 4294967295 still gives one part, 4294967296 gives 0.
    struct Fall {
        const char* text;
        int laenge;
    } faelle[] = {{".1.3.6.1.4.1.38783.3.2.0", 10}, {"1.3.6", 3},   {"", 0},       {".", 0},
                  {"1..3", 0},                       {"1.3.", 0},   {"1.x.3", 0},  {"4294967295", 1},
                  {"4294967296", 0},                 {"-1.3", 0}};
    for (const Fall& f : faelle)
        EXPECT_EQ(TSNMPOid::Aus(QString::fromLatin1(f.text)).Laenge, f.laenge) << f.text;
    QString lang = QStringLiteral("1");
    // Starts at 1 because lang already holds one part, so the loop ends with exactly kMax parts.
    // One part more must give 0, not an id cut to kMax.
    for (int i = 1; i < TSNMPOid::kMax; ++i)
        lang += QStringLiteral(".1");
    EXPECT_EQ(TSNMPOid::Aus(lang).Laenge, TSNMPOid::kMax);
    EXPECT_EQ(TSNMPOid::Aus(lang + QStringLiteral(".1")).Laenge, 0);
}

TEST(TeracomPuls, LengthFromThePulseInput)
{
    // The input is divided by 100, and halves go to the even neighbour: 150 gives 1.5 and so 2,
    // 250 gives 2.5 and also 2, 350 gives 3.5 and so 4. The result is then held between 1 and
    // 864000, which is why 5, 0 and -7 all give 1.
    struct Fall {
        long double wert;
        int32_t laenge;
    } faelle[] = {{3000, 30}, {5, 1}, {0, 1}, {150, 2}, {250, 2}, {350, 4}, {1e12L, 864000}, {-7, 1}};
    for (const Fall& f : faelle)
        EXPECT_EQ(TeracomPulsLaenge(f.wert), f.laenge) << double(f.wert);
}

TEST(TeracomModelle, RowsPinsAndPrefixes)
{
    struct Fall {
        const char* klasse;
        const char* name;
        bool veraltet;
        int schreib, lese, steuer; // control pins with "Busy"
    } faelle[] = {{"TCW100", "Teracom TCW120", true, 2, 7, 4},   {"TCW110", "Teracom TCW110", true, 1, 4, 3},
                  {"TCW180", "Teracom TCW180", true, 8, 9, 20},  {"TCW181", "Teracom TCW181", false, 8, 9, 20},
                  {"TCW121", "Teracom TCW121", true, 2, 10, 5},  {"TCW122", "Teracom TCW122", false, 2, 10, 5},
                  {"TCW112", "Teracom TCW112", false, 1, 5, 3},  {"TCW240B", "Teracom TCW240B", true, 4, 28, 9}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.klasse);
        // Created by class name through the registry, so a model that was not registered fails
        // here as well. The assertion has to be fatal, since the pointer is dereferenced next.
        std::unique_ptr<TIOInterface> d(TreiberKlassen().Create(QString::fromLatin1(f.klasse)));
        ASSERT_TRUE(d);
        auto& t = dynamic_cast<TTeracomSNMP&>(*d);
        EXPECT_EQ(t.ClassName(), QString::fromLatin1(f.klasse));
        EXPECT_EQ(t.Name, QString::fromUtf8(f.name));
        EXPECT_EQ(t.BiboName(), QString::fromUtf8(f.name));
        EXPECT_EQ(t.Veraltet, f.veraltet);
        EXPECT_EQ(int(t.OutPort->PinListe.size()), f.schreib);
        EXPECT_EQ(int(t.InPort->PinListe.size()), f.lese);
        EXPECT_EQ(int(t.ControlPort->PinListe.size()), f.steuer);
        EXPECT_EQ(t.Busy().Name, QStringLiteral("Busy"));
        // Component inputs: write and control pins; outputs: read pins and "Busy".
        EXPECT_EQ(t.OutputAnz, f.schreib + f.steuer - 1);
        EXPECT_EQ(t.BasisAdresse, 1);
        EXPECT_TRUE(t.ReadOIDList.front().startsWith(QStringLiteral("1.3.6.1.4.1.38783.")));
        // The parsed ids run parallel to the read pins, one per pin; a length above 0 shows that
        // the text in ReadOIDList was accepted by the parser.
        EXPECT_EQ(t.ReadOIDs.size(), size_t(f.lese));
        for (const auto& o : t.ReadOIDs)
            EXPECT_GT(o.Laenge, 0);
    }
    TTeracomSNMP tcw100(TTeracomTyp::TCW100);
    EXPECT_EQ(tcw100.Host, QStringLiteral("192.168.32.182"));
    EXPECT_EQ(tcw100.Praefix(), QStringLiteral("TCW2B-"));
    EXPECT_EQ(tcw100.InPort->PinListe[6]->Name, QStringLiteral("TEMP [°C]"));
    TTeracomSNMP tcw112(TTeracomTyp::TCW112);
    EXPECT_EQ(tcw112.InPort->PinListe[4]->HighValue, 100.0L);
    EXPECT_EQ(tcw112.ReadOIDList[4], QStringLiteral("1.3.6.1.4.1.38783.3.6.0"));
}

// ---------------------------------------------------------------------------------------------
// Against snmpd.

class TeracomAgent : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Null when a test ended on a failed assertion before it built its driver.
        if (d)
            d->SimStop();
    }
    // Kept in the fixture so that it is stopped even when a fatal assertion leaves the test body
    // early. By the time TearDown runs, the body's own agent and fake clock are already destroyed.
    std::unique_ptr<TTeracomSNMP> d;
};

TEST_F(TeracomAgent, FirstQueryAtOnceThenTheIntervalFromTheAnswer)
{
    auto werte = tcwWerte(TTeracomTyp::TCW112, kEnt);
    // The raw values are chosen to show each conversion: a relay state of 1 becomes a level of
    // 5.0, 123 becomes 12.3 and 456 becomes 45.6. The temperature comes as text, and its pin keeps
    // that text beside the number 25.4.
    werte[kEnt + QStringLiteral(".3.2.0")] = QStringLiteral("integer 1");
    werte[kEnt + QStringLiteral(".3.4.0")] = QStringLiteral("integer 123");
    werte[kEnt + QStringLiteral(".3.5.0")] = QStringLiteral("string 254");
    werte[kEnt + QStringLiteral(".3.6.0")] = QStringLiteral("integer 456");
    SnmpAgent agent(QStringLiteral("38783"), werte);
    ASSERT_TRUE(agent.ok());
    platform::ScopedFakeClock uhr;
    d = tcwTreiber(TTeracomTyp::TCW112, agent.port());
    d->SimStart();
    pass(*d);
    EXPECT_EQ(d->Gesendet, 1u);
    EXPECT_TRUE(d->Busy().getBoolStatus());
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 1)) << agent.snmpdLog().toStdString();
    EXPECT_EQ(d->Beantwortet, 1u);
    EXPECT_FALSE(d->Busy().getBoolStatus());
    EXPECT_EQ(tcwPin(d->InPort, QStringLiteral("RL")).GetStatus(), 5.0L);
    EXPECT_EQ(tcwPin(d->InPort, QStringLiteral("DI")).GetStatus(), 0.0L);
    EXPECT_EQ(tcwPin(d->InPort, QStringLiteral("AI")).GetStatus(), 12.3L);
    EXPECT_EQ(tcwPin(d->InPort, QStringLiteral("T")).StringStatus, QStringLiteral("254"));
    EXPECT_EQ(tcwPin(d->InPort, QStringLiteral("T")).GetStatus(), 25.4L);
    EXPECT_EQ(tcwPin(d->InPort, QStringLiteral("RH")).GetStatus(), 45.6L);

    // 1000 ms from the answer, whatever the real time took.
    uhr.clock.advanceMs(999);
    // One millisecond short of 10 x 100 ms: several passes in a row must not send.
    nettest::passes(*d, 5);
    EXPECT_EQ(d->Gesendet, 1u);
    uhr.clock.advanceMs(1);
    pass(*d);
    EXPECT_EQ(d->Gesendet, 2u);
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 2));

    // The longest interval, 6553.5 s.
    d->RequestDelay = 65535;
    // 65535 x 100 ms are 6553500 ms, so this stops one millisecond before the end. The new delay
    // was set after the second answer and still governs the interval already running.
    uhr.clock.advanceMs(6553499);
    nettest::passes(*d, 5);
    EXPECT_EQ(d->Gesendet, 2u);
    uhr.clock.advanceMs(1);
    pass(*d);
    EXPECT_EQ(d->Gesendet, 3u);
}

TEST_F(TeracomAgent, NoSuchNameIsNoReplyAndTheOtherPrefixIsFoundWithinTwoQueries)
{
    SnmpAgent agent(QStringLiteral("17095"), tcwWerte(TTeracomTyp::TCW121, QStringLiteral(".1.3.6.1.4.1.17095")));
    ASSERT_TRUE(agent.ok());
    platform::ScopedFakeClock uhr;
    d = tcwTreiber(TTeracomTyp::TCW121, agent.port());
    ASSERT_EQ(d->BasisAdresse, 1); // asks on 38783 first: nothing there
    // A value other than 0 beforehand, so that the 0.0 expected below proves the missing reply
    // cleared the pin.
    d->InPort->PinListe[0]->SetStatus(5.0L);
    d->SimStart();
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 1));
    EXPECT_EQ(d->OhneAntwort, 1u);
    for (auto& p : d->InPort->PinListe) {
        EXPECT_EQ(p->StringStatus, QStringLiteral("no reply"));
        EXPECT_EQ(p->GetStatus(), 0.0L);
    }
    EXPECT_FALSE(d->Busy().getBoolStatus());
    // A single query without reply is enough to switch from prefix 1 to prefix 0, and the id list
    // is rebuilt with it. The second query therefore already reaches the tree the agent serves.
    EXPECT_EQ(d->BasisAdresse, 0);
    EXPECT_EQ(d->ReadOIDList.front(), QStringLiteral("1.3.6.1.4.1.17095.3.3.0"));
    uhr.clock.advanceMs(1000);
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 2));
    EXPECT_EQ(d->Beantwortet, 1u);
    EXPECT_EQ(d->InPort->PinListe[0]->StringStatus, QStringLiteral("0"));
}

// ---------------------------------------------------------------------------------------------
// A dead device: every query ends after 5000 ms, the pass never waits.

TEST(TeracomStumm, NoReplyShowsOnEveryPinBusyByModelAndThePrefixAlternates)
{
    // The models differ in what Busy does once a query has timed out: for some it stays high, for
    // the others it drops. busyBleibt holds the level expected after the time-out.
    struct Fall {
        TTeracomTyp typ;
        bool busyBleibt;
    } faelle[] = {{TTeracomTyp::TCW100, true},  {TTeracomTyp::TCW110, true},  {TTeracomTyp::TCW180, false},
                  {TTeracomTyp::TCW181, false}, {TTeracomTyp::TCW121, false}, {TTeracomTyp::TCW122, false},
                  {TTeracomTyp::TCW112, true},  {TTeracomTyp::TCW240B, false}};
    StummerAgent stumm;
    platform::ScopedFakeClock uhr;
    for (const Fall& f : faelle) {
        auto d = tcwTreiber(f.typ, stumm.port());
        SCOPED_TRACE(d->ClassName().toStdString());
        for (auto& p : d->InPort->PinListe)
            p->SetStatus(5.0L);
        d->SimStart();
        pass(*d);
        ASSERT_EQ(d->Gesendet, 1u);
        EXPECT_TRUE(d->Busy().getBoolStatus());
        // The time-out is pinned from both sides: after 4999 ms nothing has ended, and one more
        // millisecond ends the query.
        uhr.clock.advanceMs(4999);
        nettest::passes(*d, 3);
        EXPECT_EQ(d->OhneAntwort, 0u);
        uhr.clock.advanceMs(1);
        pass(*d);
        EXPECT_EQ(d->OhneAntwort, 1u);
        EXPECT_EQ(d->Busy().getBoolStatus(), f.busyBleibt);
        for (auto& p : d->InPort->PinListe) {
            EXPECT_EQ(p->StringStatus, QStringLiteral("no reply"));
            EXPECT_EQ(p->GetStatus(), 0.0L);
        }
        EXPECT_EQ(d->BasisAdresse, 0);
        // The interval runs from the end of the unanswered query just as from an answer, so the
        // second query is due 1000 ms after the time-out.
        uhr.clock.advanceMs(1000);
        pass(*d);
        EXPECT_EQ(d->Gesendet, 2u);
        uhr.clock.advanceMs(5000);
        pass(*d);
        EXPECT_EQ(d->OhneAntwort, 2u);
        // The second miss leads back to the first prefix: 1, then 0, then 1 again.
        EXPECT_EQ(d->BasisAdresse, 1);
        d->SimStop();
    }
}

// A clock set back restarts whatever is being timed from the new reading: neither a query at
// once (as a wrapped difference would give) nor a wait for the old reading to come round.
TEST(TeracomStumm, AClockSetBackRestartsTheIntervalAndTheReplyTimeOut)
{
    struct Fall {
        const char* was;
        bool unterwegs; // set back while the query is out, else during the interval
        int64_t frist;  // ms from the set-back until the next event
    } faelle[] = {{"reply time-out", true, 5000}, {"interval", false, 1000}};
    StummerAgent stumm;
    platform::ScopedFakeClock uhr;
    // Leaves room for setting the clock back by 30000 twice without going below zero. The first
    // case goes from 100000 to 70000 and ends at 75000; the second goes on to 80000, back to 50000
    // and ends at 51000.
    uhr.clock.advanceMs(100000);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        auto d = tcwTreiber(TTeracomTyp::TCW112, stumm.port());
        d->SimStart();
        pass(*d);
        ASSERT_EQ(d->Gesendet, 1u);
        // For the interval case the first query has to be over, so it is left to time out; from
        // then on the driver is waiting for its next query.
        if (!f.unterwegs) {
            uhr.clock.advanceMs(5000);
            pass(*d);
            ASSERT_EQ(d->OhneAntwort, 1u);
        }
        const uint64_t gesendet = d->Gesendet, ohne = d->OhneAntwort;
        uhr.clock.advanceMs(-30000);
        // This pass lets the driver see the earlier reading and restart its timing there. Without
        // it the jump back and the step forward would reach the driver as one change, and frist
        // would count from the wrong moment.
        pass(*d);
        uhr.clock.advanceMs(f.frist - 1);
        nettest::passes(*d, 3);
        EXPECT_EQ(d->Gesendet, gesendet);
        EXPECT_EQ(d->OhneAntwort, ohne);
        uhr.clock.advanceMs(1);
        pass(*d);
        // Looks at the counter whose event is due: a query that was out ends without reply, while
        // an interval ends with a new query.
        EXPECT_EQ(f.unterwegs ? d->OhneAntwort : d->Gesendet, (f.unterwegs ? ohne : gesendet) + 1);
        d->SimStop();
    }
}

// A control pin that filters its values through a history turns low some passes after its value
// did; that late edge still counts, as does a plain pin's.
TEST(TeracomFlanken, AnEdgeCountsWhenTheLevelTurnsEvenIfTheValueDidNot)
{
    StummerAgent stumm;
    platform::ScopedFakeClock uhr; // the first query stays in flight: the edges stay pending
    auto d = tcwTreiber(TTeracomTyp::TCW112, stumm.port());
    TPin& setzen = tcwPin(d->ControlPort, QStringLiteral("|SET"));
    TPin& puls = tcwPin(d->ControlPort, QStringLiteral("|PR1"));
    // Fills the history with three high values first; with fewer, the median would not need two
    // low values to turn.
    puls.HistoryLen = 3;
    for (int i = 0; i < 3; ++i)
        puls.SetStatus(5.0L);
    setzen.SetStatus(5.0L);
    d->SimStart();
    pass(*d);
    ASSERT_EQ(d->Gesendet, 1u);
    EXPECT_EQ(d->Trigger, 0) << "a level present at the start is no edge";
    puls.SetStatus(0); // the median of 0, 5, 5 is still high
    pass(*d);
    EXPECT_EQ(d->Trigger, 0);
    puls.SetStatus(0); // 0, 0, 5: low now, the value the same as before
    pass(*d);
    // Trigger collects pending edges as bits: 2 for |PR1, and |SET later adds 1 to make 3. The
    // bits remain set because the query in flight keeps them from being worked off, and further
    // passes at the same level add nothing.
    EXPECT_EQ(d->Trigger, 2);
    pass(*d);
    EXPECT_EQ(d->Trigger, 2);
    setzen.SetStatus(0);
    pass(*d);
    EXPECT_EQ(d->Trigger, 3);
    d->SimStop();
}

// ---------------------------------------------------------------------------------------------
// Switching relays.

class TeracomSchalten : public ::testing::TestWithParam<int32_t> {};

TEST_P(TeracomSchalten, OneEdgeOneSetThenTheStatesAreReadBack)
{
    // |PR1 writes to .3.4.0, as the expected sets below show, so the pulse ids need integers in
    // the table too.
    auto werte = tcwWerte(TTeracomTyp::TCW121, kEnt, {QStringLiteral(".3.4.0"), QStringLiteral(".3.6.0")});
    SnmpAgent agent(QStringLiteral("38783"), werte);
    ASSERT_TRUE(agent.ok());
    auto d = tcwTreiber(TTeracomTyp::TCW121, agent.port(), GetParam());
    d->SimStart();
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 1));
    ASSERT_EQ(d->Beantwortet, 1u);
    EXPECT_EQ(d->InPort->PinListe[0]->GetStatus(), 0.0L);

    tcwPin(d->OutPort, QStringLiteral("RL1")).SetStatus(5.0L);
    TPin& setzen = tcwPin(d->ControlPort, QStringLiteral("|SR1"));
    TPin& puls = tcwPin(d->ControlPort, QStringLiteral("|PR1"));
    setzen.SetStatus(5.0L);
    puls.SetStatus(5.0L);
    // The driver has to see the high level in a pass before the inputs drop, because it is the
    // falling edge that triggers; high and low set between two passes would go unnoticed.
    pass(*d);
    setzen.SetStatus(0);
    puls.SetStatus(0);
    // The set goes out at once (or after the query in flight), its read-back right after it.
    ASSERT_TRUE(passesUntil(*d, [&] { return agent.sets().size() >= 2; }, 8000));
    const uint64_t bisSet = tcwErledigt(*d);
    ASSERT_TRUE(tcwWarteAufErledigt(*d, bisSet + 1));
    // Waits for the pin itself as well, since the one further answer awaited above may belong to a
    // query other than the one reading the relays.
    ASSERT_TRUE(passesUntil(*d, [&] { return d->InPort->PinListe[0]->GetStatus() == 5.0L; }, 8000));
    EXPECT_EQ(d->InPort->PinListe[0]->StringStatus, QStringLiteral("1"));
    EXPECT_FALSE(d->Busy().getBoolStatus());

    // More polls: no set goes out again.
    const uint64_t n = d->Gesendet;
    // Two further queries give a leftover edge the chance to send its set again, which would
    // lengthen the list compared below.
    ASSERT_TRUE(passesUntil(*d, [&] { return d->Gesendet >= n + 2; }, 8000));
    const QStringList sets = agent.sets();
    EXPECT_EQ(sets, QStringList({QStringLiteral("SET ") + kEnt + QStringLiteral(".3.3.0 1"),
                                 QStringLiteral("SET ") + kEnt + QStringLiteral(".3.4.0 1")}));
    // The request after the set reads the relays back.
    const QStringList log = agent.log();
    const qsizetype letzterSet = log.lastIndexOf(sets.back());
    // Guards the index used next: the log must hold at least one entry after the last set.
    ASSERT_LT(letzterSet + 1, log.size());
    EXPECT_EQ(log[letzterSet + 1], QStringLiteral("GET ") + kEnt + QStringLiteral(".3.3.0"));
}

// Once with 1000 ms between queries, once with no wait, where a query is likely to be in flight
// when the edges come.
INSTANTIATE_TEST_SUITE_P(Intervalle, TeracomSchalten, ::testing::Values(10, 0));

TEST_F(TeracomAgent, Tcw180AllOnAllOffAllPulse)
{
    auto werte = tcwWerte(TTeracomTyp::TCW180, kEnt,
                          {QStringLiteral(".3.18.0"), QStringLiteral(".3.19.0"), QStringLiteral(".3.20.0")});
    SnmpAgent agent(QStringLiteral("38783"), werte);
    ASSERT_TRUE(agent.ok());
    d = tcwTreiber(TTeracomTyp::TCW180, agent.port());
    d->SimStart();
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 1));
    TPin* alle[] = {&tcwPin(d->ControlPort, QStringLiteral("A1")), &tcwPin(d->ControlPort, QStringLiteral("A0")),
                    &tcwPin(d->ControlPort, QStringLiteral("AP"))};
    for (TPin* p : alle)
        p->SetStatus(5.0L);
    // All three are seen high in this pass and then fall together. Three edges at once must become
    // three separate sets, sent in the order .3.18, .3.19, .3.20.
    pass(*d);
    for (TPin* p : alle)
        p->SetStatus(0);
    ASSERT_TRUE(passesUntil(*d, [&] { return agent.sets().size() >= 3; }, 8000))
        << agent.log().join(u'\n').toStdString() << agent.snmpdLog().toStdString() << d->OhneAntwort;
    EXPECT_EQ(agent.sets(), QStringList({QStringLiteral("SET ") + kEnt + QStringLiteral(".3.18.0 1"),
                                         QStringLiteral("SET ") + kEnt + QStringLiteral(".3.19.0 1"),
                                         QStringLiteral("SET ") + kEnt + QStringLiteral(".3.20.0 1")}));
}

TEST_F(TeracomAgent, Tcw240bReadsInGroupsAndPulsesWithTheInputsLength)
{
    QStringList pulsIds;
    for (int n = 1; n <= 4; ++n)
        pulsIds << QStringLiteral(".1.3.4.%1.2.0").arg(n);
    SnmpAgent agent(QStringLiteral("38783"), tcwWerte(TTeracomTyp::TCW240B, kEnt, pulsIds));
    ASSERT_TRUE(agent.ok());
    d = tcwTreiber(TTeracomTyp::TCW240B, agent.port(), 0);
    d->SimStart();
    // One full round of this model takes three queries, as its 28 ids are split into groups.
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 3));
    EXPECT_EQ(d->Beantwortet, 3u);
    const QStringList gets = agent.gets();
    // At least, not exactly, 28: with a delay of 0 the next round may already have begun. The
    // indexes checked are the borders of the blocks: 0 to 7, 8 to 15, from 16, from 20 and the
    // last at 27.
    ASSERT_GE(gets.size(), 28);
    EXPECT_EQ(gets[0], QStringLiteral("GET ") + kEnt + QStringLiteral(".1.3.1.1.1.0"));
    EXPECT_EQ(gets[7], QStringLiteral("GET ") + kEnt + QStringLiteral(".1.3.1.8.1.0"));
    EXPECT_EQ(gets[8], QStringLiteral("GET ") + kEnt + QStringLiteral(".1.3.1.1.2.0"));
    EXPECT_EQ(gets[15], QStringLiteral("GET ") + kEnt + QStringLiteral(".1.3.1.8.2.0"));
    EXPECT_EQ(gets[16], QStringLiteral("GET ") + kEnt + QStringLiteral(".1.3.4.1.1.0"));
    EXPECT_EQ(gets[20], QStringLiteral("GET ") + kEnt + QStringLiteral(".1.3.3.1.0"));
    EXPECT_EQ(gets[27], QStringLiteral("GET ") + kEnt + QStringLiteral(".1.3.2.4.0"));

    TPin& puls = tcwPin(d->ControlPort, QStringLiteral("|PR2"));
    // The level is the pulse length in milliseconds: 3000 makes 30 in the set. It is taken from
    // the high phase, as the pin is back at 0 when the set goes out.
    puls.SetStatus(3000);
    pass(*d);
    puls.SetStatus(0);
    ASSERT_TRUE(passesUntil(*d, [&] { return !agent.sets().isEmpty(); }, 8000));
    // Passes on for a while after the first set, so that a repeated one would show in the
    // comparison.
    nettest::passes(*d, 20);
    EXPECT_EQ(agent.sets(), QStringList{QStringLiteral("SET ") + kEnt + QStringLiteral(".1.3.4.2.2.0 30")});
}

// ---------------------------------------------------------------------------------------------
// The project record and the sheet.

TEST(TeracomRecord, ReadBackUsesTheStoredPrefixAndTheSheetMasksTheWriteCommunity)
{
    TTeracomSNMP a(TTeracomTyp::TCW122);
    a.BasisAdresse = 0;
    // Setting BasisAdresse changes the number alone; this call rebuilds the id lists to match it.
    a.SetBasisAdresse();
    a.Host = QStringLiteral("10.0.0.7");
    a.Port = 1161;
    a.RequestDelay = 65535;
    a.ReadCommunity = QStringLiteral("lesen");
    a.WriteCommunity = QStringLiteral("geheim");
    QByteArray daten;
    {
        QBuffer b(&daten);
        b.open(QIODevice::WriteOnly);
        TWriter w(b, 4096);
        a.writeToStream(w);
        // The writer holds up to 4096 bytes back, so daten is complete only after the flush, which
        // must come before the buffer closes.
        w.FlushBuffer();
    }
    // Starts on prefix 1 like any new driver, so the 0 and the 17095 ids expected below can come
    // from the record alone.
    TTeracomSNMP b(TTeracomTyp::TCW122);
    {
        QBuffer buf(&daten);
        buf.open(QIODevice::ReadOnly);
        TReader r(buf, 4096);
        b.readFromStream(r);
    }
    EXPECT_EQ(b.BasisAdresse, 0);
    EXPECT_EQ(b.ReadOIDList.front(), QStringLiteral("1.3.6.1.4.1.17095.3.3.0"));
    EXPECT_EQ(b.WriteOIDList.back(), QStringLiteral("1.3.6.1.4.1.17095.3.5.0"));
    EXPECT_EQ(b.Host, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(b.Port, 1161);
    EXPECT_EQ(b.RequestDelay, 65535);
    EXPECT_EQ(b.ReadCommunity, QStringLiteral("lesen"));
    EXPECT_EQ(b.WriteCommunity, QStringLiteral("geheim"));
    EXPECT_EQ(b.Busy().Direction, pdInput);
    EXPECT_EQ(b.OutputAnz, a.OutputAnz);

    // The sheet: the base rows, then the communities; confirming keeps the base address.
    auto* dlg = new TcwKonfigSkript;
    // The driver owns the dialog from here on; dlg stays usable for as long as b keeps it.
    b.KonfigDlg.reset(dlg);
    b.getKonfigData();
    EXPECT_EQ(dlg->PinPortListe, &b.PortListe) << "the pin editor shows the model's ports";
    TPropSheet& sheet = dlg->PropScrollBox();
    ASSERT_TRUE(tcwZeile<TEditProp>(sheet, QStringLiteral("IP")));
    EXPECT_EQ(tcwZeile<TEditProp>(sheet, QStringLiteral("IP"))->Text(), QStringLiteral("10.0.0.7"));
    ASSERT_TRUE(tcwZeile<TSpinProp>(sheet, QStringLiteral("SNMP Port")));
    ASSERT_TRUE(tcwZeile<TSpinProp>(sheet, QStringLiteral("Request Delay [x 100ms]")));
    auto* schreib = tcwZeile<TEditProp>(sheet, QStringLiteral("Write Community"));
    ASSERT_TRUE(schreib);
    EXPECT_TRUE(IsSecretRow(*schreib));
    EXPECT_FALSE(IsSecretRow(*tcwZeile<TEditProp>(sheet, QStringLiteral("Read Community"))));
    tcwZeile<TEditProp>(sheet, QStringLiteral("IP"))->SetText(QStringLiteral("10.0.0.8"));
    b.BasisAdresse = 1; // as a run may have switched it meanwhile
    sheet.WriteBack();
    b.setKonfigData();
    EXPECT_EQ(b.Host, QStringLiteral("10.0.0.8"));
    EXPECT_EQ(b.BasisAdresse, 0);
}

// ---------------------------------------------------------------------------------------------
// Answers no agent here sends: a datagram larger than the receive buffer, and an answer with more
// bindings than were asked. The test's own socket answers with BER of its own making.

namespace tcwber {

// Contents under 128 bytes get a one-byte length. Longer ones get 0x82 and two length bytes, high
// byte first: 300 is written as 82 01 2C. The form ends at 65535 bytes.
QByteArray tlv(uint8_t tag, const QByteArray& inhalt)
{
    QByteArray r(1, char(tag));
    if (inhalt.size() < 128) {
        r += char(inhalt.size());
    } else {
        r += char(0x82);
        r += char(inhalt.size() >> 8);
        r += char(inhalt.size() & 0xFF);
    }
    return r + inhalt;
}

QByteArray oid(const QString& text)
{
    const QStringList t = text.split(u'.', Qt::SkipEmptyParts);
    // The first two numbers share one byte, 40 times the first plus the second: 1.3 becomes 43.
    // The text therefore needs at least two parts.
    QByteArray r(1, char(t[0].toInt() * 40 + t[1].toInt()));
    for (int i = 2; i < t.size(); ++i) {
        uint32_t v = t[i].toUInt();
        QByteArray teil(1, char(v & 0x7F));
        // Seven bits a byte, highest group first, with the top bit set on all bytes but the last.
        // 38783 is 2, 46 and 127 in base 128 and becomes 82 AE 7F.
        while ((v >>= 7) != 0)
            teil.prepend(char(0x80 | (v & 0x7F)));
        r += teil;
    }
    return tlv(0x06, r);
}

// One TLV at pos: its tag, the start of its contents and their length.
bool lesen(const QByteArray& d, int& pos, uint8_t& tag, int& laenge)
{
    if (pos + 2 > d.size())
        return false;
    tag = uint8_t(d[pos]);
    int l = uint8_t(d[pos + 1]);
    pos += 2;
    // Long form: the low seven bits tell how many length bytes follow.
    if (l & 0x80) {
        const int n = l & 0x7F;
        l = 0;
        for (int i = 0; i < n && pos < d.size(); ++i)
            l = l * 256 + uint8_t(d[pos++]);
    }
    laenge = l;
    // pos is left at the start of the contents. A caller enters the element by reading on from
    // there, or skips it by adding laenge; false means the contents would run past the end.
    return pos + l <= d.size();
}

// The request id TLV of an SNMPv1 request, as sent.
QByteArray requestId(const QByteArray& anfrage)
{
    int pos = 0;
    uint8_t tag;
    int l;
    if (!lesen(anfrage, pos, tag, l)) // message
        return {};
    for (int i = 0; i < 2; ++i) { // version, community
        if (!lesen(anfrage, pos, tag, l))
            return {};
        pos += l;
    }
    if (!lesen(anfrage, pos, tag, l)) // the PDU
        return {};
    // Remembered before the element is read, so that the slice returned includes its tag and
    // length and can be put into an answer unchanged.
    const int anfang = pos;
    if (!lesen(anfrage, pos, tag, l) || tag != 0x02)
        return {};
    return anfrage.mid(anfang, pos + l - anfang);
}

// Builds an SNMPv1 GetResponse with error status and error index 0. The request id is passed
// through as received, since it ties the answer to its query. wert goes into a single byte, so it
// must lie between 0 and 127.
QByteArray antwort(const QByteArray& reqid, const QStringList& oids, int wert)
{
    QByteArray bindungen;
    for (const QString& o : oids)
        bindungen += tlv(0x30, oid(o) + tlv(0x02, QByteArray(1, char(wert))));
    const QByteArray pdu = tlv(0xA2, reqid + tlv(0x02, QByteArray(1, 0)) + tlv(0x02, QByteArray(1, 0))
                                         + tlv(0x30, bindungen));
    return tlv(0x30, tlv(0x02, QByteArray(1, 0)) + tlv(0x04, "public") + pdu);
}

} // namespace tcwber

TEST(TeracomAntwort, OversizeDatagramsAndSurplusBindingsAreNoReply)
{
    StummerAgent agent;
    platform::ScopedFakeClock uhr;
    auto d = tcwTreiber(TTeracomTyp::TCW110, agent.port());
    const QStringList gefragt = d->ReadOIDList;
    ASSERT_EQ(gefragt.size(), 4);
    QUdpSocket& s = agent.socket();
    // Waits for the driver's query and answers it with `antwort(reqid)`.
    auto beantworte = [&](const std::function<QByteArray(const QByteArray&)>& antwort) {
        // A fatal assertion in here leaves just the lambda; the test goes on and then fails at its
        // next wait for an answer.
        ASSERT_TRUE(passesUntil(*d, [&] { return s.hasPendingDatagrams(); }));
        const QNetworkDatagram q = s.receiveDatagram();
        ASSERT_FALSE(tcwber::requestId(q.data()).isEmpty());
        s.writeDatagram(antwort(tcwber::requestId(q.data())), q.senderAddress(), quint16(q.senderPort()));
    };
    d->SimStart();
    pass(*d);

    // A well-formed answer to all four ids is taken.
    beantworte([&](const QByteArray& id) { return tcwber::antwort(id, gefragt, 1); });
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 1));
    EXPECT_EQ(d->Beantwortet, 1u);
    EXPECT_EQ(d->InPort->PinListe[0]->GetStatus(), 5.0L);

    // Five bindings to a query of four.
    uhr.clock.advanceMs(1000);
    pass(*d);
    beantworte([&](const QByteArray& id) { return tcwber::antwort(id, gefragt + QStringList{gefragt[0]}, 1); });
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 2));
    // The fake clock has not moved since the query went out, so it is the fifth binding that ended
    // it and not the time-out.
    EXPECT_EQ(d->OhneAntwort, 1u);
    EXPECT_EQ(d->InPort->PinListe[0]->StringStatus, QStringLiteral("no reply"));

    // 10000 bytes of no SNMP are dropped and the query waits on; 10001 bytes end it at once.
    uhr.clock.advanceMs(1000);
    pass(*d);
    ASSERT_TRUE(passesUntil(*d, [&] { return s.hasPendingDatagrams(); }));
    // Kept for its sender address: both datagrams below go to the port this one query came from.
    // The missing reply before has switched the prefix, so gefragt no longer matches, but no ids
    // are needed here.
    const QNetworkDatagram q = s.receiveDatagram();
    s.writeDatagram(QByteArray(10000, 'x'), q.senderAddress(), quint16(q.senderPort()));
    nettest::passes(*d, 50);
    // Still the two results from before: the 10000 bytes neither answered the query nor ended it.
    EXPECT_EQ(tcwErledigt(*d), 2u);
    s.writeDatagram(QByteArray(10001, 'x'), q.senderAddress(), quint16(q.senderPort()));
    ASSERT_TRUE(tcwWarteAufErledigt(*d, 3));
    EXPECT_EQ(d->OhneAntwort, 2u);
}

} // namespace
