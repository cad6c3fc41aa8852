#pragma once
// ELV's USB-BAT operator unit on the HID layer: a four-line display with backlight and a beeper
// (64-byte output reports, sent from the pass), two buttons and a push wheel (8-byte input
// reports). A reader thread waits for the input reports and hands them to the pass through a
// small mailbox; only the pass writes pins. The thread runs while the device is open and is
// joined before the device is let go.

#include "hardware/hidinterface.h"

#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TELV_BAT;

// The ports of the unit; each sends nothing while it has no device.
class TELV_BAT_Port : public THIDPort {
public:
    TELV_BAT_Port();
    QString ClassName() const override { return QStringLiteral("TELV_BAT_Port"); }
    uint64_t TAlt = 0; // tick of the last keep-alive report
};

class TELV_BAT_BEEP_Port : public TELV_BAT_Port {
public:
    TELV_BAT_BEEP_Port();
    QString ClassName() const override { return QStringLiteral("TELV_BAT_BEEP_Port"); }
    void MachEsJetzt() override;
};

class TELV_BAT_LCD_Port : public TELV_BAT_Port {
public:
    TELV_BAT_LCD_Port();
    QString ClassName() const override { return QStringLiteral("TELV_BAT_LCD_Port"); }
    // The backlight and every line go out at the next step.
    void ZustandSenden() override { InitLCD = true; }
    void MachEsJetzt() override;
    bool InitLCD = false;
};

class TELV_BAT_BTN_Port : public TELV_BAT_Port {
public:
    TELV_BAT_BTN_Port();
    QString ClassName() const override { return QStringLiteral("TELV_BAT_BTN_Port"); }
};

class TELV_BAT_WHEEL_Port : public TELV_BAT_Port {
public:
    TELV_BAT_WHEEL_Port();
    QString ClassName() const override { return QStringLiteral("TELV_BAT_WHEEL_Port"); }
    void MachEsJetzt() override;
};

// One output report: 1, the count of the bytes that follow, the command and its parameters,
// zeros to 64 bytes. False when it could not be written.
bool ElvBatSenden(THIDHandle h, std::initializer_list<uint8_t> befehl, uint8_t laenge);
bool ElvBatSenden(THIDHandle h, std::initializer_list<uint8_t> befehl);

class TELV_BAT : public THIDInterface {
public:
    static constexpr uint16_t VID = 0x18EF, PID = 0xE01A;
    static constexpr int LeseWarteMs = 1000;
    enum TStopAktion : int32_t { StopNichts, StopLoeschen, StopLichtAus, StopLoeschenLichtAus, StopReset };

    TELV_BAT();
    ~TELV_BAT() override;
    QString ClassName() const override { return QStringLiteral("TELV_BAT"); }
    QString Praefix() override { return QStringLiteral("BAT"); }
    QString Beschriftung() override { return QStringLiteral("USB-BAT"); }
    QString BiboName() override { return Name; }
    void reset() override {}
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void getResources() override;

    // Stored as option 7 of the "Button A" pin, so it travels with the pins.
    int32_t& StopAktion();
    // Input reports of a wrong number or length, dropped in this run.
    int Verworfen() const { return fVerworfen.load(std::memory_order_relaxed); }
    bool LeserLaeuft() const { return fLeser != nullptr; }
    // A report waits for the next pass (for tests: the reader has delivered).
    bool BerichtWartet() const { return fNeu.load(std::memory_order_acquire); }

    uint16_t TheVID = VID, ThePID = PID;
    int32_t TreiberInt = 0;
    QStringList TreiberStrings;
    TELV_BAT_BEEP_Port* BeepPort;
    TELV_BAT_LCD_Port* LCDPort;
    TELV_BAT_BTN_Port* BTNPort;
    TELV_BAT_WHEEL_Port* WheelPort;
    uint8_t UpCount = 0, DownCount = 0;

protected:
    void GeraetWieder() override { anfangen(); }

private:
    class TRecThread;
    using TBericht = std::array<uint8_t, 8>;
    static constexpr size_t kFach = 32;

    // What a run's start gives the open unit, and again when it comes back in the run.
    void anfangen();
    void leserStarten();
    void leserStoppen();
    // Called on the reader thread; false while the mailbox is full.
    bool ablegen(const TBericht& b);
    void verwerfen() { fVerworfen.fetch_add(1, std::memory_order_relaxed); }
    void anwenden(const TBericht& b);

    std::unique_ptr<TRecThread> fLeser;
    std::mutex fFachSperre;
    std::array<TBericht, kFach> fFach{};
    size_t fFachAnz = 0;
    std::atomic<bool> fNeu{false};
    std::atomic<int> fVerworfen{0};
};
