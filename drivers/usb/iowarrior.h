#pragma once
// Code Mercenaries' IO-Warrior USB controllers through the maker's iowkit library: the binding,
// and one driver whose rows are the models (24/40, 56, the 100's digital ports) and the special
// functions of the 100 (analog in, analog out, PWM, I²C write and read). Reports go on numbered
// pipes; every read is non-blocking, so no step waits on the device. The library opens the
// connected controllers at the first start (creating a driver touches no device) and closes
// them when it is freed at the program's end.

#include "drivers/serial/driverhelpers.h"
#include "hardware/geraetesuche.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <array>
#include <cstdint>

// Slots of the binding: the entries the drivers call.
enum TIowEintrag : int {
    iowOpenDevice,
    iowCloseDevice,
    iowWrite,
    iowReadNonBlocking,
    iowGetNumDevs,
    iowGetDeviceHandle,
    iowGetProductId,
    iowSetTimeout,
    iowEintragAnzahl
};

namespace iowkit {
using Handle = void*;
using OpenDevice = Handle (*)();
using CloseDevice = void (*)(Handle);
using GetNumDevs = unsigned long (*)();
using GetDeviceHandle = Handle (*)(unsigned long number);
using GetProductId = unsigned long (*)(Handle);
using SetTimeout = int (*)(Handle, unsigned long ms);
// Bytes written / read; 0 for a read when no report is waiting.
using Transfer = unsigned long (*)(Handle, unsigned long pipe, char* buffer, unsigned long length);
inline constexpr int ReportSize = 64;
} // namespace iowkit

inline constexpr const char* IowKitLibName = "libiowkit.so";

platform::VendorLibrary& IowKitBibliothek();
bool LoadIowKitLibrary();
bool IowKitLoaded();
// Closes the controllers and frees the library (the main window frees every binding at its end).
void UnloadIowKitLibrary();

// What a row of the family drives.
enum class TWarriorArt : uint8_t { Dio24, Dio56, Dio100, Adc, Dac, Pwm, WriteI2C, ReadI2C };

struct TWarriorModell {
    TWarriorArt Art;
    const char* Name;
    int WritePorts, ReadPorts; // digital ports (0 for the special functions)
};

// Eight digital pins of one port; designation c names it "Port c (Read)" or "(Write)".
class TWarriorDIOPort : public TIOPort {
public:
    TWarriorDIOPort(const QString& c, bool lesen);
    QString ClassName() const override { return QStringLiteral("TWarriorDIOPort"); }
    // Every pin the controller brings out is one line both ways (written high, it reads what
    // drives it): a read port's pins are the lines, a write port's write the same lines.
    bool RichtungWaehlbar(const TPin& p) const override { return p.Direction == pdInput && p.KurzName != QLatin1String("na"); }
};

// A special function's port: pins from a table.
class TWarriorSpezialPort : public TIOPort {
public:
    TWarriorSpezialPort(TWarriorArt art);
    QString ClassName() const override { return fKlasse; }

private:
    QString fKlasse;
};

class TWarrior : public TIOInterface {
public:
    explicit TWarrior(const TWarriorModell& M);
    TWarrior();
    QString Praefix() override { return QStringLiteral("IOW-"); }
    QString BiboName() override { return Name; }
    QString Beschriftung() override { return Name; }
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    bool CheckDLL();
    void getKonfigData() override;
    void setKonfigData() override;
    void readFromStream(TReader& r) override;
    // "Name", and "Device": the chosen controller as four hex digits.
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void SimStart() override;
    void MachEsJetzt() override;

    // The controller is read and written at most every TaktMs: the pass comes far more often,
    // and each exchange is a call into the library.
    static constexpr uint64_t TaktMs = 10;

    const TWarriorModell& Modell() const { return fModell; }
    iowkit::Handle HDevice = nullptr;
    uint16_t ProductID = 0;
    bool First = true;
    int64_t Altstatus = -1;
    QStringList DevStrings;
    TBibliothekZeile BibliothekZeile;
    // The last report written on pipe 1 (DAC, PWM); id 0 after start so the first step writes.
    std::array<uint8_t, iowkit::ReportSize> Recent{};

private:
    bool bedient() const;             // the product id is one this row serves
    bool holen();                     // device handle and product id for BasisAdresse
    bool schreiben(unsigned long pipe, uint8_t* report, unsigned long laenge);
    unsigned long lesen(unsigned long pipe, uint8_t* report, unsigned long laenge);
    void verloren();
    void sonderfunktionEinrichten(); // the set-up reports of the special functions
    bool fallendeFlanke(TPin& clock);
    void schrittDio();
    void schrittAdc();
    void schrittDacPwm();
    void schrittI2C();
    void i2cAntwort();

    const TWarriorModell& fModell;
    uint32_t fOeffnung = 0;           // the library's opening the handle belongs to
    TGeraeteSuche fSuche;
    TAuffrischung fAuffrischung; // outputs that hold go out again now and then
    bool fAusfall = false;       // lost, and no write has gone through since
    bool fI2CWartet = false;          // an I²C transfer waits for its answer report
    uint64_t fI2CZeit = 0;
    uint64_t fTakt = 0;               // when the next exchange with the controller is due
};

// The rows, in the order of the classes below (row 0 is TWarrior).
extern const TWarriorModell WarriorModelle[8];

template <int Zeile>
class TWarriorZeile : public TWarrior {
public:
    TWarriorZeile() : TWarrior(WarriorModelle[Zeile]) {}
};
using TWarrior56 = TWarriorZeile<1>;
using TWarrior100 = TWarriorZeile<2>;
using TWarrior100_adc = TWarriorZeile<3>;
using TWarrior100_dac = TWarriorZeile<4>;
using TWarrior100_pwm = TWarriorZeile<5>;
using TWarrior100_writeI2C = TWarriorZeile<6>;
using TWarrior100_readI2C = TWarriorZeile<7>;
