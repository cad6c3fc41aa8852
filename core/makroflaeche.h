#pragma once
// A macro's panel area as its block in a stream carries it.

#include <cstdint>

struct TMakroFlaeche {
    int32_t ZPos = 0;
    bool Transparent = false;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 60; // a fresh surface's size
    int32_t Height = 90;
    int32_t FrontplattenNr = 0;
};
