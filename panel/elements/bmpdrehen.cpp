#include "panel/elements/bmpdrehen.h"

#include <QtEndian>
#include <cstdint>
#include <cstring>

namespace {

// The fields of the file and info headers this code reads or writes.
constexpr int bmpPixelOffset = 10;
constexpr int bmpInfoGroesse = 14;
constexpr int bmpBreite = 18;
constexpr int bmpHoehe = 22;
constexpr int bmpBits = 28;
constexpr int bmpKompression = 30;
constexpr int bmpBildGroesse = 34;
constexpr int bmpKopfMindestens = bmpInfoGroesse + 40;

struct BmpLage {
    qsizetype Offset = 0;
    int Breite = 0;
    int Hoehe = 0; // positive; TopDown says how the rows are stored
    bool TopDown = false;
    int Bits = 0;
    qsizetype Zeile = 0; // bytes per stored row
};

uint32_t bmpU32(const QByteArray& b, int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }
uint16_t bmpU16(const QByteArray& b, int at) { return qFromLittleEndian<uint16_t>(b.constData() + at); }
void bmpSetzeU32(QByteArray& b, int at, uint32_t v) { qToLittleEndian(v, b.data() + at); }

qsizetype bmpZeilenBytes(int64_t Pixel, int Bits) { return qsizetype((Pixel * Bits + 31) / 32 * 4); }

bool bmpFehler(QString* Fehler, const QString& Text)
{
    if (Fehler)
        *Fehler = Text;
    return false;
}

bool bmpPruefen(const QByteArray& b, BmpLage& L, QString* Fehler)
{
    if (b.size() < bmpKopfMindestens || b[0] != 'B' || b[1] != 'M')
        return bmpFehler(Fehler, QStringLiteral("Kein BMP-Bild"));
    const uint32_t info = bmpU32(b, bmpInfoGroesse);
    if (info < 40 || info > uint32_t(b.size()))
        return bmpFehler(Fehler, QStringLiteral("BMP-Kopf unbekannter Größe (%1)").arg(info));
    const int32_t breite = int32_t(bmpU32(b, bmpBreite));
    const int32_t hoehe = int32_t(bmpU32(b, bmpHoehe));
    const int bits = bmpU16(b, bmpBits);
    const uint32_t kompression = bmpU32(b, bmpKompression);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return bmpFehler(Fehler, QStringLiteral("BMP mit %1 Bit je Pixel").arg(bits));
    // Uncompressed rows, or bit fields, which only say how a pixel's bits are read.
    if (kompression != 0 && !(kompression == 3 && (bits == 16 || bits == 32)))
        return bmpFehler(Fehler, QStringLiteral("Komprimiertes BMP (%1)").arg(kompression));
    if (breite <= 0 || breite > MaxBmpSeite || hoehe == 0 || hoehe < -MaxBmpSeite || hoehe > MaxBmpSeite)
        return bmpFehler(Fehler, QStringLiteral("BMP von %1 x %2 Pixeln").arg(breite).arg(hoehe));
    L.Breite = breite;
    L.Hoehe = hoehe < 0 ? -hoehe : hoehe;
    L.TopDown = hoehe < 0;
    L.Bits = bits;
    // Either way round the turned picture needs as many bytes as the larger of the two layouts.
    L.Zeile = bmpZeilenBytes(L.Breite, bits);
    const qsizetype pixel = L.Zeile * L.Hoehe;
    const qsizetype gedreht = bmpZeilenBytes(L.Hoehe, bits) * L.Breite;
    if (pixel > MaxBmpPixelBytes || gedreht > MaxBmpPixelBytes)
        return bmpFehler(Fehler, QStringLiteral("BMP zu groß (%1 x %2)").arg(L.Breite).arg(L.Hoehe));
    L.Offset = bmpU32(b, bmpPixelOffset);
    if (L.Offset < bmpInfoGroesse + qsizetype(info) || L.Offset > b.size() || b.size() - L.Offset < pixel)
        return bmpFehler(Fehler, QStringLiteral("BMP-Pixeldaten außerhalb der Datei"));
    return true;
}

// Pixel x of a stored row as a small integer (below 8 bits) or as its bytes copied.
class BmpPixel {
public:
    explicit BmpPixel(int Bits) : bits_(Bits) {}

