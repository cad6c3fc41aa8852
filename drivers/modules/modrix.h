#pragma once
// The command layer of the 18-channel PWM/I/O module "Modrix": an image of the module's
// configuration, one 20-byte request and one 20-byte reply per operation, over a COM port
// (57600 8N1) or tunnelled through a network module ("TXDATA"), and the display texts of modes, values,
// sources and channels.
//
// An exchange never blocks by itself: SendRequest writes the request and GetResponse, asked in
// later steps, takes the reply no earlier than 100 ms after sending (the module's processing
// time) and gives it up after the port's read time-out (serial) or NetzFristMs (network, awaited
// as every module's reply: TLanboxUdp::Nachsehen). The
// driver asks GetResponse once per pass; the dialog's operations (Austausch) wait through the
// Warten hook, which keeps the window painting.

#include "drivers/serial/pacing.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class TCate;
class TLanboxUdp;

constexpr int ModrixKanaele = 18;
constexpr int ModrixNamenLaenge = 18;

// Request and reply: one layout, no padding, no checksum.
struct TRequest {
    uint8_t Command = 0;
    uint8_t ChannelNo = 0;
    std::array<uint8_t, ModrixKanaele> Params{};

    const uint8_t* Bytes() const { return &Command; }
    uint8_t* Bytes() { return &Command; }
};
static_assert(sizeof(TRequest) == 20, "the module's record is 20 bytes");

struct TDeviceConfig {
    uint8_t VREF = 0; // 0 "Vref ext.", 1 "Vref 5V", 2 "Vref 1.1V"
    std::array<uint8_t, 6> ServoSpeed{};
    std::array<uint8_t, ModrixKanaele> Port_Mode{};
    std::array<uint8_t, ModrixKanaele> Port_Stat{};
    std::array<uint8_t, ModrixKanaele> Port_Source{};
    std::array<std::array<uint8_t, ModrixNamenLaenge>, ModrixKanaele> ChannelName{};
};

enum TChannelMode : uint8_t {
    Pm_disabled, Pm_adc_input, Pm_open_input, Pm_pullup_input, Pm_output, Pm_pwm, Pm_servo,
    Pm_blink100ms, Pm_blink1s, Pm_pulse100ms, Pm_pulse1s, Pm_pwmrampup, Pm_pwmsweepup,
    Pm_servorampup, Pm_servosweepup, Pm_pwmrampdown, Pm_pwmsweepdown, Pm_servorampdown,
    Pm_servosweepdown, Pm_pwmrampupdown, Pm_pwmsweepupdown, Pm_servorampupdown, Pm_servosweepupdown
};
constexpr int ModrixModi = 23;

// Where an awaited reply stands. Verworfen: bytes came on the serial line but are no reply of 20
// (too few or too many, with bytes before or behind it). Over the network a datagram of another
// length, or one that echoes another command, is no reply at all: counted in Spaete, and the
// wait goes on.
enum class TModrixStand : uint8_t { Keine, Wartet, Fertig, Fehlt, Verworfen };

class TModrix {
public:
    TModrix();

    TDeviceConfig DeviceConfig;
    TCate* Cate = nullptr;        // not owned; takes precedence over aUDP
    TLanboxUdp* aUDP = nullptr;   // not owned: aimed at the network module that tunnels
    bool NoResponse = false;      // the last exchange failed
    bool PortFehler = false;      // ... because the serial port raised (its owner may recover it)
    uint32_t NetzFristMs = 3000;  // reply wait over the network
    int32_t Spaete = 0;           // sends that found bytes of an earlier reply waiting, and
                                  // datagrams of another length or command while one was
                                  // awaited (dropped)
    // The dialog's wait: `ms` at most, painting meanwhile. The default pumps the event loop
    // without user input and sleeps; tests move a fake clock here.
    std::function<void(uint32_t ms)> Warten;
    // After each name read by GetChannelNames: channels done (1 .. 18); 0 at the end.
    std::function<void(int fertig)> Fortschritt;

    // Non-blocking exchange. SendRequest: input waiting is dropped, the 20 bytes go out; the
    // reply counts from `jetzt` + pauseMs. False (and NoResponse) without a transport or when
    // writing failed.
    bool SendRequest(const TRequest& anfrage, uint64_t jetzt, uint32_t pauseMs = 100);
    // The reply to the request out: Wartet until it is complete or its time is over, then
    // Fertig (copied to `antwort`, NoResponse cleared), Verworfen (bytes that are no reply) or
    // Fehlt (nothing); for both NoResponse is set and `antwort` untouched. Keine when no
    // request is out.
    TModrixStand GetResponse(TRequest& antwort, uint64_t jetzt);
    bool Ausstehend() const { return fAusstehend; }
    // Send and wait for the reply (Warten); true with a complete reply in `antwort`.
    bool Austausch(const TRequest& anfrage, TRequest& antwort, uint32_t pauseMs = 100);

    // The operations (blocking through Warten). A complete reply replaces the field named.
    bool GetChannelName(int CH); // CH 0 .. 17
    bool SetChannelName(int CH);
    // The 18 names in order, up to the first that is not answered.
    bool GetChannelNames();
    bool GetChannelModes();
    bool SetChannelModes(int aChannel);
    bool GetChannelStats();
    bool SetChannelStats(int aChannel);
    bool GetChannelSources();
    bool GetVREF();
    bool SetVREF();
    bool SetChannelSources(int aChannel);
    // Stores the configuration in the EEPROM; true only when the module confirmed it.
    bool WriteToEEPROM();
    bool ReadFromEEPROM();
    bool ReSyncIntervals();

    // Requests and replies as data, for the driver and the operations alike.
    static TRequest Anfrage(char command, uint8_t channelNo);
    // What a complete reply to `command` changes in the image.
    void Uebernehmen(const TRequest& anfrage, const TRequest& antwort);

    // Channel names: Windows-1252, up to the first zero or 18 bytes.
    QString Name(int CH) const;
    // At most 17 bytes and a zero (the rest zero); the name's bytes as the module keeps them.
    void SetName(int CH, const QString& name);

    // Display texts; `sprache` 0 German, 1 English (ModrixSprache gives the program's).
    static QString ModeToString(int aChannel, int aMode, bool Longname, int sprache);
    static QString ParamToString(int aMode, int aParam, int sprache);
    static QString SourceToString(int aMode, int aSource, int sprache);
    static QString ChannelID(int ChannelNo);
    // Whether a mode may run on a channel (0: any channel).
    static bool ModusErlaubt(int aChannel, int aMode);
    // Blink, pulse, ramps and sweeps: the modes a changed value restarts.
    static bool ZeitModus(int aMode) { return aMode >= Pm_blink100ms && aMode <= Pm_servosweepupdown; }

private:
    bool operation(char command, uint8_t channelNo, const uint8_t* params, uint32_t pauseMs = 100);

    TAntwortPuffer fPuffer{20};
    uint64_t fFrueh = 0;    // the reply is not taken before this tick
    uint64_t fFrist = 0;    // ... and counts as missing from this tick on
    bool fAusstehend = false;
    uint8_t fBefehl = 0; // the command of the request out, which its reply echoes
};

// The module's language: German when the program speaks German, English otherwise.
int ModrixSprache();
