#pragma once
// The PMD-1008 box through the Universal Library: 8 single-ended or 4 differential analog
// inputs, 2 analog outputs, 4 auxiliary lines with direction pins, ports A, B and C, and an
// event counter with its reset pin. Every call addresses the box by its board number.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <array>
#include <span>
#include <cstdint>

class TComboProp;
class TPropDialog;
class TPropSheet;
class TCbwBox;

// Every port of a Measurement Computing box: the pause after a library call, and the check of
// its status. The class name is the box's own name for the port.
class TPMD1008Port : public TIOPort {
public:
    TPMD1008Port(TCbwBox& treiber, const char* klasse) : fTreiber(treiber), fKlasse(klasse) {}
    QString ClassName() const override { return QString::fromLatin1(fKlasse); }
    void setKlasse(const char* klasse) { fKlasse = klasse; }

protected:
    // False when the call failed; the driver then counts and reports the failure.
    bool ok(int32_t status, const char* eintrag);
    void pause() { mySleep(2); }
    // /RES at `low`: on each high-to-low edge the counter is cleared with cbCLoad32. `rstAlt`
    // holds the state last handled (true: low); a clear that failed is tried again next step.
    void ZaehlerReset(bool low, bool& rstAlt);
    // cbCIn32 into the pin; a failed read leaves it.
    void ZaehlerLesen(TPin& pin);

    TCbwBox& fTreiber;
    const char* fKlasse;
};

// The frame every Measurement Computing box shares: the library check and its message, the
// board number in every port, the board row, the hardware ini keys, the error state of a run
// with its one warning, and the step of the ports in a box's own order, never nested.
class TCbwBox : public TIOInterface {
public:
    TCbwBox();
    QString BiboName() override { return QStringLiteral("Meilhaus\r") + Name; }
    QString Beschriftung() override { return Name; }
    void SimStart() override;
    int DoKonfigDlg() override;
    // The board row, the box's own rows, the library row; the pins dialog's configure button
    // runs ConfigClick. After OK: the board, the box's own rows, SetConfig.
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    // The driver record; the ports then carry the board number, and the pins follow their
    // directions.
    void readFromStream(TReader& r) override;

    // The library is there; shows the driver-required message otherwise.
    bool CheckDLL();
    int getOutputAnz() const;
    // The box's settings sent to it (directions, channel count), the pin list rebuilt; at every
    // start and after OK in the dialog.
    virtual void SetConfig() {}
    // The pins dialog's configure button for a pin of this box; none by default.
    virtual void ConfigClick(TPin*) {}

    // A library call failed in this run: the inputs it would have read keep their values.
    // Reported once per run.
    void Bibliotheksfehler(int32_t status, const char* eintrag);
    bool LibFehler = false;
    int32_t LibFehlerAnzahl = 0;
    int32_t LibFehlerCode = 0;

    TBibliothekZeile BibliothekZeile;

    // The rows of the 8-bit ports' directions while the dialog is open.
    QStringList DirStrings;
    int32_t DirAInt = 0;
    int32_t DirBInt = 0;
    int32_t DirCInt = 0;

protected:
    // A box's own rows between the board row and the library row, and what it takes from them.
    virtual void EigeneZeilen(TPropSheet&) {}
    virtual void EigeneZeilenUebernehmen() {}
    // The box has a dialog of its own for a pin (ConfigClick).
    bool fPinDialog = false;
    // The row "Gerät (InstaCal Bd#)" with the board list.
    void BoardZeile(TPropSheet& s);
    // The rows "Port A" .. of `anzahl` 8-bit ports from port index `erster` on, set from their
    // directions; PortRichtungenUebernehmen sets the ports from them after OK.
    void PortZeilen(TPropSheet& s, int erster, int anzahl);
    void PortRichtungenUebernehmen(int erster, int anzahl);
    // The shared pin dialog made ready for one pin: its name as caption, no pins button.
    static TPropDialog& PinDialog(const TPin& pin);
    // An input's row "Bereich" over the range index (Options[1]); after OK the pin spans
    // -grenzen[i] .. grenzen[i].
    static void BereichsDialog(TPin& pin, const QStringList& items, std::span<const long double> grenzen);
    // A digital pin's row "Richtung"; after OK the pin takes the direction chosen.
    static void RichtungsDialog(TPin& pin, int32_t breite);
    // After OK: the library row's path, and the board chosen.
    void BoardUebernehmen();
    // Steps the ports in this order. Nothing while a port of the box pauses, nor while a step
    // of any box runs: a pause lets a nested pass reach the boxes again.
    void Schritt(const int* reihenfolge, size_t anzahl);
    template <size_t N>
    void Schritt(const int (&reihenfolge)[N])
    {
        Schritt(reihenfolge, N);
    }

private:
};

