#pragma once
// What the time-based analog components share: the list of sampling periods ("Max" computes in
// every pass with the measured interval), the record of the chosen period, the input low-pass
// filter and the frame of a component that measures real time on the performance counter.

#include "core/grundbt.h"

#include <QPoint>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

class TReader;
class TWriter;

constexpr int32_t ZeitbasisAnzahl = 21;

// The period of list entry i in seconds (-1 for "Max"), as the 48-bit real of the record holds
// it; -1 for an index outside the list.
long double ZeitbasisWert(int32_t i);
// The 21 labels of the drop-down row "Abtastrate", the same in every language.
QStringList ZeitbasisTexte();

// Counts per second of the performance counter: QPCFrequenz once the program has read it,
// else the clock's own.
long double ZeitFrequenz();
// Seconds per count, 1 / ZeitFrequenz(): steps multiply by it instead of dividing. Worked out
// again only when the frequency changes, which it does once at program start.
extern int64_t QPCFrequenz; // base/publics.h
namespace zeitbasis_detail {
struct Kehrwert {
    int64_t frequenz = 0;
    long double wert = 0;
};
inline thread_local Kehrwert kehrwert;
long double kehrwertNeu();
} // namespace zeitbasis_detail
inline long double ZeitSekundenJeZaehler()
{
    const zeitbasis_detail::Kehrwert& k = zeitbasis_detail::kehrwert;
    return QPCFrequenz > 0 && QPCFrequenz == k.frequenz ? k.wert : zeitbasis_detail::kehrwertNeu();
}

// Four equal first-order low-pass stages in a row. Each stage steps by the exact response of a
// first-order lag over the measured interval, so it stays stable however long a pass takes.
class TFilter {
public:
    static constexpr long double Grenze = 1e20L;

    // The stage outputs after the sample; the sample itself while inactive.
    long double CalcOutput(long double sample) { return Aktiv ? Schritt(sample) : sample; }
    // Marks the present and clears the first Ordnung stages.
    void Reset();
    void WriteToStream(TWriter& w) const;
    // Ordnung beyond the stages the filter has is cut to 0..8.
    void ReadFromStream(TReader& r);

    int32_t FilterVersion = 1;
    bool Aktiv = false;
    long double wGrenz = 62.83185307179586476925L; // 2 pi x 10 Hz
    long double FilterOut[8] = {};
    int64_t Filter_T = 0;
    int32_t Typ = 0; // the only kind: passive
    int32_t Ordnung = 4;

private:
    long double Schritt(long double sample);
};

// What a time-based class fixes at creation.
struct TZeitArt {
    const char* Klasse;
    const char* Praefix;
    const char* Bibo[3]; // German, English, French
    const char* Eingaenge[6];
    const char* Ausgaenge[5];
    int32_t HelpContext;
    bool IndexAltPlus7; // records below file version 3 counted the list from "100 ms"
    bool MitZeitbasis = true; // false: no period, no record part and no dialog
};

class TBTZeitBT : public TGrundBT {
public:
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    int16_t CBTimebaseIndex = 0;
    long double Timebase = -1; // seconds; <= 0 continuous
    int64_t QPC_T = 0;         // the mark the next interval is measured from

protected:
    explicit TBTZeitBT(const TZeitArt& Art);
    // Seconds from the mark to jetzt.
    long double Vergangen(int64_t jetzt) const { return static_cast<long double>(jetzt - QPC_T) / ZeitFrequenz(); }
    // One period in counts.
    int64_t PeriodeZaehler(long double Perioden = 1) const;
    // The dialog: "Abtastrate", for owners of a filter its three rows, then the options group.
    // Closing sets the period from the chosen entry (kept for an index outside the list) and
    // the filter's corner frequency from its text.
    int32_t ZeitDialog(TFilter* Filter);
    // The step response in red inside the black frame over the box centre.
    void ZeichneAntwort(QPainter& aCanvas, std::initializer_list<QPoint> Punkte);

    const TZeitArt& fArt;
};
