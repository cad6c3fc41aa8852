#pragma once
// ELV's USB modules behind an FTDI chip: UIO88 (8 digital outputs, 8 digital inputs), UAD8 (8
// analog inputs) and UDA7 (8 analog outputs). All three speak one frame: STX 02, a command byte,
// data in which 02, 03 and 05 are sent as 05 and the byte plus 10, ETX 03. The UAD8 and UDA7
// reach D2XX through an eight-entry binding of their own, the UIO88 through one of eleven entries
// (the maker ships it as "UIO88.DLL", which here is the same libftd2xx.so); each binding has its
// own handle and flag beside the full one of the FTDI transport.

#include "drivers/serial/driverhelpers.h"
#include "drivers/usb/ftdi.h"
#include "hardware/geraetesuche.h"

#include <QStringList>
#include <array>
#include <cstdint>

// The eight-entry binding.
enum TFtdiBasisEintrag : int {
    fbOpen,
    fbClose,
    fbSetBaudRate,
    fbSetDataCharacteristics,
    fbWrite,
    fbRead,
    fbGetQueueStatus,
    fbListDevices,
    ftdiBasisEintragAnzahl
};
platform::VendorLibrary& FtdiBasicBibliothek();
bool LoadFtdiBasicLibrary();
bool FtdiBasicLoaded();

// The UIO88 binding: FT_ListDevices stands in two slots (count and by-index forms).
enum TUio88Eintrag : int {
    uioOpenEx,
    uioClose,
    uioSetBaudRate,
    uioSetDataCharacteristics,
    uioSetFlowControl,
    uioSetTimeouts,
    uioWrite,
    uioRead,
    uioPurge,
    uioListDevices,
    uioListDevicesByIndex,
    uioSetChars,
    uio88EintragAnzahl
};
platform::VendorLibrary& Uio88Bibliothek();
bool LoadUio88Library();

// The frame codec.
namespace elvrahmen {
inline constexpr uint8_t STX = 0x02, ETX = 0x03, ESC = 0x05;
// Longest frame: STX, command, every data byte stuffed, ETX.
inline constexpr int MaxRahmen(int daten) { return 3 + 2 * daten; }
// Writes the frame into out (room for MaxRahmen(n)); returns its length.
int kodieren(uint8_t kommando, const uint8_t* daten, int n, uint8_t* out);
// The data of a whole frame (STX ... ETX) with this command; -1 when the frame is broken (no
// STX or ETX, another command, a raw 02 or 03 inside, more data than `max`). An escape followed
// by a byte that stands for nothing gives 0, as the modules send it.
int dekodieren(const uint8_t* rahmen, int n, uint8_t kommando, uint8_t* daten, int max);
} // namespace elvrahmen

// What the three drivers share: the chosen module (BasisAdresse, 1-based; 0 "Kein"), the device
// row, opening it with its line settings, and losing and finding it again during a run.
class TElvGeraet : public TIOInterface {
public:
    ftdi::Handle DeviceHandle = nullptr;
};

class TElvUsbModul : public TFtdiLauf<TElvGeraet> {
public:
    // The answer a request waits for at most.
    static constexpr uint64_t AntwortFristMs = 500;

    TElvUsbModul();
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    // The library is there; shows the driver-required message with the driver's name otherwise.
    bool CheckDLL();
    bool istOffen() const { return DeviceHandle != nullptr; }

    QStringList DevStrings; // the device row's entries, built when the dialog first opens
    TBibliothekZeile BibliothekZeile;

protected:
    virtual platform::VendorLibrary& Bibliothek() = 0;
    // The device row's entries after "Kein".
    virtual QStringList Geraete() = 0;
    bool BibliothekDa() override { return CheckDLL(); }
    void Schliessen() override;

    // False (and the module lost) when the write failed.
    bool senden(const uint8_t* daten, int n);
    // Bytes read (up to max), or -1 when the read failed.
    int lesen(uint8_t* puffer, int max);

    ftdi::Write fWrite = nullptr;
    ftdi::Read fRead = nullptr;
    ftdi::Close fClose = nullptr;
};

// UAD8 and UDA7: the module is the BasisAdresse-th device with the description, opened by its
// D2XX index through the eight-entry binding; the device row numbers by overall position.
class TElvBasisModul : public TElvUsbModul {
public:
    TElvBasisModul(const char* beschreibung, uint32_t baud);

protected:
    platform::VendorLibrary& Bibliothek() override { return FtdiBasicBibliothek(); }
    QStringList Geraete() override;
    bool Oeffnen() override;
    // The D2XX descriptions of the connected devices.
    QStringList Liste();

    const char* fBeschreibung;
    uint32_t fBaud;
};

