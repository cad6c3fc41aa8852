/*
 * Gives drivers byte and word access to I/O ports in two ways: the platform's port backend, which
 * is tried first, and a dynamically loaded port-I/O library as fallback. A driver opens the
 * backend through NT40, grants its range with LIOPM_Set_Ports, which also records the range as
 * declared, and activates the map. LoadTVicPort binds one library or falls back to the other, and
 * pOpenTVicPort opens its device. The read and write functions then decide for each access which
 * way serves it. Library binding, device handle and declared ports are process-wide state shared
 * by all these functions.
 */
#include "drivers/serial/portio.h"

#include "hardware/hardwaredienste.h"
#include "platform/library.h"
#include "platform/portaccess.h"

#include <QSet>
#include <array>

TNT40 NT40;
bool DirektPortIO = false;
// Also true when the KlibDrv library is bound; PortIOLibState::mode tells which one it is. The
// loaders set it last, so true implies that the pointers of that mode are filled.
bool TVicPortGeladen = false;
// Both names are read when a loader runs. While a library is bound the loaders return early, so a
// changed name has an effect only after FreeTVicPort.
QString TVicPortLibName = QStringLiteral("libTVicPort.so");
QString KlibDrvLibName = QStringLiteral("libKlibDrv.so");

namespace {

// The shapes of the two libraries' entry points (C calling convention on this platform).
using PortIOOpenFn = bool (*)();
using PortIOCloseFn = void (*)();
using PortIOReadBFn = uint8_t (*)(uint16_t);
using PortIOReadWFn = uint16_t (*)(uint16_t);
using PortIOReadLFn = uint32_t (*)(uint16_t);
using PortIOWriteBFn = void (*)(uint16_t, uint8_t);
using PortIOWriteWFn = void (*)(uint16_t, uint16_t);
using PortIOWriteLFn = void (*)(uint16_t, uint32_t);

using KlibOpenFn = uintptr_t (*)(uintptr_t, const char*, const char*);
using KlibCloseFn = void (*)(uintptr_t);
using KlibGetBFn = uint8_t (*)(uintptr_t, uint16_t);
using KlibGetWFn = uint16_t (*)(uintptr_t, uint16_t);
using KlibGetLFn = uint32_t (*)(uintptr_t, uint16_t);
using KlibSetBFn = void (*)(uintptr_t, uint16_t, uint8_t);
using KlibSetWFn = void (*)(uintptr_t, uint16_t, uint16_t);
using KlibSetLFn = void (*)(uintptr_t, uint16_t, uint32_t);

enum class PortIOLibMode { None, TVicPort, KlibDrv };

// Only the pointer group that matches mode may be called. The other group stays null, because the
// loaders do nothing while a library is bound and FreeTVicPort resets the struct before another
// can be bound.
struct PortIOLibState {
    PortIOLibMode mode = PortIOLibMode::None;
    PortIOOpenFn open = nullptr;
    PortIOCloseFn close = nullptr;
    PortIOReadBFn readB = nullptr;
    PortIOReadWFn readW = nullptr;
    PortIOReadLFn readL = nullptr;
    PortIOWriteBFn writeB = nullptr;
    PortIOWriteWFn writeW = nullptr;
    PortIOWriteLFn writeL = nullptr;

    KlibOpenFn kOpen = nullptr;
    KlibCloseFn kClose = nullptr;
    KlibGetBFn kGetB = nullptr;
    KlibGetWFn kGetW = nullptr;
    KlibGetLFn kGetL = nullptr;
    KlibSetBFn kSetB = nullptr;
    KlibSetWFn kSetW = nullptr;
    KlibSetLFn kSetL = nullptr;
    uintptr_t kHandle = 0; // from OpenTVicHW32; 0 while closed

