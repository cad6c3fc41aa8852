#pragma once
// Boards on an EZ-USB controller, reached by vendor control transfers over libusb
// (platform/usblink.h): the SERAI 8/12 USB (8 analog inputs of 12 bits, 5 digital inputs on
// ports A and B, port C as 8 inputs or 8 outputs), whose program the driver downloads into the
// controller's RAM at every start; and the CompuLAB USB, whose USB requests are not known here:
// it is kept (record, pins and settings) but not driven.
//
// Every request is vendor request 0xA0 with the controller's RAM or register address as its
// value: the board's program writes its readings to RAM, and port C is written through RAM too.
// Which USB devices are SERAI boards is a list of vendor/product ids in the settings
// (SeraiUsbIds); board n is the n-th of them in bus order.

#include "hardware/geraetesuche.h"
#include "hardware/nichtunterstuetzt.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class UsbLink;
}

// The file and key of the SERAI boards' id list ("Settings\EZUSB.INI", [SERAI] "Geraete"), and
// the list used while the key is missing (the EZ-USB controller before its program runs).
inline constexpr const char* SeraiIdVorgabe = "0547:2131";
QString SeraiIdDatei();
std::vector<std::pair<uint16_t, uint16_t>> SeraiUsbIds();

// The controller's program memory as far as the board's program reaches.
inline constexpr int EzUsbAbbildGroesse = 401;
using TEzUsbAbbild = std::array<uint8_t, EzUsbAbbildGroesse>;

// Reads Intel HEX records (data records, then an end record) into `abbild`: every record is
// checked for form, checksum, type and that its bytes lie inside the image. `laenge` is one past
// the highest byte written. False with the reason (in the current language) for the first bad
// record; the image is then incomplete and must not be sent.
bool EzUsbProgrammLesen(const QStringList& records, TEzUsbAbbild& abbild, int& laenge, QString& fehler);

class TSerai812_USB : public TIOInterface {
public:
    TSerai812_USB();
    ~TSerai812_USB() override;
    QString Praefix() override { return QStringLiteral("SER"); }
    QString BiboName() override { return QStringLiteral("SERAI 8/12 USB"); }
    QString Beschriftung() override { return QStringLiteral("SERAI 8/12 USB"); }
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    // Port C as outputs (true) or inputs; sets the pins' direction, the program records that
    // depend on it and the output count.
    void SetPortCAusgang(bool ausgang);
    bool fPortCalsAusgang = false;
    int32_t DirCint = 0;
    // The board's program, twelve Intel HEX records.
    QStringList Programmierung;
    // Port C byte last written; -1: none yet in this run.
    int32_t PortStatusAlt = -1;
    // The board is open and answering in this run.
    bool Offen() const { return fLink != nullptr; }

private:
    bool oeffnen();
    bool lesen(uint16_t adresse, uint8_t* puffer, int anzahl);
    bool schreiben(uint16_t adresse, const uint8_t* daten, int anzahl);
    void verloren();

    std::unique_ptr<platform::UsbLink> fLink;
    TIOPort* fAnalog = nullptr;
    TIOPort* fPortA = nullptr;
    TIOPort* fPortB = nullptr;
    TIOPort* fPortC = nullptr;
    uint64_t fAltZeit = 0;
    bool fHatZeit = false;
    TGeraeteSuche fSuche;
    std::vector<std::pair<uint16_t, uint16_t>> fIds; // the board ids, read at the start
};

// Kept, not driven (its USB requests are not known): loads and saves its record, keeps its pins
// and settings, says at a start that it is not supported and stays inactive.
class TCompulab_USB : public TNichtUnterstuetzt {
public:
    TCompulab_USB();
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    bool AD0bis3 = false;
    bool AD4bis7 = false;
    int32_t Mode1Int = 0;
    int32_t Mode2Int = 0;

protected:
    void DatenSchreiben(TWriter& w) override;
    void DatenLesen(TReader& r) override;
    void Zeilen(TPropSheet& s) override;
    void Uebernehmen() override;
};
