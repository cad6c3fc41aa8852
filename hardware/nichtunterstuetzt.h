#pragma once
// Drivers of devices that are reached only through a Windows control or a COM server whose
// traffic to the device is not known: kept, not driven. Such a driver loads and saves its record,
// keeps its pins and the settings its dialog edits; a run says once that the device is not
// supported here and changes no pin. What differs between these drivers is one table row
// (names, ports and pins, how the device is numbered); a family with settings of its own adds
// them through the record and dialog hooks.

#include "hardware/iointerface.h"

#include <span>

class TPropSheet;

// The line a kept device's dialog and run show, in the current language.
QString NichtUnterstuetztText();

// One port of a kept driver. Pin i is named Pin + (Erste + i), its short name Kurz + (Erste + i).
struct TGehaltenerPort {
    const char* Name[3];    // German, English, French
    const char* NameEin[3]; // the name while the port is an input, where it differs
    const char* Pin[3];
    const char* Kurz;
    int8_t Anzahl;
    int8_t Erste;
    int8_t Min, Max; // the pins' range
    bool Eingang;    // direction at creation
    bool Digital;
    TKanalArt Kanal; // what the pins carry, for the hardware list
};

// How the dialog and the hardware ini name the device.
enum class TGehaltenNummer : uint8_t {
    Keine,   // the base rows and ini only
    Spin,    // spin "Gerät #" 0 .. 126 on the base address; ini "Name" and "Device" (hex)
    Hex,     // edit "Gerät [hex]" on the base address as four hex digits
    Dezimal, // edit "Gerät" on the base address as a decimal number
};

struct TGehaltenesGeraet {
    const char* Klasse;
    const char* Name;
    const char* Praefix;
    const char* Bibo;
    const char* Beschriftung; // nullptr: the driver's name
    bool Veraltet;
    int32_t Hilfe; // help context; 0 keeps the driver default
    TGehaltenNummer Nummer;
    std::span<const TGehaltenerPort> Ports;
};

// The row of `klasse` in `zeilen`; the table is ours, so a missing row is a programming error.
const TGehaltenesGeraet& GehaltenZeile(std::span<const TGehaltenesGeraet> zeilen, const char* klasse);

class TNichtUnterstuetzt : public TIOInterface {
public:
    explicit TNichtUnterstuetzt(const TGehaltenesGeraet& zeile);

    QString Praefix() override { return QString::fromLatin1(Zeile.Praefix); }
    QString BiboName() override { return QString::fromLatin1(Zeile.Bibo); }
    QString Beschriftung() override;
    // The device number as the dialog shows it, or nothing for a device without one.
    QString AdressZeile() const override;

    // Nothing is opened or stepped; the notice goes out once per run.
    void SimStart() override;
    void SimStop() override {}
    void MachEsJetzt() override {}

    // The base record, then the family's fields. A damaged record is refused naming the class.
    void writeToStream(TWriter& w) final;
    void readFromStream(TReader& r) final;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    // Makes port `port` an input or an output and gives it the name of that direction.
    void SetzeRichtung(size_t port, bool eingang);

    const TGehaltenesGeraet& Zeile;

protected:
    virtual QString Hinweis() const { return NichtUnterstuetztText(); }
    virtual void DatenSchreiben(TWriter&) {}
    // Reads the family's fields; an out-of-range value raises EReadError (the class is added).
    virtual void DatenLesen(TReader&) {}
    // The family's dialog rows, after the notice and the device row.
    virtual void Zeilen(TPropSheet&) {}
    // OK of the dialog: the rows' copies into the fields.
    virtual void Uebernehmen() {}
    [[noreturn]] void Abweisen(const QString& was) const;

private:
    void portsErzeugen();
};
