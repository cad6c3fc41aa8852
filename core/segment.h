#pragma once
// Wires on a circuit sheet are chains of straight horizontal and vertical pieces (TSegment). A
// component pin takes part in the wiring through a pin segment: a zero-length segment at the
// pin's connection point that belongs to the component (Bauteil set). The sheet (TPlatine, see
// the wiring operations in core/platine.h) keeps the wiring canonical by itself after every edit.
//
// What the net numbering may rely on once an edit is finished (mouse-up, delete, paste, and a
// loaded file after OptimiereGeladeneDatei):
//  - Every segment is horizontal or vertical and normalised: Start is left of Stop (horizontal)
//    or above it (vertical). Pin segments have Start == Stop == their pin's Pos. (A slanted
//    piece can only come from a damaged file; it connects at its ends and nowhere else.)
//  - No end of one segment lies strictly inside another: a wire ending on the inside of another
//    has split it there. Two segments are connected exactly when an end of one equals an end of
//    the other; a crossing without an end there connects nothing.
//  - Collinear wire pieces that meet where no third end is are merged into one segment; where
//    three or more ends meet the pieces stay apart and carry a junction dot (StartLP/StopLP).
//    The dots are drawing only; connection never depends on them.
//  - Every pin of every component on the sheet has exactly one pin segment: pin->S points to
//    it, S->Bauteil is the component, S->Eingang tells the list (E_Pin or A_Pin) and S->Index
//    the position in it. Pin segments are in the sheet's list (appended when made, selected
//    with their component) and in SegmentListe like every other segment. They are never painted
//    and never stored in streams; they go with their component.
//  - pin->Belegt is true while at least one wire end lies on the pin's connection point.
//
// The ends of a segment that lies on a sheet change only through SetzeEnden and verschieben, so
// the sheet's index of end points stays right; the fields may be read freely.

#include "core/bauteil.h"

#include <QPoint>
#include <cstdint>

class TSegmentIndex;

class TSegment : public TBauteil {
public:
    TSegment();
    ~TSegment() override;

    void Paint(QPainter& aCanvas) override;
    bool angeklickt(QPoint p, const QTransform& Abbildung) const override;
    // Pin segments only: the connection point when P lies within 10 units of it.
    QPoint* MausAufAnschluss(QPoint P, const QTransform& Abbildung) override;
    // Pin segments of components that are not macros: this segment when P lies within 10 units
    // of the point where the pin meets the housing.
    TBauteil* MausInvertiertAnschluss(QPoint P, const QTransform& Abbildung) override;
    void verschieben(QPoint delta) override;
    TRect MaxRect() const override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    // Start left of (or above) Stop.
    void Normalize();
    // Same X at both ends (a zero-length segment counts as vertical).
    bool BisteSenkrecht() const { return Start.x() == Stop.x(); }
    // P strictly between the ends, on the segment's line.
    bool PunktAufSegment(QPoint P) const;
    bool HatEnde(QPoint P) const { return Start == P || Stop == P; }
    bool IstPinSegment() const { return Bauteil != nullptr; }
    // The pin a pin segment stands for; nullptr for a wire or a stale index.
    TBauteilPin* Pin() const;
    // New ends, normalised; the sheet's index follows.
    void SetzeEnden(QPoint A, QPoint B);
    // Its place in the sheet's running optimisation step (-1: not in it), and when it came onto
    // the sheet (later ones count as later in the list).
    int32_t TouchPos() const { return fTouchPos; }
    uint64_t Folge() const { return fFolge; }

    // Ordered by size, so a sheet's many pin segments waste no padding.
    QPoint Start{0, 0};
    QPoint Stop{10, 10};
    TIOBauteil* Bauteil = nullptr;       // pin segments: the component; wires: nullptr
    TBauteilPin* PotentialPtr = nullptr; // the output driving this segment's net
    uint32_t Knoten = 0;                 // net number; 0 = not numbered
    int32_t Radius = 6;                  // of the junction dot
    uint32_t Index = 0;                  // pin segments: index of the pin in its list
    bool StopLP = false;                 // junction dot at Stop
    bool StartLP = false;                // junction dot at Start
    bool Eingang = false;                // pin segments: the pin is in E_Pin (else A_Pin)
    bool SegmentPot = false;             // the net was high at the last level redraw

private:
    friend class TSegmentIndex;
    friend class TPlatine;
    // Bookkeeping of the sheet's index and of one optimisation step.
    TSegmentIndex* fIndex = nullptr; // the index that holds this segment, if any
    uint64_t fFolge = 0;             // when it came onto the sheet: later ones count later
    QPoint fIndexStart, fIndexStop;  // the ends the index knows
    TSegment* fPinNaechster = nullptr; // pin segments: the one of its component made before it
    int32_t fTouchPos = -1;          // position in the sheet's TouchList, -1 = not in it
    int32_t fAllePos = -1;           // position in the index's list of all segments
    uint32_t fBesuch = 0;            // marks a segment already found by one question
    bool fIndexVeraltet = false;     // moved since the index last looked
};
