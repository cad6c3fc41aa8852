// Stand-in for the LabJack U12 library. AISample records the local ID, the LED and the four
// channels and gains, and answers each channel with the volts scripted as text under
// "AISample.<channel>" (0 without). AOUpdate records its arguments and hands back the line
// states scripted under "AOUpdate.stateD" / "AOUpdate.stateIO" (else the states it was given)
// and the counter under "AOUpdate.count". Both return the error code scripted under their name.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

float u12Volt(int32_t kanal)
{
    const std::string key = "AISample." + std::to_string(kanal);
    char text[64] = {};
    const size_t n = standin_data(key.c_str(), text, sizeof text - 1);
    text[n < sizeof text ? n : sizeof text - 1] = 0;
    return n > 0 ? std::strtof(text, nullptr) : 0.0f;
}

} // namespace

extern "C" {

int32_t AISample(int32_t* idnum, int32_t demo, int32_t* stateIO, int32_t updateIO, int32_t ledOn, int32_t n,
                 const int32_t* channels, const int32_t* gains, int32_t disableCal, int32_t* overVoltage,
                 float* voltages)
{
    standin_callf("AISample(%d,%d,%d,%d,%d,%d,ch=%d/%d/%d/%d,g=%d/%d/%d/%d,%d)", *idnum, demo, *stateIO, updateIO,
                  ledOn, n, channels[0], channels[1], channels[2], channels[3], gains[0], gains[1], gains[2],
                  gains[3], disableCal);
    for (int i = 0; i < 4 && i < n; ++i)
        voltages[i] = u12Volt(channels[i]);
    *overVoltage = 0;
    return int32_t(standin_result("AISample", 0));
}

int32_t AOUpdate(int32_t* idnum, int32_t demo, int32_t trisD, int32_t trisIO, int32_t* stateD, int32_t* stateIO,
                 int32_t updateDigital, int32_t resetCounter, uint32_t* count, float ao0, float ao1)
{
    standin_callf("AOUpdate(%d,%d,%d,%d,%d,%d,%d,%d,%g,%g)", *idnum, demo, trisD, trisIO, *stateD, *stateIO,
                  updateDigital, resetCounter, double(ao0), double(ao1));
    *stateD = int32_t(standin_result("AOUpdate.stateD", *stateD));
    *stateIO = int32_t(standin_result("AOUpdate.stateIO", *stateIO));
    *count = uint32_t(standin_result("AOUpdate.count", 0));
    return int32_t(standin_result("AOUpdate", 0));
}
}
