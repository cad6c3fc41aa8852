// Stand-in for the CH341 library: every entry records its call (device index first, then its
// arguments; blocks it is given as hex, with the length it received) and returns the result
// scripted under its name, by default success (1). Read entries fill the buffer with the data
// scripted under their name, never more than the length they are given, and report the bytes
// they filled unless "Name.length" says otherwise. Built with STANDIN_PARTIAL it lacks
// CH341StreamSPI3.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <cstring>

namespace {

// The fallback is 1 because this library reports success as non-zero; a test scripts 0 under the
// entry's name to make that call fail.
int32_t ch341Result(const char* name) { return int32_t(standin_result(name, 1)); }

// Fills up to n bytes of the buffer with the scripted data; returns how many it filled.
uint32_t ch341Fill(const char* name, void* buffer, uint32_t n)
{
    // The size standin_data returns can exceed n, so it is clamped to what the buffer took: 10
    // scripted bytes with n = 4 give 4, and 2 scripted bytes give 2.
    const size_t all = standin_data(name, buffer, n);
    return uint32_t(all < n ? all : n);
}

// The length is an in/out pointer in the signature but is left unchanged here, so the caller sees
// its own count even when the result is scripted as a failure.
int32_t ch341BlockWrite(const char* name, uint32_t i, void* buffer, uint32_t* length)
{
    // Both pointers are read before any scripted result counts: the buffer must hold *length bytes
    // even in a test of the failing path.
    standin_callf("%s(%u,%u,%s)", name, i, *length, standin_hex(buffer, *length).c_str());
    return ch341Result(name);
}

int32_t ch341BlockRead(const char* name, uint32_t i, void* buffer, uint32_t* length)
{
    // Recorded before the fill, while *length still holds the requested size; further down it is
    // replaced by the reported one.
    standin_callf("%s(%u,%u)", name, i, *length);
    const uint32_t filled = ch341Fill(name, buffer, *length);
    // The override changes the reported count and not the copied bytes. With 8 requested and 3
    // scripted, 3 is reported; with ".length" set to 6 the caller is told 6 while 3 bytes were
    // filled.
    std::string key = std::string(name) + ".length";
    *length = uint32_t(standin_result(key.c_str(), filled));
    // Data and length have been handed over by now, so a scripted failure still leaves both
    // changed for the caller.
    return ch341Result(name);
}

int32_t ch341Word(const char* name, uint32_t i, uint32_t* status)
{
    standin_callf("%s(%u)", name, i);
    // Written even when failing: the driver must not take it then.
    std::string key = std::string(name) + ".status";
    *status = uint32_t(standin_result(key.c_str(), 0));
    return ch341Result(name);
}

} // namespace

