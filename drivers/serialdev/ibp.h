#pragma once
// The IBP measuring device: asked with "hdm", it answers one line of values separated by "/",
// ended by a line feed; one input pin per value, 1 to 40 channels. "HDMCMO" starts it, "HDMCMF"
// stops it. The pauses the device needs (500 ms before the start command, 500 ms after each line)
// are kept by skipping the driver's steps until they are over, so the circuit runs on meanwhile. A
// device that sends no complete line for five 1000 ms periods of a request is stopped and started
// again once the line has been quiet as long, and shows "no answer" until its next line. Only
// the first line after a request answers it: input before the request and anything behind the
// line is dropped and counted. A field that is no number is no reading: its pin keeps
// its value and the line counts as refused.

#include "drivers/serial/serialinterface.h"

#include <QByteArray>
#include <cstdint>

class TIBPAInPort : public TSerialPort {
public:
    TIBPAInPort();
    QString ClassName() const override { return QStringLiteral("TIBPAInPort"); }
    void SimStart() override;
    void SimStop() override;
    // One step: the start command when its pause is over, else a request or its answer.
    void MachEsJetzt() override;
    void Wiederverbunden() override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;

    void MessungStarten(TCate& c);
    void MessungAuswerten(TCate& c, uint64_t jetzt);
    // The values of Daten onto the pins; pins without a field read 0. A field that is no number
    // refuses the whole line: no pin changes. The number of such fields.
    int ParseData();
    // One 1000 ms period; the fifth of a request without its line restarts the device.
    void OnTimeOutTimer(uint64_t jetzt);
    // Pins appended (numbered on) or taken from the end until there are n (1 .. 40).
    void setChannelCount(int n);

    QByteArray Daten;
    bool Requested = false;
    int32_t ReadTimeout = 0;
    TSerialInterface* Geraet = nullptr; // its driver: whether the device answers

private:
    void anlaufen(uint64_t jetzt, uint32_t pauseMs);
    void unverlangtVerwerfen(TCate& c); // input that answers no request: dropped and counted

    bool fTimerAn = false;
    uint64_t fTimerTick = 0; // the last period's tick
    bool fAnlauf = false;    // the start command is due when the pause is over
    uint64_t fWartenBis = 0; // no step before this tick
    uint32_t fGesehen = 0;   // arrivals at the last look at the queue
};

class TIBP : public TSerialInterface {
public:
    TIBP();
    QString ClassName() const override { return QStringLiteral("TIBP"); }
    QString Praefix() override { return QStringLiteral("IBP-"); }
    QString BiboName() override { return QStringLiteral("IBP"); }
    QString Beschriftung() override { return QStringLiteral("IBP"); }
    // 9600 baud, 8N1, the lines left as they are.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    TIBPAInPort* Port() const { return fPort; }

    int32_t CHInt = 2; // the channel row's value while the dialog is open

private:
    TIBPAInPort* fPort;
};