class TUIO88DOutPort : public TIOPort {
public:
    TUIO88DOutPort();
    QString ClassName() const override { return QStringLiteral("TUIO88DOutPort"); }
};

class TUIO88DInPort : public TIOPort {
public:
    TUIO88DInPort();
    QString ClassName() const override { return QStringLiteral("TUIO88DInPort"); }
};

class TUIO88 : public TElvUsbModul {
public:
    // Between two exchanges with the module.
    static constexpr uint32_t PauseMs = 10;

    TUIO88();
    QString Praefix() override { return QStringLiteral("UIO88-"); }
    QString BiboName() override { return QStringLiteral("ELV-UIO88"); }
    QString Beschriftung() override { return QStringLiteral("ELV-UIO88"); }
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    // Back from an outage: the outputs go out again at the next output turn.
    void AusgabenVergessen() override { Status_Alt = -1; }

    // The serial numbers of the connected UIO88 modules, in D2XX order.
    QStringList GetSerialNumbers();

    QString Prefered_SerialNo;
    TUIO88DOutPort* OutPort;
    TUIO88DInPort* InPort;
    bool DPortAktiv = false; // the last exchange served the outputs: the inputs go next
    int32_t Status_Alt = -1; // the byte last sent; -1 unknown, so a run's first step sends
    bool ErwartetWerte = false;
    QByteArray Daten;

protected:
    platform::VendorLibrary& Bibliothek() override { return Uio88Bibliothek(); }
    QStringList Geraete() override;
    bool Oeffnen() override;
    void Anfangen() override;
    void Schritt() override;

private:
    // Sends the output byte when it changed; true when it went out.
    bool ausgeben();
    // Asks for the inputs (`nochmal`: the question given up, again); true when it went out.
    bool einlesen(uint64_t jetzt, bool nochmal);
    // Takes the reply bytes waiting; false when the read failed (the module is lost).
    bool empfangen(uint64_t jetzt);
    // The inputs' question, the module's only one. Its reply is a frame with its own start, end
    // and command: whichever ask it answers, it is a reading of the inputs, and the module answers
    // in order, so the first reply is the newest there is. A question given up is asked again
    // until answered (for at most SpaetMs), and an answer ends it at once (TNachfrage::Benannt):
    // a lost reply costs one stale time.
    static constexpr uint32_t SpaetMs = 2 * ftdi::AufgabeMs;
    TNachfrage fNachfrage{uint32_t(AntwortFristMs), SpaetMs}; // Benannt, set by the constructor
    uint64_t fTakt = 0; // when the next exchange may start
};

class TUAD8AINPort : public TIOPort {
public:
    TUAD8AINPort();
    QString ClassName() const override { return QStringLiteral("TUAD8AINPort"); }
};

class TUAD8 : public TElvBasisModul {
public:
    // A reply carries no channel: a channel unanswered for AntwortFristMs is asked again until
    // answered, and the next waits until the replies of every ask came or SpaetMs passed, so a
    // reply up to SpaetMs late lands on its own channel.
    static constexpr uint32_t SpaetMs = 6 * ftdi::AufgabeMs;

    TUAD8();
    QString Praefix() override { return QStringLiteral("UAD8-"); }
    QString BiboName() override { return QStringLiteral("ELV-UAD 8"); }
    QString Beschriftung() override { return QStringLiteral("ELV-UAD 8"); }

    TUAD8AINPort* AnalogPort;
    bool Requested = false;
    QByteArray Daten;
    uint8_t AktKanal = 1;

protected:
    void Anfangen() override;
    void Schritt() override;

private:
    void request(uint64_t jetzt, bool nochmal);
    void receive(uint64_t jetzt);
    void weiter();
    TNachfrage fNachfrage{uint32_t(AntwortFristMs), SpaetMs};
};

class TUDA7AOutPort : public TIOPort {
public:
    TUDA7AOutPort();
    QString ClassName() const override { return QStringLiteral("TUDA7AOutPort"); }
};

class TUDA7 : public TElvBasisModul {
public:
    TUDA7();
    QString Praefix() override { return QStringLiteral("UDA7-"); }
    QString BiboName() override { return QStringLiteral("ELV-UDA 7"); }
    QString Beschriftung() override { return QStringLiteral("ELV-UDA 7"); }

    // The value byte of a pin value: 0 .. 2.55 V in steps of 10 mV, rounded half to even.
    static uint8_t Wert(long double v);

    TUDA7AOutPort* AnalogPort;
    uint8_t AktKanal = 1;

protected:
    void Anfangen() override;
    void Schritt() override;

private:
    // The value last sent per channel; NaN after a start, so every channel goes out once.
    std::array<long double, 8> fGesendet{};
    TAuffrischung fAuffrischung; // outputs that hold go out again now and then
};
