// Stand-in for the Phidget21 library: every board kind's entries. Every entry records its call
// (name and arguments, without the handle) and returns what is scripted under "Name.rc" (default
// 0, success). Counts answer "Name" (default 8); per-index reads answer "Name.i", whole numbers
// as they stand and measured values in thousandths. With STANDIN_STILL nothing is recorded and
// every read answers 0 at once (benchmarks).

#ifdef STANDIN_STILL
#pragma GCC diagnostic ignored "-Wunused-function" // the recording helpers stay unused
#endif
#include "tests/support/standin/standin_lib.h"

#include <string>

namespace {

#ifdef STANDIN_STILL
// Expands to an empty statement, so the arguments, including the formatting of the record, are not
// evaluated at all in this build.
#define PH_CALL(...) ((void)0)
// A constant 0 means the early returns on an error code in the macros below are not taken in this
// build.
int phRc(const char*) { return 0; }
// Hands back the caller's fallback, so the counts answer their default of 8 here while indexed
// values and the ambient temperature answer 0.
long long phWert(const char*, int, long long fallback) { return fallback; }
#else
#define PH_CALL(...) standin_callf(__VA_ARGS__)
// The ".rc" suffix keeps an entry's error code apart from the value it reads, so both can be
// scripted for the same function. The joined string is a temporary that lives until the full
// expression ends, which is long enough for standin_result to use its pointer.
int phRc(const char* fn) { return int(standin_result((std::string(fn) + ".rc").c_str(), 0)); }
long long phWert(const char* fn, int i, long long fallback)
{
    // A negative i means "no index" and gives the bare name. So -1 looks up
    // "CPhidgetEncoder_getInputCount", while 3 looks up "CPhidgetEncoder_getPosition.3".
    const std::string key = i < 0 ? std::string(fn) : std::string(fn) + "." + std::to_string(i);
    return standin_result(key.c_str(), fallback);
}
#endif

// Its address serves as a non-null handle and its value is not used. All boards and the manager
// share it, so handles compare equal and the entries cannot tell devices apart; scripts therefore
// apply per function and not per opened board.
int phObjekt; // every handle points here

} // namespace

