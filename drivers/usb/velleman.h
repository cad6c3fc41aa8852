#pragma once
// The Velleman USB boards through their makers' libraries: the K8055 (five digital and two
// analog inputs, eight digital and two analog outputs, two counters; card address 0..3) and the
// K8061 (eight analog and digital inputs and outputs, one PWM output; card address 0..7, the
// whole card per call). A real board needs a library with the entries below, each with the
// parameter list written beside it, in the library folder.
//
// The libraries give no error codes. What a board that does not answer looks like, and what a
// library for it must do: the K8055 OpenDevice returns a negative number, the K8061 OpenDevice
// never returns the card's address; a read entry returns a negative number or leaves a value
// it was to fill outside its range. The driver then reports it once per run and keeps its
// inputs; no value is made up.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <array>
#include <cstdint>

// Slots of the K8055 binding, in the order they are looked up.
enum TK8055Eintrag : int {
    k8055OpenDevice,
    k8055CloseDevice,
    k8055ReadAllAnalog,
    k8055ReadAllDigital,
    k8055OutputAllAnalog,
    k8055WriteAllDigital,
    k8055ReadCounter,
    k8055ResetCounter,
    k8055SetCounterDebounceTime,
    k8055EintragAnzahl
};

namespace k8055 {
using OpenDevice = int32_t (*)(int32_t cardAddress);     // the address opened; negative: no board
using CloseDevice = void (*)();
using ReadAllAnalog = void (*)(int32_t* ch1, int32_t* ch2); // 0..255 each
using ReadAllDigital = int32_t (*)();                    // bit 0 = input 1
using OutputAllAnalog = void (*)(int32_t ch1, int32_t ch2);
using WriteAllDigital = void (*)(int32_t bits);          // bit 0 = output 1
using ReadCounter = int32_t (*)(int32_t counter);        // counter 1 or 2
using ResetCounter = void (*)(int32_t counter);
} // namespace k8055

// Slots of the K8061 binding.
enum TK8061Eintrag : int {
    k8061OpenDevice,
    k8061CloseDevices,
    k8061ReadAllAnalog,
    k8061ReadAllDigital,
    k8061OutputAllAnalog,
    k8061OutputAllDigital,
    k8061OutputPWM,
    k8061EintragAnzahl
};

namespace k8061 {
using OpenDevice = int32_t (*)();                          // the next card's address; negative: none
using CloseDevices = void (*)();
using ReadAllAnalog = void (*)(int32_t card, int32_t* values); // 8 values, 0..1023
using ReadAllDigital = int32_t (*)(int32_t card);          // bit 0 = input 1
using OutputAllAnalog = void (*)(int32_t card, int32_t* values); // 8 values, 0..255
using OutputAllDigital = void (*)(int32_t card, int32_t bits);
using OutputPWM = void (*)(int32_t card, int32_t value);   // 0..1023
} // namespace k8061

inline constexpr const char* K8055LibName = "libk8055d.so";
inline constexpr const char* K8061LibName = "libk8061.so";

// Loaded on first use and kept until the program ends.
platform::VendorLibrary& K8055Bibliothek();
bool LoadK8055Library();
// Loaded at each start and freed at each stop.
platform::VendorLibrary& K8061Bibliothek();
bool LoadK8061Library();
void UnloadK8061Library();

class TVellemanUsb;

// One port of a Velleman USB board; what it does is its row of the board's port table.
class TVellemanPort : public TIOPort {
public:
    struct Art;
    TVellemanPort(TVellemanUsb& treiber, const Art& art);
    QString ClassName() const override;
    void SimStart() override;
    void MachEsJetzt() override;
    void AusgabenVergessen() override;

    // The words last sent (0xFFFF: unknown, so the first step of a run sends), or for the
    // counter-reset port 1 while that pin was low.
    std::array<uint16_t, 8> Alt{};
    // The port's last read went unanswered.
    bool Fehlt = false;

private:
    TVellemanUsb& fTreiber;
    const Art& fArt;
};

// What both boards share: the binding, the card address row, the once-per-run reports.
class TVellemanUsb : public TIOInterface {
public:
    QString Beschriftung() override { return Name; }
    QString BiboName() override { return Name; }
    void getKonfigData() override;
    void setKonfigData() override;
    void SetBasisAdresse() override;
    void MachEsJetzt() override;
    void SimStop() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    virtual platform::VendorLibrary& Bibliothek() const = 0;
    // The board is open in this run: the ports' steps reach it.
    bool Offen() const { return fOffen; }
    // A read the board did not answer: the inputs keep their values, and the frame rests the
    // port that read (TIOInterface::AufrufFehlgeschlagen); the board's other ports keep their pace.
    void Lesefehler();
    void pause() { mySleep(fPause); }

    TBibliothekZeile BibliothekZeile;

protected:
    TVellemanUsb(const char* name, int hoechsteAdresse, double pauseMs);
    // The library bound; else its message (once per start) and false.
    bool Binden();
    void NichtGefunden();

    // Whether the board answers, said once per change (a line in the log and the board's
    // notice): it fails while a port's last read went unanswered, and answers again once
    // every port's read went through. A board that answers again may have been off meanwhile:
    // it gets every output the circuit holds.
    void ZustandPruefen();

    bool fOffen = false;
    bool fImSchritt = false;
    bool fAntwortetNicht = false;
    int fHoechsteAdresse;
    double fPause;
};

class TK8055 : public TVellemanUsb {
public:
    TK8055();
    QString Praefix() override { return QStringLiteral("UIO"); }
    platform::VendorLibrary& Bibliothek() const override { return K8055Bibliothek(); }
    void SimStart() override;
    void SimStop() override;
};

class TK8061 : public TVellemanUsb {
public:
    TK8061();
    QString Praefix() override { return QStringLiteral("K8061-"); }
    platform::VendorLibrary& Bibliothek() const override { return K8061Bibliothek(); }
    void SimStart() override;
    void SimStop() override;
};
