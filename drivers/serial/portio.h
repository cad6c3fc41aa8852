#pragma once
// Direct port I/O for the drivers of port-mapped cards. The permission map lives in the port
// backend (platform/portaccess.h); TNT40 is its client with the map operations the drivers know.
// A driver declares its range in enable_NT_Ports through NT40.LIOPM_Set_Ports; its ports then
// read and write through ReadPortByte ... WritePortWord, which take the first way that exists for
// that port: the backend when it granted the port, else a loaded port-I/O library (only for
// declared ports). When there is no way, a read gives no value and a write gives false: nothing
// is made up, and the caller reports it (TIOPort::PortIOAusfall).

#include <QString>
#include <cstdint>
#include <optional>

// Error codes of the map operations; other values are errno values of the backend.
constexpr uint32_t NT40_KeinGeraet = 9997; // the backend is not open

class TNT40 {
public:
    // Opens the backend for map edits (an open one is closed first). 0 or an error code.
    uint32_t DeviceOpen();
    uint32_t DeviceClose();
    bool DeviceIsOpen() const;

    // Byte Addr of the map := B.
    uint32_t IOCTL_IOPMD_SET_LIOPM(uint16_t Addr, uint8_t B);
    // B := byte Addr of the map.
    uint32_t IOCTL_IOPMD_GET_LIOPMB(uint16_t Addr, uint8_t& B);
    // Puts the map into force.
    uint32_t IOCTL_IOPMD_ACTIVATE_KIOPM();

    // Grants (Enable) or withdraws the ports BeginPort .. EndPort. Each touched map byte is read
    // once and written once; bits outside the range keep their values. Nothing happens when
    // EndPort < BeginPort. The range counts as declared for the library path either way.
    uint32_t LIOPM_Set_Ports(uint16_t BeginPort, uint16_t EndPort, bool Enable);
};

extern TNT40 NT40;

class TDirektPortZugang;
// NT40 as the driver base opens, activates and closes it around every driver's run; the program
// installs it in its hardware services.
TDirektPortZugang& NT40Zugang();

// Set by every driver's SimStart: its declared range is in force on the backend. The access
// routines decide per port, so one driver's grant never opens another driver's ports.
extern bool DirektPortIO;

// The port-I/O library's entry points are bound (TVicPort shape or the KlibDrv adapters).
extern bool TVicPortGeladen;

// Library names looked up through the program's library folders; an absolute path is taken as is.
extern QString TVicPortLibName; // "libTVicPort.so"
extern QString KlibDrvLibName;  // "libKlibDrv.so"

bool LoadTVicPort();
bool LoadKlibDrv();
void FreeTVicPort();
// The library's device: open at the start of a run of a port driver without direct access.
bool pOpenTVicPort();
void pCloseTVicPort();

[[nodiscard]] std::optional<uint8_t> ReadPortByte(uint16_t port);
[[nodiscard]] std::optional<uint16_t> ReadPortWord(uint16_t port);
[[nodiscard]] bool WritePortByte(uint16_t port, uint8_t value);
[[nodiscard]] bool WritePortWord(uint16_t port, uint16_t value);

// Every port of first .. last can be reached by one of the ways above.
bool PortBereichErreichbar(uint16_t first, uint16_t last);

// Forgets declared ranges and the library binding; for tests.
void ResetPortIOState();
