#pragma once
// The processor's I/O ports, reached only through a backend that grants the ranges a driver
// declared. No kernel driver is ever installed: on Linux the backend uses ioperm() with in/out
// instructions, or /dev/port, and only where the process is allowed to. Tests use a simulated
// port space.
//
// Every backend keeps an I/O permission map of 65536 bits: bit b of byte n stands for port
// 8n + b, a cleared bit allows access. The map is edited byte by byte while the backend is open
// and takes effect with activate(); ports are reachable only when the last successful activation
// allowed them. Reads that cannot be done say so (no value), writes report false.

#include "platform/parport.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class PortBackend {
public:
    static constexpr int MapBytes = 8192;

    virtual ~PortBackend() = default;
    virtual QString name() const = 0;

    // Opening and closing guard only the map edits; activated grants stay until changed.
    // 0 on success, else an errno value.
    virtual int open();
    virtual void close() { open_ = false; }
    bool isOpen() const { return open_; }

    // 0 on success; EBADF when not open, EINVAL for an index beyond the map.
    int readMapByte(uint32_t index, uint8_t& value);
    int writeMapByte(uint32_t index, uint8_t value);

    // The PCI configuration address and data ports 0xCF8 .. 0xCFF: never granted.
    static constexpr uint16_t PciKonfigPorts = 0xCF8;

    // Applies the edited map: grants its cleared bits and withdraws the others. On failure the
    // previous grants stay in force and the errno value is returned; a map that grants any of
    // the PCI configuration ports is refused with EACCES.
    int activate();

    // The ports port .. port + width - 1 are granted by the last successful activation.
    bool allowed(uint16_t port, int width) const;

    // Parallel ports the kernel drives (listed under procRoot, normally "/proc/sys/dev/parport")
    // go through ppdev when a grant covers their three registers; an empty procRoot: none.
    void setParport(const QString& procRoot, ParportOeffner oeffner);

    std::optional<uint8_t> inByte(uint16_t port);
    std::optional<uint16_t> inWord(uint16_t port);
    bool outByte(uint16_t port, uint8_t value);
    bool outWord(uint16_t port, uint16_t value);

protected:
    // Makes the system grant exactly the cleared bits of newMap (the active map is still the old
    // one while this runs). 0 or an errno value.
    virtual int applyGrants(const std::array<uint8_t, MapBytes>& newMap) = 0;
    // Called only for granted ports.
    virtual std::optional<uint8_t> rawInByte(uint16_t port) = 0;
    virtual std::optional<uint16_t> rawInWord(uint16_t port) = 0;
    virtual bool rawOutByte(uint16_t port, uint8_t value) = 0;
    virtual bool rawOutWord(uint16_t port, uint16_t value) = 0;

    // Every map edit and read that passed the checks, for backends that keep a record.
    virtual void mapAccessed(bool write, uint32_t index, uint8_t value) {}
    const std::array<uint8_t, MapBytes>& activeMap() const { return active_; }

private:
    struct ParportWeg {
        uint16_t basis;
        std::unique_ptr<ParportGeraet> geraet;
    };
    ParportWeg* parportWeg(uint16_t port);
    // The ppdev routes for map; the ports they carry are withdrawn from grantMap.
    std::vector<ParportWeg> parportWegeFuer(const std::array<uint8_t, MapBytes>& map,
                                            std::array<uint8_t, MapBytes>& grantMap);

    QString parportProc_;
    ParportOeffner parportOeffner_;
    std::vector<ParportWeg> parportWege_;
    bool open_ = false;
    std::array<uint8_t, MapBytes> map_ = filledMap();
    std::array<uint8_t, MapBytes> active_ = filledMap();

    static std::array<uint8_t, MapBytes> filledMap();
};

