#pragma once
// What a sheet shows as its objects, for the tests: wire and pin segments left out.

#include "core/bauteil.h"
#include "core/platine.h"

#include <vector>

inline std::vector<TBauteil*> PlatinenObjekte(const TPlatine& P, bool NurMarkierte = false)
{
    std::vector<TBauteil*> r;
    for (TBauteil* b : P.BauteilListe)
        if (!P.IstSegment(b) && (!NurMarkierte || b->istMarkiert()))
            r.push_back(b);
    return r;
}
