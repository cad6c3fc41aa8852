#pragma once
// The Thermik temperature module's configuration and protocol: twelve pins (B0..B5, C0..C5),
// each disabled, a DS18B20 sensor, a digital input or output, an alarm output or (port C) a
// 10-bit ADC input, plus four difference channels (C0-C1, C0-C2, C0-C3, C4-C5). The program
// writes the configuration with 21-byte requests and reads the values with the status request
// "B"; the module answers every request with its 226-byte status line.
//
// One model for the serial and the network module: texts are held as Unicode and become
// Windows-1252 (with the LCD's substitution bytes) only where they are sent. The transport is a
// TThermikLeitung (serial port object or tunnelled UDP); an upload is a sequence stepped from
// outside (TThermikUpload), so neither a simulation pass nor a dialog ever blocks on it.

#include "platform/clock.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class TReader;
class TWriter;

// The PWM/I/O module names its channel modes alike: each family keeps its own.
namespace thermik {
enum TChannelMode : uint8_t { cmDisabled, cmTemp, cmDigitalIn, cmDigitalOut, cmAlarmOut, cmADC };
} // namespace thermik
using enum thermik::TChannelMode;
constexpr int ThermikModeAnzahl = 6;

class TChannelData {
public:
    explicit TChannelData(int32_t aChannelNo = 0);

    int32_t ChannelNo;
    thermik::TChannelMode Mode = cmDisabled;
    QString Name;
    double HiLimit = 22.0;
    double LoLimit = 0.0;
    uint8_t AlarmCondition = 0; // 16 * kind (0 above, 1 below, 2 outside) + channel
    uint8_t AlarmMode = 0;      // 0 normal, 1 blink
    float SensFactor = 1.0f;
    float SensOffset = 0.0f;
    QString SensUnit;
    uint8_t VrefSel = 2;        // 0 external, 1 internal 1.1 V, 2 supply
    int32_t VRefmV = 5000;
    QString ChannelValue;       // last value text from the module, not stored

    QString DefaultChannelName() const;
    QString DefaultSensUnit() const;
    double DefaultHiLimit() const;
    double DefaultLoLimit() const;
    double ValueToVolts(double aValue) const;
    double VoltsToValue(double aValue) const;
    // The module's raw number for a user value, computed in full (1/16 degC steps, or the
    // 10-bit converter's count); clamped only to the 32-bit range.
    int32_t ValueToInt(double aValue) const;
    // ValueToInt clamped to -32768 .. 32767: what a 16-bit limit slot can hold.
    int16_t ValueToInt16(double aValue) const;
    bool HasEqualSettings(const TChannelData& other) const;
    // Mode and scaling (not name, limits or alarm).
    void assign(const TChannelData& other);
    // One channel record. Reading refuses a mode, alarm or reference outside its range.
    void ReadFromStream(TReader& r);
    void WriteToStream(TWriter& w) const;
};

// "°C" -> 03, "°F" -> 04, "°K" -> 05, then "°" -> 02, "µ" -> 01, "€" -> 06; Windows-1252 bytes.
QByteArray ThermikReplaceChars(const QString& s);
// For display: 03 -> "°", 04 -> "F", 05 -> "K", 02 -> "°", 01 -> "µ", 06 -> "€".
QString ThermikUnReplaceChars(const QByteArray& s);

// One request: the letter, its payload, padding.
using TThermikAnfrage = std::array<uint8_t, 21>;
// The upload's letters in their order (without the EEPROM request "_").
extern const char ThermikUploadFolge[];
constexpr int ThermikStatusLaenge = 226;

class TThermikConfig {
public:
    static constexpr int Kanaele = 16;
    TThermikConfig();

    std::array<TChannelData, Kanaele> ChannelData;
    bool Error = false;
    std::function<void()> OnResponse; // after each complete reply

    // Sixteen records: channels 12..15 (ChannelNo written as -1), then 0..11; an older stream
    // of twelve records leaves 12..15 fresh. Read aside: a failed read changes nothing.
    void ReadFromStream(TReader& r);
    void WriteToStream(TWriter& w) const;
    // Deep copy through the stream record.
    void assign(const TThermikConfig& other);
    void EnableDiffChannels();
    // The value field of every channel of a status line into ChannelValue.
    void DecodeResponse(const QByteArray& response);

