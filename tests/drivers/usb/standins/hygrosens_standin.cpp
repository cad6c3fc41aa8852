// Stand-in for the HygroSens USB boards' libraries: libusb8io.so by default, libusb32io.so with
// STANDIN_USB32IO, libusb8ioadd.so with STANDIN_USB8IOADD. Slots hold the card ids scripted under
// "OpenDevice.<slot>" (none by default); a slot without one reports an error. With "Getrennt" set
// every slot reports an error (the board was unplugged). Reads answer with what is scripted:
// "PB_ReadByte" (the input byte), the data "PB_ReadBlockInc" and "I2C_ReadBlock". Built with
// STANDIN_PARTIAL it lacks GetDeviceError.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

long long slotWert(const char* entry, int32_t slot, long long fallback)
{
    const std::string key = std::string(entry) + "." + std::to_string(slot);
    return standin_result(key.c_str(), fallback);
}

} // namespace

extern "C" {

int32_t OpenDevice(int32_t slot, const char* klasse, int32_t a, int32_t b)
{
    standin_callf("OpenDevice(%d,%s,%d,%d)", slot, klasse ? klasse : "", a, b);
    // A slot without a board answers with an undefined word.
    return int32_t(slotWert("OpenDevice", slot, 0xFFFF));
}
int32_t CloseDevice(int32_t slot)
{
    standin_callf("CloseDevice(%d)", slot);
    return 0;
}
int32_t SetDeviceEnabled(int32_t slot, int32_t on)
{
    standin_callf("SetDeviceEnabled(%d,%d)", slot, on);
    return 0;
}
int32_t SetDeviceDisabled(int32_t slot)
{
    standin_callf("SetDeviceDisabled(%d)", slot);
    return 0;
}
#ifndef STANDIN_PARTIAL
int32_t GetDeviceError(int32_t slot)
{
    if (standin_result("Getrennt", 0))
        return 5;
    return slotWert("OpenDevice", slot, -1) < 0 ? 2 : 0;
}
#endif

#if !defined(STANDIN_USB32IO)
int32_t PB_ReadByte(int32_t slot, int32_t out)
{
    standin_callf("PB_ReadByte(%d,%d)", slot, out);
    return int32_t(standin_result("PB_ReadByte", 0));
}
#endif

#if defined(STANDIN_USB32IO)
int32_t PB_WriteBlockInc(int32_t slot, int32_t adr, const uint8_t* data, int32_t n)
{
    standin_callf("PB_WriteBlockInc(%d,%d,%s)", slot, adr, standin_hex(data, size_t(n)).c_str());
    return 0;
}
int32_t PB_ReadBlockInc(int32_t slot, int32_t adr, uint8_t* data, int32_t n)
{
    standin_callf("PB_ReadBlockInc(%d,%d,%d)", slot, adr, n);
    std::memset(data, 0, size_t(n));
    standin_data("PB_ReadBlockInc", data, size_t(n));
    return 0;
}
#endif

#if defined(STANDIN_USB8IOADD)
int32_t I2C_WriteBlock(int32_t slot, int32_t adr, const uint8_t* data, int32_t n)
{
    standin_callf("I2C_WriteBlock(%d,%d,%s)", slot, adr, standin_hex(data, size_t(n)).c_str());
    return 0;
}
int32_t I2C_ReadBlock(int32_t slot, int32_t adr, uint8_t* data, int32_t n)
{
    standin_callf("I2C_ReadBlock(%d,%d,%d)", slot, adr, n);
    std::memset(data, 0, size_t(n));
    standin_data("I2C_ReadBlock", data, size_t(n));
    return 0;
}
#endif
}
