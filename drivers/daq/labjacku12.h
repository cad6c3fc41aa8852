#pragma once
// The LabJack U12 through the maker's U12 library ("libljacklm.so" in the library folders, or the
// path set in the driver's dialog): eight analog inputs (single-ended, or four differential
// pairs with a range), two analog outputs, the IO and D lines with their direction masks, the
// event counter with its reset, and the LED. At most one exchange every 100 ms: one output
// update, then three samples of four channels.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <array>
#include <cstdint>

enum TU12Eintrag : int { u12AISample, u12AOUpdate, u12EintragAnzahl };

namespace u12 {
// Samples numChannels channels once; voltages has room for four.
using AISample = int32_t (*)(int32_t* idnum, int32_t demo, int32_t* stateIO, int32_t updateIO, int32_t ledOn,
                             int32_t numChannels, const int32_t* channels, const int32_t* gains, int32_t disableCal,
                             int32_t* overVoltage, float* voltages);
// Sets both analog outputs, the directions and states of the D and IO lines, resets the counter
// when asked; hands back the states of all lines and the counter.
using AOUpdate = int32_t (*)(int32_t* idnum, int32_t demo, int32_t trisD, int32_t trisIO, int32_t* stateD,
                             int32_t* stateIO, int32_t updateDigital, int32_t resetCounter, uint32_t* count,
                             float analogOut0, float analogOut1);
inline constexpr int32_t NoError = 0;
} // namespace u12

inline constexpr const char* LabJackU12LibName = "libljacklm.so";
platform::VendorLibrary& LabJackU12Bibliothek();

class TLabJack_U12Port : public TIOPort {
public:
    explicit TLabJack_U12Port(QString klasse) : fKlasse(std::move(klasse)) {}
    QString ClassName() const override { return fKlasse; }
    // The digital lines' input pins: each line's direction is the circuit's (its direction pin);
    // the output pins write the same lines.
    bool RichtungWaehlbar(const TPin&) const override { return Leitungen; }
    bool Leitungen = false;

private:
    QString fKlasse;
};

class TLabJack_U12 : public TIOInterface {
public:
    enum : int { AIn, AOut, IOIn, IOOut, DirIO, DIn, DOut, DirD, Control, Counter };
    static constexpr uint64_t AbstandMs = 100;
    static const QStringList& VoltStrings();
    static constexpr std::array<long double, 8> Bereiche{20.0L, 10.0L, 5.0L, 4.0L, 2.5L, 2.0L, 1.25L, 1.0L};

    TLabJack_U12();
    QString Praefix() override { return QStringLiteral("LJ"); }
    QString BiboName() override { return QStringLiteral("LabJack U12"); }
    QString Beschriftung() override { return QStringLiteral("LabJack U12"); }

    void SimStart() override;
    void MachEsJetzt() override;
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void PinConfigClick(TPin* pin);
    void Bibliotheksfehler(int32_t code, const char* eintrag);

    uint64_t StartZeit = 0;
    // What the last exchange sent and read.
    int32_t ResetCounter = 0;
    int32_t LEDStatus = 1;
    int32_t TriD = 0;
    int32_t TriIO = 0;
    int32_t OutD = 0;
    int32_t OutIO = 0;
    int32_t InD = 0;
    int32_t InIO = 0;
    uint32_t CounterCount = 0;
    // The channels and gains of the three samples, set at the start.
    std::array<int32_t, 4> SE_Channels0To3{0, 1, 2, 3};
    std::array<int32_t, 4> SE_Channels4To7{4, 5, 6, 7};
    std::array<int32_t, 4> DIFF_Channels{8, 9, 10, 11};
    std::array<int32_t, 4> DIFF_Gains{};

    bool LibFehler = false;
    int32_t LibFehlerAnzahl = 0;
    TBibliothekZeile BibliothekZeile;

private:
    void austausch();
    void digitalAustausch();
    void analogLesen();
    bool sample(const std::array<int32_t, 4>& kanaele, const std::array<int32_t, 4>& gains, std::array<float, 4>& v);
    TIOPort& port(int i) { return *PortListe[size_t(i)]; }
    bool fAktiv = false;
    // Two functions of their own pace: the digital lines, outputs and counter in one call, the
    // analogue inputs in their samples.
    TAufrufTakt fAustauschTakt, fAnalogTakt;
};
