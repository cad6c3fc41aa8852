#pragma once
// Building a small circuit by hand in a test: a component placed at a position, and a wire in
// three straight pieces whose vertical piece stands at x (so no two wires share an end).

#include "core/platine.h"
#include "core/segment.h"

#include <QPoint>

template <class T> T* TestSetzen(TPlatine& P, T* B, QPoint Pos)
{
    B->verschieben(Pos - B->Pos);
    P.BauteilAufnehmen(B);
    return B;
}

inline void TestDraht(TPlatine& P, QPoint von, QPoint nach, int x)
{
    const QPoint punkte[] = {von, QPoint(x, von.y()), QPoint(x, nach.y()), nach};
    for (int i = 0; i < 3; ++i) {
        auto* s = new TSegment;
        s->Start = punkte[i];
        s->Stop = punkte[i + 1];
        P.BauteilAufnehmen(s);
    }
}
