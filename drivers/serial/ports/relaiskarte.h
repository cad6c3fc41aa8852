#pragma once
// An eight-relay card on a printer port, driven through the printer device: one byte per
// change of the relay pattern. LPT 1 .. 3 name device paths through the [LPT] section of the
// device-number table (LPT1=/dev/lp0 ...); by default /dev/lpN, or /dev/usb/lpN where only that
// exists.

#include "hardware/iointerface.h"

#include <QByteArray>
#include <QStringList>

// The device path of LPT n (1 .. 3); "" for any other number.
QString LptPfad(int lpt);

class TRelaiskarteOutPort : public TDOutPort {
public:
    TRelaiskarteOutPort();
    QString ClassName() const override { return QStringLiteral("TRelaiskarteOutPort"); }
    void MachEsJetzt() override;
    void SimStart() override;
    void reset() override;

    // The last byte the card took; -1: none yet, so the next step writes.
    int32_t PortStatusAlt = -1;
    QString TreiberName; // for the message

private:
    bool schreiben(uint8_t byte);

    QString pfad_;
    QByteArray pfadLokal_;
    bool gemeldet_ = false;
    bool geaendert_ = true; // a pin may have changed since the last step
};

class TRelaiskarte : public TIOInterface {
public:
    TRelaiskarte();
    QString ClassName() const override { return QStringLiteral("TRelaiskarte"); }
    QString Praefix() override { return QStringLiteral("PREL"); }
    QString BiboName() override;
    QString Beschriftung() override;
    void reset() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void getResources() override;
    void SetBasisAdresse() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    QStringList LPTStrings;
};
