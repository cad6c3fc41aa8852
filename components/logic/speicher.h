#pragma once
// Byte-wide memories: a RAM with a read/write line and a ROM, 256 bytes to 64 KB. Both hold
// the full 64 KB inline; the first Groesse() + 1 bytes are in use and travel in the record.
// The content file (text, two hexadecimal digits a byte) is read and written by plain
// functions here, so a run loads it headless and the memory editor uses the same code.

#include "components/logic/logikbauteil.h"
#include "components/logic/logikbits.h"

#include <array>
#include <cstdint>
#include <functional>

enum class THexEditMode : uint8_t { Hex, Bin, Dez };

inline constexpr int32_t SpeicherMaxBytes = 65536;

// Reads the content file Datei (stored name, resolved in the data folders) into the first
// ByteAnz bytes of Daten, which are cleared first. Pairs of hexadecimal digits ("0"-"9",
// "A"-"F") within a line give one byte each, first digit high; every other character is
// skipped. Returns the number of bytes stored: 0 when the file cannot be opened.
int32_t SpeicherDateiLesen(const QString& Datei, uint8_t* Daten, int32_t ByteAnz);
// Writes ByteAnz bytes to Pfad, one line of two upper-case digits each, CRLF ended, replacing
// the file only when all was written; a device, pipe or folder at Pfad is left alone. On failure
// returns false with a message in the user's language that names the file in Fehler.
bool SpeicherDateiSchreiben(const QString& Pfad, const uint8_t* Daten, int32_t ByteAnz, QString* Fehler = nullptr);

// What the RAM and the ROM share: content, file settings, output byte.
class TBTSpeicher : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // The highest address: 2^n - 1 for n address inputs.
    uint16_t Groesse() const { return uint16_t((1u << AdressBits()) - 1u); }
    int32_t AdressBits() const { return EingangsAnz() - fExtraEingaenge; }
    // The input counts a memory may have (8 to 16 address inputs).
    int32_t MinEingaenge() const { return 8 + fExtraEingaenge; }
    int32_t MaxEingaenge() const { return 16 + fExtraEingaenge; }
    TPinAnzahl PinGrenze() const override { return {MaxEingaenge(), 8}; }

    int32_t DAlt = -1;
    std::array<uint8_t, SpeicherMaxBytes> Data{};
    THexEditMode HexEditMode = THexEditMode::Hex;
    bool AutoLoad = false;
    QString Datei;

protected:
    TBTSpeicher(const char* Klasse, int32_t ExtraEingaenge, int32_t Hilfe);
    // Drives D7..D0 when the byte differs from the one shown.
    void Zeige(uint8_t Byte)
    {
        if (Byte == DAlt)
            return;
        LogikSetzeWort(*this, Byte, 8);
        DAlt = Byte;
    }
    // After the pin part of a record: refuses counts the memory cannot have, before any content.
    void PruefeGroesse() const;
    void SchreibeInhalt(TWriter& w) const;
    void LeseInhalt(TReader& r);

private:
    const int32_t fExtraEingaenge; // inputs besides the address: 9 on the RAM, none on the ROM
    const char* fKlasse;
};

class TBTRAM : public TBTSpeicher {
public:
    TBTRAM();
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;

    bool RWAlt = false;
};

class TBTROM : public TBTSpeicher {
public:
    TBTROM();
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
};

// The memory editor, set by the widget library; without one ShowDlg cancels.
using TSpeicherEditor = std::function<int32_t(TBTSpeicher&)>;
void SetSpeicherEditor(TSpeicherEditor Editor);