// The real ports of this machine. A parallel port the kernel drives goes through ppdev; other
// grants go through ioperm() on x86, and when that is refused, /dev/port is tried (a word there
// is two byte accesses). Without either, activation fails.
class LinuxPortBackend final : public PortBackend {
public:
    LinuxPortBackend();
    ~LinuxPortBackend() override;
    QString name() const override;

protected:
    int applyGrants(const std::array<uint8_t, MapBytes>& newMap) override;
    std::optional<uint8_t> rawInByte(uint16_t port) override;
    std::optional<uint16_t> rawInWord(uint16_t port) override;
    bool rawOutByte(uint16_t port, uint8_t value) override;
    bool rawOutWord(uint16_t port, uint16_t value) override;

private:
    int devPort_ = -1;
};

// A device model on a range of the simulated port space (a UART, a card): the reads and writes
// of its ports go to it instead of the memory behind them.
class SimulatedPortDevice {
public:
    virtual ~SimulatedPortDevice() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};

// 65536 bytes of port space in memory, with a log of every map access. A port written is read
// back as written unless a test set its value with poke() or a device model holds it.
class SimulatedPortSpace final : public PortBackend {
public:
    enum class MapOp : uint8_t { Read, Write };
    struct MapAccess {
        MapOp op;
        uint32_t index;
        uint8_t value;
        bool operator==(const MapAccess&) const = default;
    };

    SimulatedPortSpace();
    QString name() const override;

    int open() override;
    void setOpenError(int err) { openError_ = err; }         // open() fails with it (0: opens)
    void setActivateError(int err) { activateError_ = err; } // activate() fails with it

    void poke(uint16_t port, uint8_t value) { ports_[port] = value; }
    // The device answers for first .. last until detached (not owned).
    void attach(uint16_t first, uint16_t last, SimulatedPortDevice* device);
    void detach(SimulatedPortDevice* device);
    uint8_t peek(uint16_t port) const { return ports_[port]; }

    // Map accesses made through readMapByte/writeMapByte since the last clearLog().
    const std::vector<MapAccess>& mapLog() const { return mapLog_; }
    void clearLog() { mapLog_.clear(); }

    int ioCount() const { return ioCount_; } // in/out operations that reached the port space

    // Every write that reached the port space, in order (a word write is one entry).
    struct PortWrite {
        uint16_t port;
        uint16_t value;
        bool operator==(const PortWrite&) const = default;
    };
    const std::vector<PortWrite>& writeLog() const { return writeLog_; }
    void clearWriteLog() { writeLog_.clear(); }

protected:
    int applyGrants(const std::array<uint8_t, MapBytes>& newMap) override;
    std::optional<uint8_t> rawInByte(uint16_t port) override;
    std::optional<uint16_t> rawInWord(uint16_t port) override;
    bool rawOutByte(uint16_t port, uint8_t value) override;
    bool rawOutWord(uint16_t port, uint16_t value) override;
    void mapAccessed(bool write, uint32_t index, uint8_t value) override;

private:
    SimulatedPortDevice* deviceAt(uint16_t port) const;

    struct Geraet {
        uint16_t first, last;
        SimulatedPortDevice* device;
    };
    std::vector<Geraet> devices_;
    std::vector<uint8_t> ports_;
    std::vector<MapAccess> mapLog_;
    std::vector<PortWrite> writeLog_;
    int openError_ = 0;
    int activateError_ = 0;
    int ioCount_ = 0;
};

// The backend of the process: the Linux one unless another was installed. Not owned.
void setPortBackend(PortBackend* backend);
PortBackend* installedPortBackend(); // nullptr: the Linux one
PortBackend& portBackend();

// Installs a simulated port space for the lifetime of the object.
class ScopedSimulatedPorts {
public:
    ScopedSimulatedPorts()
        : previous_(installedPortBackend())
    {
        setPortBackend(&ports);
    }
    ~ScopedSimulatedPorts() { setPortBackend(previous_); }
    ScopedSimulatedPorts(const ScopedSimulatedPorts&) = delete;
    ScopedSimulatedPorts& operator=(const ScopedSimulatedPorts&) = delete;

private:
    PortBackend* previous_;

public:
    SimulatedPortSpace ports;
};

} // namespace platform
