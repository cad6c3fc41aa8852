#pragma once
// The LabJack UD library binding that the UE9, U3 and U6 drivers share: "liblabjackud.so" in the
// program's library folders with its seven entries, the request numbers the drivers pass, the
// open boxes counted by address (two drivers naming one box share one handle, the last closes
// it), and the timer and counter lines of a box.

#include "platform/vendorlib.h"

#include <QString>
#include <array>
#include <cstdint>

enum TLJEintrag : int { ljOpenLabJack, ljEGet, ljEPut, ljAddRequest, ljGoOne, ljGetResult, ljCloseLabJack, ljEintragAnzahl };

// The entries' shapes. Every entry returns the library's error code, 0 when the call succeeded.
namespace lj {
using OpenLabJack = int32_t (*)(int32_t deviceType, int32_t connectionType, const char* address,
                                int32_t firstFound, int32_t* handle);
using EGet = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double* value, int32_t x1);
using EPut = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double value, int32_t x1);
using AddRequest = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double value, int32_t x1,
                               double userData);
using GoOne = int32_t (*)(int32_t handle);
using GetResult = int32_t (*)(int32_t handle, int32_t ioType, int32_t channel, double* value);
using CloseLabJack = int32_t (*)(int32_t handle);

inline constexpr int32_t NoError = 0;
inline constexpr int32_t Usb = 1;
inline constexpr int32_t Ethernet = 2;

// Request numbers.
inline constexpr int32_t AIn = 10;
inline constexpr int32_t AInDiff = 15;
inline constexpr int32_t DacOut = 20;
inline constexpr int32_t DigIn = 30;
inline constexpr int32_t DigOut = 40;
inline constexpr int32_t CounterIn = 50;
inline constexpr int32_t TimerIn = 60;
inline constexpr int32_t Buzzer = 300;
inline constexpr int32_t PutConfig = 1000;
inline constexpr int32_t AInRange = 2000;
inline constexpr int32_t DacEnable = 2002;
inline constexpr int32_t TimerMode = 2004;
inline constexpr int32_t TimerValue = 2006;
inline constexpr int32_t CounterEnable = 2008;
inline constexpr int32_t CounterReset = 2012;
inline constexpr int32_t AnalogEnable = 2013;
inline constexpr int32_t PinConfigReset = 2017;
// Configuration items (channels of PutConfig).
inline constexpr int32_t NumberTimers = 1000;
inline constexpr int32_t ClockBase = 1001;
inline constexpr int32_t ClockDivisor = 1002;
inline constexpr int32_t PinOffset = 1003;
} // namespace lj

inline constexpr const char* LabJackUDLibName = "liblabjackud.so";

platform::VendorLibrary& LabJackUDBibliothek();
// Binds the library once; true while bound. A failure is tried again on the next call.
bool LoadLabJackUDLibrary();
bool LabJackUDLoaded();
void UnloadLabJackUDLibrary();

template <typename Fn>
Fn LJEntry(TLJEintrag e)
{
    return LabJackUDBibliothek().entry<Fn>(e);
}

// Opens the box of this type at this address, or shares the handle a driver already holds for
// it. Returns the library's error code (0: handle is valid and counted).
int32_t LJOeffnen(int32_t deviceType, const QString& adresse, int32_t& handle);
// One user fewer; the last one closes the handle.
void LJSchliessen(int32_t handle);
// Users of the handle (0: not open).
int LJNutzer(int32_t handle);
// The connection an address asks for: Ethernet when it holds a '.', else USB.
int32_t LJVerbindung(const QString& adresse);

// Which lines 0..15 (FIO0..FIO7, EIO0..EIO7) the enabled timers and counters take, from the
// first line on: the timers in order, then counter 0, then counter 1. Lines at or beyond
// `linien` are not taken.
struct TLJBelegung {
    std::array<bool, 16> belegt{};
    std::array<int, 6> timer{};
    int counter0 = 0;
    int counter1 = 0;
};
TLJBelegung LJBelegung(int ersteLinie, int timer, bool counter0, bool counter1, int linien);

// The timer modes (index = mode number) and the clock bases of the U3 and U6 (value sent: index + 20).
const QStringList& LJTimerModeStrings();
const QStringList& LJClockBaseStrings();
const QStringList& LJPinOffsetStrings();
