/*
 * Drives Phidgets USB boards through the vendor's phidget21 library, which is loaded at run time
 * and shared by all boards. One driver class, TPhidgets, serves every board type: a constant Art
 * row supplies its names, its create call, its initial pins, the counts to ask for and the pause
 * between steps. A handle is created first, then opened by serial number at the start of a run or
 * for counting channels, and closed again afterwards. In a run, MachEsJetzt calls schritt, which
 * moves values between port pins and library calls until verloren clears fOffen. The handle
 * outlives single runs, but holds only for the library load that created it.
 */
#include "drivers/usb/phidgets.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "platform/inifile.h"

#include <algorithm>
#include <array>

namespace {

// The slot constants index this table, both for lib.entry and for the call names in messages, so
// the order here must follow the slot numbering. A new function needs its name at the same
// position as its constant; a shifted row would call a function through the wrong signature.
const char* const phidgetNamen[phEintragAnzahl] = {
    "CPhidget_open",
    "CPhidget_close",
    "CPhidget_delete",
    "CPhidget_waitForAttachment",
    "CPhidgetManager_create",
    "CPhidgetManager_delete",
    "CPhidgetInterfaceKit_create",
    "CPhidgetAccelerometer_create",
    "CPhidgetTemperatureSensor_create",
    "CPhidgetServo_create",
    "CPhidgetEncoder_create",
    "CPhidgetSpatial_create",
    "CPhidgetMotorControl_create",
    "CPhidgetAdvancedServo_create",
    "CPhidgetInterfaceKit_getOutputCount",
    "CPhidgetInterfaceKit_getInputCount",
    "CPhidgetInterfaceKit_getSensorCount",
    "CPhidgetInterfaceKit_setOutputState",
    "CPhidgetInterfaceKit_getInputState",
    "CPhidgetInterfaceKit_getSensorValue",
    "CPhidgetTemperatureSensor_getTemperatureInputCount",
    "CPhidgetTemperatureSensor_getAmbientTemperature",
    "CPhidgetTemperatureSensor_getTemperature",
    "CPhidgetAccelerometer_getAxisCount",
    "CPhidgetAccelerometer_getAcceleration",
    "CPhidgetEncoder_getEncoderCount",
    "CPhidgetEncoder_getInputCount",
    "CPhidgetEncoder_getPosition",
    "CPhidgetServo_setPosition",
    "CPhidgetServo_getPosition",
    "CPhidgetAdvancedServo_setEngaged",
    "CPhidgetAdvancedServo_setPosition",
    "CPhidgetAdvancedServo_getPosition",
    "CPhidgetSpatial_getAccelerationAxisCount",
    "CPhidgetSpatial_getGyroAxisCount",
    "CPhidgetSpatial_getCompassAxisCount",
    "CPhidgetSpatial_getAcceleration",
    "CPhidgetSpatial_getAngularRate",
    "CPhidgetSpatial_getMagneticField",
    "CPhidgetMotorControl_getMotorCount",
    "CPhidgetMotorControl_getInputCount",
    "CPhidgetMotorControl_getSensorCount",
    "CPhidgetMotorControl_getEncoderCount",
    "CPhidgetMotorControl_setVelocity",
    "CPhidgetMotorControl_setAcceleration",
    "CPhidgetMotorControl_setBraking",
    "CPhidgetMotorControl_getCurrent",
    "CPhidgetMotorControl_getInputState",
    "CPhidgetMotorControl_getSensorValue",
    "CPhidgetMotorControl_getEncoderPosition",
};

QString phSprache(const char* de, const char* en, const char* fr) { return SprachText(de, en, fr); }

// Three groups of three axes. The spatial step derives the source from i / 3 and the axis from i %
// 3, so regrouping these names would label the values wrongly.
const char* const phSpatialLang[9] = {"Acceleration X", "Acceleration Y", "Acceleration Z",
                                      "Gyroscope X",    "Gyroscope Y",    "Gyroscope Z",
                                      "Magnetic field X", "Magnetic field Y", "Magnetic field Z"};
// Same order as phSpatialLang, because Bauen takes both names with one index.
const char* const phSpatialKurz[9] = {"AX", "AY", "AZ", "GX", "GY", "GZ", "MX", "MY", "MZ"};

// A serial number is a whole decimal number from 0; any other text leaves `nummer` as it was.
bool phSeriennummer(const QString& text, int32_t& nummer)
{
    bool ok = false;
    // toInt refuses empty text and numbers beyond the int range through ok. So " 1234 " gives
    // 1234, while "12a" and "-5" are rejected and the caller's number stays.
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < 0)
        return false;
    nummer = n;
    return true;
}

} // namespace

