#pragma once
// The LabJack boxes on the UD library: UE9 (with and without its timer and counter port), U3 and
// U6. Each pass every port adds its requests to the box's list, the timers and counters follow,
// the list goes to the box in one exchange, and the ports take their results. What differs
// between the boxes is a row of TLJBoxArt; the ports are one class whose lines follow their kind.

#include "drivers/daq/labjackud.h"
#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <array>
#include <cstdint>

class TLJBox;

// What sets a box apart.
struct TLJBoxArt {
    int32_t DeviceType;
    int MaxTimers;
    int BelegLinien;              // lines timers and counters may take (UE9: port F only)
    bool MitPinOffset;            // the first timer line is a setting (else FIO0)
    int32_t TaktWertPlus;         // added to the clock base index when it is sent
    uint32_t TimerWertModi;       // bit m: a timer in mode m takes its value pin
    bool TimerWertBeiAenderung;   // timer values only when they change (else every pass)
    bool QuadraturReset;          // a counter reset also clears a quadrature timer
    bool AusgaengeBeiAenderung;   // digital outputs only when they change (else every pass)
    bool StopAbschalten;          // the stop switches the counters and timers off
    bool AnalogBereich;           // analog input ranges go out at the start (2000)
    int NegKanal;                 // 0 single-ended only, 1 a chosen negative channel, 2 the odd neighbour
    double PauseMs;               // the pause at the end of a step
};

// Pin option words of the ports.
enum : int { ljoKlasse = 1, ljoModus = 2, ljoNeg = 3, ljoAus = 4, ljoBelegt = 5, ljoBereich = 6 };
// Line modes.
enum : int32_t { ljmDigIn = 0, ljmDigOut = 1, ljmAIn = 2, ljmDac = 3, ljmBuzzer = 4, ljmTimerCounter = 5 };
// A pin's last-sent value before anything was sent in this run.
inline constexpr long double LJUnbekannt = -99.0L;

class TLJPort : public TIOPort {
public:
    // How a port's pins find their mode: fixed by the port (UE9 analog ports), from the pin's
    // direction (UE9 digital ports), or from its mode word (U3, U6).
    enum Art : uint8_t { ljAIn, ljDac, ljDigital, ljFlex, ljTimerCounter };

    TLJPort(TLJBox& box, QString klasse, Art art, QChar portChar, int kanalbasis);
    QString ClassName() const override { return fKlasse; }
    // The lines whose pin dialog offers a direction.
    bool RichtungWaehlbar(const TPin& p) const override;
    void SimStart() override;
    // Adds the port's requests to the list; takes the results after the exchange.
    void Request();
    void MachEsJetzt() override;
    // After a failed exchange: nothing counts as sent.
    void Vergessen();
    void AusgabenVergessen() override { Vergessen(); }
    void SetzeBelegt(int linie, bool belegt);
    int32_t modus(const TPin& p) const;
    int32_t linie(size_t pin) const { return kanalbasis + int32_t(pin); }

    TLJBox& box;
    const Art art;
    const QChar PortChar;
    const int32_t kanalbasis;
    int32_t DeviceHandle = 0;
    // The port's requests went into this step's list (its function did not rest).
    bool Gefragt = false;

private:
    void buzzer(TPin& p, lj::AddRequest add);
    QString fKlasse;
};

class TLJBox : public TIOInterface {
public:
    static const TLJBoxArt UE9, U3, U6;

    explicit TLJBox(const TLJBoxArt& art);
    ~TLJBox() override;

    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SetBasisAdresse() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    bool CheckDLL();
    void TimerCounterRequests();
    void TimerCounterResults();
    void PinConfigClick(TPin* pin);
    // A call of the library failed in this run: what it would have read keeps its value.
    // Reported once per run.
    void Bibliotheksfehler(int32_t code, const char* eintrag);
    int MaxTimers() const { return art.MaxTimers; }

    const TLJBoxArt& art;
    QString IPString;
    int32_t DeviceHandle = 0;
    bool Offen = false;
    int32_t NUMBER_TIMERS_ENABLED = 0;
    int32_t TIMER_COUNTER_PIN_OFFSET = 0;
    int32_t TIMER_CLOCK_BASE = 0;
    int32_t TIMER_CLOCK_DIVISOR = 1;
    bool Counter0Enabled = false;
    bool Counter1Enabled = false;
    bool RST0Alt = false;
    bool RST1Alt = false;
    std::array<int32_t, 6> TimerModes{10, 10, 10, 10, 10, 10};
    TLJBelegung Belegung;
    TLJPort* CounterTimerPort = nullptr;

    bool LibFehler = false;
    int32_t LibFehlerAnzahl = 0;
    int32_t LibFehlerCode = 0;
    TBibliothekZeile BibliothekZeile;

protected:
    TLJPort& neuerLJPort(const QString& klasse, TLJPort::Art art, QChar c, int kanalbasis, const QString& name);
    void neuerTimerCounterPort(bool vorne);
    void lesen(TReader& r);

private:
    void schliessen();
    void timerCounterZeilen(TPropSheet& s);
};

class TLabJack_UE9 : public TLJBox {
public:
    TLabJack_UE9();
    QString Praefix() override { return QStringLiteral("UE9"); }
    QString BiboName() override { return QStringLiteral("LabJack UE9"); }
    QString Beschriftung() override { return QStringLiteral("LabJack UE9"); }
};

class TLabJack_UE9_Timer_Counter : public TLabJack_UE9 {
public:
    TLabJack_UE9_Timer_Counter();
};

class TLabJack_U3 : public TLJBox {
public:
    TLabJack_U3();
    QString Praefix() override { return QStringLiteral("U3"); }
    QString BiboName() override { return QStringLiteral("LabJack U3"); }
    QString Beschriftung() override { return QStringLiteral("LabJack U3"); }
};

class TLabJack_U6 : public TLJBox {
public:
    TLabJack_U6();
    QString Praefix() override { return QStringLiteral("U6"); }
    QString BiboName() override { return QStringLiteral("LabJack U6"); }
    QString Beschriftung() override { return QStringLiteral("LabJack U6"); }
};
