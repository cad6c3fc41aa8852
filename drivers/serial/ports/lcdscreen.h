#pragma once
// Screens of the character LCD: four lines of at most 50 characters built from an ordered list
// of placeholders. A placeholder puts a fixed text, a formatted value, the time, the date or a
// circuit text at a line and column; in a run it reads one of the driver's pins, outside a run a
// sample that shows its widest form (the editor's preview).

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TReader;
class TWriter;

enum TInsertType : int32_t {
    itText, itInteger, itFixed, itFloat, itExponent, itHex, itBool, itBin, itBar, itTime, itDate, itString
};
constexpr int InsertTypeAnzahl = 12;

class TInsert {
public:
    // Lines and columns a placeholder may stand at to be shown; widths a record may carry.
    static constexpr int MaxZeile = 4;
    static constexpr int MaxSpalte = 50;
    static constexpr int MaxStellen = 50;
    static constexpr int MaxNachkomma = 20;
    static constexpr int MaxKanal = 8; // $IN0 .. $IN7 and the backlight pin

    int32_t Zeile = 1;
    int32_t Spalte = 1;
    TInsertType InsertType = itText;
    // Sources in a run (the driver's pins, not owned); none: the sample of the kind.
    const long double* PValue = nullptr;
    const QString* PStringValue = nullptr;
    QString TextString = QStringLiteral("ABC");
    int32_t Kanal = 0;
    int32_t Stellen = 5;
    int32_t Nachkomma = 2;
    bool Vorzeichen = true;
    bool Nullen = false;
    bool Rechtsbuendig = true;
    QString HiText = QStringLiteral("HIGH");
    QString LoText = QStringLiteral("LOW");

    void Assign(const TInsert& other) { *this = other; }
    // The formatted text (BIN keeps "1" and "0" for empty high and low texts).
    QString GetString();
    // The line of the editor's list: INT(IN3), TEXT("ABC"), TIME ...
    QString Name() const;
    // Reads the kind's time or date (true for TIME and DATE).
    bool Uhrzeit() const { return InsertType == itTime || InsertType == itDate; }
    void writeToStream(TWriter& w) const;
    // Refuses (EReadError) widths and channels no dialog can set; lines and columns are kept as
    // read and only the building skips what lies outside the screen.
    void readFromStream(TReader& r);
};

class TLCDScreen {
public:
    static constexpr int Zeilen = 4;
    static constexpr int Spalten = 50;
    // At most this many placeholders per screen (a record with more is refused).
    static constexpr int MaxInserts = 1000;

    // A new screen holds one default placeholder.
    TLCDScreen();
    TLCDScreen(const TLCDScreen& other) { Assign(other); }
    TLCDScreen& operator=(const TLCDScreen& other)
    {
        Assign(other);
        return *this;
    }

    // The built lines in the 8-bit code page, 50 bytes each.
    std::array<std::array<char, Spalten>, Zeilen> TextZeile;
    std::vector<std::unique_ptr<TInsert>> Inserts;

    // Copies the lines and replaces the placeholders by copies of the other's.
    void Assign(const TLCDScreen& other);
    void LoescheAlleInserts() { Inserts.clear(); }
    TInsert* NeuerInsert(TInsertType art);
    // Every line blank, then each placeholder in list order; one outside lines 1-4 or columns
    // 1-50 is skipped, characters beyond column 50 are dropped, later ones overwrite earlier ones.
    void BuildScreen();
    // Line n (1 .. 4) as text, for previews and messages.
    QString Zeile(int n) const;
    // Points every placeholder at the pins' values and texts (8 + 1 of them), or at nothing.
    void Binden(const long double* const werte[], const QString* const texte[], int anzahl);
    void Loesen();
    void writeToStream(TWriter& w) const;
    // Reads into a fresh list and swaps only on success.
    void readFromStream(TReader& r);
};
