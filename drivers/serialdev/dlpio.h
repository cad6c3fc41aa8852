#pragma once
// DLP Design's DLP-IO8 (eight channels, each an analog input, a digital input or output, or a
// DS18x20 temperature input) and DLP-IOR4 (four relays) on their virtual COM ports. Both take
// one-character commands and serve one channel per step, in turn.
//
// The DLP-IO8 answers in binary (switched on with '\' at the start): one byte for a digital
// channel, two for analog (high byte first, 10 bits) and temperature (low byte first). One
// request is out at a time: waiting input is flushed (and counted) before it, and only the bytes
// the answer needs are read. An answer carries no channel: one left out for AntwortFristMs is
// given up and the same channel asked again, and the next channel waits until the answers of
// every ask came or their time is up (TNachfrage), so an answer up to SpaetMs late lands on its
// own channel. An output channel that changed is written at the next step, whatever question is
// held: the device answers no output command.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class TComboProp;
class TCheckProp;
class TPin;

// The per-pin settings of a DLP-IO8 channel, kept in the pin (PinType, Direction, Options).
enum TDLPKanalArt : int32_t { dlpAnalog = 0, dlpDigital = 1, dlpTemperatur = 2 };
enum TDLPSensor : int32_t { dlpDS1820 = 0, dlpDS18S20 = 1, dlpDS18B20 = 2 };
enum TDLPEinheit : int32_t { dlpCelsius = 0, dlpFahrenheit = 1, dlpKelvin = 2 };
constexpr int DLPOptSensor = 1, DLPOptEinheit = 2, DLPOptAus = 3;

// The command character of channel 0..7 for reading `art`, and for setting an output.
char DLPLeseBefehl(int32_t art, int kanal);
char DLPAusgabeBefehl(bool hoch, int kanal);
// The bytes an answer of `art` has.
int DLPAntwortLaenge(int32_t art);
// The value of an answer of `anzahl` bytes (exactly DLPAntwortLaenge): volts, 5.0 / 0.0, or the
// temperature in the unit; nothing for a wrong length or an analog value above 10 bits.
std::optional<long double> DLPWert(int32_t art, int32_t sensor, int32_t einheit, const uint8_t* daten, int anzahl);

// What the pin dialog enables for a mode and the switch-off box; the direction is reset with it.
struct TDLPFreigabe {
    bool Modus, Richtung, Sensor, Einheit;
};
TDLPFreigabe DLPFreigabe(int32_t modus, bool aus);

// The DLP modules' common part: 8N1 at the module's rate, and the record (driver record, then
// the COM index as a tagged integer).
class TDLPModul : public TSerialBoard {
public:
    void setComParams() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

protected:
    explicit TDLPModul(TBaudRate baud) : fBaud(baud) {}

private:
    TBaudRate fBaud;
};

class TDLP_IO8Port : public TSerialPort {
public:
    TDLP_IO8Port();
    QString ClassName() const override { return QStringLiteral("TDLP_IO8Port"); }
    // Each channel is an analogue or temperature input, or a digital line whose direction its
    // pin's dialog sets.
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    uint8_t Channel = 0;
    bool RequestPending = false;
};

class TDLP_IO8 : public TDLPModul {
public:
    static constexpr uint32_t AntwortFristMs = 1000;
    // The latest an answer may come and still land on its channel (asked again meanwhile).
    static constexpr uint32_t SpaetMs = 6 * AntwortFristMs;

    TDLP_IO8();
    QString ClassName() const override { return QStringLiteral("TDLP_IO8"); }
    QString Praefix() override { return QStringLiteral("DLPIO8-"); }
    QString BiboName() override { return QStringLiteral("DLP-IO8"); }
    QString Beschriftung() override { return QStringLiteral("DLP-IO8"); }

    void getKonfigData() override;
    void setKonfigData() override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    // The pin dialog of one channel.
    void ConfigClick(TPin* pin);

    TDLP_IO8Port& Port() { return *fPort; }

    // The pin dialog's editors while it is open.
    TComboProp* ModeCombo = nullptr;
    TComboProp* DirCombo = nullptr;
    TComboProp* UnitCombo = nullptr;
    TComboProp* SensorCombo = nullptr;
    TCheckProp* DisCheckbox = nullptr;
    TDLPFreigabe Freigabe{true, false, false, false};

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void DialogChange(int32_t modus, bool aus);
    void weiter() { fPort->Channel = uint8_t((fPort->Channel + 1) & 7); }
    // Every output whose level changed goes out now, whatever question is held: the device
    // answers none, so none can be taken for an answer.
    void ausgeben(TCate& c);

    TDLP_IO8Port* fPort;
    std::array<int8_t, 8> fGesendet{}; // output level last sent per channel; -1 unknown
    TStaleAnswer fFrist{AntwortFristMs};
    TAntwortPuffer fDaten{2};
};

class TDLP_IOR4Port : public TSerialPort {
public:
    TDLP_IOR4Port();
    QString ClassName() const override { return QStringLiteral("TDLP_IOR4Port"); }
    uint8_t Channel = 0;
};

class TDLP_IOR4 : public TDLPModul {
public:
    TDLP_IOR4();
    QString ClassName() const override { return QStringLiteral("TDLP_IOR4"); }
    QString Praefix() override { return QStringLiteral("IOR4-"); }
    QString BiboName() override { return QStringLiteral("DLP-IOR4"); }
    QString Beschriftung() override { return QStringLiteral("DLP-IOR4"); }
    TDLP_IOR4Port& Port() { return *fPort; }

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TDLP_IOR4Port* fPort;
    std::array<int8_t, 4> fGesendet{};
};
