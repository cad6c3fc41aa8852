#pragma once
// One sensor of ELV's wireless weather system, heard through the system's serial receiver
// (19200 baud, 8O2), which passes on every telegram as an 8-byte frame: 0x02, the sensor's
// address, five data bytes, 0x03 (top bits cleared). The driver never sends. Each instance picks
// one sensor by type and address; several on one COM port share that port's receiver state, so
// every instance sees each frame once, whichever of them read its bytes. Frames carry no
// checksum: a frame is taken when 0x03 closes it at its eighth byte.

#include "drivers/serialdev/rahmensammler.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

constexpr uint8_t WetterFernbedienung = 127; // the remote control's address

// The values a frame's data bytes d1 .. d5 give the sensor at `adresse`, pin by pin; how many
// pins they set (0: no sensor type has that address).
int WetterWerte(uint8_t adresse, const uint8_t* d, std::array<long double, 5>& werte);
// The first address of the sensor type of combo entry `eintrag` (0 .. 12; 127 for entry 0), and
// the entry of an address (-1 for an address of no type).
int WetterBlock(int eintrag);
int WetterEintrag(int adresse);

struct TWetterEmpfang;

class TWettersensor : public TEmpfaenger {
public:
    // A sensor sends about every three minutes: silent after three telegrams missed.
    static constexpr uint32_t StilleMs = 600000;

    TWettersensor();
    ~TWettersensor() override;
    QString ClassName() const override { return QStringLiteral("TWettersensor"); }
    QString Praefix() override { return QStringLiteral("W-"); }
    QString BiboName() override;
    QString Beschriftung() override;

    // 19200 baud, 8 data bits, odd parity, 2 stop bits, lines left as they are.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // Int WantedSensor (0 .. 127), then the frame's record; a stored 255 is the remote control.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;

    // The sensor's address. Another address rebuilds the port's pins and name for that sensor
    // type; an address of no type leaves the port without pins.
    void SetWantedSensor(int adresse);
    int WantedSensor() const { return fWantedSensor; }
    // The address rows changed (dialog): the wanted sensor follows them at once.
    void OnSensorChange();

    QStringList SensorStrings;
    int32_t SensorInt = 1; // combo entry 0 .. 12
    int32_t AdrInt = 0;    // 0 .. 7
    TSerialPort* SensorPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    class TComboProp* fSensorCombo = nullptr;
    class TSpinProp* fAdrSpin = nullptr;
    int fWantedSensor = 1;
    std::shared_ptr<TWetterEmpfang> fEmpfang; // that of the COM number, from the start on
    uint32_t fGesehen = 0;                    // the number of the wanted sensor's frame last taken
};
