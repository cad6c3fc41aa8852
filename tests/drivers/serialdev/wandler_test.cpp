// The converter boards on both paths: through the port object's lines (simulated lines on a pty)
// and through the UART's registers (a UART model in the simulated port space). One board model
// answers on either, so a case checks the same readings and the same order of line changes.

#include "drivers/serial/portio.h"
#include "drivers/serial/ports/wandlerports.h"
#include "drivers/serialdev/wandlerapi.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/serialkit.h"
#include "tests/support/sprachwahl.h"
#include "tests/support/wandlermodelle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>

namespace {

using serialkit::LineChange;

constexpr int WandlerCom = 3;
constexpr uint16_t Basis = 0x3F8;

enum Board { S18, S610, S812, C8, ADS };

// One path to a board; the board is the test's.
class Pfad {
public:
    virtual ~Pfad() = default;
    virtual void schritt() = 0;
    virtual TIOPort& port() = 0;
    virtual std::vector<LineChange> changes() = 0;
    virtual void vergessen() = 0;
    virtual void stop() = 0;
    double pin(int i) { return double(port().PinListe[size_t(i)]->GetStatus()); }
};

class ComPfad final : public Pfad {
public:
    ComPfad(Board b, serialkit::LineBoard& board)
    {
        box.attach(WandlerCom);
        lines.setBoard(&board);
        treiber.reset(static_cast<TWandlerAPI*>(TreiberKlassen().Create(QString::fromLatin1(WandlerAPIArten[b].Klasse))));
        treiber->setComIndex(WandlerCom);
        treiber->SimStart();
    }
    ~ComPfad() override { stop(); }
    void schritt() override { treiber->MachEsJetzt(); }
    TIOPort& port() override { return treiber->Port(); }
    std::vector<LineChange> changes() override { return lines.changes(); }
    void vergessen() override { lines.clearChanges(); }
    void stop() override
    {
        if (treiber && treiber->SimGestartet)
            treiber->SimStop();
    }

    serialkit::ComPortSandbox box;
    serialkit::SimulatedLines lines;
    std::unique_ptr<TWandlerAPI> treiber;
};

class UartPfad final : public Pfad {
public:
    UartPfad(Board b, serialkit::LineBoard& board, platform::SimulatedPortSpace& ports)
        : uart(ports, Basis, &board), treiber(WandlerPortArten[b])
    {
        treiber.SimStart();
    }
    ~UartPfad() override { stop(); }
    void schritt() override { treiber.MachEsJetzt(); }
    TIOPort& port() override { return treiber.Port(); }
    std::vector<LineChange> changes() override { return uart.changes(); }
    void vergessen() override { uart.clearChanges(); }
    void stop() override
    {
        if (treiber.SimGestartet)
            treiber.SimStop();
    }

