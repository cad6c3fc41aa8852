#pragma once
// The Relvo9 module: nine digital outputs written through the module's own library
// ("librelvo9.so", found like every vendor library), which offers three entries under the names of
// the CH341 programming interface. The outputs go out when they change; every result is checked,
// a failed open or write is reported once per run and the module is opened again at most every
// 2000 ms, its outputs written anew once it is back.

#include "drivers/modules/bibliotheksmodul.h"
#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <cstdint>

enum TRelvo9Eintrag : int { relvo9OpenDevice, relvo9CloseDevice, relvo9SetOutput, relvo9EintragAnzahl };

namespace relvo9 {
using Geraet = int32_t (*)(uint32_t index);
using SetOutput = int32_t (*)(uint32_t index, uint32_t enable, uint32_t direction, uint32_t data);
} // namespace relvo9

inline constexpr const char* Relvo9LibName = "librelvo9.so";
platform::VendorLibrary& Relvo9Bibliothek();
// Binds the library once; true while bound. A failure is tried again on the next call.
bool LoadRelvo9Library();

// The data word of the port word (pin k = bit k): the module's own bit of each pin.
uint32_t Relvo9Datenwort(uint32_t portWort);

class TRelvo9Port : public TIOPort {
public:
    TRelvo9Port();
    QString ClassName() const override { return QStringLiteral("TRelvo9Port"); }

    uint32_t StatusAlt = 0; // the port word last written
    bool Schreiben = false; // the next step writes whatever the word is (run start, reopen)
};

class TRelvo9 : public TIOInterface {
public:
    TRelvo9();
    QString ClassName() const override { return QStringLiteral("TRelvo9"); }
    QString Praefix() override { return QStringLiteral("Relvo9-"); }
    QString BiboName() override { return QStringLiteral("Relvo9"); }
    QString Beschriftung() override { return QStringLiteral("Relvo9"); }

    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SetBasisAdresse() override;
    void SimStart() override;
    void SimStop() override;
    // The outputs when they differ from those last written, then a 1 ms pause.
    void MachEsJetzt() override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
    // "Name", and "Device": the device index as 4 hexadecimal digits.
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void getResources() override;

    TRelvo9Port* OutPort;
    TBibliotheksModul fModul;
    int32_t Fehler = 0;
    TBibliothekZeile BibliothekZeile;

private:
    bool oeffnen();
    void ausfall();
    bool fLaeuft = false;
};
