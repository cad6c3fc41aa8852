// Stand-in for the ETDL library: its six entries. Every call is recorded with the address in
// dotted form. Results are scripted under the entry's name (default 0, success); a read takes the
// next code from the queue under "<Name>.codes" first when one is there (one byte per call: a
// device that answers "pending" before it delivers). ReadDigital hands back the byte scripted
// under "ReadDigital.value", ReadAnalog the value under "ReadAnalog.value" in thousandths.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <string>

namespace {

std::string etdlIp(uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
           "." + std::to_string(ip & 255);
}

uint16_t etdlCode(const char* name)
{
    const std::string key = std::string(name) + ".codes";
    uint8_t code = 0;
    if (standin_take(key.c_str(), &code, 1) == 1)
        return code;
    return uint16_t(standin_result(name, 0));
}

} // namespace

extern "C" {

uint16_t ETDL_Connect(uint32_t ip)
{
    standin_callf("ETDL_Connect(%s)", etdlIp(ip).c_str());
    return uint16_t(standin_result("ETDL_Connect", 0));
}
void ETDL_Disconnect() { standin_record("ETDL_Disconnect()"); }
uint16_t ETDL_Status()
{
    standin_record("ETDL_Status()");
    return uint16_t(standin_result("ETDL_Status", 0));
}
uint16_t ReadDigital(uint32_t ip, uint8_t zero, uint8_t module, uint8_t* value)
{
    standin_callf("ReadDigital(%s,%u,%u)", etdlIp(ip).c_str(), zero, module);
    const uint16_t code = etdlCode("ReadDigital");
    if (code == 0)
        *value = uint8_t(standin_result("ReadDigital.value", 0));
    return code;
}
uint16_t WriteDigital(uint32_t ip, uint8_t zero, uint8_t module, uint8_t value)
{
    standin_callf("WriteDigital(%s,%u,%u,%u)", etdlIp(ip).c_str(), zero, module, value);
    return uint16_t(standin_result("WriteDigital", 0));
}
uint16_t ReadAnalog(uint32_t ip, uint8_t zero, uint8_t type, uint8_t module, uint8_t channel, float* value)
{
    standin_callf("ReadAnalog(%s,%u,%u,%u,%u)", etdlIp(ip).c_str(), zero, type, module, channel);
    const uint16_t code = etdlCode("ReadAnalog");
    if (code == 0)
        *value = float(standin_result("ReadAnalog.value", 0)) / 1000.0f;
    return code;
}
}