platform::VendorLibrary& Phidget21Bibliothek()
{
    // Function-local statics: the library object is built on the first call and is the same for
    // all drivers, which makes its load count comparable between them.
    static platform::VendorLibrary lib(Phidget21LibName, phidgetNamen);
    // The comma expression turns a void-like setup call into an initialiser, so that setKeptToExit
    // runs once, with the first use.
    static const bool bisEnde = (lib.setKeptToExit(true), true);
    (void)bisEnde;
    return lib;
}

bool LoadPhidget21Library() { return Phidget21Bibliothek().load(); }

QString PhidgetsInstallText()
{
    return QStringLiteral("Please install \"Phidgets21 library 2.1.8\" or higher from https://www.phidgets.com!");
}

// --- ports -------------------------------------------------------------------------------------

TPhidgets_Port::TPhidgets_Port(Rolle r, uint8_t deviceType) : rolle(r), DeviceType(deviceType) {}

QString TPhidgets_Port::ClassName() const
{
    // The encoder case leaves the switch and takes the return below it, so that the function ends
    // in a return for every role.
    switch (rolle) {
    case Rolle::dOut:
        return QStringLiteral("TPhidgets_DOutPort");
    case Rolle::dIn:
        return QStringLiteral("TPhidgets_DInPort");
    case Rolle::sensoren:
        return QStringLiteral("TPhidgets_Sensors");
    case Rolle::encoder:
        break;
    }
    return QStringLiteral("TPhidgets_Encoders");
}

void TPhidgets_Port::SimStart()
{
    // The output states below are set to the opposite of the present level: a pin at 5 V gets
    // AltBoolStatus false, the first interface kit step compares true with false and sends it. A
    // level sent in the last run would otherwise be held back, although the board was closed in
    // between.
    TIOPort::SimStart();
    // Every output differs from what was "sent": the first step of a run sends them all.
    if (rolle == Rolle::dOut)
        for (auto& pin : PinListe)
            pin->AltBoolStatus = !(pin->GetStatus() > 2.5L);
    // A motor's settings count as changed: the first step sends them to the freshly opened board.
    if (rolle == Rolle::dOut && DeviceType == 7)
        for (auto& pin : PinListe)
            pin->setStatusChanged(pin->Direction == pdOutput);
}

void TPhidgets_Port::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // The board decides the count: a stored record of any count up to the largest fits.
    minAnzahl = 0;
    // Bauen clamps the count of motors, not of pins, and gives each motor four pins; hence the
    // factor 4.
    maxAnzahl = 4 * PhidgetsMaxAnzahl;
}