    // Paths already warned about, so that repeated load attempts give one warning per library.
    QSet<QString> incompleteReported;
};

PortIOLibState& portIOLib()
{
    static PortIOLibState state;
    return state;
}

// Ports some driver declared through LIOPM_Set_Ports; only these go through a library.
std::array<uint8_t, 8192>& portIODeclared()
{
    // One bit per port: 8192 * 8 = 65536. A set bit means declared, the opposite of the permission
    // map, where a cleared bit grants the port.
    static std::array<uint8_t, 8192> bits{};
    return bits;
}

bool portIOIsDeclared(uint32_t port, uint32_t width)
{
    const auto& bits = portIODeclared();
    // The 32-bit counter lets a word access at 0xFFFF reach 0x10000, which the range test rejects
    // before the array is indexed. Port 0x379 is looked up in byte 111, bit 1.
    for (uint32_t p = port; p < port + width; ++p) {
        if (p > 0xFFFF || (bits[p >> 3] & (1u << (p & 7))) == 0)
            return false;
    }
    return true;
}

// A library that lacks an entry point is never called through it: it counts as not loadable.
bool portIOCheckComplete(const platform::SharedLibrary& lib, const char* const* names, int count)
{
    // All missing names are collected first, so the single warning lists the complete set.
    QStringList missing;
    for (int i = 0; i < count; ++i)
        if (!lib.symbol(names[i]))
            missing << QString::fromLatin1(names[i]);
    if (missing.isEmpty())
        return true;
    PortIOLibState& s = portIOLib();
    if (!s.incompleteReported.contains(lib.path())) {
        s.incompleteReported.insert(lib.path());
        IOWarnung(lib.path(), QStringLiteral("Der Bibliothek fehlen die Einsprungpunkte %1; sie wird nicht benutzt.")
                                  .arg(missing.join(QStringLiteral(", "))));
    }
    return false;
}

// The library way is open for these ports: bound, declared and, for KlibDrv, its device open.
bool portIOLibraryReaches(uint32_t port, uint32_t width)
{
    const PortIOLibState& s = portIOLib();
    if (!TVicPortGeladen || !portIOIsDeclared(port, width))
        return false;
    // KlibDrv calls need the handle from pOpenTVicPort, so a bound but unopened KlibDrv does not
    // count. TVicPort calls take no handle, so being bound is enough here.
    return s.mode == PortIOLibMode::TVicPort || (s.mode == PortIOLibMode::KlibDrv && s.kHandle != 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------

uint32_t TNT40::DeviceOpen()
{
    platform::PortBackend& b = platform::portBackend();
    if (b.isOpen())
        b.close();
    const int err = b.open();
    return err == 0 ? 0 : uint32_t(err);
}

uint32_t TNT40::DeviceClose()
{
    platform::portBackend().close();
    return 0;
}

bool TNT40::DeviceIsOpen() const { return platform::portBackend().isOpen(); }

uint32_t TNT40::IOCTL_IOPMD_SET_LIOPM(uint16_t Addr, uint8_t B)
{
    platform::PortBackend& b = platform::portBackend();
    if (!b.isOpen())
        return NT40_KeinGeraet;
    return uint32_t(b.writeMapByte(Addr, B));
}

uint32_t TNT40::IOCTL_IOPMD_GET_LIOPMB(uint16_t Addr, uint8_t& B)
{
    platform::PortBackend& b = platform::portBackend();
    if (!b.isOpen())
        return NT40_KeinGeraet;
    return uint32_t(b.readMapByte(Addr, B));
}

uint32_t TNT40::IOCTL_IOPMD_ACTIVATE_KIOPM()
{
    platform::PortBackend& b = platform::portBackend();
    if (!b.isOpen())
        return NT40_KeinGeraet;
    return uint32_t(b.activate());
}

uint32_t TNT40::LIOPM_Set_Ports(uint16_t BeginPort, uint16_t EndPort, bool Enable)
{
    if (EndPort < BeginPort)
        return 0;
    // The declaration is recorded before the map is touched. It therefore stands even when the
    // backend is closed and the function returns NT40_KeinGeraet, which leaves the library way
    // usable. With Enable false it is removed again.
    auto& declared = portIODeclared();
    // The counter is wider than the port type; a 16-bit one would wrap at EndPort 0xFFFF and never
    // end the loop.
    for (uint32_t i = BeginPort; i <= EndPort; ++i) {
        if (Enable)
            declared[i >> 3] |= uint8_t(1u << (i & 7));
        else
            declared[i >> 3] &= uint8_t(~(1u << (i & 7)));
    }

    uint8_t B = 255;
    // B carries one map byte from its first port in the range to its last. For 0x378 .. 0x37A only
    // byte 111 is read, bits 0 to 2 are cleared and 0xFF goes back as 0xF8. For 0x37E .. 0x381
    // byte 111 is written at bit 7, then byte 112 is read at bit 0 and written at EndPort.
    for (uint32_t i = BeginPort; i <= EndPort; ++i) {
        const uint16_t n = uint16_t(i / 8);
        const uint32_t bit = i % 8;
        if (i == BeginPort || bit == 0) {
            const uint32_t err = IOCTL_IOPMD_GET_LIOPMB(n, B);
            if (err != 0)
                return err;
        }
        if (Enable)
            B &= uint8_t(~(1u << bit));
        else
            B |= uint8_t(1u << bit);
        if (i == EndPort || bit == 7) {
            // An error ends the loop at once; map bytes written before it keep their new values.
            const uint32_t err = IOCTL_IOPMD_SET_LIOPM(n, B);
            if (err != 0)
                return err;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

bool LoadTVicPort()
{
    if (TVicPortGeladen)
        return true;
    platform::SharedLibrary* lib = platform::acquireLibrary(TVicPortLibName);
    static const char* const names[] = {"OpenTVicPort", "CloseTVicPort", "ReadPort", "ReadPortW",
                                        "ReadPortL", "WritePort", "WritePortW", "WritePortL"};
    // The check must pass before anything is bound, since the pointers are later called without a
    // null test. The count has to match the names array.
    if (!lib || !portIOCheckComplete(*lib, names, 8))
        return LoadKlibDrv();
    PortIOLibState& s = portIOLib();
    s.open = lib->function<PortIOOpenFn>("OpenTVicPort");
    s.close = lib->function<PortIOCloseFn>("CloseTVicPort");
    s.readB = lib->function<PortIOReadBFn>("ReadPort");
    s.readW = lib->function<PortIOReadWFn>("ReadPortW");
    s.readL = lib->function<PortIOReadLFn>("ReadPortL");
    s.writeB = lib->function<PortIOWriteBFn>("WritePort");
    s.writeW = lib->function<PortIOWriteWFn>("WritePortW");
    s.writeL = lib->function<PortIOWriteLFn>("WritePortL");
    s.mode = PortIOLibMode::TVicPort;
    TVicPortGeladen = true;
    return true;
}

bool LoadKlibDrv()
{
    if (TVicPortGeladen)
        return true;
    platform::SharedLibrary* lib = platform::acquireLibrary(KlibDrvLibName);
    static const char* const names[] = {"OpenTVicHW32", "CloseTVicHW32", "GetPortByte", "SetPortByte",
                                        "GetPortWord", "SetPortWord", "GetPortLong", "SetPortLong"};
    if (!lib || !portIOCheckComplete(*lib, names, 8))
        return false;
    PortIOLibState& s = portIOLib();
    s.kOpen = lib->function<KlibOpenFn>("OpenTVicHW32");
    s.kClose = lib->function<KlibCloseFn>("CloseTVicHW32");
    s.kGetB = lib->function<KlibGetBFn>("GetPortByte");
    s.kSetB = lib->function<KlibSetBFn>("SetPortByte");
    s.kGetW = lib->function<KlibGetWFn>("GetPortWord");
    s.kSetW = lib->function<KlibSetWFn>("SetPortWord");
    s.kGetL = lib->function<KlibGetLFn>("GetPortLong");
    s.kSetL = lib->function<KlibSetLFn>("SetPortLong");
    // The device starts closed; until pOpenTVicPort gets a handle, portIOLibraryReaches refuses
    // every port in this mode.
    s.kHandle = 0;
    s.mode = PortIOLibMode::KlibDrv;
    TVicPortGeladen = true;
    return true;
}

void FreeTVicPort()
{
    if (!TVicPortGeladen)
        return;
    // The library itself stays in the program's library table until freeAllLibraries().
    PortIOLibState& s = portIOLib();
    // The warned paths survive the reset, so loading the same incomplete library again stays
    // quiet. The handle does not survive: an open device has to be closed with pCloseTVicPort
    // before this call, because afterwards that function returns early.
    QSet<QString> reported = std::move(s.incompleteReported);
    s = PortIOLibState{};
    s.incompleteReported = std::move(reported);
    TVicPortGeladen = false;
}

bool pOpenTVicPort()
{
    PortIOLibState& s = portIOLib();
    // Without a binding s.open and s.kOpen are null, so this test has to come before either call.
    if (!TVicPortGeladen)
        return false;
    if (s.mode == PortIOLibMode::TVicPort)
        return s.open();
    // A second open is refused and the existing handle is kept; false here does not mean that the
    // device is closed.
    if (s.kHandle != 0)
        return false;
    s.kHandle = s.kOpen(0, "KLibDrv", "KLibDevice0");
    return s.kHandle != 0;
}

void pCloseTVicPort()
{
    PortIOLibState& s = portIOLib();
    if (!TVicPortGeladen)
        return;
    if (s.mode == PortIOLibMode::TVicPort) {
        s.close();
    } else if (s.kHandle != 0) {
        s.kClose(s.kHandle);
        // Clearing the handle makes a second close harmless and shuts the library way for later
        // accesses.
        s.kHandle = 0;
    }
}

std::optional<uint8_t> ReadPortByte(uint16_t port)
{
    // Tests whether the backend delivered a value, not what the value is: a byte of 0 or 0xFF is a
    // valid result and does not lead to the library.
    if (auto v = platform::portBackend().inByte(port))
        return v;
    if (!portIOLibraryReaches(port, 1))
        return std::nullopt;
    const PortIOLibState& s = portIOLib();
    return s.mode == PortIOLibMode::TVicPort ? s.readB(port) : s.kGetB(s.kHandle, port);
}

std::optional<uint16_t> ReadPortWord(uint16_t port)
{
    if (auto v = platform::portBackend().inWord(port))
        return v;
    // Both bytes must be declared. With 0x378 .. 0x37A declared, a word read at 0x37A finds no
    // library way because 0x37B is missing.
    if (!portIOLibraryReaches(port, 2))
        return std::nullopt;
    const PortIOLibState& s = portIOLib();
    return s.mode == PortIOLibMode::TVicPort ? s.readW(port) : s.kGetW(s.kHandle, port);
}

bool WritePortByte(uint16_t port, uint8_t value)
{
    if (platform::portBackend().outByte(port, value))
        return true;
    if (!portIOLibraryReaches(port, 1))
        return false;
    const PortIOLibState& s = portIOLib();
    if (s.mode == PortIOLibMode::TVicPort)
        s.writeB(port, value);
    else
        s.kSetB(s.kHandle, port, value);
    // The library's write functions return nothing, so true means that the value was handed over,
    // not that the card took it.
    return true;
}

bool WritePortWord(uint16_t port, uint16_t value)
{
    if (platform::portBackend().outWord(port, value))
        return true;
    if (!portIOLibraryReaches(port, 2))
        return false;
    const PortIOLibState& s = portIOLib();
    if (s.mode == PortIOLibMode::TVicPort)
        s.writeW(port, value);
    else
        s.kSetW(s.kHandle, port, value);
    return true;
}

bool PortBereichErreichbar(uint16_t first, uint16_t last)
{
    if (last < first)
        return false;
    const platform::PortBackend& b = platform::portBackend();
    // Each port is tested alone, so some may pass through the backend and others through the
    // library. The 32-bit counter lets the loop end when last is 0xFFFF.
    for (uint32_t p = first; p <= last; ++p)
        if (!b.allowed(uint16_t(p), 1) && !portIOLibraryReaches(p, 1))
            return false;
    return true;
}

void ResetPortIOState()
{
    FreeTVicPort();
    // FreeTVicPort keeps this set on purpose, so a full reset has to clear it separately. The
    // backend's own map is not changed here.
    portIOLib().incompleteReported.clear();
    portIODeclared().fill(0);
    DirektPortIO = false;
}

TDirektPortZugang& NT40Zugang()
{
    // A stateless adapter that forwards to the global NT40 and DirektPortIO. The static instance
    // keeps the returned reference valid between calls.
    class Zugang final : public TDirektPortZugang {
        uint32_t Oeffnen() override { return NT40.DeviceOpen(); }
        uint32_t Aktivieren() override { return NT40.IOCTL_IOPMD_ACTIVATE_KIOPM(); }
        void DirektSetzen(bool direkt) override { DirektPortIO = direkt; }
        void Schliessen() override { NT40.DeviceClose(); }
    };
    static Zugang zugang;
    return zugang;
}