// Defines a create entry. The handle is written after the error check, so with a scripted error
// the caller's pointer keeps its former value. #fn turns the function name into the text for both
// the record and the script key, so the two cannot drift apart from the exported name.
#define PH_CREATE(fn)                                                                                                  \
    int fn(void** h)                                                                                                   \
    {                                                                                                                  \
        PH_CALL(#fn "()");                                                                                             \
        if (const int rc = phRc(#fn))                                                                                  \
            return rc;                                                                                                 \
        *h = &phObjekt;                                                                                                \
        return 0;                                                                                                      \
    }
// For entries that take nothing but the handle. No state is kept, so closing or deleting changes
// nothing for later calls, and a repeated close is recorded and answered like the first.
#define PH_HANDLE(fn)                                                                                                  \
    int fn(void*)                                                                                                      \
    {                                                                                                                  \
        PH_CALL(#fn "()");                                                                                             \
        return phRc(#fn);                                                                                              \
    }
// The -1 asks phWert for the bare function name, as a count belongs to the whole board. On a
// scripted error *c stays untouched; a scripted count of 0 is passed on as 0 and does not fall
// back to 8.
#define PH_COUNT(fn)                                                                                                   \
    int fn(void*, int* c)                                                                                              \
    {                                                                                                                  \
        PH_CALL(#fn "()");                                                                                             \
        if (const int rc = phRc(#fn))                                                                                  \
            return rc;                                                                                                 \
        *c = int(phWert(#fn, -1, 8));                                                                                  \
        return 0;                                                                                                      \
    }
// The index is not checked against the board's count: with the default count of 8, index 9 still
// succeeds and answers 0 unless "Name.9" is scripted. A test of an out-of-range index has to
// script the error under "Name.rc", which then holds for all indexes of that function.
#define PH_GETI(fn)                                                                                                    \
    int fn(void*, int i, int* v)                                                                                       \
    {                                                                                                                  \
        PH_CALL(#fn "(%d)", i);                                                                                        \
        if (const int rc = phRc(#fn))                                                                                  \
            return rc;                                                                                                 \
        *v = int(phWert(#fn, i, 0));                                                                                   \
        return 0;                                                                                                      \
    }
// Scripted results are whole numbers, hence the thousandths. The conversion to double comes before
// the division and keeps the fraction: 21500 becomes 21.5 and -250 becomes -0.25. On a scripted
// error *v is left as the caller had it.
#define PH_GETD(fn)                                                                                                    \
    int fn(void*, int i, double* v)                                                                                    \
    {                                                                                                                  \
        PH_CALL(#fn "(%d)", i);                                                                                        \
        if (const int rc = phRc(#fn))                                                                                  \
            return rc;                                                                                                 \
        *v = double(phWert(#fn, i, 0)) / 1000.0;                                                                       \
        return 0;                                                                                                      \
    }
// The value goes into the record and nowhere else: a getter does not see what was set, and a test
// has to script the answer itself.
#define PH_SETI(fn)                                                                                                    \
    int fn(void*, int i, int v)                                                                                        \
    {                                                                                                                  \
        PH_CALL(#fn "(%d,%d)", i, v);                                                                                  \
        return phRc(#fn);                                                                                              \
    }
// %g prints up to six significant digits and drops trailing zeros, so the record's text differs
// from the plain value: 90.0 appears as "90", 12.5 as "12.5" and 1234.5678 as "1234.57". Expected
// records must be written in that form.
#define PH_SETD(fn)                                                                                                    \
    int fn(void*, int i, double v)                                                                                     \
    {                                                                                                                  \
        PH_CALL(#fn "(%d,%g)", i, v);                                                                                  \
        return phRc(#fn);                                                                                              \
    }

extern "C" {

// Written out because the macros have no form with a single number after the handle. Any serial
// number is accepted; a missing board is played by scripting "CPhidget_open.rc".
int CPhidget_open(void*, int serial)
{
    PH_CALL("CPhidget_open(%d)", serial);
    return phRc("CPhidget_open");
}
// Returns at once whatever the timeout, so tests do not wait. A board that fails to attach is
// played by a non-zero "CPhidget_waitForAttachment.rc"; the ms value can be checked in the record.
int CPhidget_waitForAttachment(void*, int ms)
{
    PH_CALL("CPhidget_waitForAttachment(%d)", ms);
    return phRc("CPhidget_waitForAttachment");
}
// Each macro line expands to a complete function definition, so it takes no semicolon. The
// expansion has to stay inside the extern "C" block, or the names would be exported with C++
// mangling and a lookup by plain name would miss them.
PH_HANDLE(CPhidget_close)
PH_HANDLE(CPhidget_delete)
PH_CREATE(CPhidgetManager_create)
PH_HANDLE(CPhidgetManager_delete)

PH_CREATE(CPhidgetInterfaceKit_create)
PH_CREATE(CPhidgetAccelerometer_create)
PH_CREATE(CPhidgetTemperatureSensor_create)
PH_CREATE(CPhidgetServo_create)
PH_CREATE(CPhidgetEncoder_create)
PH_CREATE(CPhidgetSpatial_create)
PH_CREATE(CPhidgetMotorControl_create)
PH_CREATE(CPhidgetAdvancedServo_create)

PH_COUNT(CPhidgetInterfaceKit_getOutputCount)
PH_COUNT(CPhidgetInterfaceKit_getInputCount)
PH_COUNT(CPhidgetInterfaceKit_getSensorCount)
PH_SETI(CPhidgetInterfaceKit_setOutputState)
PH_GETI(CPhidgetInterfaceKit_getInputState)
PH_GETI(CPhidgetInterfaceKit_getSensorValue)

PH_COUNT(CPhidgetTemperatureSensor_getTemperatureInputCount)
int CPhidgetTemperatureSensor_getAmbientTemperature(void*, double* v)
{
    // Follows the course of PH_GETD by hand, as this signature has no index.
    PH_CALL("CPhidgetTemperatureSensor_getAmbientTemperature()");
    // The error code is checked first, so *v is unchanged on failure. Otherwise the value comes
    // from the bare name through -1, in thousandths: 23750 gives 23.75.
    if (const int rc = phRc("CPhidgetTemperatureSensor_getAmbientTemperature"))
        return rc;
    *v = double(phWert("CPhidgetTemperatureSensor_getAmbientTemperature", -1, 0)) / 1000.0;
    return 0;
}
// Scripted per input, so "CPhidgetTemperatureSensor_getTemperature.0" and ".1" can differ, while a
// single ".rc" covers them all.
PH_GETD(CPhidgetTemperatureSensor_getTemperature)

PH_COUNT(CPhidgetAccelerometer_getAxisCount)
PH_GETD(CPhidgetAccelerometer_getAcceleration)

PH_COUNT(CPhidgetEncoder_getEncoderCount)
PH_COUNT(CPhidgetEncoder_getInputCount)
PH_GETI(CPhidgetEncoder_getPosition)

PH_SETD(CPhidgetServo_setPosition)
PH_GETD(CPhidgetServo_getPosition)

PH_SETI(CPhidgetAdvancedServo_setEngaged)
PH_SETD(CPhidgetAdvancedServo_setPosition)
PH_GETD(CPhidgetAdvancedServo_getPosition)

PH_COUNT(CPhidgetSpatial_getAccelerationAxisCount)
PH_COUNT(CPhidgetSpatial_getGyroAxisCount)
PH_COUNT(CPhidgetSpatial_getCompassAxisCount)
PH_GETD(CPhidgetSpatial_getAcceleration)
PH_GETD(CPhidgetSpatial_getAngularRate)
PH_GETD(CPhidgetSpatial_getMagneticField)

PH_COUNT(CPhidgetMotorControl_getMotorCount)
PH_COUNT(CPhidgetMotorControl_getInputCount)
PH_COUNT(CPhidgetMotorControl_getSensorCount)
PH_COUNT(CPhidgetMotorControl_getEncoderCount)
PH_SETD(CPhidgetMotorControl_setVelocity)
PH_SETD(CPhidgetMotorControl_setAcceleration)
PH_SETD(CPhidgetMotorControl_setBraking)
PH_GETD(CPhidgetMotorControl_getCurrent)
PH_GETI(CPhidgetMotorControl_getInputState)
PH_GETI(CPhidgetMotorControl_getSensorValue)
PH_GETI(CPhidgetMotorControl_getEncoderPosition)
}