// Rebuilds the port's pins for n channels; the constructor uses it with the row's start counts and
// SetDevicePins with those of the board. The old pins go first, so a driver must renew its own pin
// list with getPinListe afterwards. Role and DeviceType together decide the names, ranges and
// directions.
void TPhidgets_Port::Bauen(int n)
{
    loeschePinListe();
    // Clamped here as well as in SetDevicePins, because a row's fixed addition can lift a count
    // above the limit: the largest input count of a temperature board plus 1 is cut back.
    n = std::clamp(n, 0, PhidgetsMaxAnzahl);
    auto pin = [this](const QString& lang, const QString& kurz, long double lo, long double hi, TPinDirection d) {
        neuerPin(lang, kurz, lo, hi, false)->Direction = d;
    };
    // The motors' set values and currents and the sensors are analogue, an encoder counts.
    KanalArt = rolle == Rolle::dIn || (rolle == Rolle::dOut && DeviceType != 4 && DeviceType != 7 && DeviceType != 8)
                   ? TKanalArt::Digital
               : rolle == Rolle::encoder ? TKanalArt::Zaehler
                                         : TKanalArt::Analog;
    switch (rolle) {
    case Rolle::dOut:
        Name = DeviceType == 4 || DeviceType == 7 || DeviceType == 8
                   ? phSprache("Motoren", "Motors", "Moteurs")
                   : phSprache("Digitalausgänge", "Digital outputs", "Sorties digitales");
        for (int i = 0; i < n; ++i) {
            const QString s = QString::number(i);
            // Types 4 and 8 are the servo boards, whose pin value is the position itself and not a
            // logic level. The advanced servo's step narrows this range to 0 to 180 before
            // sending.
            if (DeviceType == 4 || DeviceType == 8) {
                pin(QStringLiteral("Mot ") + s, QStringLiteral("M") + s, -23, 232, pdOutput);
            } else if (DeviceType == 7) {
                // These four pins form one block per motor, and the motor step walks the list in
                // strides of four. Order and number must agree with that step, and the three
                // output ranges with its limits.
                pin(QStringLiteral("Mot %1 Velocity [%]").arg(i), QStringLiteral("V") + s, -100, 100, pdOutput);
                pin(QStringLiteral("Mot %1 Acceleration [%/s²]").arg(i), QStringLiteral("A") + s, 24.51L, 6250, pdOutput);
                pin(QStringLiteral("Mot %1 Brake [%/s²]").arg(i), QStringLiteral("B") + s, 0, 100, pdOutput);
                pin(QStringLiteral("Mot %1 Current [A]").arg(i), QStringLiteral("C") + s, 0, 100, pdInput);
            } else {
                pin(QStringLiteral("DOut") + s, QStringLiteral("DO") + s, 0, 5, pdOutput);
            }
        }
        // Returns before the common end, which marks the port as an input. A motor port counts as
        // an output port, even though its current pins are inputs.
        fIstEingang = false;
        return;
    case Rolle::dIn:
        Name = phSprache("Digitaleingänge", "Digital inputs", "Entrées digitales");
        for (int i = 0; i < n; ++i)
            pin(QStringLiteral("Digital IN%1").arg(i), QStringLiteral("DI%1").arg(i), 0, 5, pdInput);
        break;
    case Rolle::encoder:
        Name = QStringLiteral("Encoders");
        for (int i = 0; i < n; ++i)
            pin(QStringLiteral("Position %1").arg(i), QStringLiteral("P%1").arg(i), 0, 0, pdInput);
        break;
    case Rolle::sensoren:
        // Pin 0 is the ambient temperature, so the board's input k is at pin k + 1. The step
        // undoes this shift when it reads.
        if (DeviceType == 2) {
            Name = QStringLiteral("Temp. Sensor");
            for (int i = 0; i < n; ++i)
                if (i == 0)
                    pin(QStringLiteral("Ambient Temp."), QStringLiteral("TA"), 0, 0, pdInput);
                else
                    pin(QStringLiteral("Temp. %1").arg(i), QStringLiteral("T%1").arg(i), 0, 0, pdInput);
        } else if (DeviceType == 4 || DeviceType == 8) {
            Name = QStringLiteral("Position");
            for (int i = 0; i < n; ++i)
                pin(QStringLiteral("Position %1").arg(i), QStringLiteral("P%1").arg(i), -23, 232, pdInput);
        } else if (DeviceType == 6) {
            // Nine values whatever the board reports: the step reads all of them.
            Name = QStringLiteral("Spatial Sensor");
            // The count n is ignored here: the names, the step's source table and the pins all
            // rest on nine values.
            for (int i = 0; i < 9; ++i)
                pin(QString::fromLatin1(phSpatialLang[i]), QString::fromLatin1(phSpatialKurz[i]), 0, 0, pdInput);
        } else {
            Name = phSprache("Sensoreingänge", "Sensor inputs", "Entrées sondes");
            const QString lang = phSprache("Sensor ", "Sensor ", "Sondes ");
            for (int i = 0; i < n; ++i)
                pin(lang + QString::number(i), QStringLiteral("S%1").arg(i), 0, 5, pdInput);
        }
        break;
    }
    fIstEingang = true;
}

// --- the boards as rows ------------------------------------------------------------------------

enum class PhidgetSchritt { ifk, accel, temp, servo, encoder, spatial, motor, advServo };

// A channel count: the sum of what the slots report (none: -1), plus a fixed number.
struct PhidgetZahl {
    // Function slots whose reported counts are added up; an entry of -1 is skipped.
    std::array<int, 3> eintraege{-1, -1, -1};
    int plus = 0;
};

// The constant description of a board type. The driver keeps a reference to its row, so a row has
// to live as long as the drivers do; those below are namespace constants.
struct TPhidgets::Art {
    // Selects the branch of schritt. deviceType below steers the pin layout in Bauen instead, so
    // the two must name the same kind of board.
    PhidgetSchritt schritt;
    uint8_t deviceType;
    const char* name;
    const char* praefix;
    const char* beschriftung;
    bool veraltet;
    // Slot of the library function that creates this board's handle, used by handleAnlegen.
    int create;
    // Ports at construction: pin counts, -1 for a port the board does not have; the sensor
    // port always exists.
    int dOut, dIn, encoder;
    // What SetDevicePins asks the board for: digital outputs, digital inputs, sensors, encoders.
    PhidgetZahl zahl[4];
    // Length of the sleep in MachEsJetzt after a step, so the time between steps is this plus the
    // duration of the library calls.
    double pauseMs;
};