class TPMD1008_AInPort : public TPMD1008Port {
public:
    explicit TPMD1008_AInPort(TCbwBox& t, const char* klasse = "TPMD1008_AInPort");
    void MachEsJetzt() override;
    // Rebuilds the pins when the mode changes: 8 single-ended, 4 differential pins at +/-10 V.
    void SetDiffInputs(bool diff);

protected:
    // The library's range code of a pin: +/-10 V single-ended, by its range index differential.
    static int32_t BereichsCode(const TPin& p);
};

class TPMD1008_AOutPort : public TPMD1008Port {
public:
    explicit TPMD1008_AOutPort(TCbwBox& t, const char* klasse = "TPMD1008_AOutPort");
    void MachEsJetzt() override;
};

class TPMD1008_IO_IN0bis3 : public TPMD1008Port {
public:
    explicit TPMD1008_IO_IN0bis3(TCbwBox& t);
    void MachEsJetzt() override;
    // Four lines whose directions the circuit sets (DR0..DR3); DO0..DO3 write the same lines.
    bool RichtungWaehlbar(const TPin&) const override { return true; }
};

class TPMD1008_IO_OUT0bis3 : public TPMD1008Port {
public:
    explicit TPMD1008_IO_OUT0bis3(TCbwBox& t);
    void MachEsJetzt() override;
};

// A low pin makes its auxiliary line an output, a high one an input.
class TPMD1008_DIR0bis3 : public TPMD1008Port {
public:
    explicit TPMD1008_DIR0bis3(TCbwBox& t);
    void MachEsJetzt() override;
    void SimStart() override;
    void AusgabenVergessen() override { fAlleSenden = true; }

    int32_t xDirAlt = -1;                   // the pin mask last handled
    std::array<bool, 4> DirAlt{true, true, true, true}; // the direction last sent: true input
    // The first step of a run sends every line's direction, whatever was sent before.
    bool fAlleSenden = false;
};

// Ports A, B and C: 8 lines, input until made an output. The library reaches A and B as one
// port each and C as its high and low nibble.
class TPMD1008_DigPort : public TPMD1008Port {
public:
    // typen: the library's port types, the second -1 for a port of one type.
    TPMD1008_DigPort(TCbwBox& t, const char* klasse, QChar buchstabe, std::array<int32_t, 2> typen);
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    // Sends the port's direction to the box; false when the library refused it, and the next
    // step sends it again.
    bool SetConfig();
    void SetzeRichtung(bool ausgang);
    // The library's port types in the order their direction is sent.
    std::array<int32_t, 2> KonfigTypen;
    // A box back may have lost the port's direction too: it is sent again first.
    void AusgabenVergessen() override { fKonfigOffen = true; }

protected:
    // A direction the box has not taken yet is sent before the port's step.
    bool KonfigOffen();
    std::array<int32_t, 2> fTypen;
    bool fKonfigOffen = false;
};

class TPMD1008_PortA : public TPMD1008_DigPort {
public:
    explicit TPMD1008_PortA(TCbwBox& t, const char* klasse = "TPMD1008_PortA");
    void MachEsJetzt() override;
    void SimStart() override;
    void AusgabenVergessen() override
    {
        TPMD1008_DigPort::AusgabenVergessen();
        WertAlt = 0xFFFF;
    }

    // The value last written; 0xFFFF, which no 8-bit value equals, until the first write of a run.
    uint16_t WertAlt = 0xFFFF;

protected:
    TPMD1008_PortA(TCbwBox& t, const char* klasse, QChar buchstabe, int32_t typ);
};

class TPMD1008_PortB : public TPMD1008_PortA {
public:
    explicit TPMD1008_PortB(TCbwBox& t, const char* klasse = "TPMD1008_PortB");
};