    // The request of `letter` (one of ThermikUploadFolge or "_"); `sprache` is the display
    // language sent with "A", `zeit` the date and time sent with "I".
    TThermikAnfrage Anfrage(char letter, int sprache, const platform::LocalTime& zeit) const;
};

// The status request: "B", twelve characters (pins B0..B5, C0..C5: '1', '0' or 'x'), padding.
TThermikAnfrage ThermikStatusAnfrage(const char zeichen[12], uint8_t padding = 0);

// Where the value field of each channel lies in a status line (as DecodeResponse splits it:
// after the next ';', up to the following one). A channel past the text gets an empty field.
struct TThermikFeld {
    int16_t Start = 0;
    int16_t Laenge = 0;
};
void ThermikFelder(const uint8_t* d, int n, std::array<TThermikFeld, TThermikConfig::Kanaele>& felder);
// The pin value of a value field: "AUS"/"OFF" false (0), "EIN"/"ON" true (5), a text with
// "ERR" 1E12, else the first number in it (0 without a digit). No allocation.
long double ThermikPinWert(const uint8_t* feld, int n);

// One exchange path to a module: a request out, its reply collected over later steps.
class TThermikLeitung {
public:
    enum class Empfang : uint8_t { Wartet, Da, Ausgeblieben, Verworfen };
    virtual ~TThermikLeitung() = default;
    virtual bool Offen() = 0;
    // Drops whatever waits on the line (before an upload).
    virtual void Leeren() = 0;
    // Asked before each request: false while it must wait (a serial line held quiet after a
    // spoiled answer).
    virtual bool Bereit(uint64_t /*jetzt*/) { return true; }
    // Sends one request (waiting input dropped first); false when it could not go out.
    virtual bool Senden(const TThermikAnfrage& anfrage, uint64_t jetzt) = 0;
    // Da: a reply is in Antwort(); Ausgeblieben: none within the time-out; Verworfen: what came
    // cannot be a reply (overlong, wrong size).
    virtual Empfang Empfangen(uint64_t jetzt) = 0;
    virtual const uint8_t* Antwort() const = 0;
    virtual int AntwortLaenge() const = 0;
    // After Ausgeblieben: part of a reply had come (its end lost), which counts as refused.
    virtual bool Angefangen() const { return false; }
    // The serial module is settled with two pauses and a flush before an upload.
    virtual bool MitVorlauf() const { return false; }
    // The network module is sent "_" without awaiting a reply.
    virtual bool EepromMitAntwort() const { return true; }
};

// An upload as a sequence over steps: (serial: 300 ms, flush, 300 ms), then each request and
// its reply, the next request in the step that took the reply once the line is ready for it
// (Bereit). The first missing reply ends it as failed. The frames are built at Start, so steps
// allocate nothing.
class TThermikUpload {
public:
    enum class Stand : uint8_t { Laeuft, Fertig, Fehlgeschlagen };
    static constexpr uint32_t VorlaufMs = 300;

    // `config` is copied as it is now (EnableDiffChannels first).
    void Start(TThermikConfig& config, bool eeprom, int sprache, TThermikLeitung& l, uint64_t jetzt);
    Stand Schritt(TThermikLeitung& l, uint64_t jetzt);
    Stand stand() const { return fStand; }
    // Replies taken so far (the dialogs' progress bar).
    int Antworten() const { return fAntworten; }
    int Anzahl() const { return fAnzahl; }
    std::function<void()> OnResponse;

private:
    std::array<TThermikAnfrage, 26> fAnfragen{};
    int fAnzahl = 0;
    int fNaechste = 0;
    int fAntworten = 0;
    int fVorlauf = 0; // pauses still to wait (serial)
    bool fWartet = false;
    bool fEepromOhneAntwort = false;
    uint64_t fSeit = 0;
    Stand fStand = Stand::Fertig;
};

// Runs an upload to its end, calling `warten` between steps (a dialog pumps its events there).
bool ThermikUploadWarten(TThermikConfig& config, bool eeprom, int sprache, TThermikLeitung& l,
                         const std::function<void()>& warten);
// One request and its reply, waiting the same way; true with the reply in l.Antwort().
bool ThermikAustauschWarten(TThermikLeitung& l, const TThermikAnfrage& anfrage,
                            const std::function<void()>& warten);