namespace {

constexpr PhidgetZahl phKeine{};
// One slot's count plus a fixed number: a temperature board that reports 4 inputs gets 5 pins with
// plus = 1.
constexpr PhidgetZahl phZahl(int slot, int plus = 0) { return PhidgetZahl{{slot, -1, -1}, plus}; }
// A fixed count: no slot is asked, so the board cannot change it.
constexpr PhidgetZahl phFest(int n) { return PhidgetZahl{{-1, -1, -1}, n}; }

const TPhidgets::Art phIfkArt{PhidgetSchritt::ifk, 0, "Interface Kit", "IFK-", "IFK", false, phIfkCreate, 8, 8, -1,
                              {phZahl(phIfkOutputCount), phZahl(phIfkInputCount), phZahl(phIfkSensorCount), phKeine},
                              10};
const TPhidgets::Art phAccelArt{PhidgetSchritt::accel, 1, "Accelerometer", "ACC-", "ACC", true, phAccelCreate, -1, -1, -1,
                                {phFest(0), phFest(0), phZahl(phAccelAxisCount), phKeine}, 10};
// The added 1 is the ambient temperature pin in front of the measured inputs.
const TPhidgets::Art phTempArt{PhidgetSchritt::temp, 2, "Temp. Sensor", "TMP-", "TEMP", false, phTempCreate, -1, -1, -1,
                               {phFest(0), phFest(0), phZahl(phTempInputCount, 1), phKeine}, 100};
// No count is asked: construction gives four outputs, and a successful SetDevicePins raises them
// to eight. The sensor port shows the eight positions read back.
const TPhidgets::Art phServoArt{PhidgetSchritt::servo, 4, "Servo", "SRV-", "SERVO", false, phServoCreate, 4, -1, -1,
                                {phFest(8), phFest(0), phFest(8), phKeine}, 50};
// The encoder positions land on the sensor port, as this row creates no encoder port; the step
// reads them from there as whole numbers.
const TPhidgets::Art phEncoderArt{PhidgetSchritt::encoder, 5, "Encoder", "ENC-", "ENC", false, phEncoderCreate, -1, -1, -1,
                                  {phFest(0), phZahl(phEncoderInputCount), phZahl(phEncoderCount), phKeine}, 10};
const TPhidgets::Art phSpatialArt{
    PhidgetSchritt::spatial, 6, "Spatial Sensor", "SPA-", "SPATIAL", false, phSpatialCreate, -1, -1, -1,
    {phFest(0), phFest(0), PhidgetZahl{{phSpatialAccelAxisCount, phSpatialGyroAxisCount, phSpatialCompassAxisCount}, 0},
     phKeine},
    10};
// The row that creates all four ports. The one output counted at construction is a motor and
// therefore makes four pins.
const TPhidgets::Art phMotorArt{PhidgetSchritt::motor, 7, "Motor Control", "MCT-", "MOTOR", false, phMotorCreate, 1, 1, 1,
                                {phZahl(phMotorCount), phZahl(phMotorInputCount), phZahl(phMotorSensorCount),
                                 phZahl(phMotorEncoderCount)},
                                10};
const TPhidgets::Art phAdvServoArt{PhidgetSchritt::advServo, 8, "Advanced Servo", "ASV-", "ADVSERVO", false,
                                   phAdvServoCreate, 4, -1, -1, {phFest(8), phFest(0), phFest(8), phKeine}, 200};

} // namespace

TPhidgets_IFK::TPhidgets_IFK() : TPhidgets(phIfkArt) {}
TPhidgets_ACCEL::TPhidgets_ACCEL() : TPhidgets(phAccelArt) {}
TPhidgets_TEMP::TPhidgets_TEMP() : TPhidgets(phTempArt) {}
TPhidgets_Servo::TPhidgets_Servo() : TPhidgets(phServoArt) {}
TPhidgets_Encoder::TPhidgets_Encoder() : TPhidgets(phEncoderArt) {}
TPhidgets_Spatial::TPhidgets_Spatial() : TPhidgets(phSpatialArt) {}
TPhidgets_Motor::TPhidgets_Motor() : TPhidgets(phMotorArt) {}
TPhidgets_AdvancedServo::TPhidgets_AdvancedServo() : TPhidgets(phAdvServoArt) {}

// --- the driver --------------------------------------------------------------------------------

TPhidgets::TPhidgets(const Art& art) : DeviceType(art.deviceType), fArt(art)
{
    Name = QString::fromLatin1(art.name);
    Veraltet = art.veraltet;
    // Tried silently, so that placing a board without the library installed raises no message.
    // SimStart repeats the attempt with messages on.
    handleAnlegen(false);
    // The ports know the board's type from the start, so their pins carry the board's names.
    auto port = [this](TPhidgets_Port::Rolle r, int n) {
        // The port receives DeviceType before Bauen is called, since Bauen reads it for names and
        // ranges. DeviceType is already set in the initialiser list.
        auto* p = neuerPort(std::make_unique<TPhidgets_Port>(r, DeviceType));
        p->Bauen(n);
        return p;
    };
    if (art.dOut >= 0)
        DOutPort = port(TPhidgets_Port::Rolle::dOut, art.dOut);
    if (art.dIn >= 0)
        DInPort = port(TPhidgets_Port::Rolle::dIn, art.dIn);
    if (art.encoder >= 0)
        EncoderPort = port(TPhidgets_Port::Rolle::encoder, art.encoder);
    // Eight pins until SetDevicePins has asked the board; a spatial board gets its nine at once.
    SensorPort = port(TPhidgets_Port::Rolle::sensoren, 8);
    getPinListe();
    BasisAdresse = 0;
}

