#pragma once
// The screen's next frame in a test: the values given to elements since the last one reach their
// pictures (panel/bildtakt.h).

#include "panel/bildtakt.h"

inline void NaechstesBild() { TBildTakt::Instanz().Jetzt(); }
