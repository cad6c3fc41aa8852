#pragma once
// Quarter and half turns of pictures kept as BMP file images (the switch record stores user
// pictures in that form). The bytes are moved pixel by pixel, so bit depth, palette and the other
// header fields stay as they were; pictures of fewer than 8 bits keep the neighbours that share a
// byte with a moved pixel.
//
// Offset, size and depth come from the stored bytes: a picture whose fields do not fit its length,
// exceed the size limit or use a compressed or unknown layout is refused (false, the bytes stay
// untouched). A top-down picture (negative height) is stored bottom-up first, then turned.

#include <QByteArray>
#include <QString>

inline constexpr int MaxBmpSeite = 16384;
inline constexpr qsizetype MaxBmpPixelBytes = qsizetype(64) << 20;

// A quarter turn anticlockwise: W x H becomes H x W, the top-left pixel ends bottom-left.
bool RotateBitmap90(QByteArray& Bmp, QString* Fehler = nullptr);
// A half turn (mirrored on both axes); the size stays.
bool MirrorBitmap(QByteArray& Bmp, QString* Fehler = nullptr);
// n quarter turns clockwise, n = 0 .. 3 (others count modulo 4).
bool TurnBitmap(QByteArray& Bmp, int Vierteldrehungen, QString* Fehler = nullptr);
// Whether the bytes hold a picture these operations (and the switch records) accept.
bool BitmapGueltig(const QByteArray& Bmp, QString* Fehler = nullptr);