    void kopiere(const uint8_t* QuellZeile, int Qx, uint8_t* ZielZeile, int Zx) const
    {
        if (bits_ >= 8) {
            const int n = bits_ / 8;
            std::memcpy(ZielZeile + qsizetype(Zx) * n, QuellZeile + qsizetype(Qx) * n, size_t(n));
            return;
        }
        // The leftmost pixel sits in the most significant bits.
        const int maske = (1 << bits_) - 1;
        const int qs = 8 - bits_ - (Qx * bits_) % 8;
        const int zs = 8 - bits_ - (Zx * bits_) % 8;
        const int wert = (QuellZeile[qsizetype(Qx) * bits_ / 8] >> qs) & maske;
        uint8_t& ziel = ZielZeile[qsizetype(Zx) * bits_ / 8];
        ziel = uint8_t((ziel & ~(maske << zs)) | (wert << zs));
    }

private:
    int bits_;
};

// A top-down picture's rows in bottom-up order, its height made positive.
void bmpAufrichten(QByteArray& b, BmpLage& L)
{
    if (!L.TopDown)
        return;
    uint8_t* pixel = reinterpret_cast<uint8_t*>(b.data()) + L.Offset;
    QByteArray tmp(L.Zeile, '\0');
    for (int oben = 0, unten = L.Hoehe - 1; oben < unten; ++oben, --unten) {
        std::memcpy(tmp.data(), pixel + oben * L.Zeile, size_t(L.Zeile));
        std::memcpy(pixel + oben * L.Zeile, pixel + unten * L.Zeile, size_t(L.Zeile));
        std::memcpy(pixel + unten * L.Zeile, tmp.constData(), size_t(L.Zeile));
    }
    bmpSetzeU32(b, bmpHoehe, uint32_t(L.Hoehe));
    L.TopDown = false;
}

// Moves every pixel of a checked picture into a new one: a quarter turn anticlockwise (stored
// column x of stored row r goes to stored row x, column H - 1 - r) or a half turn.
bool bmpDrehen(QByteArray& Bmp, bool Viertel, QString* Fehler)
{
    BmpLage L;
    if (!bmpPruefen(Bmp, L, Fehler))
        return false;
    QByteArray quelle = Bmp;
    bmpAufrichten(quelle, L);
    const int W = L.Breite, H = L.Hoehe;
    const qsizetype zielZeile = Viertel ? bmpZeilenBytes(H, L.Bits) : L.Zeile;
    QByteArray ziel(L.Offset + zielZeile * (Viertel ? W : H), '\0');
    std::memcpy(ziel.data(), quelle.constData(), size_t(L.Offset)); // headers and palette
    const auto* q = reinterpret_cast<const uint8_t*>(quelle.constData()) + L.Offset;
    auto* z = reinterpret_cast<uint8_t*>(ziel.data()) + L.Offset;
    const BmpPixel pixel(L.Bits);
    for (int r = 0; r < H; ++r) {
        const uint8_t* zeile = q + r * L.Zeile;
        for (int x = 0; x < W; ++x) {
            if (Viertel)
                pixel.kopiere(zeile, x, z + x * zielZeile, H - 1 - r);
            else
                pixel.kopiere(zeile, x, z + (H - 1 - r) * zielZeile, W - 1 - x);
        }
    }
    if (Viertel) {
        bmpSetzeU32(ziel, bmpBreite, uint32_t(H));
        bmpSetzeU32(ziel, bmpHoehe, uint32_t(W));
        bmpSetzeU32(ziel, bmpBildGroesse, 0);
    }
    bmpSetzeU32(ziel, 2, uint32_t(ziel.size()));
    Bmp = ziel;
    return true;
}

} // namespace

bool RotateBitmap90(QByteArray& Bmp, QString* Fehler) { return bmpDrehen(Bmp, true, Fehler); }

bool MirrorBitmap(QByteArray& Bmp, QString* Fehler) { return bmpDrehen(Bmp, false, Fehler); }

bool TurnBitmap(QByteArray& Bmp, int Vierteldrehungen, QString* Fehler)
{
    switch (((Vierteldrehungen % 4) + 4) % 4) {
    case 1: {
        QByteArray b = Bmp;
        if (!RotateBitmap90(b, Fehler) || !MirrorBitmap(b, Fehler))
            return false;
        Bmp = b;
        return true;
    }
    case 2: return MirrorBitmap(Bmp, Fehler);
    case 3: return RotateBitmap90(Bmp, Fehler);
    default: {
        BmpLage L;
        return bmpPruefen(Bmp, L, Fehler);
    }
    }
}

bool BitmapGueltig(const QByteArray& Bmp, QString* Fehler)
{
    BmpLage l;
    return bmpPruefen(Bmp, l, Fehler);
}
