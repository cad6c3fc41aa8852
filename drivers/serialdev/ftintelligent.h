#pragma once
// The fischertechnik Intelligent Interface (four motors, inputs E1..E8, analog EX and EY) and
// the interface with its extension (four more motors, E9..E16) on a COM port. A frame goes out
// at most every FrameAbstandMs: the request code and the motor bytes. The code alternates
// between asking for EX (197, with the extension 198) and for EY (201, 202), and the device
// answers every frame with the inputs and the asked analog value (3 bytes, 4 with the extension).
//
// One frame is out at a time, so each answer belongs to the frame before it: its code says
// whether the analog value is EX or EY. Input waiting before a frame is flushed (and counted), as
// is an answer with bytes behind it. A frame left unanswered for AntwortFristMs is given up and
// goes out again at once with the same code (and the motor bytes of now), so a silent device
// still gets its motor bytes; the next code waits until every frame of the code was answered or
// SpaetMs passed (TNachfrage), so an answer up to SpaetMs late answers its own code.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <optional>

struct TFTAntwort {
    uint8_t Eingaenge = 0;  // E1..E8, bit k-1 = input k
    uint8_t Eingaenge2 = 0; // E9..E16 (extension)
    uint16_t Analog = 0;    // high byte first
};
// An answer of exactly 3 bytes (4 with the extension); nothing for another length.
std::optional<TFTAntwort> FTAntwortLesen(const uint8_t* daten, int anzahl, bool extension);
// Bit i set when pin i is above 2.5: M1L, M1R, M2L, ... M4R.
uint8_t FTMotorByte(const TIOPort& port);
// The code after `code`: 197 <-> 201, 198 <-> 202.
uint8_t FTNaechsterCode(uint8_t code);
// True for the codes that ask for EY.
inline bool FTFragtEY(uint8_t code) { return code == 201 || code == 202; }

class TFT_IntelligentDOutPort : public TSerialDOutPort {
public:
    TFT_IntelligentDOutPort(int ersterMotor, bool extension);
    QString ClassName() const override { return QStringLiteral("TFT_IntelligentDOutPort"); }
    uint8_t Request = 197; // the code last sent
};

class TFT_IntelligentDInPort : public TSerialDInPort {
public:
    explicit TFT_IntelligentDInPort(int ersterEingang);
    QString ClassName() const override { return QStringLiteral("TFT_IntelligentDInPort"); }
    // Pin i := 5.0 when bit i is set, else 0.0.
    void SetPinStatus(uint8_t b) { SetPortWord(b); }
};

class TFT_IntelligentAInPort : public TSerialPort {
public:
    TFT_IntelligentAInPort();
    QString ClassName() const override { return QStringLiteral("TFT_IntelligentAInPort"); }
};

class TFT_Intelligent : public TSerialBoard {
public:
    static constexpr uint32_t FrameAbstandMs = 21;
    static constexpr uint32_t AntwortFristMs = 100;
    static constexpr uint32_t SpaetMs = 6 * AntwortFristMs;

    TFT_Intelligent();
    QString ClassName() const override { return QStringLiteral("TFT_Intelligent"); }
    QString Praefix() override { return QStringLiteral("FTI"); }
    QString BiboName() override { return QStringLiteral("ft\rInterface 30402"); }
    QString Beschriftung() override { return QStringLiteral("fischertechnik"); }
    // 9600 baud, 8N1.
    void setComParams() override;
    void SimStart() override;

    bool Extension() const { return fExtMotoren != nullptr; }
    uint8_t Request() const { return fCodeMotoren->Request; }
    bool Ausstehend() const { return fAusstehend; }

    uint64_t StartZeit = 0; // tick of the last frame

protected:
    // The extension's ports.
    struct Extension_t {};
    explicit TFT_Intelligent(Extension_t);

    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void interfacePorts();
    void antwort(const TFTAntwort& a);
    // The frame of `code` with the motor bytes (`ausgabe`: the code held, again for its motors).
    void senden(TCate& c, uint8_t code, int32_t motoren, uint64_t jetzt, bool ausgabe);

    TFT_IntelligentDOutPort* fMotoren = nullptr;
    TFT_IntelligentDInPort* fEingaenge = nullptr;
    TFT_IntelligentAInPort* fAnalog = nullptr;
    TFT_IntelligentDInPort* fExtEingaenge = nullptr;
    TFT_IntelligentDOutPort* fExtMotoren = nullptr;
    TFT_IntelligentDOutPort* fCodeMotoren = nullptr; // the port whose Request the frames carry
    bool fAusstehend = false;
    uint8_t fAntwortCode = 0; // the code of the frame out
    int32_t fMotorenGesendet = -1; // the motor bytes last sent (extension's in the high byte)
    TStaleAnswer fFrist{AntwortFristMs};
    TAntwortPuffer fDaten{4};
};

class TFT_IntelligentExtension : public TFT_Intelligent {
public:
    TFT_IntelligentExtension();
    QString ClassName() const override { return QStringLiteral("TFT_IntelligentExtension"); }
    QString Praefix() override { return QStringLiteral("FTIE"); }
    QString BiboName() override { return QStringLiteral("ft\r30402 + 16554"); }
};
