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

inline constexpr int32_t NoErrors = 0;
inline constexpr int BoardNameLaenge = 101;
inline constexpr int BoardAnzahl = 100;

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
