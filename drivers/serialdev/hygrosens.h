#pragma once
// B+B's HygroSens sensor systems, which send text lines ending in CR at 4800 baud without being
// asked: the temperature bus (up to 64 sensors, each bound to a pin by its serial number, which
// the pin's name keeps: "#" and the serial), the humidity/temperature sensor and the weather
// station (nine channels). "I" lines name a sensor, "V" lines carry a channel and a value in
// hexadecimal at fixed places. A line whose digits are no hexadecimal number is dropped and
// counted; a line that outgrows the assembler is dropped whole.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/rahmensammler.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What a line did.
enum class THygroZeile : uint8_t { Genommen, Ignoriert, Verworfen };

// The common receiver: lines up to CR, each handed to Auswerten; "no answer" after a silence.
class THygroSens : public TEmpfaenger {
public:
    static constexpr uint32_t StilleMs = 2000;
    static constexpr int ZeilenKapazitaet = 256;

    THygroSens();
    // 4800 baud, 8N1, lines left as they are.
    void setComParams() override;

    // One line (without its CR); public for the tests and benchmarks.
    virtual THygroZeile Auswerten(const uint8_t* zeile, int anzahl) = 0;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;
    // Lines are parsed from their first characters only (0: all of them).
    int ZeilenSchnitt = 50;

private:
    TRahmenSammler fZeile;
};

class THT_Temp16 : public THygroSens {
public:
    static constexpr int MaxKanaele = 64;

    THT_Temp16();
    QString ClassName() const override { return QStringLiteral("THT_Temp16"); }
    QString Praefix() override { return QStringLiteral("Tmp"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("HYGROSENS Temp."); }

    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    THygroZeile Auswerten(const uint8_t* zeile, int anzahl) override;

    // Pins "Sensor k" added at the end or removed from the end until there are n (1 .. 64).
    void SetChannels(int n);
    int getChannels() const { return int(SensorPort->PinListe.size()); }
    // The pin whose name holds the serial (12 characters), or -1; the first pin not bound ("#").
    int FindChannelBySerial(const uint8_t* serial) const;
    int FindFreeChannel() const;

    int32_t ChannelInt = 20;
    int Kanal = -1; // the pin the last "I" line chose
    TSerialPort* SensorPort;

protected:
    explicit THT_Temp16(bool feuchte);

private:
    // The serial each pin's name holds (after its "#" or "?"), read at the start and kept as
    // sensors are bound, so a line is matched without string work.
    struct Bindung {
        std::array<uint8_t, 12> Serie{};
        bool MitSerie = false;
        bool Gebunden = false; // the name holds "#"
    };
    void bindungenLesen();
    std::vector<Bindung> fBindungen;
};

class THT_Feuchte : public THT_Temp16 {
public:
    THT_Feuchte();
    QString ClassName() const override { return QStringLiteral("THT_Feuchte"); }
    QString Praefix() override { return QStringLiteral("HTF"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("B+B"); }
    // The frame's rows only: the sensor has its two channels.
    void getKonfigData() override;
    void setKonfigData() override;
    THygroZeile Auswerten(const uint8_t* zeile, int anzahl) override;
};

class THT_Wetter : public THygroSens {
public:
    THT_Wetter();
    QString ClassName() const override { return QStringLiteral("THT_Wetter"); }
    QString Praefix() override { return QStringLiteral("HSW"); }
    QString BiboName() override;
    QString Beschriftung() override { return Name; }
    THygroZeile Auswerten(const uint8_t* zeile, int anzahl) override;

    TSerialPort* KanalPort;
};

// Channel 9 of the weather station: the two words as an IEEE single, to the nearest integer
// (halves to even); nothing for a pattern that is no finite number.
std::optional<long double> HygroLuftdruck(uint16_t hoch, uint16_t tief);
