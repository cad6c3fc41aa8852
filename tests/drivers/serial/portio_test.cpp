/*
 * Checks direct port access from the permission map up to a driver. The way in has an order: open
 * the device, grant a port range in a bit map, activate the map; then the byte and word functions
 * reach granted ports. A loaded library is a second way, open to ports declared through the same
 * LIOPM_Set_Ports call. The fixture puts a simulated port space underneath and collects warnings,
 * and the last tests run a small card through SimStart, MachEsJetzt and SimStop to see how lost
 * access is reported.
 */
#include "drivers/serial/portio.h"

#include "hardware/iointerface.h"
#include "platform/library.h"
#include "platform/portaccess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

using Access = platform::SimulatedPortSpace::MapAccess;
using Op = platform::SimulatedPortSpace::MapOp;

// Grants, library names and HardwareDienste are global, so they are reset on both sides of a test;
// what one test grants or loads would otherwise reach the next.
class PortIOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPortIOState();
        platform::freeAllLibraries();
        // Both names lead nowhere, so a test gets a library only by naming one of the fakes
        // itself, even on a machine that has a real one.
        TVicPortLibName = QStringLiteral("/nonexistent/libTVicPort.so");
        KlibDrvLibName = QStringLiteral("/nonexistent/libKlibDrv.so");
        HardwareDienste() = THardwareDienste{};
        HardwareDienste().PortZugang = &NT40Zugang();
        HardwareDienste().Warnung = [this](const QString& caption, const QString& text) { warnings.push_back(caption + ": " + text); };
        platform::setLibraryReporter([](const QString&) {});
    }
    void TearDown() override
    {
        ResetPortIOState();
        platform::freeAllLibraries();
        platform::setLibraryReporter(nullptr);
        // The Warnung handler holds a pointer to this fixture and must be gone before the fixture
        // is.
        HardwareDienste() = THardwareDienste{};
        TVicPortLibName = QStringLiteral("libTVicPort.so");
        KlibDrvLibName = QStringLiteral("libKlibDrv.so");
    }

    // The fake library's own port space.
    void libPoke(uint16_t port, uint8_t value)
    {
        // Relies on getting the same loaded library as the code under test, because the poked
        // bytes live inside it.
        platform::SharedLibrary* lib = platform::acquireLibrary(TESSEL_FAKE_PORTIO);
        ASSERT_NE(lib, nullptr);
        lib->function<void (*)(uint16_t, uint8_t)>("fakeportio_poke")(port, value);
    }
    uint8_t libPeek(uint16_t port)
    {
        platform::SharedLibrary* lib = platform::acquireLibrary(TESSEL_FAKE_PORTIO);
        return lib ? lib->function<uint8_t (*)(uint16_t)>("fakeportio_peek")(port) : 0;
    }

    platform::ScopedSimulatedPorts sim;
    std::vector<QString> warnings;
};

TEST_F(PortIOTest, GrantTouchesEachMapByteOnce)
{
    // A clear bit in the map grants a port; port p is bit p % 8 of byte p / 8. 0x378 to 0x37A are
    // bits 0 to 2 of byte 0x6F, so 0xFF becomes 0xF8; 0x3FE to 0x401 run from bits 6 and 7 of 0x7F
    // into bits 0 and 1 of 0x80. Withdrawing a port that was not granted still writes its byte
    // back.
    const struct {
        uint16_t begin, end;
        bool enable;
        std::vector<Access> log;
    } cases[] = {
        {0x378, 0x37A, true, {{Op::Read, 0x6F, 0xFF}, {Op::Write, 0x6F, 0xF8}}},
        {0x3FE, 0x401, true, {{Op::Read, 0x7F, 0xFF}, {Op::Write, 0x7F, 0x3F}, {Op::Read, 0x80, 0xFF}, {Op::Write, 0x80, 0xFC}}},
        {0x380, 0x38F, true, {{Op::Read, 0x70, 0xFF}, {Op::Write, 0x70, 0x00}, {Op::Read, 0x71, 0xFF}, {Op::Write, 0x71, 0x00}}},
        {0x37A, 0x378, true, {}}, // reversed: nothing
        {0x378, 0x378, false, {{Op::Read, 0x6F, 0xFF}, {Op::Write, 0x6F, 0xFF}}},
    };
    for (const auto& c : cases) {
        // A new space for each row brings the map back to 0xFF.
        platform::ScopedSimulatedPorts fresh;
        ASSERT_EQ(NT40.DeviceOpen(), 0u);
        EXPECT_EQ(NT40.LIOPM_Set_Ports(c.begin, c.end, c.enable), 0u);
        EXPECT_EQ(fresh.ports.mapLog(), c.log) << std::hex << c.begin << ".." << c.end;
    }
}

