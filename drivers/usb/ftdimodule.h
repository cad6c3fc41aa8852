#pragma once
// Modules on the FTDI base: TC-TEC's four-relay board Super-4 (one byte in bit-bang mode),
// TC-TEC's Top16 I/O module (short ASCII commands ending in CR, one channel and function per
// driver, one request per module at a time) and ELV's CSI 8 (8 outputs, 8 inputs, framed binary
// commands with byte stuffing). A failing call marks the module lost, reported once per run; it
// is opened again at most every 2 s while the run goes on. An answer not come within 500 ms is
// given up and counted. A Top16 reply carries no channel: a driver whose request was given up
// asks the same question again (every 500 ms) before any other driver on the module, until it is
// answered, and
// a reply to a question asked more than once holds the turn until its twins came or SpaetMs
// passed (TNachfrage).

#include "drivers/usb/ftdi.h"
#include "hardware/geraetesuche.h"

#include <QByteArray>
#include <cstdint>

// What the three share: the module opened at the start with the driver's line settings, found
// again after a loss, and the checked calls on its handle.
class TFtdiModul : public TFtdiLauf<TFTDIDevice> {
public:
    static constexpr uint64_t AntwortFristMs = 500;

protected:
    bool BibliothekDa() override { return CheckDLL(); }
    bool Oeffnen() override;
    void Schliessen() override;
    // The line settings after the open; false when one failed.
    virtual bool Einrichten() = 0;

    // When the next step may act (ms of the pass's clock): a comparison, no clock read.
    uint64_t fTakt = 0;
    bool senden(const uint8_t* daten, int n);
    // What waits, up to max bytes, without waiting; -1 when a call failed.
    int lesen(uint8_t* puffer, int max);
    // How many bytes wait; -1 when the call failed.
    int wartend();
    // Drops what waits in the receive buffer (a late answer).
    bool leeren();
};

class TSuper4Rel_Port : public TFTDIPort {
public:
    TSuper4Rel_Port();
    QString ClassName() const override { return QStringLiteral("TSuper4Rel_Port"); }
};

class TSuper4Rel : public TFtdiModul {
public:
    TSuper4Rel();
    QString Praefix() override { return QStringLiteral("SUP4"); }
    QString BiboName() override { return Name; }
    QString Beschriftung() override { return Name; }

    int32_t StatusAlt = -1; // the byte last written; -1 unknown, so a run's first write is sure
    uint32_t WaitTime = 1000;
    TSuper4Rel_Port* OutPort;

protected:
    bool Einrichten() override;
    void Anfangen() override;
    void Schritt() override;

private:
    TAuffrischung fAuffrischung; // relays that hold are written again now and then
};

enum TTop16RequestType : int32_t { rqDIN, rqDOUT, rqAIN, rqPWM, rqCOUNT };

class TTop16_Port : public TFTDIPort {
public:
    QString ClassName() const override { return QStringLiteral("TTop16_Port"); }
};

struct TTop16Modul;

class TTop16 : public TFtdiModul {
public:
    // The latest a reply may come and still land on its question.
    static constexpr uint32_t SpaetMs = 6 * ftdi::AufgabeMs;

    TTop16();
    ~TTop16() override;
    QString Praefix() override { return QStringLiteral("TOP-"); }
    QString BiboName() override { return Name; }
    QString Beschriftung() override { return Name; }
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // Rebuilds the port's pins for the function (out of range: digital input).
    void SetRequestType(int32_t typ);
    // The command of this step; empty when there is nothing to send.
    QByteArray Kommando();
    // Takes a whole answer of the expected length; false when it fails its check.
    bool Antwort(const QByteArray& r);
    // Back from an outage: this driver's output goes out again, and so does every other's on
    // the module, which may not have asked anything meanwhile.
    void AusgabenVergessen() override;
    int AntwortLaenge() const;
    // Modules open in this process (tests).
    static int OffeneModule();

    TTop16RequestType RequestType = rqDIN;
    int32_t Channel = 1;
    int32_t PWMAlt = -1; // the PWM byte the module confirmed; -1 unknown, so a run's first goes out
    int32_t PWMGesendet = -1;
    uint32_t CounterValue = 0;
    bool ResetFlag = false;
    int32_t DOUTAlt = -1; // the output level last sent; -1 unknown
    uint32_t WaitTime = 200;
    TTop16_Port* Top16Port;

protected:
    // Several drivers of one module log under the channel and function each serves ("Top16 AIN1").
    QString ProtokollName() const override;
    bool Oeffnen() override;
    void Schliessen() override;
    bool Einrichten() override;
    void Anfangen() override;
    void Schritt() override;

private:
    void loslassen(); // the module's turn goes back; no question of this driver is held
    // Takes the reply bytes waiting for the held question; false when a call failed (lost).
    bool empfangen(TTop16Modul& m, uint64_t jetzt);
    TTop16Modul* fModul = nullptr;
    uint32_t fZurueck = 0; // the module's returns this driver has sent its output again for
    TNachfrage fNachfrage{uint32_t(AntwortFristMs), SpaetMs};
    TAntwortHalt fHalt; // a reply is held a moment before it is taken
    uint64_t fDaUm = 0;   // when the reply held was there (for the wait behind it)
    QByteArray fKommando; // the question last asked
    QByteArray fAntwort;
    int32_t fFunktionInt = 0; // the function row while the dialog is open
};

class TELV_CSI8_DOUT_Port : public TFTDIPort {
public:
    TELV_CSI8_DOUT_Port();
    QString ClassName() const override { return QStringLiteral("TELV_CSI8_DOUT_Port"); }
};

class TELV_CSI8_DIN_Port : public TFTDIPort {
public:
    TELV_CSI8_DIN_Port();
    QString ClassName() const override { return QStringLiteral("TELV_CSI8_DIN_Port"); }
};

namespace csi8 {
inline constexpr uint8_t SOH = 0x01, EOT = 0x04, DLE = 0x10;
// The output command for byte b (at most 8 bytes); returns its length.
int ausgabe(uint8_t b, uint8_t* out);
// The input byte of an answer (the bytes before EOT); -1 when it is broken.
int eingabe(const uint8_t* daten, int n);
} // namespace csi8

class TELV_CSI8 : public TFtdiModul {
public:
    static constexpr uint32_t TaktMs = 10;

    TELV_CSI8();
    QString Praefix() override { return QStringLiteral("CSI8"); }
    QString BiboName() override { return Name; }
    QString Beschriftung() override { return Name; }
    // Back from an outage: the outputs go out again at the next output phase.
    void AusgabenVergessen() override { PortStatusAlt = -1; }

    TELV_CSI8_DOUT_Port* OutPort;
    TELV_CSI8_DIN_Port* InPort;
    uint8_t AktPort = 1; // 0 output phase, 1 input phase
    int32_t PortStatusAlt = -1; // the byte last sent; -1 unknown
    bool ErwartetAntwort = false;
    QByteArray Daten;

protected:
    bool Einrichten() override;
    void Anfangen() override;
    void Schritt() override;

private:
    uint64_t fFrist = 0;
};
