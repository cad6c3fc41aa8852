#pragma once
// Pollin's AVR-NET-IO board over its TCP text commands: eight digital outputs, four digital and
// four analog inputs. One port is served per slot (analog in, digital out, digital in, ...), a
// slot every RequestDelay / 3 ms. A service is a run of command lines, each answered by one line;
// it goes on over passes, one command out at a time, so the pass never waits for the board.
// An answer that does not come within the time-out ends the service and closes the connection;
// an output counts as sent only once its answer came, so a lost one is sent again.

#include "drivers/net/puretcp.h"

#include <QByteArray>

#include <array>

class QIODevice;

class TNetAVRPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("TNetAVRPort"); }
    int32_t RequestDelay = 0;
    TPureClient* TCPClient = nullptr;
};

class TNetAVRAINPort : public TNetAVRPort {
public:
    TNetAVRAINPort();
    QString ClassName() const override { return QStringLiteral("TNetAVRAINPort"); }
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    int32_t Vref = 5000; // mV
};

class TNetAVRDOUTPort : public TNetAVRPort {
public:
    TNetAVRDOUTPort();
    QString ClassName() const override { return QStringLiteral("TNetAVRDOUTPort"); }
    // The states the board confirmed; all low until a first answer (kept across runs).
    std::array<bool, 8> Gesendet{};
};

class TNetAVRDINPort : public TNetAVRPort {
public:
    TNetAVRDINPort();
    QString ClassName() const override { return QStringLiteral("TNetAVRDINPort"); }
};

// A 10-bit reading against the reference in mV, in volts.
long double AvrAdcVolt(int32_t wert, int32_t vrefMv);

// An answer line longer than this (with its line end) is no answer of the board.
constexpr qint64 AvrMaxZeile = 1024;
enum class TAvrZeile { Fehlt, Da, ZuLang };
// The board's next answer line, once a whole one has come, without its line end. A longer line
// than an answer can be is taken whole and reported, never in pieces.
TAvrZeile AvrZeileLesen(QIODevice& Quelle, QByteArray& Zeile);
// The reading of a GETADC answer; false when the line holds no number of the 10-bit converter.
bool AvrAdcAntwort(const QByteArray& Zeile, int32_t& Wert);
// A GETPORT answer: 0 or 1 by its first character, -1 for anything else.
int AvrPortAntwort(const QByteArray& Zeile);

class TNetAVRTCP : public TPureTCP {
public:
    TNetAVRTCP();
    QString ClassName() const override { return QStringLiteral("TNetAVRTCP"); }
    QString Praefix() override { return QStringLiteral("AVRNETIO-"); }
    QString BiboName() override { return QStringLiteral("Pollin\rAVR-NET-IO"); }
    QString Beschriftung() override { return QStringLiteral("AVR-NET-IO"); }

    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    int32_t PortSelect = 0; // 0 analog in, 1 digital out, 2 digital in: served next
    int32_t RequestDelay = 0;
    uint64_t TRequest = 0;
    TNetAVRDOUTPort* DOUTPort = nullptr;
    TNetAVRDINPort* DINPort = nullptr;
    TNetAVRAINPort* AINPort = nullptr;
    // Services begun per port, for the pacing.
    std::array<int32_t, 3> Dienste{};
    bool ImDienst() const { return fImDienst; }

private:
    // Sends the next command of the service, or ends it; false when the service is over.
    bool naechsterBefehl();
    void antwort(const QByteArray& zeile);
    void fehler();
    void senden(const QByteArray& befehl);

    bool fImDienst = false;
    bool fWartet = false;
    int fSchritt = 0; // command within the service
    int fPin = 0;     // the output whose SETPORT is out
    bool fPinZustand = false;
    uint64_t fGesendetUm = 0;
};
