#pragma once
// Phidgets USB boards through the maker's Phidget21 C library (libphidget21.so): the interface
// kit, temperature sensor, accelerometer, encoder, servo and advanced servo, spatial sensor and
// motor control. A board is chosen by its serial number. Each board kind is a row (counts, port
// layout, the calls of its step); every call returns 0 on success, else an error code.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <cstdint>

// Slots of the Phidget21 binding, in the order they are looked up.
enum TPhidgetEintrag : int {
    phOpen,
    phClose,
    phDelete,
    phWaitForAttachment,
    phManagerCreate,
    phManagerDelete,
    // one creator per board kind
    phIfkCreate,
    phAccelCreate,
    phTempCreate,
    phServoCreate,
    phEncoderCreate,
    phSpatialCreate,
    phMotorCreate,
    phAdvServoCreate,
    // interface kit
    phIfkOutputCount,
    phIfkInputCount,
    phIfkSensorCount,
    phIfkSetOutputState,
    phIfkInputState,
    phIfkSensorValue,
    // temperature sensor
    phTempInputCount,
    phTempAmbient,
    phTempTemperature,
    // accelerometer
    phAccelAxisCount,
    phAccelAcceleration,
    // encoder
    phEncoderCount,
    phEncoderInputCount,
    phEncoderPosition,
    // servo
    phServoSetPosition,
    phServoPosition,
    // advanced servo
    phAdvServoSetEngaged,
    phAdvServoSetPosition,
    phAdvServoPosition,
    // spatial
    phSpatialAccelAxisCount,
    phSpatialGyroAxisCount,
    phSpatialCompassAxisCount,
    phSpatialAcceleration,
    phSpatialAngularRate,
    phSpatialMagneticField,
    // motor control
    phMotorCount,
    phMotorInputCount,
    phMotorSensorCount,
    phMotorEncoderCount,
    phMotorSetVelocity,
    phMotorSetAcceleration,
    phMotorSetBraking,
    phMotorCurrent,
    phMotorInputState,
    phMotorSensorValue,
    phMotorEncoderPosition,
    phEintragAnzahl
};

namespace phidget21 {
using Create = int (*)(void** handle);
using Handle = int (*)(void* handle);
using Open = int (*)(void* handle, int serial);
using Wait = int (*)(void* handle, int ms);
using Count = int (*)(void* handle, int* count);
using GetInt = int (*)(void* handle, int index, int* value);
using GetDouble = int (*)(void* handle, int index, double* value);
using GetDouble0 = int (*)(void* handle, double* value);
using SetInt = int (*)(void* handle, int index, int value);
using SetDouble = int (*)(void* handle, int index, double value);
inline constexpr int Ok = 0;
inline constexpr int UnknownValue = 9; // not measured yet: the pin keeps its value
} // namespace phidget21

inline constexpr const char* Phidget21LibName = "libphidget21.so";
inline constexpr int PhidgetsMaxAnzahl = 64; // the largest channel count a board may report

// Loaded on first use and kept until the program ends (the boards' handles live as long).
platform::VendorLibrary& Phidget21Bibliothek();
bool LoadPhidget21Library();
// "Please install ..." with the vendor's address.
QString PhidgetsInstallText();

class TPhidgets;

// One port of a board; its role (digital outputs, digital inputs, sensors, encoders) and the
// board's device type decide its name and pins.
class TPhidgets_Port : public TIOPort {
public:
    enum class Rolle { dOut, dIn, sensoren, encoder };
    TPhidgets_Port(Rolle rolle, uint8_t deviceType);
    QString ClassName() const override;
    void SimStart() override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    // Clears the pins and builds n of them (the spatial sensors always nine).
    void Bauen(int n);

    const Rolle rolle;
    uint8_t DeviceType;
};

class TPhidgets : public TIOInterface {
public:
    struct Art;
    ~TPhidgets() override;
    QString Praefix() override;
    QString BiboName() override;
    QString Beschriftung() override;
    void getKonfigData() override;
    void setKonfigData() override;
    int DoKonfigDlg() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
    // Asks the board for its channel counts and rebuilds the ports (needs a serial number).
    virtual void SetDevicePins();

    uint8_t DeviceType;
    TPhidgets_Port* DOutPort = nullptr;
    TPhidgets_Port* DInPort = nullptr;
    TPhidgets_Port* SensorPort = nullptr;
    TPhidgets_Port* EncoderPort = nullptr;
    // The library's object for the board; null while the library is missing.
    void* Handle() const { return fHandle; }
    // Opened and attached in this run: the steps reach the board.
    bool Offen() const { return fOffen; }

    TBibliothekZeile BibliothekZeile;

protected:
    explicit TPhidgets(const Art& art);

private:
    bool handleAnlegen(bool melden); // the library's object for the board; melden: say why not
    bool handleGueltig() const;
    bool oeffnen(); // Open and WaitForAttachment; closes again on failure
    void schliessen();
    void schritt();
    // A call failed: reported once per run, the board is left alone until the next start.
    void verloren(const char* aufruf, int code);
    // A read's result: true to take the value; an unknown value is kept quietly.
    bool gelesen(int code, const char* aufruf);
    void warten(double ms);

    const Art& fArt;
    void* fHandle = nullptr;
    int fLadung = -1; // the library's load the object belongs to
    bool fOffen = false;
    bool fGeoeffnet = false;
    bool fImSchritt = false;
    bool fGemeldet = false;
    bool fBibliothekGemeldet = false;
};

#define TESSEL_PHIDGET_KLASSE(K)                                                                                       \
    class K : public TPhidgets {                                                                                       \
    public:                                                                                                            \
        K();                                                                                                           \
    };
TESSEL_PHIDGET_KLASSE(TPhidgets_IFK)
TESSEL_PHIDGET_KLASSE(TPhidgets_ACCEL)
TESSEL_PHIDGET_KLASSE(TPhidgets_TEMP)
TESSEL_PHIDGET_KLASSE(TPhidgets_Servo)
TESSEL_PHIDGET_KLASSE(TPhidgets_Encoder)
TESSEL_PHIDGET_KLASSE(TPhidgets_Spatial)
TESSEL_PHIDGET_KLASSE(TPhidgets_Motor)
TESSEL_PHIDGET_KLASSE(TPhidgets_AdvancedServo)
#undef TESSEL_PHIDGET_KLASSE
