#pragma once
// The Motech LPS-300 series power supply: two channels (V1+, V2-) with current limits, tracking,
// a 3.3 V / 5 V digital output, beeper and CC compensation, set by text commands ending in CR;
// read back by the queries "VOUT1", "VOUT2" and "STATUS". The control port and the status port
// take turns, one per step. A setting goes out once per change (every setting once at the start
// and after the port came back), each command followed by the supply's pause (80 or 100 ms,
// 150 ms after a query) in which the driver sends nothing. A query is asked again when its answer
// does not come within 2000 ms; lines with "OK" or "ERROR" answer commands and leave the query
// waiting; an answer that is no number, or beyond the supply's range (a voltage beyond 30 V by
// more than 5 %, a status word that is no 16-bit word), is dropped and counted. The voltages are
// bare numbers, so after a query is given up the line must be quiet for the stale time before
// the next one (the frame's Ruhe).

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/geraetetext.h"
#include "drivers/serialdev/netzgeraet.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <string_view>

// The number of a command: fixed-point at `stellen` decimals without trailing zeros, clamped to
// lo .. hi; never an exponent, always a point.
QByteArray LPSFormat(long double wert, int stellen, long double lo, long double hi);

class TMotech_LPS305 : public TSerialBoard {
public:
    static constexpr uint32_t AntwortFristMs = 2000;
    static constexpr long double MaxSpannung = 30.0L;

    TMotech_LPS305();
    QString ClassName() const override { return QStringLiteral("TMotech_LPS305"); }
    QString Praefix() override { return QStringLiteral("LPS"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("MOTECH LPS-300"); }
    // 2400 baud, 8N1, lines left as they are.
    void setComParams() override;
    void SimStart() override;

    TSerialPort* ControlPort;
    TSerialPort* StatusPort;
    int32_t AktPort = 0; // the port served in the next step: 0 control, 1 status
    int32_t Request = 0; // the query: 0 V1, 1 V2, 2 status word
    bool ErwartetWerte = false;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void steuern(TCate& c, uint64_t jetzt);
    void abfragen(TCate& c, uint64_t jetzt);
    void auswerten(std::string_view zeile);
    void senden(TCate& c, const QByteArray& befehl, uint64_t jetzt, uint32_t pause);

    TSendePause fPause;
    void naechste(); // the next query once the one held is answered and over
    void anwenden(); // the answer held is taken
    bool fBeantwortet = false; // the query held has had its answer
    // An answer read and held a moment (its value in fWert), and whether more came behind it.
    bool fGehalten = false, fDahinter = false;
    // A whole reply line read: held as the answer, or, behind one held, a twin or a second answer.
    void halten(long double wert);
    void verwerfen(); // a damaged line
    long double fWert = 0;
    TEmpfang fEmpfang;
    TZeilenPuffer<1024> fZeilen;
    std::array<uint8_t, 1000> fLesen{};
    // The values last sent: V1, V2, I1, I2 and OE, tracking, VDD, beeper, LOWA; after the port
    // opened values no pin gives, so every setting goes out.
    std::array<long double, 4> fWerte{};
    std::array<int32_t, 5> fSchalter{};
    bool fVddFaellig = false; // the output was switched on: the digital mode goes out again
};
