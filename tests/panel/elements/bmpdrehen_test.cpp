/*
 * Checks the in-place turning of BMP files held in a QByteArray: quarter turns, half turns and the
 * refusal of damaged headers. A small writer and a separate reader, both working directly on
 * header offsets and row bytes, supply the pictures and look up the result, so the expected pixel
 * positions do not depend on the code under test. The tests build a picture from a
 * position-dependent pattern, turn a copy and compare pixel by pixel or byte by byte with the
 * source. Writer and reader must agree on row padding, row order and bit order; a change to one
 * needs the same change in the other.
 */
#include "panel/elements/bmpdrehen.h"

#include "tests/fuzz/korpus_testhelper.h"

#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// A BMP file image written here by hand: info header of 40 bytes, a palette below 16 bits, rows
// bottom-up (top-down with a negative height), padding bytes zero, image size field 0.
QByteArray bmpTestBild(int W, int H, int Bits, const std::function<uint32_t(int x, int y)>& Pixel, bool TopDown = false)
{
    // Only depths up to 8 bits carry a palette: 1 << 8 gives 256 entries of 4 bytes, so the pixels
    // start at 14 + 40 + 1024 = 1078; at 24 bits they start at 54.
    const int farben = Bits <= 8 ? 1 << Bits : 0;
    // Rows are padded to whole 4-byte units: 27 pixels of 24 bits are 648 bits, (648 + 31) / 32 =
    // 21 units, so 84 bytes for 81 bytes of colour.
    const int zeile = (W * Bits + 31) / 32 * 4;
    const int offset = 14 + 40 + farben * 4;
    // The zero fill matters: header fields not set below stay 0, the padding is known, and the
    // sub-byte branch only ORs bits in.
    QByteArray b(offset + zeile * H, '\0');
    auto u32 = [&](int at, uint32_t v) { qToLittleEndian(v, b.data() + at); };
    auto u16 = [&](int at, uint16_t v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    u32(2, uint32_t(b.size()));
    u32(10, uint32_t(offset));
    u32(14, 40);
    u32(18, uint32_t(W));
    u32(22, uint32_t(TopDown ? -H : H));
    u16(26, 1);
    u16(28, uint16_t(Bits));
    for (int i = 0; i < farben; ++i)
        u32(54 + 4 * i, uint32_t(i * 0x010305 + 0x102030) & 0xFFFFFF); // distinct entries
    auto* px = reinterpret_cast<uint8_t*>(b.data()) + offset;
    for (int y = 0; y < H; ++y) {
        // Row y counts from the top. In a bottom-up file row 0 is therefore the last one in
        // memory, at index H - 1.
        uint8_t* z = px + (TopDown ? y : H - 1 - y) * zeile;
        for (int x = 0; x < W; ++x) {
            const uint32_t v = Pixel(x, y);
            if (Bits >= 8) {
                for (int k = 0; k < Bits / 8; ++k)
                    z[x * Bits / 8 + k] = uint8_t(v >> (8 * k));
            } else {
                // The leftmost pixel sits in the highest bits of its byte. With 2 bits and x = 5
                // the pixel starts at bit 10: byte 1, shift 8 - 2 - 2 = 4.
                const int s = 8 - Bits - (x * Bits) % 8;
                z[x * Bits / 8] |= uint8_t((v & ((1u << Bits) - 1)) << s);
            }
        }
    }
    return b;
}

// The pixel at (x, y), y counted from the top, read straight from the bytes.
uint32_t bmpTestPixel(const QByteArray& b, int x, int y)
{
    const int offset = qFromLittleEndian<int32_t>(b.constData() + 10);
    const int W = qFromLittleEndian<int32_t>(b.constData() + 18);
    // The sign of the height carries the row order, so it is kept for choosing the row, while H
    // holds the magnitude.
    const int hoehe = qFromLittleEndian<int32_t>(b.constData() + 22);
    const int H = hoehe < 0 ? -hoehe : hoehe;
    const int bits = qFromLittleEndian<uint16_t>(b.constData() + 28);
    const int zeile = (W * bits + 31) / 32 * 4;
    const auto* z = reinterpret_cast<const uint8_t*>(b.constData()) + offset + (hoehe < 0 ? y : H - 1 - y) * zeile;
    if (bits >= 8) {
        uint32_t v = 0;
        for (int k = 0; k < bits / 8; ++k)
            v |= uint32_t(z[x * bits / 8 + k]) << (8 * k);
        return v;
    }
    return (z[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
}

QSize bmpTestGroesse(const QByteArray& b)
{
    // The height is returned with its sign, so comparing with a positive size also proves that the
    // file is stored bottom-up.
    return QSize(qFromLittleEndian<int32_t>(b.constData() + 18), qFromLittleEndian<int32_t>(b.constData() + 22));
}

// A pattern in which every pixel of a row differs from its neighbours.
uint32_t bmpTestMuster(int x, int y, int Bits)
{
    const uint32_t v = uint32_t(x * 7 + y * 13 + (x * y) % 5) * 0x01030507u;
    // 32 bits need their own case, since shifting a 32-bit value by 32 is undefined. For x = 1, y
    // = 0 the value is 0x07152331, which is cut to 0x31 at 8 bits and to 1 at 4 bits.
    return Bits >= 32 ? v : v & ((1u << Bits) - 1);
}

const int bmpTestTiefen[] = {1, 2, 4, 8, 16, 24, 32};

TEST(BitmapDrehen, QuarterTurnMovesEveryPixelAndKeepsDepthAndPalette)
{
    // 27 is no multiple of 8, so below 8 bits the rows end inside a byte. At 1 bit a row takes 4
    // bytes, and after the turn a row of 40 pixels takes 8, so the pixel data goes from 160 to 216
    // bytes.
    const int W = 27, H = 40;
    for (int bits : bmpTestTiefen) {
        SCOPED_TRACE(bits);
        const auto muster = [bits](int x, int y) { return bmpTestMuster(x, y, bits); };
        const QByteArray vorher = bmpTestBild(W, H, bits, muster);
        QByteArray b = vorher;
        ASSERT_TRUE(RotateBitmap90(b));
        EXPECT_EQ(bmpTestGroesse(b), QSize(H, W));
        EXPECT_EQ(qFromLittleEndian<uint16_t>(b.constData() + 28), bits);
        const int offset = qFromLittleEndian<int32_t>(vorher.constData() + 10);
        EXPECT_EQ(b.mid(54, offset - 54), vorher.mid(54, offset - 54)); // palette
        // Top-left ends bottom-left, top-right top-left; the rest by the same rule, so a pixel
        // that disturbed a neighbour in its byte shows up here.
        EXPECT_EQ(bmpTestPixel(b, 0, W - 1), muster(0, 0));
        EXPECT_EQ(bmpTestPixel(b, 0, 0), muster(W - 1, 0));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(bmpTestPixel(b, y, W - 1 - x), muster(x, y)) << x << "," << y;

        // Together with the turn above this makes four. Comparing the whole array also covers the
        // header fields and the file length, which have to come back to their old values.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(RotateBitmap90(b));
        EXPECT_EQ(b, vorher); // four quarter turns: the same file, padding included
    }
}

TEST(BitmapDrehen, HalfAndClockwiseTurns)
{
    const int W = 5, H = 3;
    for (int bits : bmpTestTiefen) {
        SCOPED_TRACE(bits);
        const auto muster = [bits](int x, int y) { return bmpTestMuster(x, y, bits); };
        const QByteArray vorher = bmpTestBild(W, H, bits, muster);
        // Both row orders are handed over, at every depth of the loop.
        FuzzKorpusAblegen("bmpdrehen", vorher);
        FuzzKorpusAblegen("bmpdrehen", bmpTestBild(W, H, bits, muster, true));
        QByteArray halb = vorher;
        // Despite its name, MirrorBitmap is expected to make a half turn: both coordinates are
        // reversed, so (0, 0) goes to (4, 2) in the 5 x 3 picture.
        ASSERT_TRUE(MirrorBitmap(halb));
        QByteArray rechts = vorher;
        ASSERT_TRUE(TurnBitmap(rechts, 1));
        QByteArray links = vorher;
        // Three clockwise quarter turns equal one counterclockwise turn, the same mapping that
        // RotateBitmap90 is held to above.
        ASSERT_TRUE(TurnBitmap(links, 3));
        EXPECT_EQ(bmpTestGroesse(halb), QSize(W, H));
        EXPECT_EQ(bmpTestGroesse(rechts), QSize(H, W));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                EXPECT_EQ(bmpTestPixel(halb, W - 1 - x, H - 1 - y), muster(x, y));
                EXPECT_EQ(bmpTestPixel(rechts, H - 1 - y, x), muster(x, y)); // clockwise
                EXPECT_EQ(bmpTestPixel(links, y, W - 1 - x), muster(x, y));
            }
        QByteArray null = vorher;
        // Four quarter turns must succeed and leave the bytes as they were.
        ASSERT_TRUE(TurnBitmap(null, 4));
        EXPECT_EQ(null, vorher);
    }
}

TEST(BitmapDrehen, ATopDownPictureIsStoredBottomUpThenTurned)
{
    const auto muster = [](int x, int y) { return bmpTestMuster(x, y, 24); };
    QByteArray oben = bmpTestBild(7, 4, 24, muster, true);
    QByteArray unten = bmpTestBild(7, 4, 24, muster, false);
    ASSERT_TRUE(RotateBitmap90(oben));
    ASSERT_TRUE(RotateBitmap90(unten));
    // Byte equality includes the header, so the negative height of the first picture must not
    // survive the turn.
    EXPECT_EQ(oben, unten);
    QByteArray halb = bmpTestBild(7, 4, 24, muster, true);
    ASSERT_TRUE(MirrorBitmap(halb));
    EXPECT_EQ(bmpTestGroesse(halb), QSize(7, 4));
    EXPECT_EQ(bmpTestPixel(halb, 6, 3), muster(0, 0));
}

TEST(BitmapDrehen, QtReadsTheTurnedPicture)
{
    QImage bild(9, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            bild.setPixel(x, y, qRgb(x * 25, y * 50, 99));
    // The alpha byte is masked off, leaving 0xRRGGBB. The writer stores the low byte first, which
    // gives the blue, green, red order of a 24-bit BMP.
    QByteArray b = bmpTestBild(9, 5, 24, [&](int x, int y) { return uint32_t(bild.pixel(x, y) & 0xFFFFFF); });
    ASSERT_TRUE(RotateBitmap90(b));
    const QImage gedreht = QImage::fromData(b, "BMP");
    ASSERT_EQ(gedreht.size(), QSize(5, 9));
    EXPECT_EQ(gedreht.pixel(0, 8), bild.pixel(0, 0));
    EXPECT_EQ(gedreht.pixel(0, 0), bild.pixel(8, 0));
    EXPECT_EQ(gedreht.pixel(4, 0), bild.pixel(8, 4));
}

TEST(BitmapDrehen, StoredFieldsThatDoNotFitAreRefusedUntouched)
{
    // The sound picture from which the bad ones are derived: pixels at 1078, 4 rows of 8 bytes,
    // 1110 bytes in total. An offset of 1110 - 8, for example, leaves 8 of the 32 pixel bytes.
    const QByteArray gut = bmpTestBild(6, 4, 8, [](int x, int y) { return uint32_t(x + y); });
    // Overwrites one header field in a copy. The bit depth at 28 is only 2 bytes wide, so it is
    // written with n = 2 to spare the field behind it.
    const auto mit = [&](int at, uint32_t v, int n = 4) {
        QByteArray b = gut;
        if (n == 4)
            qToLittleEndian(v, b.data() + at);
        else
            qToLittleEndian(uint16_t(v), b.data() + at);
        return b;
    };
    const struct {
        const char* Name;
        QByteArray Daten;
    } faelle[] = {
        {"empty", QByteArray()},
        {"no BM", QByteArray(gut).replace(0, 2, "XX")},
        {"cut in the pixels", gut.left(gut.size() - 1)},
        {"cut in the header", gut.left(40)},
        {"offset past the end", mit(10, uint32_t(gut.size() + 1))},
        {"offset inside the header", mit(10, 20)},
        {"offset leaves too few pixels", mit(10, uint32_t(gut.size() - 8))},
        {"info header too small", mit(14, 12)},
        {"info header larger than the file", mit(14, 0x7FFFFFFF)},
        {"3 bits per pixel", mit(28, 3, 2)},
        {"0 bits per pixel", mit(28, 0, 2)},
        {"run-length coded", mit(30, 1)},
        {"width 0", mit(18, 0)},
        {"negative width", mit(18, uint32_t(-6))},
        {"height 0", mit(22, 0)},
        {"width above the limit", mit(18, MaxBmpSeite + 1)},
        {"height below the limit", mit(22, uint32_t(-(MaxBmpSeite + 1)))},
        {"pixel data above the limit", mit(22, MaxBmpSeite)},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        // Each bad file goes through all three real turns; a refusal has to give an error text and
        // must not have changed a byte.
        for (int n = 1; n <= 3; ++n) {
            QByteArray b = f.Daten;
            QString fehler;
            EXPECT_FALSE(TurnBitmap(b, n, &fehler));
            EXPECT_FALSE(fehler.isEmpty());
            EXPECT_EQ(b, f.Daten);
        }
    }
}

} // namespace
