#pragma once
// Meters as data: the model names the user picks from, each with its protocol number, and per
// protocol number one row with its class, whether the class takes the number, and the line,
// channels and timers of the protocol. A row without a class (a protocol not built here yet)
// makes a plain protocol object that never becomes ready.

#include "drivers/dmm/multimeter.h"
#include "drivers/dmm/rahmenform.h"
#include "drivers/serial/cate.h"

#include <QStringList>
#include <cstdint>
#include <span>

class TSerialMultimeter;

struct TProtokollZeile {
    const char* Klasse = nullptr;
    TSerialMultimeter* (*Erzeuge)(TModell) = nullptr; // nullptr: not built yet
    bool MitModell = false;                           // the class takes the number
    TBaudRate Baud = TBaudRate::br9600;
    TDataBits Datenbits = TDataBits::db8;
    TStopBits Stoppbits = TStopBits::sb1;
    TParity Paritaet = TParity::None;
    uint8_t Kanaele = 0;     // 0: the framework's one channel and line
    bool Overrange = false;  // the last channel is "Overrange" / "OL"
    uint16_t FrameMs = 200;  // frame timer
    uint16_t AnfrageMs = 0;  // request delay timer; 0: none
    TRahmenForm Form{};      // where its frames begin and end; empty: the class finds them itself
};

// The row of a protocol number; numbers from 40 on give the plain row.
const TProtokollZeile& ProtokollZeile(int Modell);

struct TModellName {
    const char* Name;
    TModell Modell;
};
// The 54 model names in list order.
std::span<const TModellName> ModellNamen();
QStringList ModellNamenListe();

// A new protocol object of a number: its row's class, else a plain object (one channel, 0,
// never ready).
TSerialMultimeter* NeuesMultimeter(int Modell);
