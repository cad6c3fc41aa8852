#pragma once
// Parallel ports the kernel drives, reached through ppdev (/dev/parportN) instead of the raw
// registers: it needs only the lp group, does not fight the kernel's parport driver and reaches
// PCIe cards at any address. ppdev sets only the four control lines; the upper control bits
// stay as the kernel keeps them.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// One claimed port; registers 0 data, 1 status, 2 control (offsets from the base address).
class ParportGeraet {
public:
    virtual ~ParportGeraet() = default;
    virtual std::optional<uint8_t> lesen(int reg) = 0;
    // Writing the status register does nothing and succeeds.
    virtual bool schreiben(int reg, uint8_t value) = 0;
};

// Opens and claims a device path; none when it cannot.
using ParportOeffner = std::function<std::unique_ptr<ParportGeraet>(const QString& device)>;

// The kernel's parallel ports under procRoot: number N (for /dev/parportN) and base address.
struct ParportEintrag {
    int Nummer;
    uint16_t Basis;
};
std::vector<ParportEintrag> ParportListe(const QString& procRoot);

// The kernel's parallel port whose base-addr (first number) is `base` under procRoot
// ("/proc/sys/dev/parport"): its number N, for /dev/parportN.
std::optional<int> ParportFuerBasis(const QString& procRoot, uint16_t base);

// The real devices: open, PPCLAIM, then the register ioctls.
std::unique_ptr<ParportGeraet> PpdevOeffnen(const QString& device);

} // namespace platform
