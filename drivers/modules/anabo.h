#pragma once
// The maker's USB analogue-input module (model word Anabo) on its virtual COM port: ten 12-bit
// channels, asked for with "D" and answered with a 39-character line of ten hexadecimal fields.
// A module is found by asking for its serial number ("S", 24 characters) and key ("K", 12
// characters); the key is kept, not judged. The search asks USB serial adapters only (sysfs says
// so), never a built-in UART or a port that is open, and COM numbers 1 .. 39.

#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

class TEditComboProp;

// A module found by a search: its serial number and COM number.
struct TAnaboFund {
    QString SerialNo;
    int Com = 0;
};

// The ten channel words of a data line: exactly 39 characters up to the first NUL, CR or LF of
// the block, ten fields separated by ";", each of hexadecimal digits only (an empty field keeps
// its channel: -1). False for a line that fails.
bool AnaboDatenzeile(QByteArrayView block, std::array<int32_t, 10>& werte);

class TADC_Anabo_AInPort : public TSerialPort {
public:
    TADC_Anabo_AInPort();
    QString ClassName() const override { return QStringLiteral("TADC_Anabo_AInPort"); }
    // "D" when none is pending, the line once 41 bytes are there; a line that fails is dropped
    // and asked for again, an answer that does not come within 2000 ms too.
    void MachEsJetzt() override;
    void Wiederverbunden() override { RequestPending = false; }

    bool Aktiv = false; // the module answered its identity at the run start
    bool RequestPending = false;
    static constexpr uint32_t AntwortFristMs = 2000; // a "D" without its line is given up
    int32_t RequestDelay = 0;
    TPin* SyncPin = nullptr;
    QString DataString;
    int32_t Verworfen = 0; // lines dropped or answers given up
    // The driver, whose answer state the lines feed (resource line, count, log).
    TSerialInterface* Geraet = nullptr;

private:
    TStaleAnswer fFrist{AntwortFristMs};
};

class TADC_Anabo : public TSerialInterface {
public:
    // COM numbers the search asks.
    static constexpr int LetzterPort = 39;

    TADC_Anabo();
    QString ClassName() const override { return QStringLiteral("TADC_Anabo"); }
    QString Praefix() override { return QStringLiteral("Anabo"); }
    QString BiboName() override { return QStringLiteral("USB-ADC-Anabo"); }
    QString Beschriftung() override { return QStringLiteral("USB-ADC-Anabo"); }
    // 115200 baud, 8N1.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // Looks for the preferred module from the chosen COM number on, then from COM 1; asks the
    // module on the port for its identity and polls it only when it answers.
    void SimStart() override;
    void SimStop() override;
    // The request delay on the performance counter, then the port with the serial recovery.
    void MachEsJetzt() override;
    void getResources() override;
    // The driver record with the COM index as a raw byte, RequestDelay, PreferedSerialNo.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // The first module from COM StartPort to 39 that answers with a serial number and a key (and,
    // when aSerialNo is not empty, has that serial number, in any case); 0 when none. Found
    // without aSerialNo, it joins the list of found modules.
    int FindDevicePort(int StartPort, const QString& aSerialNo);
    // Whether the search may ask COM n: a USB serial adapter (sysfs of the port table's roots)
    // whose port is not open in this program (another program's open port does not open).
    static bool Erfragbar(int com);
    // Asks the module on an open port for "S" and "K"; true when both came whole.
    static bool Kennung(TCate& c, QString& serialNo, QString& keyNo);
    // The modules found by the last search, shared by every Anabo driver.
    static QList<TAnaboFund>& Gefunden();

    TADC_Anabo_AInPort* AINPort;
    int64_t RequestTime = 0;
    QString PreferedSerialNo;
    QString SerialNo, KeyNo;

private:
    TEditComboProp* fSerienZeile = nullptr;
};
