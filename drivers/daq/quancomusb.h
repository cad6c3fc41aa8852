#pragma once
// The Quancom USB modules with eight relays or eight opto-isolated inputs, through the QLIB
// library. The module type decides the pins and is kept in the project with the card number.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <cstdint>

enum TQuancomDeviceType : int32_t { qdUSBREL8, qdUSBREL8LC, qdUSBOPTO8, qdUSBOPTO8LC };

class TQuancom_USBREL8;

class TQuancom_USBREL8_DOutPort : public TIOPort {
public:
    explicit TQuancom_USBREL8_DOutPort(TQuancom_USBREL8& treiber);
    QString ClassName() const override { return QStringLiteral("TQuancom_USBREL8_DOutPort"); }
    void MachEsJetzt() override;
    void reset() override;
    void SimStart() override;
    void AusgabenVergessen() override { PortStatusAlt = -1; }
    void SetDeviceType(TQuancomDeviceType typ);

    TQuancomDeviceType DevType = qdUSBREL8;
    uint32_t CardHandle = 0;
    // The relay byte last written; -1 while the module's relays are unknown (every start), so
    // the first step sends the circuit's state whatever it is.
    int32_t PortStatusAlt = -1;

private:
    TQuancom_USBREL8& fTreiber;
};

class TQuancom_USBREL8 : public TIOInterface {
public:
    // The card type numbers the library opens the modules by, in the order of the types.
    static constexpr uint32_t DeviceID[4] = {64, 67, 65, 68};

    TQuancom_USBREL8();
    QString Praefix() override { return QStringLiteral("QCOM"); }
    QString BiboName() override { return QStringLiteral("Quancom"); }
    QString Beschriftung() override { return QStringLiteral("Quancom"); }

    void SimStart() override;
    void SimStop() override;
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    bool CheckDLL();
    void SetDeviceType(TQuancomDeviceType typ);
    TQuancomDeviceType DeviceType() const { return fDeviceType; }
    // The library reported a failed call in this run: inputs keep their values; said once a run;
    // the frame paces the next step.
    void Bibliotheksfehler(const QString& fehler, const char* eintrag);

    TQuancom_USBREL8_DOutPort* ThePort;
    uint32_t CardHandle = 0;
    int32_t TypeInt = 0;
    QStringList CardStrings;
    QStringList TypeStrings;
    TBibliothekZeile BibliothekZeile;
    bool LibFehler = false;

private:
    TQuancomDeviceType fDeviceType = qdUSBREL8;
    bool fGemeldet = false; // one message a run
};