    serialkit::UartModell uart;
    TWandlerPort treiber;
};

std::unique_ptr<serialkit::WandlerBoard> neuesBoard(Board b)
{
    switch (b) {
    case S18: return std::make_unique<serialkit::Serai18Board>();
    case S610: return std::make_unique<serialkit::Serai610Board>(10);
    case S812: return std::make_unique<serialkit::Serai812Board>();
    case C8: return std::make_unique<serialkit::Conrad8Board>();
    case ADS: return std::make_unique<serialkit::ADS12Board>();
    }
    return nullptr;
}

std::string binaer(uint8_t b)
{
    std::string s;
    for (int i = 7; i >= 0; --i)
        s += (b >> i) & 1 ? '1' : '0';
    return s;
}

std::string rueckwaerts(const char* s)
{
    std::string r(s);
    std::reverse(r.begin(), r.end());
    return r;
}

struct Fall {
    const char* name;
    Board board;
    std::function<void(serialkit::WandlerBoard&)> vorbereiten;
    int schritte;
    std::vector<std::pair<int, double>> pins; // port pin, value after the steps
    std::vector<std::string> befehle;         // what the board received, in order (empty: not checked)
};

std::vector<std::string> steuerbytes(uint8_t (*f)(int), std::initializer_list<int> kanaele)
{
    std::vector<std::string> r;
    for (int k : kanaele)
        r.push_back(binaer(f(k)));
    return r;
}

const std::vector<Fall>& faelle()
{
    static const std::vector<Fall> f = {
        {"Serai812ChannelCodes", S812,
         [](serialkit::WandlerBoard& b) {
             for (int code = 0; code < 8; ++code)
                 b.wert[size_t(code)] = uint16_t(100 * code + 5);
         },
         8,
         {{0, 0.705}, {1, 0.305}, {2, 0.605}, {3, 0.205}, {4, 0.505}, {5, 0.105}, {6, 0.405}, {7, 0.005}},
         {"11111110", "10111110", "11101110", "10101110", "11011110", "10011110", "11001110", "10001110"}},
        {"Serai812BytesABC0", S812, [](serialkit::WandlerBoard& b) { static_cast<serialkit::Serai812Board&>(b).rohwort = 0xABC0; },
         1, {{0, 2.748}}, {"11111110"}},
        {"Serai18FullScale", S18, [](serialkit::WandlerBoard& b) { b.wert[0] = 255; }, 1, {{0, 5.0}}, {}},
        {"Serai18MsbFirst", S18, [](serialkit::WandlerBoard& b) { b.wert[0] = 0x5A; }, 1, {{0, 0x5A * 5.0 / 255}}, {}},
        {"Conrad8Backwards", C8,
         [](serialkit::WandlerBoard& b) {
             for (int k = 0; k < 8; ++k)
                 b.wert[size_t(k)] = uint16_t(k == 1 ? 4095 : 512 * k);
         },
         9, {{0, 0.0}, {1, 4.998779}, {2, 1.25}, {7, 7 * 512 * 5.0 / 4096}},
         {rueckwaerts(Conrad8Befehl(0)), rueckwaerts(Conrad8Befehl(1)), rueckwaerts(Conrad8Befehl(2))}},
        {"ADS12AllEight", ADS,
         [](serialkit::WandlerBoard& b) {
             for (int k = 0; k < 8; ++k)
                 b.wert[size_t(k)] = uint16_t(k == 3 ? 4095 : 1000 + k);
         },
         1, {{0, 1.0}, {3, 4.095}, {7, 1.007}}, steuerbytes(&ADS12Steuerbyte, {0, 1, 2, 3, 4, 5, 6, 7})},
        {"ADS12TrailingOneIsInvalid", ADS,
         [](serialkit::WandlerBoard& b) {
             b.wert[2] = 4095;
             static_cast<serialkit::ADS12Board&>(b).schluss = 1;
         },
         1, {{2, 10.0}, {5, 10.0}}, {}},
    };
    return f;
}

class WandlerPfade : public PortTreiberTest, public ::testing::WithParamInterface<Fall> {
protected:
    // Runs the case on one path; its line changes of the steps (after the start).
    std::vector<LineChange> lauf(bool com, std::vector<std::string>& befehle)
    {
        const Fall& f = GetParam();
        // The time gates need a clock the test moves; the waits of the other boards need the
        // real one (a wait without message processing never looks at a fake clock's owner).
        std::unique_ptr<platform::ScopedFakeClock> uhr;
        if (f.board == S610 || f.board == C8)
            uhr = std::make_unique<platform::ScopedFakeClock>();
        auto board = neuesBoard(f.board);
        f.vorbereiten(*board);
        std::unique_ptr<Pfad> p;
        if (com)
            p = std::make_unique<ComPfad>(f.board, *board);
        else
            p = std::make_unique<UartPfad>(f.board, *board, sim.ports);
        p->vergessen();
        board->befehle.clear();
        for (int i = 0; i < f.schritte; ++i) {
            if (uhr)
                uhr->clock.advanceMs(5); // past every time gate
            p->schritt();
        }
        for (const auto& [pin, wert] : f.pins)
            EXPECT_NEAR(p->pin(pin), wert, 1e-3) << (com ? "COM" : "UART") << " pin " << pin;
        befehle = board->befehle;
        auto c = p->changes();
        p->stop();
        return c;
    }
};

TEST_P(WandlerPfade, SameReadingsAndLineOrderOnBothPaths)
{
    std::vector<std::string> befehleCom, befehleUart;
    const auto com = lauf(true, befehleCom);
    const auto uart = lauf(false, befehleUart);
    EXPECT_FALSE(com.empty());
    EXPECT_EQ(com, uart);
    if (!GetParam().befehle.empty()) {
        const std::vector<std::string> erwartet = GetParam().befehle;
        EXPECT_EQ(std::vector<std::string>(befehleCom.begin(), befehleCom.begin() + std::min(befehleCom.size(), erwartet.size())), erwartet);
        EXPECT_EQ(befehleCom, befehleUart);
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Boards, WandlerPfade, ::testing::ValuesIn(faelle()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

class Serai610 : public PortTreiberTest {
protected:
    platform::ScopedFakeClock uhr;
};

// The resolution is found at every start on the COM path: ten bits, else twelve, else no board,
// which then stores nothing.
TEST_F(Serai610, DetectsTheConverterResolution)
{
    struct {
        int boardBits; // 0: nothing on the lines
        int erwartet;
        uint16_t bereich;
    } const faelle[] = {{10, 10, 1023}, {12, 12, 4095}, {0, 0, 4095}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.boardBits);
        serialkit::Serai610Board board(f.boardBits ? f.boardBits : 10);
        board.wert[0] = 300;
        ComPfad p(S610, board);
        if (!f.boardBits) {
            p.lines.setBoard(nullptr);
            p.lines.setDsr(true);
            p.stop();
            p.treiber->SimStart();
        }
        auto& port = static_cast<TWandlerAPIAInPort&>(p.port());
        EXPECT_EQ(port.ADCbits, f.erwartet);
        EXPECT_EQ(port.PinListe[0]->ADHighValue, f.bereich);
        for (auto& pin : port.PinListe)
            pin->SetStatus(1.5L);
        for (int i = 0; i < 3; ++i) {
            uhr.clock.advanceMs(5);
            p.schritt();
        }
        if (f.boardBits)
            EXPECT_NEAR(p.pin(0), -5 + 300 * 10.0 / f.bereich, 1e-6);
        else
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(double(p.pin(i)), 1.5) << "no board: nothing stored";
    }
}

// Each value belongs to the address sent the reading before; a step within 3 ms of the last one
// that passed the gate, or one with DSR clear, stores nothing (and the latter restarts the gate).
TEST_F(Serai610, PipelineAndTimeGateOnBothPaths)
{
    for (const bool com : {true, false}) {
        SCOPED_TRACE(com ? "COM" : "UART");
        serialkit::Serai610Board board(10);
        for (int k = 0; k < 6; ++k)
            board.wert[size_t(k)] = uint16_t(100 + 100 * k);
        std::unique_ptr<Pfad> p;
        if (com)
            p = std::make_unique<ComPfad>(S610, board);
        else
            p = std::make_unique<UartPfad>(S610, board, sim.ports);
        const auto wert = [](int w) { return -5 + w * 10.0 / 1023; }; // K2 and K7: -5 .. 5
        uhr.clock.advanceMs(5);
        p->schritt();
        // The first value goes to K7: on the COM path the last conversion of the start's
        // synchronisation (the middle reference), on the register path (no detection) what the
        // converter held (nothing).
        EXPECT_NEAR(p->pin(5), com ? wert(512) : -5.0, 1e-6);
        uhr.clock.advanceMs(2);
        p->schritt();
        EXPECT_NEAR(p->pin(0), 0.0, 1e-9) << "within 3 ms";
        uhr.clock.advanceMs(1);
        p->schritt();
        EXPECT_NEAR(p->pin(0), wert(100), 1e-6);

        const auto beschaeftigt = [&](bool ja) {
            board.beschaeftigt = ja;
            if (com)
                static_cast<ComPfad&>(*p).lines.setBoard(&board); // DSR as the board has it now
        };
        beschaeftigt(true);
        uhr.clock.advanceMs(5);
        p->schritt();
        beschaeftigt(false);
        uhr.clock.advanceMs(2);
        p->schritt();
        EXPECT_NEAR(p->pin(1), 0.0, 1e-9) << "DSR clear restarted the gate";
        uhr.clock.advanceMs(1);
        p->schritt();
        EXPECT_NEAR(p->pin(1), 200 * 10.0 / 1023, 1e-6); // K3: 0 .. 10
        EXPECT_EQ(board.adressen.back(), 2);
    }
}

// Without access to the ports the base says so once and the driver stays inactive: no pin
// changes, no reading of 3s taken for CTS and DSR.
TEST_F(PortTreiberTest, ConvertersWithoutPortAccessChangeNoPin)
{
    ohneZugriff();
    for (const TWandlerPortArt& art : WandlerPortArten) {
        SCOPED_TRACE(art.Klasse);
        warnings.clear();
        TWandlerPort t(art);
        t.SimStart();
        for (auto& pin : t.Port().PinListe)
            pin->SetStatus(1.25L);
        for (int i = 0; i < 3; ++i)
            t.MachEsJetzt();
        for (auto& pin : t.Port().PinListe)
            EXPECT_EQ(double(pin->GetStatus()), 1.25);
        EXPECT_EQ(warnings, QStringList{t.Name + QStringLiteral(": Port access failed!")});
        t.SimStop();
    }
}

// A base below 255 is no serial port: nothing is touched. A UART whose tty is open in this
// program is refused with the reason and the board's driver on the COM port.
TEST_F(PortTreiberTest, ConvertersRefuseAnyBaseAndAUartInUse)
{
    QTemporaryDir sys;
    UartSysfsWurzel = sys.path();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slave = QString::fromLatin1(::ptsname(master));
    const int fd = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const QString name = slave.section(u'/', -1);
    ASSERT_TRUE(QDir(sys.path()).mkpath(name));
    QFile port(sys.path() + u'/' + name + QStringLiteral("/port"));
    ASSERT_TRUE(port.open(QIODevice::WriteOnly));
    port.write("0x000002F8\n");
    port.close();

    for (const TWandlerPortArt& art : WandlerPortArten) {
        SCOPED_TRACE(art.Klasse);
        for (const int basis : {0x100 - 2, 0x2F8}) {
            warnings.clear();
            const int vorher = sim.ports.ioCount();
            TWandlerPort t(art);
            t.BasisAdresse = basis;
            t.SetBasisAdresse();
            t.SimStart();
            t.MachEsJetzt();
            EXPECT_EQ(sim.ports.ioCount(), vorher) << "no register touched";
            EXPECT_FALSE(t.Abgelehnt.isEmpty());
            if (basis < 255) {
                EXPECT_TRUE(warnings.isEmpty());
            } else {
                ASSERT_EQ(warnings.size(), 1);
                EXPECT_TRUE(warnings[0].contains(slave)) << warnings[0].toStdString();
                EXPECT_TRUE(warnings[0].contains(QString::fromLatin1(art.ComVariante)));
            }
            t.SimStop();
        }
    }
    // Closed again, the UART is the driver's.
    ::close(fd);
    EXPECT_TRUE(UartGeraetOffen(0x2F8).isEmpty());
    ::close(master);
    UartSysfsWurzel = QStringLiteral("/sys/class/tty");
}

} // namespace

namespace {

// What the palette, the records and the pins show of each driver, on both paths.
TEST(WandlerTreiber, NamesAndPins)
{
    TestSprache sprache(1);
    struct Zeile {
        const char* klasse;
        QString name, praefix, bibo, beschriftung, portName;
        bool veraltet;
        int pins;
        QString kurz; // the last pin's short name
        uint16_t hoch;
        double max;
    };
    const Zeile zeilen[] = {
        {"TSerai18_API", "SERAI 1-8", "SE-", "SERAI 1-8", "SERAI 1-8", "Analogue inputs", true, 1, "E1", 255, 5.0},
        {"TSerai610_API", "SERAI 6-10", "S610-", "SERAI 6-10", "SERAI 6-10", "Analogue inputs", true, 6, "K7", 1023, 5.0},
        {"TSerai812_API", "SERAI 8-12", "S812-", "SERAI 8-12", "SERAI 8-12", "Analogue inputs", false, 8, "CH8", 4095, 4.095},
        {"T8KanalInterface_API", "Conrad 8 Channel", "C8K", "CONRAD\r8-Channel", "Conrad-8", "Analogue inputs", true, 8, "K7", 4096, 5.0},
        {"TADS12_API", "ADS 12 AD-Converter", "ADS", "ELV - ADS12", "ELV - ADS12", "Analogue inputs", true, 8, "IN7", 4095, 4.095},
        {"TSerai18", "SERAI 1-8 (obsolete)", "SE-", "Hardware", "", "Analogue inputs", true, 1, "E1", 255, 5.0},
        {"TSerai812", "SERAI 8-12 (obsolete)", "S812-", "Hardware", "SERAI 8-12", "Analogue inputs", true, 8, "CH8", 4095, 4.095},
        {"T8KanalInterface", "Conrad 8-Channel-Interface (obsolete)", "C8K", "Hardware", "Conrad-8", "Analogue inputs", true, 8, "K7", 4096, 5.0},
        {"TADS12", "ADS 12 AD-Converter", "ADS", "ELV - ADS12 (obsolete)", "ELV - ADS12", "Analogue inputs", true, 8, "IN7", 4095, 4.095},
    };
    for (const Zeile& z : zeilen) {
        SCOPED_TRACE(z.klasse);
        std::unique_ptr<TIOInterface> t;
        for (const TWandlerPortArt& a : WandlerPortArten)
            if (QLatin1String(a.Klasse) == QLatin1String(z.klasse))
                t = std::make_unique<TWandlerPort>(a);
        if (!t)
            t.reset(TreiberKlassen().Create(QString::fromLatin1(z.klasse)));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Name, z.name);
        EXPECT_EQ(t->Praefix(), z.praefix);
        EXPECT_EQ(t->BiboName(), z.bibo);
        EXPECT_EQ(t->Beschriftung(), z.beschriftung);
        EXPECT_EQ(t->Veraltet, z.veraltet);
        EXPECT_EQ(t->OutputAnz, 0);
        ASSERT_EQ(t->PortListe.size(), 1u);
        const TIOPort& p = *t->PortListe[0];
        EXPECT_EQ(p.Name, z.portName);
        ASSERT_EQ(int(p.PinListe.size()), z.pins);
        EXPECT_EQ(p.PinListe.back()->KurzName, z.kurz);
        EXPECT_EQ(p.PinListe.back()->ADHighValue, z.hoch);
        EXPECT_EQ(double(p.PinListe.back()->HighValue), z.max);
    }
}

// The register drivers' dialog: the usual bases, the address in hex, and where a port the system
// serves is better read.
TEST(WandlerTreiber, RegisterDialogRows)
{
    TestSprache sprache(1);
    TWandlerPort t(WandlerPortArten[2]);
    EXPECT_EQ(t.BasisAdresse, 0x3F8);
    t.KonfigDlg = std::make_unique<BoardKonfigSkript>();
    t.getKonfigData();
    auto& dlg = dynamic_cast<TPropDialog&>(*t.KonfigDlg);
    QStringList namen;
    TEditProp* adresse = nullptr;
    for (auto& row : dlg.PropScrollBox().PropList) {
        namen << row->Name;
        if (auto* e = dynamic_cast<TEditProp*>(row.get()))
            adresse = e;
    }
    EXPECT_TRUE(namen.contains(QStringLiteral("COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8")));
    EXPECT_TRUE(namen.contains(QStringLiteral("A port the system serves: driver \"SERAI 8-12\" on the COM port")));
    ASSERT_NE(adresse, nullptr);
    EXPECT_EQ(adresse->Name, QStringLiteral("Address [COM]"));
    EXPECT_EQ(adresse->MaxLen, 4);
    EXPECT_EQ(adresse->Wdth, 50);
    EXPECT_EQ(t.BasisStr, QStringLiteral("03F8"));
    t.BasisStr = QStringLiteral("2f8");
    t.setKonfigData();
    EXPECT_EQ(t.BasisAdresse, 0x2F8);
    EXPECT_EQ(t.Port().BasisAdresse, 0x2F8);
    t.KonfigDlg.reset();
}

} // namespace

namespace {

// No port chosen, or one that does not open: the run goes on and the pins keep their values.
TEST(WandlerTreiber, WithoutPortThePinsStay)
{
    serialkit::ComPortSandbox box;
    for (const int com : {0, 7}) { // 7: nothing behind the number
        for (const TWandlerAPIArt& art : WandlerAPIArten) {
            SCOPED_TRACE(art.Klasse);
            TWandlerAPI t(art);
            t.setComIndex(com);
            t.SimStart();
            for (auto& pin : t.Port().PinListe)
                pin->SetStatus(1.25L);
            t.MachEsJetzt();
            for (auto& pin : t.Port().PinListe)
                EXPECT_EQ(double(pin->GetStatus()), 1.25);
            t.SimStop();
        }
    }
}

} // namespace

namespace {

// The ELV 24-bit converter: b1 end of conversion (0: done), b2 dummy, b3 sign, b4 extended range,
// b5 .. b32 the value; the word is b1 first.
uint32_t ltcWort(bool b3, bool b4, uint32_t b5bisB32) { return (b3 ? 0x20000000u : 0) | (b4 ? 0x10000000u : 0) | (b5bisB32 & 0x0FFFFFFFu); }

class LTC2400 : public ::testing::Test {
protected:
    LTC2400()
    {
        box.attach(WandlerCom);
        lines.setBoard(&board);
        treiber.reset(static_cast<TWandlerAPI*>(TreiberKlassen().Create(QStringLiteral("TLTC2400"))));
        treiber->setComIndex(WandlerCom);
    }
    ~LTC2400() override
    {
        if (treiber->SimGestartet)
            treiber->SimStop();
    }
    double pin() { return double(treiber->Port().PinListe[0]->GetStatus()); }

