#pragma once
// Where the segments of one sheet end and run, so that the wiring finds the neighbours of a
// segment without looking at every other one: a sheet of 50,000 segments takes one more wire as
// fast as an empty one. The sheet owns one and keeps it in step with its segments.

#include "core/punkttabelle.h"

#include <QPoint>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class TIOBauteil;
class TSegment;

class TSegmentIndex {
public:
    TSegmentIndex() = default;
    ~TSegmentIndex();
    TSegmentIndex(const TSegmentIndex&) = delete;
    TSegmentIndex& operator=(const TSegmentIndex&) = delete;

    void Aufnehmen(TSegment* S);
    void Entfernen(TSegment* S);
    // S changed its ends; it is indexed anew before the next question.
    void Bewegt(TSegment* S);

    // The segments with an end at P, each once; valid until the index changes.
    std::span<TSegment* const> MitEnde(QPoint P);
    // Which connections a question about the neighbours of a segment follows.
    enum class TVerbindung {
        Alle,          // an end on an end, or an end of one on the inside of the other
        Verschmelzbar, // only through points where fewer than 3 segments of the running
                       // optimisation step end: nowhere else may two pieces become one
        Teilend,       // only an end of one on the inside of the other: where one cuts the other
    };
    // Every segment connected to S the way Art says, without S itself, each once, in the order
    // they came onto the sheet. Asking only for what can matter keeps a point where thousands
    // of ends meet from being gone over once for each of them.
    void Verbundene(const TSegment& S, std::vector<TSegment*>& Ergebnis, TVerbindung Art = TVerbindung::Alle);
    // How many segments of the running optimisation step (TouchPos() >= 0) end at P, counted
    // up to Bis: the wiring only asks whether there are 0, 1, 2 or more.
    int32_t EndenImSchritt(QPoint P, int32_t Bis);

    // Every segment of the sheet, in no particular order (fFolge tells the order they came in).
    const std::vector<TSegment*>& Alle() const { return fAlle; }
    // The pin segments standing for pins of B.
    std::vector<TSegment*> PinSegmente(const TIOBauteil* B) const;
    size_t Anzahl() const { return fAlle.size(); }

private:
    using Schluessel = uint64_t;
    static Schluessel PunktSchluessel(int32_t x, int32_t y);
    void Eintragen(TSegment* S);
    void Austragen(TSegment* S);
    void Nachfuehren();
    void PunktAustragen(QPoint P, TSegment* S);
    template <class F>
    void EndenInnen(const TSegment& S, F f);
    template <class F>
    void Durch(QPoint P, F f);

    // The segments ending at each point.
    TPunktTabelle<TSegment> fPunkte;
    // The X of every end point per row, and the Y per column, each sorted: the points on the
    // inside of a straight segment are one range of them.
    std::unordered_map<int32_t, std::vector<int32_t>> fZeilenX;
    std::unordered_map<int32_t, std::vector<int32_t>> fSpaltenY;
    // Horizontal segments per row, vertical ones per column (zero-length ones in neither),
    // sorted by where they begin along the line and then where they end, with the longest
    // length the line has had since it was last empty: the segments through a point begin at
    // most that far before it.
    struct TLinie {
        std::vector<TSegment*> Segmente;
        int32_t MaxLaenge = 0;
    };
    std::unordered_map<int32_t, TLinie> fWaagerecht;
    std::unordered_map<int32_t, TLinie> fSenkrecht;
    // Begin and end along the line, sorted as one number: by begin, then end.
    static int64_t Strecke(const TSegment* S, bool Waagerecht);
    void LinieRein(TLinie& L, TSegment* S, bool Waagerecht);
    void LinieRaus(std::unordered_map<int32_t, TLinie>& Linien, int32_t Nr, TSegment* S, bool Waagerecht);
    template <class F>
    void LinieDurch(const std::unordered_map<int32_t, TLinie>& Linien, int32_t Nr, int32_t Entlang, QPoint P, F f);
    std::vector<TSegment*> fVeraltet;
    std::vector<TSegment*> fAlle;
    // Per component its last pin segment, which links to the ones made before it.
    TPunktTabelle<TSegment> fPinSegmente;
    static uint64_t BauteilSchluessel(const TIOBauteil* B) { return uint64_t(reinterpret_cast<uintptr_t>(B)); }
    uint32_t fBesuch = 0;
};