TPhidgets::~TPhidgets()
{
    // Close comes before delete, while the handle still exists. Both calls are skipped when the
    // library was reloaded, since the handle then belongs to a load that is gone.
    schliessen();
    if (handleGueltig())
        Phidget21Bibliothek().entry<phidget21::Handle>(phDelete)(fHandle);
}

bool TPhidgets::handleGueltig() const
{
    // A library freed in between (a new path set in a dialog) took the board's object with it.
    const platform::VendorLibrary& lib = Phidget21Bibliothek();
    // Being loaded is not enough: a handle made at load count 1 is stale once the library has been
    // freed and loaded again as count 2, although the pointer is still not null.
    return fHandle && lib.isLoaded() && lib.loadCount() == fLadung;
}

QString TPhidgets::Praefix() { return QString::fromLatin1(fArt.praefix); }
QString TPhidgets::BiboName() { return QStringLiteral("Phidgets\r") + Name; }
QString TPhidgets::Beschriftung() { return QString::fromLatin1(fArt.beschriftung); }

// Makes sure there is a usable handle and may be called repeatedly: a valid one is kept. With
// `melden` false, failures are returned without a message. True means only that the object exists;
// the board itself is contacted in oeffnen.
bool TPhidgets::handleAnlegen(bool melden)
{
    if (handleGueltig())
        return true;
    // A stale handle is dropped without a delete call, because its object went with the former
    // library. fGeoeffnet is cleared along with it, or schliessen would later try to close
    // something never opened on the new handle.
    fHandle = nullptr;
    fGeoeffnet = false;
    platform::VendorLibrary& lib = Phidget21Bibliothek();
    if (!lib.load()) {
        // One message per run: SimStart resets the flag, so repeated attempts in between stay
        // quiet.
        if (melden && !fBibliothekGemeldet) {
            fBibliothekGemeldet = true;
            IOWarnung(QStringLiteral("Phidgets"), PhidgetsInstallText() + QStringLiteral("\n\n") + BibliothekFehlerText(lib));
        }
        return false;
    }
    void* h = nullptr;
    if (lib.entry<phidget21::Create>(fArt.create)(&h) != phidget21::Ok || !h) {
        if (melden)
            verloren("create", -1);
        return false;
    }
    fHandle = h;
    // Ties the handle to this load; handleGueltig compares against it.
    fLadung = lib.loadCount();
    return true;
}

// Needs a valid handle, so handleAnlegen must have succeeded first. Returns true once the board
// with this serial number is attached; on failure verloren has reported it and nothing remains
// open.
bool TPhidgets::oeffnen()
{
    const platform::VendorLibrary& lib = Phidget21Bibliothek();
    int r = lib.entry<phidget21::Open>(phOpen)(fHandle, BasisAdresse);
    if (r != phidget21::Ok) {
        verloren("Open", r);
        return false;
    }
    // Set before the wait, not after it: Open has already succeeded, and the schliessen call on a
    // failed wait does nothing unless this flag is set.
    fGeoeffnet = true;
    // Open does not itself wait for the board; this call blocks for up to 1000 ms until it is
    // attached.
    r = lib.entry<phidget21::Wait>(phWaitForAttachment)(fHandle, 1000);
    if (r != phidget21::Ok) {
        verloren("WaitForAttachment", r);
        schliessen();
        return false;
    }
    return true;
}

void TPhidgets::schliessen()
{
    if (!fGeoeffnet)
        return;
    // Cleared even when the handle has become invalid, so a second call is harmless and the next
    // start opens afresh.
    fGeoeffnet = false;
    if (handleGueltig())
        Phidget21Bibliothek().entry<phidget21::Handle>(phClose)(fHandle);
}

void TPhidgets::verloren(const char* aufruf, int code)
{
    // Ends the stepping at the first error: the lambdas in schritt return fOffen and stop there,
    // and MachEsJetzt returns at once from then on. The board is still open in the library, which
    // fGeoeffnet records until schliessen.
    fOffen = false;
    // Later errors of the same run would repeat the message; the flag is reset by SimStart and by
    // SetDevicePins.
    if (fGemeldet)
        return;
    fGemeldet = true;
    IOWarnung(Name, SprachText("Die Karte mit der Seriennummer %1 antwortet nicht (%2: %3); die Eingänge behalten ihre "
                               "Werte bis zum nächsten Start.",
                               "The board with serial number %1 does not answer (%2: %3); the inputs keep their values "
                               "until the next start.",
                               "La carte de numéro de série %1 ne répond pas (%2 : %3) ; les entrées gardent leurs "
                               "valeurs jusqu´au prochain démarrage.")
                        .arg(BasisAdresse)
                        .arg(QLatin1String(aufruf))
                        .arg(code));
}

