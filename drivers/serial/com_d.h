#pragma once
// The handshake lines of a COM port as digital pins: DTR, RTS and the transmit line (held in
// break) as outputs, CTS, DSR, RI and DCD as inputs. The driver opens the device of its COM
// number itself, only for the length of a run, without line settings: no data is exchanged.
// When the lines cannot be read, the inputs keep their values.

#include "hardware/iointerface.h"

#include <memory>

namespace platform {
class SerialDevice;
}

class TCOM_DOutPort : public TDOutPort {
public:
    TCOM_DOutPort();
    QString ClassName() const override { return QStringLiteral("TCOM_DOutPort"); }
    void MachEsJetzt() override;
    // Records from before the transmit line brought two pins.
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    platform::SerialDevice* hcomm = nullptr;
};

class TCOM_DInPort : public TDInPort {
public:
    TCOM_DInPort();
    QString ClassName() const override { return QStringLiteral("TCOM_DInPort"); }
    void MachEsJetzt() override;
    platform::SerialDevice* hcomm = nullptr;
};

class TCOM_D : public TIOInterface {
public:
    TCOM_D();
    ~TCOM_D() override;

    void reset() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void MachEsJetzt() override;
    QString Praefix() override { return QStringLiteral("COMD"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("COM"); }

    // The COM number a stored value names: older records stored the port address.
    static int32_t ComNummerAusRecord(int32_t wert);
    bool Offen() const { return hComm != nullptr; }

    QStringList ComStrings;

private:
    void handleVerteilen();
    std::unique_ptr<platform::SerialDevice> hComm;
    TCOM_DOutPort* aus_;
    TCOM_DInPort* ein_;
};
