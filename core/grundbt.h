#pragma once
// The component that draws itself: a gradient box, pin stubs with labels, inversion circles,
// the prefix and number, and on request the level of every pin. Component classes call the
// inherited Paint and then draw their symbol inside Gehaeuse.

#include "core/bauteil.h"

class TGrundBT : public TIOBauteil {
public:
    TGrundBT();

    void Paint(QPainter& aCanvas) override;

    virtual void ZeichneAnschluss(QPainter& aCanvas, const TBauteilPin& P, bool BisteEingang);
    virtual void ZeichneInvertierung(QPainter& aCanvas, int32_t PinIndex, bool BisteEingang);
    virtual void DrawZustand(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang);
    virtual void ZeichnePinStatus(QPainter& aCanvas);
    virtual void DrawPinStatus(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang);

    // The clock wedge at input EPin.
    void ZeichneClock(QPainter& aCanvas, int32_t EPin);
    void ZeichneZustand(QPainter& aCanvas);
    // Text with its top-left at (X, Y) in the painter's font and pen colour. A leading "/" draws
    // the rest with a bar over it, a leading "|" with a small downward arrow beside it.
    void MyTextOut(QPainter& aCanvas, int X, int Y, const QString& s);

    QColor VerlaufsFarbe1 = QColor(250, 250, 250);
    QColor VerlaufsFarbe2 = QColor(224, 224, 224);

protected:
    // Whether a pin of this side of the box sits on the left edge.
    bool PinLinks(bool BisteEingang) const { return BisteEingang != PinTausch(); }
    // The level an input shows: a macro pin shows its outside source (HiloPointer), which it
    // lacks while it is unconnected, so it shows low where any other open input shows high.
    bool EingangsPegel(const TBauteilPin& P) const;

    bool IstMakroPin = false; // set by the macro pin component
};

// A component that owns a front-panel element (named by FrontplattenTyp); the main window
// creates the element and binds the two.
class TBTFront : public TGrundBT {
public:
    TBTFront();
    QString HintText() const override;
};
