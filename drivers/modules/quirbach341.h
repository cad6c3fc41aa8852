#pragma once
// The maker's USB modules on the CH341 bridge, through the one CH341 binding (drivers/usb/ch341.h):
// the two-channel DAC (24-bit frames played out on D0-D5), the eight-relay board (a shift
// register clocked through D0-D5) and the analogue input module (an 8-input 12-bit converter on
// the bridge's I2C bus), read as eight single-ended inputs and four pairs or as four PT100
// thermometers. The device index is the "Gerät" row (BasisAdresse). Every library result is
// checked: a module that does not open or whose call fails is reported once per run, keeps its
// inputs, is opened again at most every 2000 ms, and gets its outputs anew once back.

#include "drivers/modules/bibliotheksmodul.h"
#include "drivers/serial/pacing.h"
#include "drivers/usb/ch341.h"

#include <array>
#include <cstdint>

// What the modules share: the library check, the "Gerät" row, open and close, failure and reopen.
class TQuirbaCh341Modul : public TCH341Interface {
public:
    TQuirbaCh341Modul();
    // The module's name in messages ("USB DAC" ...).
    virtual QString ModulName() const = 0;
    // The library is there; shows the driver-required message naming the module otherwise.
    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SetBasisAdresse() override;
    void SimStart() override;
    void SimStop() override;
    void getResources() override;
    // Rows a module adds after "Gerät".
    virtual void ZusatzZeilen(TPropSheet&) {}

    uint32_t Index() const { return uint32_t(BasisAdresse); }
    // A run with the library bound (the module may be closed, looked for again).
    bool Laeuft() const { return fLaeuft; }
    bool ModulOffen() const { return fModul.offen(); }
    // Failed opens and calls of this run.
    int32_t Fehler = 0;
    TBibliotheksModul fModul;
    TBibliothekZeile BibliothekZeile;

protected:
    // The width of the "Gerät" spin row.
    virtual int GeraetBreite() const { return 60; }
    // Called right after each open (run start or reopen): what the module needs before use.
    // False when one of its calls failed.
    virtual bool Vorbereiten() { return true; }
    // Whether the step may talk to the module: running, library bound, module open (or opened
    // again now that a reopen is due).
    bool Bereit()
    {
        if (!fLaeuft) [[unlikely]]
            return false;
        return fModul.offen() || wiederOeffnen();
    }
    // A call failed: the module is closed, reported once, and looked for again.
    void Ausfall();
    // A step's call on the module went through: after an outage, it is back (said once).
    void Bedient() { fModul.bedient(Name, BasisAdresse); }
    // A library result: the low byte is true on success.
    static bool Ok(int32_t r) { return (r & 0xFF) != 0; }
    // An output module's pins raise fGemeldet when they may have changed: an idle step looks at
    // nothing else. Raised too after each open, so the outputs go out anew.
    void AenderungenMelden(TIOPort& port)
    {
        for (auto& pin : port.PinListe)
            pin->Aenderungsmeldung = &fGemeldet;
        fGemeldet = true;
    }
    bool fGemeldet = true;

private:
    bool oeffnen();
    bool wiederOeffnen();
    bool fLaeuft = false; // a run with the library bound
};

class TQUIRBA_DAC_Port : public TIOPort {
public:
    TQUIRBA_DAC_Port();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_DAC_Port"); }
    int32_t oldDACA = -1; // last values sent, -1: nothing sent
    int32_t oldDACB = -1;
};

class TQUIRBA_DAC : public TQuirbaCh341Modul {
public:
    static constexpr uint32_t StromLaenge = 100; // two frames of 50 steps

    TQUIRBA_DAC();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_DAC"); }
    QString ModulName() const override { return QStringLiteral("USB DAC"); }
    QString Praefix() override { return QStringLiteral("DAC-"); }
    QString BiboName() override { return QStringLiteral("USB DAC"); }
    QString Beschriftung() override { return QStringLiteral("DAC"); }
    // Both frames whenever either channel changed.
    void MachEsJetzt() override;

    // The 50 line levels of one frame: select (D0 low), 24 bits on D4 each clocked by D2, end.
    static void Rahmen(uint8_t* ziel, uint32_t wort);

    TQUIRBA_DAC_Port* DACPort;

protected:
    bool Vorbereiten() override;

private:
    std::array<uint8_t, StromLaenge> fStrom{};
};

class TQUIRBA_Lumbo_Port : public TIOPort {
public:
    TQUIRBA_Lumbo_Port();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Lumbo_Port"); }
};

class TQUIRBA_Lumbo : public TQuirbaCh341Modul {
public:
    TQUIRBA_Lumbo();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Lumbo"); }
    QString ModulName() const override { return QStringLiteral("USB Lumbo"); }
    QString Praefix() override { return QStringLiteral("Lumbo-"); }
    QString BiboName() override { return QStringLiteral("USB Lumbo"); }
    QString Beschriftung() override { return QStringLiteral("REL"); }
    // The relay byte when it differs from the one last sent; the first step of a run and the first
    // after a reopen send it whatever it is (the board may hold other relays).
    void MachEsJetzt() override;
    uint8_t OldByte() const { return fGesendet.Alt(); }

