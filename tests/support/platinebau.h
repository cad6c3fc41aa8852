#pragma once
// Building a small circuit by hand in a test: a component placed at a position, a wire through
// given points, and a wire in three straight pieces whose vertical piece stands at x (so no two
// wires share an end).

#include "core/platine.h"
#include "core/segment.h"

#include <QPoint>

#include <initializer_list>

template <class T> T* TestSetzen(TPlatine& P, T* B, QPoint Pos)
{
    B->verschieben(Pos - B->Pos);
    P.BauteilAufnehmen(B);
    return B;
}

// A wire through the points, a straight piece from each to the next.
inline void TestDrahtUeber(TPlatine& P, std::initializer_list<QPoint> punkte)
{
    for (auto p = punkte.begin(); p + 1 < punkte.end(); ++p) {
        auto* s = new TSegment;
        s->Start = p[0];
        s->Stop = p[1];
        P.BauteilAufnehmen(s);
    }
}

inline void TestDraht(TPlatine& P, QPoint von, QPoint nach, int x)
{
    TestDrahtUeber(P, {von, QPoint(x, von.y()), QPoint(x, nach.y()), nach});
}