// Port 0x37C is bit 4: 0xF8 without 0x10 is 0xE8. Withdrawing 0x379 sets bit 1 again, 0xE8 with
// 0x02 is 0xEA, so its neighbours stay granted.
TEST_F(PortIOTest, GrantKeepsOtherBitsAndWithdraws)
{
    ASSERT_EQ(NT40.DeviceOpen(), 0u);
    ASSERT_EQ(NT40.LIOPM_Set_Ports(0x378, 0x37A, true), 0u);
    sim.ports.clearLog();
    ASSERT_EQ(NT40.LIOPM_Set_Ports(0x37C, 0x37C, true), 0u);
    EXPECT_EQ(sim.ports.mapLog(), (std::vector<Access>{{Op::Read, 0x6F, 0xF8}, {Op::Write, 0x6F, 0xE8}}));
    sim.ports.clearLog();
    ASSERT_EQ(NT40.LIOPM_Set_Ports(0x379, 0x379, false), 0u);
    EXPECT_EQ(sim.ports.mapLog(), (std::vector<Access>{{Op::Read, 0x6F, 0xE8}, {Op::Write, 0x6F, 0xEA}}));
}

TEST_F(PortIOTest, ClosedDeviceRefusesMapOperations)
{
    NT40.DeviceClose();
    uint8_t b = 0;
    EXPECT_EQ(NT40.IOCTL_IOPMD_GET_LIOPMB(0, b), NT40_KeinGeraet);
    EXPECT_EQ(NT40.IOCTL_IOPMD_SET_LIOPM(0, 0), NT40_KeinGeraet);
    EXPECT_EQ(NT40.IOCTL_IOPMD_ACTIVATE_KIOPM(), NT40_KeinGeraet);
    EXPECT_EQ(NT40.LIOPM_Set_Ports(0x378, 0x37A, true), NT40_KeinGeraet);

    // A failed open hands back the system's error number itself, not NT40_KeinGeraet.
    sim.ports.setOpenError(EACCES);
    EXPECT_EQ(NT40.DeviceOpen(), uint32_t(EACCES));
    EXPECT_FALSE(NT40.DeviceIsOpen());
}

TEST_F(PortIOTest, DirectAccessOnlyForGrantedPorts)
{
    sim.ports.poke(0x378, 0x5A);
    sim.ports.poke(0x379, 0x12);
    sim.ports.poke(0x37A, 0x34);
    sim.ports.poke(0x2F8, 0x77);
    EXPECT_FALSE(ReadPortByte(0x378).has_value()) << "nothing granted yet";
    EXPECT_FALSE(WritePortByte(0x378, 1));

    ASSERT_EQ(NT40.DeviceOpen(), 0u);
    ASSERT_EQ(NT40.LIOPM_Set_Ports(0x378, 0x37A, true), 0u);
    EXPECT_FALSE(ReadPortByte(0x378).has_value()) << "not yet activated";
    ASSERT_EQ(NT40.IOCTL_IOPMD_ACTIVATE_KIOPM(), 0u);
    EXPECT_EQ(ReadPortByte(0x378), 0x5A);
    // Words are little-endian: 0x12 at 0x379 is the low byte, 0x34 at 0x37A the high one. Both
    // ports of a word must be granted.
    EXPECT_EQ(ReadPortWord(0x379), 0x3412);
    EXPECT_FALSE(ReadPortWord(0x37A).has_value()) << "0x37B is not granted";
    EXPECT_FALSE(ReadPortByte(0x2F8).has_value()) << "another card's port";
    EXPECT_TRUE(WritePortWord(0x378, 0xBEEF));
    EXPECT_EQ(sim.ports.peek(0x379), 0xBE);
    EXPECT_TRUE(PortBereichErreichbar(0x378, 0x37A));
    EXPECT_FALSE(PortBereichErreichbar(0x378, 0x37B));
}