    TQUIRBA_Lumbo_Port* LumboPort;

protected:
    bool Vorbereiten() override;

private:
    // Shifts the byte out (REL8 first, D5 data, D3 clock) and latches it with D0; 9 waits of 5 ms.
    bool SetRelais(uint8_t b);
    bool ShiftOutBits(uint8_t b);
    bool Ausgabe(uint8_t pegel);
    TChangeGate<uint8_t> fGesendet;
};

// The converter's channels: 0 .. 7 single-ended, 8 .. 11 the pairs 0/1, 2/3, 4/5, 6/7.
inline constexpr int QuirbaAdcKanaele = 12;
// The pin option that disables a channel, and the PT100's shunt resistance in ohms.
inline constexpr int QuirbaOptionAus = 8;
inline constexpr int QuirbaOptionShunt = 5;

// The pipelined scan: each I2C transfer sends the command of the next channel and returns the
// result of the channel commanded before. Modes, polarities and results survive runs.
class TQUIRBA_ADC_Port : public TIOPort {
public:
    TQUIRBA_ADC_Port();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_ADC_Port"); }

    // The command byte of a channel: mode, channel code, a pair's polarity.
    uint8_t Kommando(int kanal) const;
    // One transfer commanding `kanal`; the 12-bit result of the channel commanded before, or -1
    // when the transfer failed.
    int32_t ConvertChannel(int kanal);
    // One pipelined step; false when a transfer failed (nothing stored then).
    bool ScanNextChannel();
    // Whether the scan reads the channel.
    bool Nutzbar(int kanal) const;

    int64_t RequestTime = 0;
    int32_t ReadChannel = 0;
    int32_t ChannelCount = 0;
    std::array<uint8_t, QuirbaAdcKanaele> Unipolar{};
    std::array<uint8_t, 4> Inverted{};
    std::array<int32_t, QuirbaAdcKanaele> ReadResults{};
    // The channels the scan reads (the PT100 reads the eight inputs only, not the pair pins).
    bool NurEingaenge = false;
    // The device index (the driver's), and transfers that failed or whose result was dropped.
    uint32_t Index = 0;
    int32_t Fehlgeschlagen = 0;
    // The result the next transfer returns belongs to a command that may not have arrived (a
    // failed transfer, a reopen): it is dropped.
    bool ErstesVerwerfen = false;

private:
    void Modus(int r, int idx, uint8_t unipolar);
    bool fNachsenden = false;
};

class TQUIRBA_ADC_PT100_Port : public TQUIRBA_ADC_Port {
public:
    TQUIRBA_ADC_PT100_Port();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_ADC_PT100_Port"); }
};

// What the ADC and the PT100 share: the converter, the request delay, the stream record, the
// pin dialog (disable, shunt).
class TQuirbaAdcBasis : public TQuirbaCh341Modul {
public:
    void getKonfigData() override;
    void ZusatzZeilen(TPropSheet& s) override;
    void SimStart() override;
    void getResources() override;
    // The driver record, then VREF and RequestDelay.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // The pin's own small dialog: "Kanal deaktivieren" (and the PT100's shunt).
    void ConfigClick(TPin* pin);

    TQUIRBA_ADC_Port* ADCPort = nullptr;
    int32_t VREF = 4095;
    int32_t RequestDelay = 0;

protected:
    int GeraetBreite() const override { return 140; }
    bool Vorbereiten() override;
    virtual bool MitVref() const { return true; }
    virtual bool MitShunt() const { return false; }
    // The request delay passed (performance counter; a counter that went back restarts it).
    bool Faellig();
};

class TQUIRBA_ADC : public TQuirbaAdcBasis {
public:
    TQUIRBA_ADC();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_ADC"); }
    QString ModulName() const override { return QStringLiteral("USB ADC"); }
    QString Praefix() override { return QStringLiteral("ADC-"); }
    QString BiboName() override { return QStringLiteral("USB ADC"); }
    QString Beschriftung() override { return QStringLiteral("ADC"); }
    void SimStart() override;
    // One scan step per due pass; the pin of the channel read shows its result in volts.
    void MachEsJetzt() override;
};

class TQUIRBA_ADC_PT100 : public TQuirbaAdcBasis {
public:
    TQUIRBA_ADC_PT100();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_ADC_PT100"); }
    QString ModulName() const override { return QStringLiteral("USB ADC(PT100)"); }
    QString Praefix() override { return QStringLiteral("ADC-"); }
    QString BiboName() override { return QStringLiteral("USB ADC(PT100)"); }
    QString Beschriftung() override { return QStringLiteral("PT100 @ ADC"); }
    void SimStart() override;
    // Up to 13 scan steps per due pass; each odd input read gives its thermometer's temperature.
    void MachEsJetzt() override;

    // The temperature in °C of a PT100 (100 Ω at 0 °C) measured as U1 over it and its shunt, U2
    // over the shunt; false where the pass ends (U2 = 0, no real solution). A result that is not
    // a number gives 10000.
    static bool Temperatur(int32_t u1, int32_t u2, long double shunt, long double& t);

protected:
    bool MitVref() const override { return false; }
    bool MitShunt() const override { return true; }
};
