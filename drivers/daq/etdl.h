#pragma once
// The ETDL network I/O drivers: 8 digital inputs, 8 digital outputs or one analog input of a
// device reached by its IP address through the library "libetdl.so". One connection per device
// address serves every driver that names it, counted; the library is told to disconnect when the
// last ETDL driver of the program stops. One request of any ETDL driver runs at a time.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {
class VendorLibrary;
}

inline constexpr const char* EtdlLibName = "libetdl.so";
platform::VendorLibrary& EtdlBibliothek();
// Binds the library once; true while bound. A failure is tried again on the next call.
bool LoadEtdlLibrary();
void UnloadEtdlLibrary();

// The address as four decimal numbers, the most significant byte first.
QString EtdlAdressText(uint32_t ip);
// The address of a text: 0 when a dot is missing or a part is no decimal number; none (refused)
// when a part lies outside 0 .. 255.
std::optional<uint32_t> EtdlAdresse(const QString& text);

class TETDLInterface;

class TETDLPort : public TIOPort {
public:
    explicit TETDLPort(TETDLInterface& treiber) : fTreiber(treiber) {}
    QString ClassName() const override { return QStringLiteral("TETDLPort"); }
    void MachEsJetzt() override;
    // Sets the address from a text; false (address kept) when the text is refused.
    bool SetzeAdresse(const QString& text);

    QString IPString;
    int32_t RequestDelay = 0; // ms between two requests of this port
    uint64_t RequestTime = 0; // tick count of the last request
    bool Connected = false;
    int32_t ModulNo = 0;
    uint32_t DeviceIP = 0;

protected:
    // The port's own request; runs alone, after the request delay.
    virtual void Anfrage() = 0;
    TETDLInterface& fTreiber;
};

class TETDL_DINPort : public TETDLPort {
public:
    explicit TETDL_DINPort(TETDLInterface& t);
    QString ClassName() const override { return QStringLiteral("TETDL_DINPort"); }

protected:
    void Anfrage() override;
};

class TETDL_DOUTPort : public TETDLPort {
public:
    explicit TETDL_DOUTPort(TETDLInterface& t);
    QString ClassName() const override { return QStringLiteral("TETDL_DOUTPort"); }
    void SimStart() override;
    void AusgabenVergessen() override { WertUnbekannt = true; }

    uint8_t PortStatusAlt = 0;
    bool WertUnbekannt = true; // the device's outputs are unknown until the first write of a run

protected:
    void Anfrage() override;
};

class TETDL_AINPort : public TETDLPort {
public:
    explicit TETDL_AINPort(TETDLInterface& t);
    QString ClassName() const override { return QStringLiteral("TETDL_AINPort"); }

    void SimStart() override;

    uint8_t ModulType = 0;
    uint8_t ModulChannel = 0;
    // Reads that failed in a row; failing for StaleMs (and at least twice) is reported.
    static constexpr uint64_t StaleMs = 2000;
    int32_t Fehlschlaege = 0;

protected:
    void Anfrage() override;

private:
    uint64_t fLetzterWert = 0; // tick of the last good read (or of the first failure)
};

class TETDLInterface : public TIOInterface {
public:
    TETDLInterface();
    ~TETDLInterface() override;
    QString Praefix() override { return QStringLiteral("ETDL"); }
    QString Beschriftung() override
    {
        QString b = BiboName();
        return b.replace(u'\r', u' ');
    }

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
    // A request failed: the inputs keep their values; said once a run; the frame paces the next step.
    void Anfragefehler(const char* eintrag, int code, bool ausgang = false);
    // Connections the program holds (for tests and the log).
    static int Verbindungen();

    TETDLPort* ThePort = nullptr;
    bool Connected = false;
    bool Fehler = false;
    TBibliothekZeile BibliothekZeile;

protected:
    void setzePort(std::unique_ptr<TETDLPort> port);

private:
    void trennen();
    // The address's refusal, with the text and the kept address.
    void adresseAbgelehnt(const QString& text);
    uint32_t fVerbundenMit = 0;
};

class TETDL_ReadDI : public TETDLInterface {
public:
    TETDL_ReadDI();
    QString BiboName() override { return QStringLiteral("ETDL\rRead DI"); }
};

class TETDL_WriteDO : public TETDLInterface {
public:
    TETDL_WriteDO();
    QString BiboName() override { return QStringLiteral("ETDL\rWrite DO"); }
};

class TETDL_ReadAI : public TETDLInterface {
public:
    TETDL_ReadAI();
    QString BiboName() override { return QStringLiteral("ETDL\rRead AIN"); }
};
