#pragma once
// The Quancom QLIB binding that the relay and opto modules and the QLIB card components share:
// the library "libqlib32.so" in the program's library folders, its 17 entries, and the names of
// the card types by number.

#include "platform/vendorlib.h"

#include <QString>
#include <cstdint>

// Slots of the binding, in the order they are looked up.
enum TQlibEintrag : int {
    qlibOpenCard,
    qlibCloseCard,
    qlibWriteDO1,
    qlibWriteDO8,
    qlibWriteDO16,
    qlibWriteDO32,
    qlibWriteDO64,
    qlibReadDI1,
    qlibReadDI8,
    qlibReadDI16,
    qlibReadDI32,
    qlibReadDI64,
    qlibWriteDA,
    qlibLatchDA,
    qlibReadAD,
    qlibGetLastErrorStringEx,
    qlibSpecial,
    qlibEintragAnzahl
};

// The shapes of the entries; every argument is 32 bits wide, the card handle first.
namespace qlib {
using OpenCard = uint32_t (*)(uint32_t cardType, uint32_t cardNo); // 0: not opened
using CloseCard = void (*)(uint32_t handle);
using WriteDO = void (*)(uint32_t handle, uint32_t channel, uint32_t value, uint32_t mode);
using WriteDO64 = void (*)(uint32_t handle, uint32_t channel, uint32_t low, uint32_t high, uint32_t mode);
using ReadDI = uint32_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
// All 64 input bits at once.
using ReadDI64 = uint64_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
using WriteDA = void (*)(uint32_t handle, uint32_t channel, int32_t value, uint32_t mode);
using LatchDA = void (*)(uint32_t handle);
using ReadAD = int32_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
using Special = int32_t (*)(uint32_t handle, uint32_t job, uint32_t param1, uint32_t param2);
// The error of the library's last call: 0 when it succeeded, else its code, with the text in the
// buffer (zero-terminated, cut to its length).
using GetLastErrorStringEx = uint32_t (*)(char* buffer, uint32_t length);
} // namespace qlib

inline constexpr const char* QlibLibName = "libqlib32.so";

platform::VendorLibrary& Qlib32Bibliothek();
// Binds the library once; true while it is bound. A failure is tried again on the next call.
bool LoadQlib32Library();
bool Qlib32Loaded();
void UnloadQlib32Library();

// The card type's name: "PAR8DA" for 0 ... "PCIEXPPROTO1" for 113, "RESERVED" for any other.
QString QuancomCardTypeName(uint32_t cardType);

template <typename Fn>
Fn QlibEntry(TQlibEintrag e)
{
    return Qlib32Bibliothek().entry<Fn>(e);
}

// The error code of the library's last call, 0 when it succeeded; with `Text`, a failure's text
// in the library's own words (read only for a failure: the pass stays free of allocation).
uint32_t QlibLetzterFehler(QString* Text = nullptr);
// A failure as the messages show it: the code, and the library's text in quotes when it gave one.
QString QlibFehlerText(uint32_t Code, const QString& Text);