TEST_F(PortIOTest, FailedActivationKeepsPortsClosed)
{
    sim.ports.setActivateError(EPERM);
    ASSERT_EQ(NT40.DeviceOpen(), 0u);
    ASSERT_EQ(NT40.LIOPM_Set_Ports(0x378, 0x37A, true), 0u);
    EXPECT_EQ(NT40.IOCTL_IOPMD_ACTIVATE_KIOPM(), uint32_t(EPERM));
    EXPECT_FALSE(ReadPortByte(0x378).has_value());
    EXPECT_FALSE(ReadPortWord(0x378).has_value());
    EXPECT_EQ(sim.ports.ioCount(), 0);
}

TEST_F(PortIOTest, TVicPortLibraryForDeclaredPorts)
{
    TVicPortLibName = TESSEL_FAKE_PORTIO;
    ASSERT_TRUE(LoadTVicPort());
    EXPECT_TRUE(TVicPortGeladen);
    EXPECT_TRUE(pOpenTVicPort());
    libPoke(0x300, 0x42);
    EXPECT_FALSE(ReadPortByte(0x300).has_value()) << "an undeclared port";

    sim.ports.setOpenError(EACCES); // no backend: the declaration alone opens the library way
    // The call fails for want of a device, yet the range still counts as declared, which is what
    // the library way asks for.
    EXPECT_NE(NT40.LIOPM_Set_Ports(0x300, 0x303, true), 0u);
    EXPECT_EQ(ReadPortByte(0x300), 0x42);
    EXPECT_TRUE(WritePortWord(0x302, 0x1234));
    EXPECT_EQ(libPeek(0x303), 0x12);
    EXPECT_EQ(ReadPortWord(0x302), 0x1234);
    EXPECT_EQ(sim.ports.ioCount(), 0);
    pCloseTVicPort();
    FreeTVicPort();
    EXPECT_FALSE(TVicPortGeladen);
    EXPECT_FALSE(ReadPortByte(0x300).has_value());
}

TEST_F(PortIOTest, KlibDrvAdaptersNeedTheirHandle)
{
    KlibDrvLibName = TESSEL_FAKE_PORTIO; // TVicPort itself is missing
    ASSERT_TRUE(LoadTVicPort());
    NT40.DeviceClose();
    // The result is ignored: with the device closed only the declaration matters.
    NT40.LIOPM_Set_Ports(0x278, 0x27A, true);
    libPoke(0x279, 0x99);
    EXPECT_FALSE(ReadPortByte(0x279).has_value()) << "before the open adapter ran";
    EXPECT_FALSE(WritePortByte(0x279, 1));
    EXPECT_TRUE(pOpenTVicPort());
    EXPECT_FALSE(pOpenTVicPort()) << "already open";
    EXPECT_EQ(ReadPortByte(0x279), 0x99) << "read through GetPortByte with the handle";
    EXPECT_TRUE(WritePortByte(0x27A, 0x21));
    EXPECT_EQ(libPeek(0x27A), 0x21);
    pCloseTVicPort();
    EXPECT_FALSE(ReadPortByte(0x279).has_value());
}

