#pragma once
// The user-defined line receiver ("User Interface"): any device that sends its readings as
// lines of text on a COM port, with the line settings the user chooses. A line ends at CR, LF
// or CR LF; its fields, split at a one-character separator, go to the channel pins in order
// (a pin without a field gets 0). A field that is no number is dropped and counted, its pin
// keeps its value. At the start DTR and RTS are set as the "Set DTR"/"Set RTS" rows say
// ("---" leaves the line as it is). The driver sends nothing.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/rahmensammler.h"
#include "drivers/serialdev/serialboard.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TUserInterface : public TEmpfaenger {
public:
    static constexpr int MaxKanaele = 100;
    static constexpr int ZeilenKapazitaet = 4096;
    static constexpr uint32_t StilleMs = 2000;
    enum Leitung : int32_t { Lassen = 0, Hoch = 1, Tief = 2 }; // "---", "HIGH", "LOW"

    TUserInterface();
    QString ClassName() const override { return QStringLiteral("TUserInterface"); }
    QString Praefix() override { return QStringLiteral("UI-"); }
    QString BiboName() override { return QStringLiteral("User Interface"); }
    QString Beschriftung() override { return QStringLiteral("COM"); }

    // The user's baud rate, data bits, parity and stop bits; lines left as they are.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // The separator and the two line options travel in options 8, 9 and 10 of the first pin;
    // the driver record, then Int COM index, baud rate, data bits, stop bits, parity.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // Pins "Kanal i" / "CHi", 1 .. 100 of them.
    void SetNumChannels(int n);
    // One line (without its end): its fields to the pins.
    void ParseData(const uint8_t* zeile, int anzahl);

    int32_t UserBaudrate = 6; // ordinals of TBaudRate, TDataBits, TStopBits, TParity
    int32_t UserDataBits = 4;
    int32_t UserStopBits = 0;
    int32_t UserParity = 0;
    int32_t UserChannels = 0;
    QString Separator = QStringLiteral("\\");
    int32_t DTROption = Lassen;
    int32_t RTSOption = Lassen;
    TSerialPort* UserPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    uint8_t separatorByte() const;

    TRahmenSammler fZeile;
    int32_t fKanalInt = 1; // the channel row while the dialog is open
    QStringList fLeitungen;
    bool fGenommen = false;
};
