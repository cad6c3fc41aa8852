/*
 * Exercises port access through a permission map and the choice of the current backend. The
 * simulation is opened, given map bytes and then activated, and only activation turns the written
 * bytes into grants. Poked values stand in for hardware, so a granted read or write can be told
 * from a refused one. The Linux backend is asked only for things it refuses.
 */
#include "platform/portaccess.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(PortAccessTest, MapNeedsOpenBackendAndValidIndex)
{
    platform::SimulatedPortSpace sim;
    uint8_t b = 0;
    EXPECT_EQ(sim.readMapByte(0, b), EBADF);
    EXPECT_EQ(sim.writeMapByte(0, 0), EBADF);
    ASSERT_EQ(sim.open(), 0);
    EXPECT_EQ(sim.readMapByte(0, b), 0);
    EXPECT_EQ(b, 0xFF) << "everything is closed at first";
    EXPECT_EQ(sim.readMapByte(platform::PortBackend::MapBytes, b), EINVAL);
    EXPECT_EQ(sim.writeMapByte(platform::PortBackend::MapBytes, 0), EINVAL);

    // The error is set while the backend is still open, and close() comes first so that the next
    // open() starts afresh and meets it.
    sim.setOpenError(EACCES);
    sim.close();
    EXPECT_EQ(sim.open(), EACCES);
    EXPECT_FALSE(sim.isOpen());
}

TEST(PortAccessTest, GrantsTakeEffectOnActivation)
{
    platform::SimulatedPortSpace sim;
    sim.poke(0x378, 0x11);
    sim.poke(0xFFFF, 0x22);
    ASSERT_EQ(sim.open(), 0);
    // Each map byte covers eight ports and a clear bit grants one. 0x378 / 8 is 0x6F with
    // remainder 0, so 0xFE clears bit 0; 0xFFFF is bit 7 of byte 0x1FFF, hence 0x7F.
    ASSERT_EQ(sim.writeMapByte(0x6F, 0xFE), 0);    // 0x378
    ASSERT_EQ(sim.writeMapByte(0x1FFF, 0x7F), 0);  // 0xFFFF
    EXPECT_FALSE(sim.inByte(0x378).has_value());
    ASSERT_EQ(sim.activate(), 0);
    sim.close(); // closing does not withdraw anything

    // A word at 0x378 also needs 0x379, which was not granted, so width 2 is refused there.
    const struct {
        uint16_t port;
        int width;
        bool allowed;
    } cases[] = {{0x378, 1, true}, {0x378, 2, false}, {0x377, 1, false}, {0xFFFF, 1, true},
                 {0xFFFF, 2, false}, {0x378, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(sim.allowed(c.port, c.width), c.allowed) << std::hex << c.port << " width " << c.width;

    EXPECT_EQ(sim.inByte(0x378), 0x11);
    EXPECT_EQ(sim.inByte(0xFFFF), 0x22);
    EXPECT_FALSE(sim.inWord(0xFFFF).has_value()) << "the word would run past the port space";
    EXPECT_TRUE(sim.outByte(0x378, 0x33));
    EXPECT_EQ(sim.peek(0x378), 0x33);
    EXPECT_FALSE(sim.outByte(0x379, 0x33));
    EXPECT_EQ(sim.peek(0x379), 0);
    // Two byte reads and one byte write went through; the refused accesses are not counted.
    EXPECT_EQ(sim.ioCount(), 3);
}

TEST(PortAccessTest, FailedActivationKeepsPreviousGrants)
{
    platform::SimulatedPortSpace sim;
    ASSERT_EQ(sim.open(), 0);
    ASSERT_EQ(sim.writeMapByte(0x6F, 0xFE), 0);
    ASSERT_EQ(sim.activate(), 0);
    // 0xFC would add 0x379 to the grant of 0x378, so the refusal of 0x379 below shows that the old
    // map is still in force.
    ASSERT_EQ(sim.writeMapByte(0x6F, 0xFC), 0);
    sim.setActivateError(EPERM);
    EXPECT_EQ(sim.activate(), EPERM);
    EXPECT_TRUE(sim.allowed(0x378, 1));
    EXPECT_FALSE(sim.allowed(0x379, 1));
}

TEST(PortAccessTest, LinuxBackendReachesNothingUngranted)
{
    // Only refusals here: a test never touches the machine's real ports.
    platform::LinuxPortBackend backend;
    EXPECT_FALSE(backend.allowed(0x378, 1));
    EXPECT_FALSE(backend.inByte(0x378).has_value());
    EXPECT_FALSE(backend.inWord(0x80).has_value());
    EXPECT_FALSE(backend.outByte(0x378, 0));
    ASSERT_EQ(backend.open(), 0);
    EXPECT_EQ(backend.activate(), 0) << "an unchanged map needs no system call";
}

TEST(PortAccessTest, ScopedSimulatedPortsRestoresThePrevious)
{
    EXPECT_EQ(platform::installedPortBackend(), nullptr);
    {
        platform::ScopedSimulatedPorts outer;
        {
            platform::ScopedSimulatedPorts inner;
            EXPECT_EQ(&platform::portBackend(), &inner.ports);
        }
        EXPECT_EQ(&platform::portBackend(), &outer.ports);
    }
    EXPECT_EQ(platform::installedPortBackend(), nullptr);
    EXPECT_EQ(platform::portBackend().name(), "ioperm");
}

} // namespace
