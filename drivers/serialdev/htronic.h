#pragma once
// H-Tronic's analog modules on a COM port: the USB eight-channel module (10-bit inputs, asked
// with "s9") and the Bluetooth modules (12-bit inputs asked with "c09", eight outputs set with
// "c19", the HB628's watchdog "c101"/"c100"); the Bluetooth models are rows of one table. A
// Bluetooth module is a /dev/rfcommN bound outside the program and named in the COM table.
//
// One request is out at a time; what waits in the port before it is dropped and counted, so bytes
// of an earlier answer never start the next one. An answer is its length and nothing more: bytes
// behind it make it none (dropped and counted). The USB module is asked again when an answer
// stays short for 2000 ms; a Bluetooth module that stays silent for 5000 ms is started afresh
// (its watchdog and outputs go out again). After a request is given up or its answer refused, the
// line must be quiet for that time before the next request (the frame's Ruhe).

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/rahmensammler.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <span>

// The channel values of a 17-byte answer: (byte 2k AND maske) × 256 + byte 2k+1; byte 17 is not
// used. Mask 0x03 for the USB module (10 bits), 0x0F for the Bluetooth modules (12 bits).
std::array<uint16_t, 8> HTronicKanaele(const uint8_t* antwort, uint8_t maske);

class THTronic_USB_Modul : public TSerialBoard {
public:
    static constexpr int AntwortLaenge = 17;
    static constexpr uint32_t AntwortFristMs = 2000;

    THTronic_USB_Modul();
    QString ClassName() const override { return QStringLiteral("THTronic_USB_Modul"); }
    QString Praefix() override { return QStringLiteral("HTR"); }
    QString BiboName() override { return QStringLiteral("H-TRONIC USB"); }
    QString Beschriftung() override { return QStringLiteral("H-TRONIC USB"); }
    // 115200 baud, 8N1.
    void setComParams() override;

    bool Requested() const { return fRequested; }

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TSerialPort* fAnalog;
    TRahmenSammler fDaten;
    TStaleAnswer fFrist{AntwortFristMs};
    bool fRequested = false;
};

struct THTronicBTArt {
    const char* Klasse;
    const char* Name; // also BiboName
    const char* Praefix;
    const char* Beschriftung;
    bool Ausgaenge; // the digital output port
    bool Watchdog;  // the "Watchdog [3s]" row, its Boolean in the record, its frame at every start
};
std::span<const THTronicBTArt> HTronicBTArten();

class THTronic_BT_Modul : public TSerialBoard {
public:
    static constexpr uint32_t AntwortFristMs = 5000;
    static constexpr int AnalogLaenge = 17;
    static constexpr int QuittungLaenge = 6;

    explicit THTronic_BT_Modul(const THTronicBTArt& art = HTronicBTArten()[0]);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override { return QString::fromLatin1(fArt.Name); }
    QString Beschriftung() override { return QString::fromLatin1(fArt.Beschriftung); }
    const THTronicBTArt& Art() const { return fArt; }

    // 9600 baud, 8N1, lines left as the link has them.
    void setComParams() override;
    void getKonfigData() override;
    // The frame's record, then with the watchdog Bool WillsteWatchdog.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    bool WillsteWatchdog = false;
    TSerialPort* AnalogPort = nullptr;
    TSerialPort* DigitalPort = nullptr; // none on the HB627
    // Restarts after a silence (each sends the watchdog and the outputs again).
    int32_t Neustarts = 0;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    enum class Anfrage : uint8_t { Keine, Analog, Ausgabe, Watchdog };
    void sende(TCate& c, const uint8_t* bytes, int n, Anfrage a, int laenge, uint64_t jetzt);

    const THTronicBTArt& fArt;
    TRahmenSammler fDaten;
    TStaleAnswer fFrist{AntwortFristMs};
    TChangeGate<uint8_t> fGesendet;
    Anfrage fAnfrage = Anfrage::Keine;
    bool fWatchdogFaellig = false;
};