bool TPhidgets::gelesen(int code, const char* aufruf)
{
    if (code == phidget21::Ok)
        return true;
    // UnknownValue means that the board has no value for this channel yet. It yields false, so the
    // pin keeps its value, but fOffen stays set and the step goes on with the next channel.
    if (code != phidget21::UnknownValue)
        verloren(aufruf, code);
    return false;
}

void TPhidgets::warten(double ms)
{
    // A fixed wait of the board outside a run's passes: the port's sleep, which a stop ends,
    // runs as if the run were going.
    const bool lief = SimGestartet;
    SimGestartet = true;
    mySleep(ms);
    SimGestartet = lief;
}

void TPhidgets::SetDevicePins()
{
    const bool motor = fArt.schritt == PhidgetSchritt::motor;
    // One channel each is the fallback for a motor board that could not be opened: its ports are
    // rebuilt with these counts, while the other boards keep their pins.
    std::array<int, 4> n{1, 1, 1, 1};
    bool gefragt = false;
    // Serial number 0 stands for no board chosen. For a motor board a missing library is passed
    // over quietly, as the fallback counts apply.
    if (BasisAdresse != 0 && handleAnlegen(!motor)) {
        // Read after handleAnlegen, which clears fGeoeffnet for a stale handle. A board already
        // open is used as it is and left open; one opened here is closed again below.
        const bool warOffen = fGeoeffnet;
        fGemeldet = false;
        if (warOffen || oeffnen()) {
            const platform::VendorLibrary& lib = Phidget21Bibliothek();
            gefragt = true;
            for (size_t k = 0; k < n.size() && gefragt; ++k) {
                // Each port starts with its fixed number and adds the reported counts: a spatial
                // board reporting 3, 3 and 3 axes gives 0 + 9.
                n[k] = fArt.zahl[k].plus;
                for (int slot : fArt.zahl[k].eintraege) {
                    if (slot < 0)
                        continue;
                    int c = 0;
                    const int r = lib.entry<phidget21::Count>(slot)(fHandle, &c);
                    if (r != phidget21::Ok) {
                        verloren("count", r);
                        // Ends the outer loop too, whose condition tests it; the break alone would
                        // leave only the inner one.
                        gefragt = false;
                        break;
                    }
                    // A count beyond any board is taken as the largest (a board never has more).
                    n[k] += std::clamp(c, 0, PhidgetsMaxAnzahl);
                }
            }
            if (!warOffen)
                schliessen();
        }
    }
    if (!gefragt && !motor)
        return; // the pins stay as they are
    // The order must match the row's zahl and with it n: outputs, inputs, sensors, encoders. Ports
    // the board does not have are null and are skipped.
    TPhidgets_Port* ports[4] = {DOutPort, DInPort, SensorPort, EncoderPort};
    for (size_t k = 0; k < 4; ++k)
        if (ports[k])
            ports[k]->Bauen(n[k]);
    getPinListe();
    SetBasisAdresse();
}

int TPhidgets::DoKonfigDlg()
{
    // The library is asked for a manager object, as a test that it is installed.
    platform::VendorLibrary& lib = Phidget21Bibliothek();
    // The object is deleted straight away. If load fails, the && keeps the entry from being
    // called, and the dialog opens after the warning all the same.
    void* manager = nullptr;
    if (lib.load() && lib.entry<phidget21::Create>(phManagerCreate)(&manager) == phidget21::Ok && manager)
        lib.entry<phidget21::Handle>(phManagerDelete)(manager);
    else
        IOWarnung(QStringLiteral("Phidgets"), PhidgetsInstallText());
    return TIOInterface::DoKonfigDlg();
}

void TPhidgets::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The dialog edits this text and not the number, so setKonfigData can check it before
    // BasisAdresse changes.
    BasisStr = QString::number(BasisAdresse);
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddEditProp(Translate(QStringLiteral("Seriennummer")), &BasisStr, 10, 100);
    BibliothekZeile.Hinzufuegen(s, Phidget21Bibliothek());
}

void TPhidgets::setKonfigData()
{
    // BasisAdresse is passed by reference and changes only on success, so the warning can still
    // show the previous number.
    if (!phSeriennummer(BasisStr, BasisAdresse))
        IOWarnung(Name, SprachText("\"%1\" ist keine Seriennummer; die bisherige (%2) bleibt.",
                                   "\"%1\" is not a serial number; the previous one (%2) is kept.",
                                   "« %1 » n´est pas un numéro de série ; l´ancien (%2) est conservé.")
                            .arg(BasisStr)
                            .arg(BasisAdresse));
    TIOInterface::setKonfigData();
    // Comes before SetDevicePins: if the library is exchanged here, the load count differs and
    // SetDevicePins creates a new handle before it asks for the counts.
    BibliothekZeile.Uebernehmen(Phidget21Bibliothek(), Name, SimGestartet);
    if (!BisteCompiler)
        SetDevicePins();
    getPinListe();
    SetBasisAdresse();
}