class TPMD1008_PortC : public TPMD1008_DigPort {
public:
    explicit TPMD1008_PortC(TCbwBox& t, const char* klasse = "TPMD1008_PortC");
    void MachEsJetzt() override;
    void SimStart() override;
    void AusgabenVergessen() override
    {
        TPMD1008_DigPort::AusgabenVergessen();
        HAlt = LAlt = 0xFFFF;
    }

    // The nibbles last written; 0xFFFF until the first write of a run.
    uint16_t HAlt = 0xFFFF;
    uint16_t LAlt = 0xFFFF;
};

// /RES: each high-to-low transition clears the counter.
class TPMD1008_Control : public TPMD1008Port {
public:
    explicit TPMD1008_Control(TCbwBox& t, const char* klasse = "TPMD1008_Control");
    void MachEsJetzt() override;
    void SimStart() override;

    bool RSTAlt = true; // the reset state last seen: true while /RES is low
};

class TPMD1008_Counter : public TPMD1008Port {
public:
    explicit TPMD1008_Counter(TCbwBox& t, const char* klasse = "TPMD1008_Counter");
    void MachEsJetzt() override;
};

// Eight lines with a direction each, chosen in the pin dialog and sent to the box with
// cbDConfigBit; a box's variant is a row of TCbwBitArt.
struct TCbwBitArt {
    const char* klasse;
    const char* pinName;  // followed by the line's number
    const char* kurzName; // followed by the line's number
    bool jedenSchritt;    // outputs written in every step, not only when they change
    bool pauseJeLinie;    // a pause after every line, not one after all
};

class TCbwBitPort : public TPMD1008Port {
public:
    TCbwBitPort(TCbwBox& t, const TCbwBitArt& art);
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    void MachEsJetzt() override;
    void SimStart() override;
    // Sends every line's direction; a refusal is sent again in the next step.
    void SetConfig();
    // The directions first, then every line.
    void AusgabenVergessen() override
    {
        fKonfigOffen = true;
        fAlt.fill(-1);
    }

private:
    bool fJedenSchritt;
    bool fPauseJeLinie;
    bool fKonfigOffen = false;
    // The state last written per line: -1 until the first write of a run.
    std::array<int8_t, 8> fAlt{-1, -1, -1, -1, -1, -1, -1, -1};
};

class TPMD1008 : public TCbwBox {
public:
    // Port indices in port-list order.
    enum : int { AIn, AOut, DIn, DOut, Dir, PortA, PortB, PortC, Control, Counter };
    // The range items of a differential input, by range index, and the library's code of each.
    static const QStringList& VoltStrings();
    static constexpr std::array<int32_t, 8> BereichsCodes{15, 1, 0, 16, 2, 14, 3, 4};
    static constexpr std::array<long double, 8> BereichsGrenzen{20.0L, 10.0L, 5.0L, 4.0L, 2.5L, 2.0L, 1.25L, 1.0L};

    TPMD1008();
    QString Praefix() override;

    void MachEsJetzt() override;
    void getKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    int DoKonfigDlg() override;

    void SetDiffInputs(bool diff);
    bool DiffInputs() const { return fDiffInputs; }
    void DiffInputsClick();
    // The analog port's mode, the ports' directions sent to the box, the pin list.
    void SetConfig() override;
    // The range dialog of a differential input pin.
    void ConfigClick(TPin* pin) override;

    TPMD1008_DigPort* DigPort(int index) const;
    int DigPortAnzahl() const { return fDigAnzahl; }

    QStringList ModeStrings;
    int32_t ModeInt = 0;
    TComboProp* ModeCombo = nullptr;

protected:
    // "Digital" with the ports' directions, "Analog" with the mode "Modus".
    void EigeneZeilen(TPropSheet& s) override;
    void EigeneZeilenUebernehmen() override;

    // The layout of a box of this kind: where its analog inputs and its 8-bit ports stand, and
    // the order its ports step in. The ports themselves are made by the box.
    struct TAufbau {
        int aIn;
        int digErster;
        int digAnzahl;
        const int* reihenfolge;
        size_t schritte;
    };
    explicit TPMD1008(const TAufbau& aufbau);

private:
    TAufbau fAufbau;
    int fDigAnzahl;
    bool fDiffInputs = false;
};