    serialkit::ComPortSandbox box;
    serialkit::SimulatedLines lines;
    serialkit::LTC2400Board board;
    std::unique_ptr<TWandlerAPI> treiber;
};

TEST_F(LTC2400, StartHoldsBreakAndReadsThirtyTwoBits)
{
    treiber->SimStart();
    const std::vector<LineChange> start = {{LineChange::Break, true}, {LineChange::Break, false}, {LineChange::Break, true},
                                           {LineChange::Rts, true},   {LineChange::Rts, false}};
    EXPECT_EQ(lines.changes(), start);
    struct {
        const char* name;
        uint32_t wort;
        long double hoch; // the pin's high value
        double erwartet;
    } const faelle[] = {
        {"FullScale", ltcWort(true, false, 0x0FFFFFFF), 5.0L, 5.0},
        {"OnlyB5IsHalf", ltcWort(true, false, 0x08000000), 5.0L, 5.0 * 134217728.0 / 268435455.0},
        {"NegativeAllOnesJustBelowZero", ltcWort(false, false, 0x0FFFFFFF), 5.0L, -5.0 / 268435455.0},
        {"OverRangeAboveHigh", ltcWort(true, true, 0x00000001), 5.0L, 5.0 * 268435456.0 / 268435455.0},
        {"HighValueHalvesTheReading", ltcWort(true, false, 0x0FFFFFFF), 2.5L, 2.5},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        board.wort = f.wort;
        treiber->Port().PinListe[0]->HighValue = f.hoch;
        lines.clearChanges();
        const int vorher = board.takte;
        treiber->MachEsJetzt();
        EXPECT_DOUBLE_EQ(pin(), f.erwartet);
        EXPECT_EQ(board.takte - vorher, 32);
        EXPECT_TRUE(lines.breakOn());
    }
}

// CTS that never drops (no conversion finished), no port, or a port that does not open: no
// reading, the pin keeps its value.
TEST_F(LTC2400, NoConversionNoReading)
{
    board.fertig = false;
    treiber->SimStart();
    treiber->Port().PinListe[0]->SetStatus(1.5L);
    lines.clearChanges();
    treiber->MachEsJetzt();
    EXPECT_EQ(pin(), 1.5);
    EXPECT_TRUE(lines.changes().empty());
}

} // namespace
