#pragma once
// The Velleman K8056 relay card: eight relays switched by a five-byte frame on a line that
// several cards (addresses 1 .. 255) may share. The card never answers.

#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"

#include <array>
#include <cstdint>

// 13, address, 'B', relay byte, checksum (the five bytes add up to 0 modulo 256).
std::array<uint8_t, 5> K8056Rahmen(uint8_t adresse, uint8_t relais);
// Relay 1 (pin 0) is bit 7 of the relay byte, relay 8 bit 0.
uint8_t K8056RelaisByte(uint16_t portWord);

class TK8056OutPort : public TSerialPort {
public:
    TK8056OutPort();
    QString ClassName() const override { return QStringLiteral("TK8056OutPort"); }
    void SetKartenAdresse(uint8_t a) { fKartenAdresse = a; }
    // One frame when the relays differ from those last sent (or at the first step of a run),
    // then a 400 ms pause in which other passes skip the driver.
    void MachEsJetzt() override;
    // The card may have been switched or powered meanwhile: the run's first step sends the
    // relays as they are, even when they equal the byte last sent.
    void SimStart() override;
    // Likewise after the adapter came back.
    void Wiederverbunden() override { fGesendet.Vergessen(); }
    uint8_t PortStatusAlt() const { return fGesendet.Alt(); }

    uint8_t fKartenAdresse = 1;

private:
    TChangeGate<uint8_t> fGesendet;
};

class TK8056 : public TSerialInterface {
public:
    TK8056();
    QString ClassName() const override { return QStringLiteral("TK8056"); }
    QString Praefix() override { return QStringLiteral("VREL"); }
    QString BiboName() override { return QStringLiteral("Velleman K8056"); }
    QString Beschriftung() override { return QStringLiteral("Velleman K8056"); }

    // 2400 baud, 8N1, lines left as they are.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // Address (Int), the driver record, the COM index as a tagged Int.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    // Clamped to 1 .. 255, for the port as well.
    void SetKartenAdresse(int32_t a);
    int32_t KartenAdresse() const { return fKartenAdresse; }

    int32_t AdrInt = 1; // the address row's value while the dialog is open

private:
    int32_t fKartenAdresse = 1;
    TK8056OutPort* fPort;
};
