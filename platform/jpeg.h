#pragma once
// The program's one JPEG writer (libjpeg-turbo): panel pictures for the web link, exported
// plotter drawings. Works on plain 32-bit pixel rows so that it needs no GUI library.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace platform {

// Encodes Hoehe rows of Breite pixels, each a 32-bit word 0xAARRGGBB in host order (alpha
// ignored), Zeilenschritt bytes apart, as a baseline JPEG of the given quality (1..100, clamped).
// False with the library's message in Fehler; Ziel is then left as it was.
bool JpegKodieren(const uint32_t* Pixel, int Breite, int Hoehe, int Zeilenschritt, int Qualitaet, QByteArray& Ziel,
                  QString* Fehler = nullptr);

// The quality used where nobody chose one.
inline constexpr int JpegStandardQualitaet = 75;

} // namespace platform
