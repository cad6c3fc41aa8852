#pragma once
// The Universal Library binding that every Measurement Computing driver uses: the library
// "libcbw.so" in the program's library folders, its 38 entries, and the list of the 100 board
// numbers the drivers offer in their dialogs, named as the library names the boards.

#include "platform/vendorlib.h"

#include <QStringList>
#include <cstdint>

// Slots of the binding, in the order they are looked up.
enum TCbwEintrag : int {
    cbwSetConfig,
    cbwAIn,
    cbwAOut,
    cbwVIn,
    cbwVOut,
    cbwAInputMode,
    cbwAChanInputMode,
    cbwDConfigBit,
    cbwDConfigPort,
    cbwDBitIn,
    cbwDBitOut,
    cbwDIn,
    cbwDOut,
    cbwDIn32,
    cbwDOut32,
    cbwCIn,
    cbwCLoad,
    cbwCIn32,
    cbwCLoad32,
    cbwCConfigScan,
    cbwTIn,
    cbwPulseOutStart,
    cbwPulseOutStop,
    cbwAInScan,
    cbwTInScan,
    cbwSetTrigger,
    cbwDInScan,
    cbwStopBackground,
    cbwWinBufToArray,
    cbwWinArrayToBuf,
    cbwWinBufAlloc,
    cbwWinBufFree,
    cbwGetStatus,
    cbwToEngUnits,
    cbwFromEngUnits,
    cbwGetErrMsg,
    cbwFlashLED,
    cbwGetBoardName,
    cbwEintragAnzahl
};

