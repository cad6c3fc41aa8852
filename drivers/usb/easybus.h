#pragma once
// EasyBus modules through the interface library "libb32e.so": each falling edge of the trigger
// pin asks for one bus transaction (address, function code and three values), which runs on a
// worker because the library call blocks until the bus answers. The started drivers pass a
// token round, so one transaction is on the bus at a time. The ring counts its users: the bus is
// opened by the first and closed by the last, after its worker has been joined.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "hardware/treiberarbeiter.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <cstdint>
#include <memory>

enum TEasyBusEintrag : int { ebOpenCom, ebCloseCom, ebTransmit, ebGetType, ebGetUnit, easyBusEintragAnzahl };

namespace easybus {
using OpenCom = int32_t (*)(int32_t port, int32_t baud, int32_t converter);
using CloseCom = int32_t (*)();
using Transmit = int32_t (*)(int32_t address, int32_t function, int32_t* priority, double* value, int32_t* integer);
inline constexpr int32_t Baud = 4800;
inline constexpr int32_t MaxFunktion = 512;
} // namespace easybus

inline constexpr const char* EasyBusLibName = "libb32e.so";

platform::VendorLibrary& EasyBusBibliothek();
bool LoadEasyBusLibrary();

// One transaction on a thread of its own. Its values are the worker's until it is done.
class TTransmitThread {
public:
    TTransmitThread(int32_t adresse, int32_t funktion, int32_t prio, double wert, int32_t ganz);
    bool fertig() const { return fArbeiter.fertig(); }

    const int32_t EsyAdresse;
    const int32_t EsyFunction;
    int32_t EsyInteger; // the priority value
    double EsyDouble;
    int32_t EsyLongInt;
    int32_t Ergebnis = 0; // the library's result, 0 for success

private:
    void Execute();

    TTreiberArbeiter fArbeiter; // last: joined first when the transaction is dropped
};

class TEasyBusOutPort : public TIOPort {
public:
    TEasyBusOutPort();
    QString ClassName() const override { return QStringLiteral("TEasyBusOutPort"); }
};

class TEasyBusInPort : public TIOPort {
public:
    TEasyBusInPort();
    QString ClassName() const override { return QStringLiteral("TEasyBusInPort"); }
};

class TEasyBus : public TIOInterface {
public:
    TEasyBus();
    ~TEasyBus() override;
    QString Praefix() override { return QStringLiteral("EsyB-"); }
    QString BiboName() override { return QStringLiteral("EasyBus"); }
    QString Beschriftung() override { return QStringLiteral("EasyBus"); }
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    void getKonfigData() override;
    void setKonfigData() override;
    void SimPrepare() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    // The driver's place in the ring, and whether it holds the token now.
    bool HatToken() const;
    static int RingGroesse();

    std::unique_ptr<TTransmitThread> TransmitThread;
    TEasyBusOutPort* OutPort = nullptr;
    TEasyBusInPort* InPort = nullptr;
    int32_t ConverterType = 8;
    int32_t ComPortNo = 0;
    int32_t FunctionCode = 0;
    bool Triggered = false;
    // Transactions that came back with an error result in this run: the values stay.
    bool Fehler = false;
    int32_t FehlerCode = 0;
    uint32_t FehlerAnzahl = 0;
    TBibliothekZeile BibliothekZeile;

private:
    void TokenWeiter();
    bool fImRing = false;
    bool fGemeldet = false;
};
