#pragma once
// The correction table: its output follows its input through a table of input/output pairs,
// interpolated linearly between two pairs and extrapolated along the first or last segment.
// The list is always sorted by input and never shorter than two pairs. Its dialog (on widgets,
// components/analog/ui) edits a copy and can import pairs from a text file of "input;output"
// lines.

#include "components/analog/eingangsbits.h"
#include "core/grundbt.h"

#include <QString>
#include <functional>
#include <vector>

class QIODevice;

struct TKorrekturwert {
    long double Eingang = 0;
    long double Ausgang = 0;
    void assign(const TKorrekturwert& other) { *this = other; }
};

class TKorrekturwerte {
public:
    // The pairs (0, 0) and (1, 1).
    TKorrekturwerte();

    int32_t Count() const { return int32_t(fListe.size()); }
    const TKorrekturwert& operator[](int32_t i) const { return fListe[size_t(i)]; }

    // Appends the pair and sorts the list.
    void Hinzu(long double E, long double A);
    // Sets the pair at Index without sorting; nothing for an index outside the list.
    void Change(int32_t Index, long double E, long double A);
    // For each position from the first, every later pair with a smaller input is exchanged
    // with the one now there.
    void Sortieren();
    void Loeschen(int32_t Index);
    // Empties the list and adds (0, 0) and (1, 1).
    void AlleLoeschen();
    // The first index whose input is not below value; the last when every input is below it.
    int32_t NearestIndex(long double value) const;
    void CopyFrom(const TKorrekturwerte& other);
    // Inline for the pass: an input still in the segment of the last call costs one compare of
    // its range and no call.
    long double GetInterpoliert(long double x) const
    {
        if (fSchnell) {
            const TSegment& s = fSegmente[fLetztesSegment];
            if (s.von < x && x <= s.bis)
                return s.m == 0 ? s.b : s.m * x + s.b;
        }
        return InterpoliertGesucht(x);
    }
    // Names the contents: every change draws a number no list in the process had before, so a
    // reader that keeps its last result compares it (copies of one list share it).
    uint32_t Stand() const { return fStand; }
    // Works out the slopes ahead, so that the first pass after a change does not.
    void Vorbereiten() const
    {
        if (!fSegmenteGueltig)
            SegmenteBerechnen();
    }

    void WriteToStream(TWriter& w) const;
    void ReadFromStream(TReader& r);

    // Replaces the pairs by those of a text with one "input;output" line each (at most
    // MaxImportZeilen lines, MaxImportFeld characters per field), completed to two pairs and
    // with repeated inputs dropped. Returns what could not be read (the pairs read so far are
    // kept), empty when everything was.
    static constexpr int32_t MaxImportZeilen = 10000;
    static constexpr int32_t MaxImportFeld = 1000;
    QString Importieren(QIODevice& Datei);
    QString Importieren(const QString& Dateiname);

    // Pairs a record may carry.
    static constexpr int32_t MaxPaare = 100000;

private:
    void Vervollstaendigen();
    // Marks the slopes for renewal and gives the list a new stand; every change calls it.
    void Geaendert();
    void SegmenteBerechnen() const;
    long double InterpoliertGesucht(long double x) const;
    std::vector<TKorrekturwert> fListe;
    bool fSortiert = true; // false after Change until the next sort
    // Slope and offset of the segment that starts at each pair, worked out once per change of
    // the list instead of once per pass; the segment last used is tried first, as a measured
    // input seldom jumps. A segment carries its input range, so that try reads one cache line.
    struct alignas(64) TSegment {
        long double von = 0; // the segment holds von < x <= bis
        long double bis = 0;
        long double m = 0; // 0 also for two pairs with one input: the output is b
        long double b = 0;
    };
    mutable std::vector<TSegment> fSegmente;
    mutable bool fSegmenteGueltig = false;
    // The slopes are worked out and the list is sorted: the last segment may be tried.
    mutable bool fSchnell = false;
    mutable size_t fLetztesSegment = 0;
    uint32_t fStand = 0;
};

class TBTKorrekturtabelle : public TGrundBT {
public:
    TBTKorrekturtabelle();

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    TKorrekturwerte Korrekturwerte;

private:
    // The input and table of the last result: a pass with both unchanged writes nothing.
    bool fGerechnet = false;
    TEingangsBits fLetztesX;
    uint32_t fLetzterStand = 0;
};

// The dialog of the correction table, put in place by the program (no dialog: Cancel). It gets
// the component and returns the modal result (1 OK, 2 Cancel).
using TKorrekturtabelleDialog = std::function<int32_t(TBTKorrekturtabelle&)>;
void SetKorrekturtabelleDialog(TKorrekturtabelleDialog Dialog);
