#pragma once
// The Meilhaus card libraries: one binding per library file in the program's library folders,
// every entry of its table looked up (a file that lacks one counts as missing), and the run frame
// the Meilhaus drivers share: a failed call is counted, leaves its pins as they were and is
// reported once per run. Every entry returns a 32-bit status, 0 when the call succeeded.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <cstdint>

namespace platform {
class VendorLibrary;
}

// The card libraries, in the order the main window frees the ones it frees.
enum TMeBibliothek : int { meME4000, meME630, meME9x, meME1400, meME8100, meME1000, meBibliothekAnzahl };

// Slots of each binding, in the order they are looked up.
enum TMe4000Eintrag : int {
    me4000AISingle, me4000AIDigitToVolt, me4000AOVoltToDigit, me4000AOSingle,
    me4000DIOConfig, me4000DIOGetByte, me4000DIOSetByte,
};
enum TMe630Eintrag : int { me630DIGetTTLByte, me630DIGetOptoByte, me630DOSetRelayWord, me630DIGetRelayWord };
enum TMe9xEintrag : int { me94DisableInt, me96DisableInt, me94DIGetByte, me96DIGetByte, me95DOSetByte, me96DOSetByte };
enum TMe1400Eintrag : int {
    me1400EnableInt, me1400DisableInt, me1400DIOSetPortDirection, me1400DIGetByte, me1400DOSetByte,
};
enum TMe8100Eintrag : int {
    me8100EnableInt, me8100DisableInt, me8100DIGetWord, me8100DOSetWord, me8100SetSinkSourceMode,
    me8100DIOSetTristateON, me8100DIOSetTristateOFF,
};
enum TMe1000Eintrag : int { me1000DIGetLong, me1000DOSetLong, me1000DIOSetPortDirection };

// The card types of the 8254 counter driver; each has a counter binding of its own.
enum TMEBoardType : int32_t { ME1400, ME4600, ME8100 };
enum TMeZaehlerEintrag : int { meCntWrite, meCntRead, meCntInitSrc };

// The shapes of the entries as the drivers call them (C calling convention).
namespace mekarte {
using Brett = int32_t (*)(int32_t board);
using AISingle = int32_t (*)(int32_t board, int32_t channel, int32_t range, int32_t mode, int32_t trigMode,
                             int32_t trigEdge, uint32_t timeout, uint16_t* digit);
using AIDigitToVolt = int32_t (*)(uint16_t digit, int32_t range, double* volt);
using AOVoltToDigit = int32_t (*)(double volt, uint16_t* digit);
using AOSingle = int32_t (*)(int32_t board, int32_t channel, int32_t trigMode, int32_t trigEdge, uint32_t timeout,
                             uint16_t digit);
using PortModus = int32_t (*)(int32_t board, int32_t port, int32_t mode); // DIOConfig, directions, sink/source
using PortByteLesen = int32_t (*)(int32_t board, int32_t port, uint8_t* value);
using PortByteSchreiben = int32_t (*)(int32_t board, int32_t port, uint8_t value);
using BrettByteLesen = int32_t (*)(int32_t board, uint8_t* value);     // ME-630 TTL, opto
using BrettWortLesen = int32_t (*)(int32_t board, uint16_t* value);    // ME-630 relays
using BrettWortSchreiben = int32_t (*)(int32_t board, uint16_t value); // ME-630 relays
using PortWortLesen = int32_t (*)(int32_t board, int32_t port, uint16_t* value);   // ME-1400
using PortWortSchreiben = int32_t (*)(int32_t board, int32_t port, uint16_t value); // ME-1400, ME-8100
using PortLongLesen = int32_t (*)(int32_t board, int32_t port, int32_t* value);     // ME-8100
using PortDWortLesen = int32_t (*)(int32_t board, int32_t port, uint32_t* value);   // ME-1000
using PortDWortSchreiben = int32_t (*)(int32_t board, int32_t port, uint32_t value); // ME-1000
using Tristate = int32_t (*)(int32_t board, int32_t port);
using CntWrite = int32_t (*)(int32_t board, int32_t counter, int32_t mode, uint16_t value);
using CntRead = int32_t (*)(int32_t board, int32_t counter, uint32_t* value);
using CntInitSrc = int32_t (*)(int32_t board, int32_t counter, int32_t source);

inline constexpr int32_t Ok = 0;
inline constexpr int KartenAnzahl = 32; // boards 0 .. 31

// ME-4600 codes.
inline constexpr int32_t Bipolar10V = 0x20201, Bipolar2V5 = 0x20202, Unipolar10V = 0x20203, Unipolar2V5 = 0x20204;
inline constexpr int32_t SingleEnded = 0x20301, Differential = 0x20302;
inline constexpr int32_t AITriggerSoftware = 0x20401, AOTrigger = 0x30101;
inline constexpr int32_t PortEingang = 0x40201, PortAusgang = 0x40202;
inline constexpr int32_t CounterModeBasis = 0x50101;
} // namespace mekarte

