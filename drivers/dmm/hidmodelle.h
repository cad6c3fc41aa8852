#pragma once
// The USB-HID meters as data: the 13 model names of the HID meter driver in list order, each with
// its HID protocol number, and per number one row with the protocol class, the channels and what
// the cable needs (set-up feature report, staleness reload). A row without a class (a protocol
// not built here yet) makes a plain protocol object with the row's channels that never becomes
// ready.

#include "drivers/dmm/hidmultimeter.h"

#include <QStringList>
#include <cstdint>
#include <span>

namespace hidmulti {

struct TProtokollZeile {
    const char* Klasse = nullptr;
    THIDMultimeter* (*Erzeuge)(TModell) = nullptr; // nullptr: not built yet
    uint8_t Kanaele = 1;
    bool Overrange = false;          // the last channel is "Overrange" / "OL"
    uint8_t Reload = 0;              // ticks a taken frame keeps the meter ready; 0: no count-down
    uint8_t EinrichtungLaenge = 0;   // the cable's set-up feature report (report number first); 0: none
    uint8_t Einrichtung[9] = {};
};

const TProtokollZeile& ProtokollZeile(TModell Modell);

struct TModellName {
    const char* Name;
    TModell Modell;
};
// The 13 names in list order (the driver's drop-down keeps it).
std::span<const TModellName> ModellNamen();
QStringList ModellNamenListe();

// A new protocol object of a number: its row's class, else a plain object.
THIDMultimeter* NeuesMultimeter(TModell Modell);

} // namespace hidmulti
