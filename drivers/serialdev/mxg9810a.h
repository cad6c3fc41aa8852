#pragma once
// The Voltcraft MXG-9810A frequency counter: asked with "D", it answers a line of 23
// characters and a carriage return (figure, unit, channel, gate time, kind, hold, attenuator).
// The input queue is looked at no more often than every 200 ms. A line of another length, or
// whose figure or gate time is no number or out of range (a negative figure, a gate time beyond
// 10 s), is dropped and counted, as is text behind the answer; a request left unanswered for
// 2000 ms is given up, and after that (or a refused line) the line must be quiet for 2000 ms
// before the next request (the frame's Ruhe), since a line carries nothing of its request.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/geraetetext.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <optional>
#include <string_view>

struct TMXGAnzeige {
    bool Frequenzmessung; // "FRQ": the other fields count only then
    long double Frequenz, Torzeit;
    bool KanalA, Halten, Abschwaecher;
};
// A line without its carriage return; nothing unless it has 23 characters and, for "FRQ", its
// figure and gate time are numbers in range.
std::optional<TMXGAnzeige> MXGZeile(std::string_view z);

class TVoltcraft_MXG9810A : public TSerialBoard {
public:
    static constexpr uint32_t LeseAbstandMs = 200;
    static constexpr uint32_t AntwortFristMs = 2000;

    TVoltcraft_MXG9810A();
    QString ClassName() const override { return QStringLiteral("TVoltcraft_MXG9810A"); }
    QString Praefix() override { return QStringLiteral("MXG"); }
    QString BiboName() override { return QStringLiteral("Voltcraft\rMXG-9810A"); }
    QString Beschriftung() override { return QStringLiteral("MXG-9810A"); }
    // 9600 baud, 8N1, DTR on with every line setting.
    void setComParams() override;
    bool ErwartetWerte() const { return fAnfrage.ErwartetWerte; }

    TSerialPort* StatusPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void auswerten(std::string_view zeile);
    TExpectForm fAnfrage;
    TStaleAnswer fFrist{AntwortFristMs};
    TEmpfang fEmpfang;
    uint64_t fStartzeit = 0; // tick of the last look at the input queue
    bool fGelesen = false;   // the queue was looked at since the port opened
    TZeilenPuffer<1024> fZeilen;
    std::array<uint8_t, 1000> fLesen{};
};
