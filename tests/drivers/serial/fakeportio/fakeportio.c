/* A stand-in for the port-I/O libraries in the shapes the drivers bind: the TVicPort entry points
   and the KlibDrv ones. Ports are 64 KiB of memory; tests set and read them through the
   fakeportio_ functions. Built with FAKEPORTIO_PARTIAL it lacks one entry point of each shape. */
#include <stdbool.h>
#include <stdint.h>

static uint8_t fakeportio_space[65536];
static int fakeportio_opened;
static const uintptr_t fakeportio_handle = 0x4B4C;

void fakeportio_poke(uint16_t port, uint8_t value) { fakeportio_space[port] = value; }
uint8_t fakeportio_peek(uint16_t port) { return fakeportio_space[port]; }
int fakeportio_open_count(void) { return fakeportio_opened; }

bool OpenTVicPort(void) { ++fakeportio_opened; return true; }
void CloseTVicPort(void) { --fakeportio_opened; }
uint8_t ReadPort(uint16_t port) { return fakeportio_space[port]; }
uint16_t ReadPortW(uint16_t port) { return (uint16_t)(fakeportio_space[port] | (fakeportio_space[(uint16_t)(port + 1)] << 8)); }
#ifndef FAKEPORTIO_PARTIAL
uint32_t ReadPortL(uint16_t port) { return ReadPortW(port) | ((uint32_t)ReadPortW((uint16_t)(port + 2)) << 16); }
#endif
void WritePort(uint16_t port, uint8_t value) { fakeportio_space[port] = value; }
void WritePortW(uint16_t port, uint16_t value)
{
    fakeportio_space[port] = (uint8_t)value;
    fakeportio_space[(uint16_t)(port + 1)] = (uint8_t)(value >> 8);
}
void WritePortL(uint16_t port, uint32_t value)
{
    WritePortW(port, (uint16_t)value);
    WritePortW((uint16_t)(port + 2), (uint16_t)(value >> 16));
}

/* KlibDrv: every access needs the handle that OpenTVicHW32 gave out; a wrong one reads 0xEE. */
uintptr_t OpenTVicHW32(uintptr_t handle, const char* service, const char* device)
{
    (void)handle;
    if (!service || !device)
        return 0;
    ++fakeportio_opened;
    return fakeportio_handle;
}
void CloseTVicHW32(uintptr_t handle)
{
    if (handle == fakeportio_handle)
        --fakeportio_opened;
}
uint8_t GetPortByte(uintptr_t handle, uint16_t port) { return handle == fakeportio_handle ? fakeportio_space[port] : 0xEE; }
void SetPortByte(uintptr_t handle, uint16_t port, uint8_t value)
{
    if (handle == fakeportio_handle)
        fakeportio_space[port] = value;
}
uint16_t GetPortWord(uintptr_t handle, uint16_t port) { return handle == fakeportio_handle ? ReadPortW(port) : 0xEEEE; }
void SetPortWord(uintptr_t handle, uint16_t port, uint16_t value)
{
    if (handle == fakeportio_handle)
        WritePortW(port, value);
}
#ifndef FAKEPORTIO_PARTIAL
uint32_t GetPortLong(uintptr_t handle, uint16_t port) { return handle == fakeportio_handle ? ReadPortL(port) : 0; }
#endif
void SetPortLong(uintptr_t handle, uint16_t port, uint32_t value)
{
    if (handle == fakeportio_handle)
        WritePortL(port, value);
}