// The shapes of the entries the drivers call. Every entry returns the library's status, 0 when
// the call succeeded; the board number comes first.
namespace cbw {
using SetConfig = int32_t (*)(int32_t infoType, int32_t board, int32_t device, int32_t item, int32_t value);
using AIn = int32_t (*)(int32_t board, int32_t channel, int32_t range, uint16_t* raw);
using AOut = int32_t (*)(int32_t board, int32_t channel, int32_t range, int32_t raw);
using VIn = int32_t (*)(int32_t board, int32_t channel, int32_t range, float* value, int32_t options);
using DConfigBit = int32_t (*)(int32_t board, int32_t portType, int32_t bit, int32_t direction);
using DConfigPort = int32_t (*)(int32_t board, int32_t portType, int32_t direction);
using DBitIn = int32_t (*)(int32_t board, int32_t portType, int32_t bit, uint16_t* value);
using DBitOut = int32_t (*)(int32_t board, int32_t portType, int32_t bit, int32_t value);
using DIn = int32_t (*)(int32_t board, int32_t portType, uint16_t* value);
using DOut = int32_t (*)(int32_t board, int32_t portType, int32_t value);
using CIn32 = int32_t (*)(int32_t board, int32_t counter, uint32_t* count);
using CLoad32 = int32_t (*)(int32_t board, int32_t reg, uint32_t value);
using TIn = int32_t (*)(int32_t board, int32_t channel, int32_t scale, float* value, int32_t options);
using ToEngUnits = int32_t (*)(int32_t board, int32_t range, int32_t raw, float* value);
using FromEngUnits = int32_t (*)(int32_t board, int32_t range, float value, uint16_t* raw);
// The name arrives zero-terminated in a buffer of BoardNameLaenge bytes.
using GetBoardName = int32_t (*)(int32_t board, char* name);
using FlashLED = int32_t (*)(int32_t board);
using VOut = int32_t (*)(int32_t board, int32_t channel, int32_t range, float value, int32_t options);
using AInputMode = int32_t (*)(int32_t board, int32_t mode);
using AChanInputMode = int32_t (*)(int32_t board, int32_t channel, int32_t mode);
using DIn32 = int32_t (*)(int32_t board, int32_t portType, uint32_t* value);
using DOut32 = int32_t (*)(int32_t board, int32_t portType, uint32_t value);
using CIn = int32_t (*)(int32_t board, int32_t counter, uint16_t* count);
using CLoad = int32_t (*)(int32_t board, int32_t reg, int32_t value);
// The scale's values of channels low .. high, one float each, into `values`.
using TInScan = int32_t (*)(int32_t board, int32_t low, int32_t high, int32_t scale, float* values, int32_t options);
// Frequency, duty cycle and delay go in and come back as the timer set them.
using PulseOutStart = int32_t (*)(int32_t board, int32_t timer, double* frequency, double* dutyCycle,
                                  uint32_t pulseCount, double* initialDelay, int32_t idleState, int32_t options);
using PulseOutStop = int32_t (*)(int32_t board, int32_t timer);
using CConfigScan = int32_t (*)(int32_t board, int32_t counter, int32_t mode, int32_t debounceTime,
                                int32_t debounceMode, int32_t edge, int32_t tickSize, int32_t mappedChannel);
using StopBackground = int32_t (*)(int32_t board, int32_t function);
// status 0: no background operation of `function` runs. count: samples taken so far; index: the
// buffer position the next sample goes to, -1 before the first.
using GetStatus = int32_t (*)(int32_t board, int16_t* status, int32_t* count, int32_t* index, int32_t function);
using SetTrigger = int32_t (*)(int32_t board, int32_t type, int32_t low, int32_t high);
// count raw samples of channels low .. high, channel after channel, into the buffer of
// WinBufAlloc; rate (per channel, samples per second) comes back as the board set it. With
// Background in the options the call returns at once and the board fills the buffer over time.
using AInScan = int32_t (*)(int32_t board, int32_t low, int32_t high, int32_t count, int32_t* rate, int32_t range,
                            void* buffer, int32_t options);
// A buffer of `count` raw samples owned by the library; null when it refuses the count.
using WinBufAlloc = void* (*)(int32_t count);
using WinBufFree = int32_t (*)(void* buffer);
// count samples from position first of the library's buffer into `array`.
using WinBufToArray = int32_t (*)(void* buffer, uint16_t* array, int32_t first, int32_t count);
// The text of a status in a buffer of ErrMsgLaenge bytes, zero-terminated.
using GetErrMsg = int32_t (*)(int32_t status, char* text);

inline constexpr int32_t NoErrors = 0;
inline constexpr int BoardNameLaenge = 101;
inline constexpr int BoardAnzahl = 100;
inline constexpr int ErrMsgLaenge = 256;
// The library's status for a count it cannot scan or buffer.
inline constexpr int32_t BadCount = 33;
inline constexpr int32_t NoMemory = 35;
// Scan options and the function group of the status queries.
inline constexpr int32_t Background = 1;
inline constexpr int32_t AiFunction = 1;

// Port types, directions and ranges as the library numbers them.
inline constexpr int32_t AuxPort = 1;
inline constexpr int32_t PortA = 10;
inline constexpr int32_t PortB = 11;
inline constexpr int32_t PortCL = 12;
inline constexpr int32_t PortCH = 13;
inline constexpr int32_t DigitalOut = 1;
inline constexpr int32_t DigitalIn = 2;
inline constexpr int32_t Uni5Volts = 101;
} // namespace cbw

// The file the binding looks for in the library folders.
inline constexpr const char* CbwLibName = "libcbw.so";

platform::VendorLibrary& Cbw32Bibliothek();
// Binds the library once; true while it is bound. A failure is tried again on the next call.
// Every call with the library bound asks the library again for the names of the 100 boards.
bool LoadCbw32Library();
bool Cbw32Loaded();
// The main window at the program's end; the board names stay.
void UnloadCbw32Library();
// Entry n names board n: "Board #n", or "Board #n: \"name\"" once the library named the board.
// Filled on the first call of the loader, whether the library loaded or not.
const QStringList& Cbw32BoardNames();

// The entry for a driver's call; null while the library is not bound.
template <typename Fn>
Fn CbwEntry(TCbwEintrag e)
{
    return Cbw32Bibliothek().entry<Fn>(e);
}