platform::VendorLibrary& MeBibliothek(TMeBibliothek b);
// Binds the library once; true while bound. A failure is tried again on the next call.
bool LoadMeLibrary(TMeBibliothek b);
bool MeGeladen(TMeBibliothek b);
// The main window at the program's end: ME4000, ME630, ME9x_32, ME1400 and ME8100. The ME-1000
// library and the counter bindings stay until the process ends.
void UnloadMeLibraries();

template <typename Fn>
Fn MeEintrag(TMeBibliothek b, int slot);

platform::VendorLibrary& MeZaehlerBibliothek(TMEBoardType t);
bool LoadCounterLibrary(TMEBoardType t);
bool MeZaehlerGeladen(TMEBoardType t);

// The 32 card texts of the dialogs: "Karte #1" .. "Karte #32" for boards 0 .. 31.
const QStringList& MeKartenTexte();
// The direction texts "Eingang", "Ausgang" in the current language.
QStringList MeRichtungTexte();

// A card number from a record, an ini file or a dialog: 0 .. 31, else the read is refused
// naming the class.
void MeKarteGueltig(const QString& klasse, int32_t karte);

// A library call that failed in this run: the inputs it would have read keep their values, the
// driver counts it, and the card's failure is told once per change naming the driver, the entry
// and the card (TIOInterface::Ausfall).
class TMeLauf {
public:
    explicit TMeLauf(TIOInterface& treiber) : fTreiber(treiber) {}
    void start()
    {
        Fehler = false;
        Anzahl = 0;
        Code = 0;
    }
    // False when the call failed.
    bool ok(int32_t status, const char* eintrag)
    {
        if (status == mekarte::Ok) {
            TIOInterface::AufrufGelungen();
            return true;
        }
        fehlgeschlagen(status, eintrag);
        return false;
    }

    bool Fehler = false;
    int32_t Anzahl = 0;
    int32_t Code = 0;

private:
    void fehlgeschlagen(int32_t status, const char* eintrag);
    TIOInterface& fTreiber;
};

// The port of a Meilhaus driver: reaches the driver's run frame.
class TMePort : public TIOPort {
public:
    explicit TMePort(TMeLauf& lauf) : Lauf(lauf) {}
    bool ok(int32_t status, const char* eintrag) { return Lauf.ok(status, eintrag); }
    TMeLauf& Lauf;
};

// What every Meilhaus driver shares: its run frame, and the card number of a record or an ini
// file checked before use.
class TMeTreiber : public TIOInterface {
public:
    void readFromStream(TReader& r) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    // The base part, the library path and the card of the dialog, the card number into every port.
    void setKonfigData() override;
    // The row "Bibliothek" for the library the driver uses now: where the library was not found,
    // its path is set here.
    void BibliothekZeigen(TPropSheet& s, platform::VendorLibrary& lib);
    // The card combo's choice taken over (the dialog offers boards 0 .. 31 only).
    void KarteUebernehmen()
    {
        if (BasisInt >= 0 && BasisInt < mekarte::KartenAnzahl)
            BasisAdresse = BasisInt;
    }

    TMeLauf Lauf{*this};
    TBibliothekZeile BibliothekZeile;

private:
    platform::VendorLibrary* fZeilenBibliothek = nullptr;
};

void* MeEintragAdresse(TMeBibliothek b, int slot);
void* MeZaehlerEintragAdresse(TMEBoardType t, int slot);

template <typename Fn>
Fn MeEintrag(TMeBibliothek b, int slot)
{
    return reinterpret_cast<Fn>(MeEintragAdresse(b, slot));
}
template <typename Fn>
Fn MeZaehlerEintrag(TMEBoardType t, int slot)
{
    return reinterpret_cast<Fn>(MeZaehlerEintragAdresse(t, slot));
}