void TPhidgets::SimStart()
{
    fOffen = false;
    fGemeldet = false;
    fBibliothekGemeldet = false;
    // Gives every run a fresh open, even if the board was left open. It must precede handleAnlegen
    // and oeffnen, which would otherwise open the same handle twice.
    schliessen();
    // No serial number: no board chosen, nothing is opened and nothing said.
    if (BasisAdresse != 0 && handleAnlegen(true) && oeffnen()) {
        fOffen = true;
        if (fArt.schritt == PhidgetSchritt::advServo) {
            // The wait lies between attaching and engaging the servos. Passes of the circuit
            // during it find fImSchritt false but can not step, as isSleeping holds them back.
            warten(800);
            const auto engage = Phidget21Bibliothek().entry<phidget21::SetInt>(phAdvServoSetEngaged);
            // All eight channels are engaged, as many as the row's fixed count. A failure clears
            // fOffen through verloren and so ends the loop.
            for (int i = 0; i < 8 && fOffen; ++i)
                if (const int r = engage(fHandle, i, 1); r != phidget21::Ok)
                    verloren("setEngaged", r);
        }
    }
    // Runs whether or not the board opened: without a board the run still starts, and MachEsJetzt
    // returns at once.
    TIOInterface::SimStart();
}

void TPhidgets::SimStop()
{
    // The servos get their time to reach the last positions while the circuit still runs.
    fOffen = false;
    if (fGeoeffnet && fArt.schritt == PhidgetSchritt::advServo)
        warten(500);
    TIOInterface::SimStop();
    schliessen();
}

void TPhidgets::MachEsJetzt()
{
    // A pause runs passes of the circuit, which reach this driver again: those skip it.
    if (!fOffen || fImSchritt || isSleeping)
        return;
    // Guards the step itself against re-entry; during the pause after it, isSleeping does the
    // same.
    fImSchritt = true;
    schritt();
    fImSchritt = false;
    // Skipped when the step has just lost the board, since no further step will follow.
    if (fOffen)
        mySleep(fArt.pauseMs);
}