TEST_F(PortIOTest, IncompleteLibraryIsNeverCalled)
{
    TVicPortLibName = TESSEL_FAKE_PORTIO_PARTIAL;
    KlibDrvLibName = TESSEL_FAKE_PORTIO_PARTIAL;
    // Loaded twice, because the second failure must not add a second message; pOpenTVicPort must
    // stay callable and return false.
    EXPECT_FALSE(LoadTVicPort());
    EXPECT_FALSE(LoadTVicPort());
    EXPECT_FALSE(TVicPortGeladen);
    EXPECT_FALSE(pOpenTVicPort());
    EXPECT_EQ(warnings.size(), 1u) << "one message for the library";
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(warnings[0].contains("ReadPortL"));
}

// A card with three registers at its base address; its input port reads the status register.
class PortIOTestCardInPort : public TDInPort {
public:
    // Without a value the port reports the address and leaves before SetPortWord, so its pins keep
    // their last state.
    void MachEsJetzt() override
    {
        const auto s = ReadPortByte(uint16_t(BasisAdresse + 1));
        if (!s)
            return PortIOAusfall(uint16_t(BasisAdresse + 1));
        SetPortWord(*s);
    }
};

class PortIOTestCard : public TIOInterface {
public:
    PortIOTestCard()
    {
        Name = "Testkarte";
        BasisAdresse = 0x378;
        neuerPort(std::make_unique<PortIOTestCardInPort>());
        SetBasisAdresse();
        getPinListe();
    }
    // Grants 0x378 to 0x37A. DriverReadsGrantedPorts makes no grant of its own, so it depends on
    // SimStart getting here.
    int enable_NT_Ports() override
    {
        return int(NT40.LIOPM_Set_Ports(uint16_t(BasisAdresse), uint16_t(BasisAdresse + 2), true));
    }
};

TEST_F(PortIOTest, DriverReadsGrantedPorts)
{
    // 0x81 has bits 0 and 7 set: those pins read 5, pin 1 reads 0.
    sim.ports.poke(0x379, 0x81);
    PortIOTestCard card;
    card.SimStart();
    EXPECT_TRUE(DirektPortIO);
    card.MachEsJetzt();
    EXPECT_EQ(card.getInput(0), 5);
    EXPECT_EQ(card.getInput(1), 0);
    EXPECT_EQ(card.getInput(7), 5);
    EXPECT_TRUE(warnings.empty());
    card.SimStop();
}

TEST_F(PortIOTest, DriverWithoutAccessReportsOnceAndStaysInactive)
{
    // Two ways to lose access: with EACCES the open fails; with 0 the open works and the
    // activation fails with EPERM.
    for (int err : {EACCES, 0}) {
        platform::ScopedSimulatedPorts fresh;
        if (err)
            fresh.ports.setOpenError(err);
        else
            fresh.ports.setActivateError(EPERM);
        fresh.ports.poke(0x379, 0x81);
        warnings.clear();
        PortIOTestCard card;
        auto& pins = card.PortListe[0]->PinListe;
        // 1.25 is neither of the levels 0 and 5 that a read gives, so an overwritten pin would
        // show.
        pins[0]->SetStatus(1.25L);
        pins[0]->angeschlossen = true;
        card.SimStart();
        EXPECT_FALSE(DirektPortIO);
        card.MachEsJetzt();
        card.MachEsJetzt();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].startsWith("Testkarte: ")) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains("0379h"));
        EXPECT_TRUE(card.PortIOGestoert);
        EXPECT_EQ(card.getInput(0), 1.25L) << "no value is made up";
        EXPECT_EQ(fresh.ports.ioCount(), 0);
        card.SimStop();

        card.SimStart(); // a new run tries again and may report again
        EXPECT_FALSE(card.PortIOGestoert);
        card.MachEsJetzt();
        EXPECT_EQ(warnings.size(), 2u);
        card.SimStop();
        ResetPortIOState();
    }
}

} // namespace
