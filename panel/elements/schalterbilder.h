#pragma once
// The standard pictures of the switch element: eleven kinds in five colours, each with an off and
// an on picture (110 in all), numbered as the records and dialogs count them: off = base + 2 x
// kind, on = base + 2 x kind + 1. They are drawn by code at the sizes of the kind table once, on
// first use, and kept for the life of the program. The kinds drawn transparent carry their
// background colour in the top-left pixel, which nothing else in the picture uses.

#include <QImage>
#include <cstdint>

enum TFarbe : uint8_t { schwarz, gruen, gelb, rot, blau };
inline constexpr uint8_t FarbeAnzahl = 5;

enum TSchalterTyp : uint8_t {
    Kippschalter,
    Druckschalter,
    Wippschalter,
    Drehschalter,
    Kippschalter2,
    Wippe1,
    Wippe2,
    Wippe3,
    Wippe4,
    Drehschalter2,
    Drucktaster
};
inline constexpr uint8_t SchalterTypAnzahl = 11;

struct TSchalterArt {
    const char* De;
    const char* En;
    const char* Fr;
    int Breite;
    int Hoehe;
    bool Skaliert;    // stretched to the element, which may be resized
    bool Transparent; // drawn with its top-left pixel as the transparent colour
};
extern const TSchalterArt SchalterArten[SchalterTypAnzahl];

struct TSchalterFarbe {
    int Basis;
    const char* De;
    const char* En;
    const char* Fr;
};
extern const TSchalterFarbe SchalterFarben[FarbeAnzahl];

// The picture of colour, kind and state; a shared, unchanging image.
const QImage& SchalterBild(TFarbe Farbe, TSchalterTyp Typ, bool An);
// By number (12100 .. 12521); a null image for a number that names no picture.
QImage SchalterBildNr(int Nr);
// True once the 110 pictures have been drawn.
bool SchalterBilderBereit();

// n quarter turns clockwise (modulo 4).
QImage SchalterBildGedreht(const QImage& Bild, int Vierteldrehungen);
// The picture ready to draw: with Transparent every pixel of the top-left pixel's colour clear.
QImage SchalterBildMaskiert(const QImage& Bild, bool Transparent);