void TPhidgets::schritt()
{
    const platform::VendorLibrary& lib = Phidget21Bibliothek();
    void* h = fHandle;
    // Reads into pin `pin` what the slot reports at `index`; false when the step must end.
    auto lesenInt = [&](int slot, int index, TPin& pin, bool invertiert = false) {
        // The 0 never reaches the pin after a failed read, because the pin is set only when
        // gelesen returns true. The result is fOffen and not the success of the read, so an
        // unknown value does not end the step.
        int v = 0;
        const int r = lib.entry<phidget21::GetInt>(slot)(h, index, &v);
        if (gelesen(r, phidgetNamen[slot])) {
            if (invertiert)
                pin.setBoolStatus(v == 0); // the board reports an active input as true: low in the circuit
            else
                pin.SetStatus(v);
        }
        return fOffen;
    };
    auto lesenDouble = [&](int slot, int index, TPin& pin) {
        double v = 0;
        const int r = lib.entry<phidget21::GetDouble>(slot)(h, index, &v);
        if (gelesen(r, phidgetNamen[slot]))
            pin.SetStatus(v);
        return fOffen;
    };
    auto setzen = [&](int slot, int index, double v) {
        const int r = lib.entry<phidget21::SetDouble>(slot)(h, index, v);
        if (r != phidget21::Ok)
            verloren(phidgetNamen[slot], r);
        return fOffen;
    };
    // Runs f over a port's pins with their index as the channel number and stops at the first
    // false. A missing port counts as done, so a row without it passes on to the next port.
    auto alle = [&](TPhidgets_Port* port, auto&& f) {
        if (!port)
            return fOffen;
        auto& pins = port->PinListe;
        for (size_t i = 0; i < pins.size(); ++i)
            if (!f(int(i), *pins[i]))
                return false;
        return fOffen;
    };
    auto sensoren = [&](int slot) { return alle(SensorPort, [&](int i, TPin& p) { return lesenDouble(slot, i, p); }); };

    switch (fArt.schritt) {
    case PhidgetSchritt::ifk: {
        const bool weiter = alle(DOutPort, [&](int i, TPin& p) {
            // The same 2.5 V threshold as in SimStart; with different ones, the first step could
            // miss an output.
            const bool an = p.GetStatus() > 2.5L;
            if (an == p.AltBoolStatus)
                return true;
            const int r = lib.entry<phidget21::SetInt>(phIfkSetOutputState)(h, i, an ? 1 : 0);
            if (r != phidget21::Ok) {
                verloren("setOutputState", r);
                return false;
            }
            // Noted only after the call succeeded, so the state stands for what the board has
            // accepted. Unchanged outputs cost no call.
            p.AltBoolStatus = an;
            return true;
        });
        // Inputs are read after the outputs are sent, and the sensors only if both went through.
        if (weiter && alle(DInPort, [&](int i, TPin& p) { return lesenInt(phIfkInputState, i, p, true); }))
            alle(SensorPort, [&](int i, TPin& p) { return lesenInt(phIfkSensorValue, i, p); });
        break;
    }
    case PhidgetSchritt::temp:
        alle(SensorPort, [&](int i, TPin& p) {
            // Pin 1 reads the board's input 0, as pin 0 holds the ambient temperature, which has a
            // call without an index.
            if (i > 0)
                return lesenDouble(phTempTemperature, i - 1, p);
            double v = 0;
            if (gelesen(lib.entry<phidget21::GetDouble0>(phTempAmbient)(h, &v), "getAmbientTemperature"))
                p.SetStatus(v);
            return fOffen;
        });
        break;
    case PhidgetSchritt::accel:
        sensoren(phAccelAcceleration);
        break;
    case PhidgetSchritt::encoder:
        alle(SensorPort, [&](int i, TPin& p) { return lesenInt(phEncoderPosition, i, p); });
        break;
    case PhidgetSchritt::servo:
        // Positions are sent in every step, changed or not, and then read back into the sensor
        // port.
        if (alle(DOutPort, [&](int i, TPin& p) { return setzen(phServoSetPosition, i, double(p.GetStatus())); }))
            sensoren(phServoPosition);
        break;
    case PhidgetSchritt::advServo:
        // The pin allows -23 to 232, the call gets 0 to 180: a pin at 200 sends 180.
        if (alle(DOutPort, [&](int i, TPin& p) {
                return setzen(phAdvServoSetPosition, i, double(TPin::Limit(p.GetStatus(), 0, 180)));
            }))
            sensoren(phAdvServoPosition);
        break;
    case PhidgetSchritt::spatial: {
        static constexpr int quelle[3] = {phSpatialAcceleration, phSpatialAngularRate, phSpatialMagneticField};
        // Pin 5 gives 5 / 3 = 1, the angular rate, and 5 % 3 = 2, its third axis, matching the
        // name "Gyroscope Z". Pins from index 9 on are passed over without ending the loop.
        alle(SensorPort, [&](int i, TPin& p) { return i >= 9 || lesenDouble(quelle[i / 3], i % 3, p); });
        break;
    }
    case PhidgetSchritt::motor: {
        // Four pins per motor: velocity, acceleration, braking (sent when changed), current.
        static constexpr int setzer[3] = {phMotorSetVelocity, phMotorSetAcceleration, phMotorSetBraking};
        // One pair per setter, in the order of setzer and of the first three pins of a block; a
        // velocity of 150 is sent as 100.
        static constexpr long double grenzen[3][2] = {{-100, 100}, {24.51L, 6250}, {0, 100}};
        bool weiter = true;
        if (DOutPort) {
            auto& pins = DOutPort->PinListe;
            // The condition m + 3 < size admits complete blocks only. With 8 pins m takes 0 and 4,
            // the motors 0 and 1; pin 6 is then m = 4, k = 2, the braking of motor 1.
            for (size_t m = 0; weiter && m + 3 < pins.size(); m += 4) {
                const int motor = int(m / 4);
                for (size_t k = 0; weiter && k < 3; ++k)
                    if (pins[m + k]->getStatusChanged())
                        weiter = setzen(setzer[k], motor,
                                        double(TPin::Limit(pins[m + k]->GetStatus(), grenzen[k][0], grenzen[k][1])));
                // The fourth pin is an input and is read in every step, whether or not a setting
                // changed.
                weiter = weiter && lesenDouble(phMotorCurrent, motor, *pins[m + 3]);
            }
        }
        // From here on each port is reached only while `weiter` holds, so an error ends the step
        // without further calls to a board that does not answer.
        weiter = weiter && alle(DInPort, [&](int i, TPin& p) { return lesenInt(phMotorInputState, i, p, true); });
        weiter = weiter && alle(SensorPort, [&](int i, TPin& p) { return lesenInt(phMotorSensorValue, i, p); });
        if (weiter)
            alle(EncoderPort, [&](int i, TPin& p) { return lesenInt(phMotorEncoderPosition, i, p); });
        break;
    }
    }
}

void TPhidgets::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    // Written as decimal text, the form that phSeriennummer accepts when it is read back.
    f.writeString(s, QStringLiteral("SerialNo"), QString::number(BasisAdresse));
}

void TPhidgets::readFromIni(platform::IniFile& f, const QString& s)
{
    // A missing key, or text that is no serial number, leaves BasisAdresse unchanged and raises no
    // message, unlike in the dialog.
    if (f.valueExists(s, QStringLiteral("SerialNo")))
        phSeriennummer(f.readString(s, QStringLiteral("SerialNo"), QStringLiteral("0")), BasisAdresse);
    SetBasisAdresse();
}

void TPhidgets::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, Phidget21Bibliothek());
}
