#pragma once
// Modules of the AK ModulBus on a COM port: the AD210 (two analog inputs, one PWM output), the
// output modules WR64 (8 outputs, addressed by device and group) and relay interface (8 relays,
// addressed by device), rows of one table, and the RD30 (30 inputs that report their changes by
// themselves).

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The AD210's PWM byte: the pin's value within 0 .. 255 (not a number: 0), to the nearest
// integer, ties to even.
uint8_t AD210PwmByte(long double wert);
// An answer of the AD210: (high × 256 + low) × 0.03; nothing above the converter's 1023.
std::optional<long double> AD210Wert(uint8_t hoch, uint8_t tief);

// The AD210 asks "@" with the PWM byte (no answer), ":" (channel 1) and ";" (channel 2) in turn,
// at least RequestDelay ms apart, each answer two bytes, high byte first. An answer carries no
// channel: a request left unanswered for 2000 ms is given up and the same channel asked again at
// once, and the cycle goes on only when every ask was answered or SpaetMs passed (TNachfrage), so
// an answer up to SpaetMs late lands on its own channel. A changed PWM value never waits for an
// answer.
class TAD210 : public TSerialBoard {
public:
    static constexpr uint32_t AntwortFristMs = 2000;
    static constexpr uint32_t SpaetMs = 6 * AntwortFristMs;
    static constexpr uint32_t AnlaufMs = 500; // after the port opened, before the first request
    static constexpr int32_t MaxRequestDelay = 5300;

    TAD210();
    QString ClassName() const override { return QStringLiteral("TAD210"); }
    QString Praefix() override { return QStringLiteral("AD210-"); }
    QString BiboName() override { return QStringLiteral("AD210"); }
    QString Beschriftung() override { return QStringLiteral("AD210"); }

    // 38400 baud, 8N1.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // The frame's record, then RequestDelay (Int, 0 .. 5300).
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;

    int32_t RequestDelay = 0; // ms
    char Request = '@';       // the next request of the cycle, or the one out
    bool Requested() const { return fTakt.Ausstehend; }

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    uint8_t pwm() const;
    void sendePwm(TCate& c, uint8_t b);

    TSerialPort* fADC;
    TSerialPort* fDOut;
    TDelayForm fTakt;
    TAntwortPuffer fDaten{2};
    TChangeGate<uint8_t> fPwm;
    uint64_t fOffenSeit = 0;
    bool fAnlauf = false;
};

// An output module: eight pins as one byte, sent in a frame whenever it changes (and at every
// (re)opening of the port, the module may have been powered anew). The frame is a template of
// fixed bytes and the fields below.
struct TModulBusAusgabeArt {
    static constexpr int16_t Geraet = -1, Gruppe = -2, Daten = -3;

    const char* Klasse;
    const char* Name;
    const char* Praefix;
    const char* Beschriftung; // also the palette caption
    const char* PortName;
    const char* PinName;      // pins PinName + n, n from ErsterPin
    int ErsterPin;
    TStopBits Stopbits;
    bool MitGruppe;           // addressed by device and group
    bool LeerenBeimStart;     // both queues flushed when the port opens
    bool Veraltet;
    std::array<int16_t, 5> Vorlage;
    int Laenge;
    TKanalArt Kanal; // digital outputs or relays
};

std::span<const TModulBusAusgabeArt> ModulBusAusgabeArten();
const TModulBusAusgabeArt* ModulBusAusgabeArt(const QString& klasse);

struct TModulBusRahmen {
    std::array<uint8_t, 5> Bytes{};
    int Anzahl = 0;
};
TModulBusRahmen ModulBusRahmen(const TModulBusAusgabeArt& art, uint8_t geraet, uint8_t gruppe, uint8_t daten);

class TModulBusAusgabe : public TSerialBoard {
public:
    explicit TModulBusAusgabe(const TModulBusAusgabeArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override { return QString::fromLatin1(fArt.Beschriftung); }
    QString Beschriftung() override { return QString::fromLatin1(fArt.Beschriftung); }
    const TModulBusAusgabeArt& Art() const { return fArt; }

    // 9600 baud, 8 data bits, no parity, the row's stop bits.
    void setComParams() override;
    void getKonfigData() override;
    // The frame's record, then DeviceAdr (Int, 1 .. 255) and, with a group, GroupAdr (Int, 1 .. 8).
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;

    int32_t DeviceAdr = 1;
    int32_t GroupAdr = 1;
    uint8_t AltStatus() const { return fGesendet.Alt(); }

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    const TModulBusAusgabeArt& fArt;
    TSerialPort* fDOut;
    TChangeGate<uint8_t> fGesendet;
};

// An RD30 byte: bits 0 .. 4 the input (1 .. 30; 0 and 31 name none), bit 7 high, else bit 6 low,
// else no change.
struct TRD30Meldung {
    int Eingang = 0; // 0: none
    int Pegel = -1;  // 1 high, 0 low, -1 unchanged
};
TRD30Meldung RD30Meldung(uint8_t b);

// The RD30 reports every change of its inputs by itself. When its port opens it is asked for
// all 30 inputs (0x20 .. 0x23, answered by four bytes). The state's bytes look like reports: it
// is asked again every 1000 ms until it comes, and reports are taken only once every ask was
// answered or SpaetMs passed (TNachfrage), so a state up to SpaetMs late is never a report.
class TRD30 : public TSerialBoard {
public:
    static constexpr uint32_t VorlaufMs = 100;
    static constexpr uint32_t ZustandFristMs = 1000;
    static constexpr uint32_t SpaetMs = 6 * ZustandFristMs;

    TRD30();
    QString ClassName() const override { return QStringLiteral("TRD30"); }
    QString Praefix() override { return QStringLiteral("RD30-"); }
    QString BiboName() override { return QStringLiteral("RD30"); }
    QString Beschriftung() override { return QStringLiteral("RD30"); }

    // 9600 baud, 8N1.
    void setComParams() override;

    TSerialPort* DPort;
    enum class Phase : uint8_t { Vorlauf, Zustand, Meldungen };
    Phase AktPhase() const { return fPhase; }
    int ZustandBytes() const { return fZustand.Anzahl(); } // of the state asked for, so far

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    Phase fPhase = Phase::Vorlauf;
    uint64_t fSeit = 0;
    bool fZustandDa = false; // the state came since the port opened
    TAntwortPuffer fZustand{4};
    TAntwortPuffer fMeldung{1};
};
