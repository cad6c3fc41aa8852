/*
 * Keeps two permission maps, one being edited and one in force, and checks each port access
 * against the one in force before it reaches hardware or memory. activate() carries the edited map
 * over: it first picks the parallel ports that ppdev can carry, then has the subclass grant the
 * remaining ports, and only on success replaces the active map and the routes. A read or write
 * then passes allowed(), goes to a ppdev route if one covers the port, and otherwise to the raw
 * functions of the Linux or the simulated backend.
 */
#include "platform/portaccess.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TESSEL_PORTACCESS_X86 1
#else
#define TESSEL_PORTACCESS_X86 0
#endif

namespace platform {

namespace {

// Port 0x37A lies in byte 0x6F, bit 2 (mask 0x04). The port must not exceed 0xFFFF, since the
// index is not checked here.
bool portAccessBitClear(const std::array<uint8_t, PortBackend::MapBytes>& map, uint32_t port)
{
    return (map[port >> 3] & (1u << (port & 7))) == 0;
}

PortBackend* gPortBackend = nullptr;

} // namespace

// All ones means no port is granted; both maps start this way, so nothing is reachable before the
// first activation.
std::array<uint8_t, PortBackend::MapBytes> PortBackend::filledMap()
{
    std::array<uint8_t, MapBytes> m;
    m.fill(0xFF);
    return m;
}

// Leaves the edited map as it was, so edits from an earlier opening are still there.
int PortBackend::open()
{
    open_ = true;
    return 0;
}

int PortBackend::readMapByte(uint32_t index, uint8_t& value)
{
    if (!open_)
        return EBADF;
    if (index >= MapBytes)
        return EINVAL;
    value = map_[index];
    mapAccessed(false, index, value);
    return 0;
}

int PortBackend::writeMapByte(uint32_t index, uint8_t value)
{
    if (!open_)
        return EBADF;
    if (index >= MapBytes)
        return EINVAL;
    map_[index] = value;
    mapAccessed(true, index, value);
    return 0;
}

// Byte 0x19F holds exactly the ports 0xCF8 to 0xCFF, so one comparison with 0xFF covers all eight.
int PortBackend::activate()
{
    // The PCI configuration ports reach every PCI device; no card of ours sits there, so no
    // declaration may open them.
    if (map_[PciKonfigPorts / 8] != 0xFF)
        return EACCES;
    if (map_ == active_)
        return 0;
    // The copy loses the ports that ppdev carries, so the system is not asked for them. active_
    // takes map_ and not this copy, otherwise allowed() would refuse those very ports.
    std::array<uint8_t, MapBytes> grantMap = map_;
    std::vector<ParportWeg> wege = parportWegeFuer(map_, grantMap);
    const int err = applyGrants(grantMap);
    if (err == 0) {
        // Set only after applyGrants(), which compares the new grants with the map still active.
        active_ = map_;
        parportWege_ = std::move(wege);
    }
    return err;
}

// Dropping the routes also destroys the port objects they own; new routes are built only in
// activate().
void PortBackend::setParport(const QString& procRoot, ParportOeffner oeffner)
{
    parportProc_ = procRoot;
    parportOeffner_ = std::move(oeffner);
    parportWege_.clear();
}

// The pointer leads into parportWege_ and is good only until the routes change. With basis 0x378
// it matches 0x378 to 0x37A, but not 0x37B.
PortBackend::ParportWeg* PortBackend::parportWeg(uint16_t port)
{
    for (ParportWeg& w : parportWege_)
        if (port >= w.basis && port <= w.basis + 2)
            return &w;
    return nullptr;
}

std::vector<PortBackend::ParportWeg> PortBackend::parportWegeFuer(const std::array<uint8_t, MapBytes>& map,
                                                                   std::array<uint8_t, MapBytes>& grantMap)
{
    std::vector<ParportWeg> wege;
    if (parportProc_.isEmpty() || !parportOeffner_)
        return wege;
    for (const ParportEintrag& e : ParportListe(parportProc_)) {
        bool gewaehrt = true;
        // All three registers must be granted; a partial grant gets no route and stays with the
        // raw access. The 32-bit counter cannot wrap for a base near 0xFFFF.
        for (uint32_t p = e.Basis; p <= uint32_t(e.Basis) + 2; ++p)
            gewaehrt = gewaehrt && portAccessBitClear(map, p);
        if (!gewaehrt)
            continue;
        // A port claimed before stays claimed; the kernel would hand it to us again anyway.
        std::unique_ptr<ParportGeraet> geraet;
        for (ParportWeg& w : parportWege_)
            if (w.basis == e.Basis)
                geraet = std::move(w.geraet);
        if (!geraet)
            geraet = parportOeffner_(QStringLiteral("/dev/parport%1").arg(e.Nummer));
        if (!geraet)
            continue; // not allowed (lp group): the raw registers remain
        // Setting a bit withdraws the port: for base 0x378, byte 0x6F gets the bits 0x07.
        for (uint32_t p = e.Basis; p <= uint32_t(e.Basis) + 2; ++p)
            grantMap[p / 8] |= uint8_t(1u << (p % 8));
        wege.push_back({e.Basis, std::move(geraet)});
    }
    return wege;
}

bool PortBackend::allowed(uint16_t port, int width) const
{
    // Computed in 32 bits so that a range past the end is seen: port 0xFFFF with width 2 gives
    // 0x10000 and is refused instead of wrapping to port 0.
    const uint32_t last = uint32_t(port) + uint32_t(width) - 1;
    if (width < 1 || last > 0xFFFF)
        return false;
    for (uint32_t p = port; p <= last; ++p)
        if (!portAccessBitClear(active_, p))
            return false;
    return true;
}

std::optional<uint8_t> PortBackend::inByte(uint16_t port)
{
    if (!allowed(port, 1))
        return std::nullopt;
    if (ParportWeg* w = parportWeg(port))
        return w->geraet->lesen(port - w->basis);
    return rawInByte(port);
}

std::optional<uint16_t> PortBackend::inWord(uint16_t port)
{
    if (!allowed(port, 2))
        return std::nullopt;
    // One half may be routed and the other not: a word at 0x37A takes its low byte from ppdev and
    // its high byte from raw port 0x37B. port + 1 cannot wrap, because allowed() has checked both
    // ports.
    if (parportWeg(port) || parportWeg(uint16_t(port + 1))) {
        const auto lo = inByte(port);
        const auto hi = inByte(uint16_t(port + 1));
        if (!lo || !hi)
            return std::nullopt;
        return uint16_t(*lo | (*hi << 8));
    }
    return rawInWord(port);
}

bool PortBackend::outByte(uint16_t port, uint8_t value)
{
    if (!allowed(port, 1))
        return false;
    if (ParportWeg* w = parportWeg(port))
        return w->geraet->schreiben(port - w->basis, value);
    return rawOutByte(port, value);
}

bool PortBackend::outWord(uint16_t port, uint16_t value)
{
    if (!allowed(port, 2))
        return false;
    // The low byte goes first; if it fails the high byte is not sent, and if only the high byte
    // fails the low one has already been written.
    if (parportWeg(port) || parportWeg(uint16_t(port + 1)))
        return outByte(port, uint8_t(value & 0xFF)) && outByte(uint16_t(port + 1), uint8_t(value >> 8));
    return rawOutWord(port, value);
}

// ---------------------------------------------------------------------------------------------

LinuxPortBackend::LinuxPortBackend()
{
    setParport(QStringLiteral("/proc/sys/dev/parport"), &PpdevOeffnen);
}

LinuxPortBackend::~LinuxPortBackend()
{
    if (devPort_ >= 0)
        ::close(devPort_);
}

QString LinuxPortBackend::name() const
{
    return devPort_ >= 0 ? QStringLiteral("/dev/port") : QStringLiteral("ioperm");
}

// Tries ioperm() for the differences to the active map and falls back to /dev/port if that is
// refused. Once /dev/port is open, the backend stays with it until destruction. ioperm() sets the
// rights of the calling thread only.
int LinuxPortBackend::applyGrants(const std::array<uint8_t, MapBytes>& newMap)
{
    if (devPort_ >= 0)
        return 0; // /dev/port reaches every port; the map alone decides
    int err = ENOSYS;
#if TESSEL_PORTACCESS_X86
    // Change only the runs of ports whose grant differs, so an unchanged map costs no system call.
    struct Run {
        uint32_t first;
        uint32_t count;
        bool on;
    };
    // The runs already changed, kept so that a later refusal can undo them.
    std::vector<Run> done;
    const auto& old = activeMap();
    err = 0;
    uint32_t p = 0;
    while (p < 0x10000 && err == 0) {
        // Skips eight equal ports at once, but only from a byte boundary; inside a byte the ports
        // are compared singly.
        if (newMap[p >> 3] == old[p >> 3] && (p & 7) == 0) {
            p += 8;
            continue;
        }
        const bool want = portAccessBitClear(newMap, p);
        if (want == portAccessBitClear(old, p)) {
            ++p;
            continue;
        }
        // Extends the run while the ports change in the same direction. If 0x300 to 0x307 are
        // newly granted, p is 0x300 and end becomes 0x308: one call for 8 ports.
        uint32_t end = p + 1;
        while (end < 0x10000 && portAccessBitClear(newMap, end) == want && portAccessBitClear(old, end) != want)
            ++end;
        if (ioperm(p, end - p, want ? 1 : 0) == 0)
            done.push_back({p, end - p, want});
        else
            err = errno ? errno : EPERM;
        p = end;
    }
    if (err == 0)
        return 0;
    // Each run had the opposite state before, so inverting its flag restores the old grants.
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        ioperm(it->first, it->count, it->on ? 0 : 1);
#endif
    // Refused (no CAP_SYS_RAWIO, kernel lockdown, not x86): /dev/port needs the same rights but
    // may be open to this user.
    const int fd = ::open("/dev/port", O_RDWR | O_CLOEXEC);
    // Reports why ioperm() was refused (ENOSYS where it does not exist), not the error from
    // opening /dev/port.
    if (fd < 0)
        return err;
    devPort_ = fd;
#if TESSEL_PORTACCESS_X86
    // Access now goes through the descriptor, so the direct rights from earlier activations are
    // given up.
    ioperm(0, 0x10000, 0);
#endif
    return 0;
}

std::optional<uint8_t> LinuxPortBackend::rawInByte(uint16_t port)
{
    if (devPort_ >= 0) {
        uint8_t b = 0;
        // The file offset is the port number; anything but one full byte counts as no value.
        if (pread(devPort_, &b, 1, port) != 1)
            return std::nullopt;
        return b;
    }
#if TESSEL_PORTACCESS_X86
    // Without the ioperm() right this instruction would end the process with a signal, hence the
    // check in allowed() before each raw call.
    return inb(port);
#else
    return std::nullopt;
#endif
}

std::optional<uint16_t> LinuxPortBackend::rawInWord(uint16_t port)
{
    if (devPort_ >= 0) {
        uint8_t b[2] = {0, 0};
        if (pread(devPort_, b, 2, port) != 2)
            return std::nullopt;
        return uint16_t(b[0] | (b[1] << 8));
    }
#if TESSEL_PORTACCESS_X86
    return inw(port);
#else
    return std::nullopt;
#endif
}

bool LinuxPortBackend::rawOutByte(uint16_t port, uint8_t value)
{
    if (devPort_ >= 0)
        return pwrite(devPort_, &value, 1, port) == 1;
#if TESSEL_PORTACCESS_X86
    // glibc takes the value first, then the port. The instruction reports no result, so true means
    // only that it was issued.
    outb(value, port);
    return true;
#else
    return false;
#endif
}

bool LinuxPortBackend::rawOutWord(uint16_t port, uint16_t value)
{
    if (devPort_ >= 0) {
        const uint8_t b[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
        return pwrite(devPort_, b, 2, port) == 2;
    }
#if TESSEL_PORTACCESS_X86
    outw(value, port);
    return true;
#else
    return false;
#endif
}

// ---------------------------------------------------------------------------------------------

SimulatedPortSpace::SimulatedPortSpace()
    : ports_(0x10000, 0)
{
}

QString SimulatedPortSpace::name() const { return QStringLiteral("simulated"); }

// With an error set, the open state is left untouched, so a backend that was closed keeps
// answering map accesses with EBADF.
int SimulatedPortSpace::open()
{
    if (openError_ != 0)
        return openError_;
    return PortBackend::open();
}

void SimulatedPortSpace::mapAccessed(bool write, uint32_t index, uint8_t value)
{
    mapLog_.push_back({write ? MapOp::Write : MapOp::Read, index, value});
}

// A non-zero result makes activate() keep the old map, as a refusal by the system would.
int SimulatedPortSpace::applyGrants(const std::array<uint8_t, MapBytes>&) { return activateError_; }

// Both ends are inclusive. Where ranges overlap, the device attached first answers; the caller
// must keep it alive until detach().
void SimulatedPortSpace::attach(uint16_t first, uint16_t last, SimulatedPortDevice* device)
{
    devices_.push_back({first, last, device});
}

// Removes every range the device was attached to.
void SimulatedPortSpace::detach(SimulatedPortDevice* device)
{
    std::erase_if(devices_, [device](const Geraet& g) { return g.device == device; });
}

SimulatedPortDevice* SimulatedPortSpace::deviceAt(uint16_t port) const
{
    for (const Geraet& g : devices_)
        if (port >= g.first && port <= g.last)
            return g.device;
    return nullptr;
}

std::optional<uint8_t> SimulatedPortSpace::rawInByte(uint16_t port)
{
    ++ioCount_;
    if (SimulatedPortDevice* d = deviceAt(port))
        return d->in(port);
    return ports_[port];
}

std::optional<uint16_t> SimulatedPortSpace::rawInWord(uint16_t port)
{
    ++ioCount_;
    // Low byte first, as on the bus: 0x34 at port and 0x12 at port + 1 read as 0x1234. The width
    // check in allowed() keeps port + 1 inside the array.
    return uint16_t(ports_[port] | (ports_[port + 1u] << 8));
}

bool SimulatedPortSpace::rawOutByte(uint16_t port, uint8_t value)
{
    ++ioCount_;
    // Logged before the device is looked up, so writes a device takes appear here too.
    writeLog_.push_back({port, value});
    if (SimulatedPortDevice* d = deviceAt(port))
        d->out(port, value);
    else
        ports_[port] = value;
    return true;
}

bool SimulatedPortSpace::rawOutWord(uint16_t port, uint16_t value)
{
    ++ioCount_;
    writeLog_.push_back({port, value});
    ports_[port] = uint8_t(value & 0xFF);
    ports_[port + 1u] = uint8_t(value >> 8);
    return true;
}

// ---------------------------------------------------------------------------------------------

void setPortBackend(PortBackend* backend) { gPortBackend = backend; }

// Returns null rather than creating the Linux backend, so a caller can save the value and later
// restore the default with it.
PortBackend* installedPortBackend() { return gPortBackend; }

PortBackend& portBackend()
{
    if (gPortBackend)
        return *gPortBackend;
    // Created on first use: a program that never touches ports never asks for rights.
    static LinuxPortBackend linuxBackend;
    return linuxBackend;
}

} // namespace platform