extern "C" {

int32_t CH341OpenDevice(uint32_t i)
{
    standin_callf("CH341OpenDevice(%u)", i);
    return ch341Result("CH341OpenDevice");
}
int32_t CH341CloseDevice(uint32_t i)
{
    standin_callf("CH341CloseDevice(%u)", i);
    // Fixed success: closing cannot be scripted to fail, unlike opening.
    return 1;
}
// The block entries differ in the name they pass on. That name is the record's text and the script
// key, so the two address lines can be scripted and told apart independently.
int32_t CH341MemWriteAddr0(uint32_t i, void* b, uint32_t* n) { return ch341BlockWrite("CH341MemWriteAddr0", i, b, n); }
int32_t CH341MemWriteAddr1(uint32_t i, void* b, uint32_t* n) { return ch341BlockWrite("CH341MemWriteAddr1", i, b, n); }
int32_t CH341MemReadAddr0(uint32_t i, void* b, uint32_t* n) { return ch341BlockRead("CH341MemReadAddr0", i, b, n); }
int32_t CH341MemReadAddr1(uint32_t i, void* b, uint32_t* n) { return ch341BlockRead("CH341MemReadAddr1", i, b, n); }
int32_t CH341EppReadData(uint32_t i, void* b, uint32_t* n) { return ch341BlockRead("CH341EppReadData", i, b, n); }
int32_t CH341EppWriteData(uint32_t i, void* b, uint32_t* n) { return ch341BlockWrite("CH341EppWriteData", i, b, n); }
int32_t CH341EppReadAddr(uint32_t i, void* b, uint32_t* n) { return ch341BlockRead("CH341EppReadAddr", i, b, n); }
int32_t CH341EppWriteAddr(uint32_t i, void* b, uint32_t* n) { return ch341BlockWrite("CH341EppWriteAddr", i, b, n); }
int32_t CH341EppSetAddr(uint32_t i, uint8_t a)
{
    standin_callf("CH341EppSetAddr(%u,%u)", i, a);
    return ch341Result("CH341EppSetAddr");
}
int32_t CH341GetStatus(uint32_t i, uint32_t* s) { return ch341Word("CH341GetStatus", i, s); }
int32_t CH341GetInput(uint32_t i, uint32_t* s) { return ch341Word("CH341GetInput", i, s); }
// The output state is recorded but not kept: CH341GetInput and CH341GetStatus go on answering from
// their own ".status" keys whatever was set here.
int32_t CH341SetOutput(uint32_t i, uint32_t enable, uint32_t direction, uint32_t data)
{
    standin_callf("CH341SetOutput(%u,%u,%u,%u)", i, enable, direction, data);
    return ch341Result("CH341SetOutput");
}
int32_t CH341Set_D5_D0(uint32_t i, uint32_t direction, uint32_t data)
{
    standin_callf("CH341Set_D5_D0(%u,%u,%u)", i, direction, data);
    return ch341Result("CH341Set_D5_D0");
}
int32_t CH341StreamI2C(uint32_t i, uint32_t writeLength, void* writeBuffer, uint32_t readLength, void* readBuffer)
{
    standin_callf("CH341StreamI2C(%u,%u,%s,%u)", i, writeLength, standin_hex(writeBuffer, writeLength).c_str(),
                  readLength);
    // The filled count is dropped, since the signature has no way to report it; a short script
    // looks like a full read to the caller. The fill also happens when the result is a failure.
    ch341Fill("CH341StreamI2C", readBuffer, readLength);
    return ch341Result("CH341StreamI2C");
}
int32_t CH341ReadI2C(uint32_t i, uint8_t device, uint8_t address, uint8_t* value)
{
    standin_callf("CH341ReadI2C(%u,%u,%u)", i, device, address);
    // With a limit of 1, longer scripted data cannot run past the caller's single byte.
    ch341Fill("CH341ReadI2C", value, 1);
    return ch341Result("CH341ReadI2C");
}
int32_t CH341WriteI2C(uint32_t i, uint8_t device, uint8_t address, uint8_t value)
{
    standin_callf("CH341WriteI2C(%u,%u,%u,%u)", i, device, address, value);
    return ch341Result("CH341WriteI2C");
}
int32_t CH341ReadEEPROM(uint32_t i, uint8_t type, uint32_t start, uint32_t length, void* buffer)
{
    standin_callf("CH341ReadEEPROM(%u,%u,%u,%u)", i, type, start, length);
    ch341Fill("CH341ReadEEPROM", buffer, length);
    return ch341Result("CH341ReadEEPROM");
}
int32_t CH341WriteEEPROM(uint32_t i, uint8_t type, uint32_t start, uint32_t length, void* buffer)
{
    standin_callf("CH341WriteEEPROM(%u,%u,%u,%u,%s)", i, type, start, length, standin_hex(buffer, length).c_str());
    return ch341Result("CH341WriteEEPROM");
}
int32_t CH341SetStream(uint32_t i, uint32_t mode)
{
    standin_callf("CH341SetStream(%u,%u)", i, mode);
    return ch341Result("CH341SetStream");
}
int32_t CH341BitStreamSPI(uint32_t i, uint32_t length, void* buffer)
{
    // The one buffer carries data out and in, so the outgoing bytes must be turned to hex before
    // the fill overwrites them. The SPI stream entries below depend on the same order.
    standin_callf("CH341BitStreamSPI(%u,%u,%s)", i, length, standin_hex(buffer, length).c_str());
    ch341Fill("CH341BitStreamSPI", buffer, length);
    return ch341Result("CH341BitStreamSPI");
}
int32_t CH341StreamSPI4(uint32_t i, uint32_t chipSelect, uint32_t length, void* buffer)
{
    standin_callf("CH341StreamSPI4(%u,%u,%u,%s)", i, chipSelect, length, standin_hex(buffer, length).c_str());
    ch341Fill("CH341StreamSPI4", buffer, length);
    return ch341Result("CH341StreamSPI4");
}
#ifndef STANDIN_PARTIAL
// Takes the same course as CH341StreamSPI4 but under its own name, so a test can see which of the
// two the driver chose.
int32_t CH341StreamSPI3(uint32_t i, uint32_t chipSelect, uint32_t length, void* buffer)
{
    standin_callf("CH341StreamSPI3(%u,%u,%u,%s)", i, chipSelect, length, standin_hex(buffer, length).c_str());
    ch341Fill("CH341StreamSPI3", buffer, length);
    return ch341Result("CH341StreamSPI3");
}
#endif
}
