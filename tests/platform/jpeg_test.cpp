/*
 * Encodes pixels with JpegKodieren, decodes the result with libjpeg itself and compares the
 * colours within a mean tolerance, because JPEG is lossy. A second test passes sizes, row steps
 * and a null pointer that must be refused, and out-of-range qualities that must be accepted.
 * Between encoder and comparison stands jpegLesen, which turns the encoded bytes into RGB rows
 * without padding.
 */
#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// Decodes with the library's own reader: width, height and RGB bytes.
struct JpegBild {
    int Breite = 0, Hoehe = 0;
    std::vector<uint8_t> Rgb;
};

// libjpeg's standard error handler ends the process on a fatal error, so broken data gives no
// return value here.
JpegBild jpegLesen(const QByteArray& Daten)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr fehler{};
    info.err = jpeg_std_error(&fehler);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(Daten.constData()), static_cast<unsigned long>(Daten.size()));
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which sets the defaults, and the start, which uses
    // them.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    JpegBild b;
    b.Breite = int(info.output_width);
    b.Hoehe = int(info.output_height);
    b.Rgb.resize(size_t(b.Breite) * size_t(b.Hoehe) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW z = b.Rgb.data() + size_t(info.output_scanline) * size_t(b.Breite) * 3;
        jpeg_read_scanlines(&info, &z, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return b;
}

TEST(Jpeg, EncodesWhatTheReaderGetsBack)
{
    // A gradient in rows with padding after each: the row step is not the width.
    const int w = 37, h = 23, schritt = w + 5;
    // The filler in the five padding pixels per row would show up as wrong colours if the encoder
    // ignored the row step.
    std::vector<uint32_t> pixel(size_t(schritt) * h, 0xDEADBEEF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixel[size_t(y * schritt + x)] = 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 10) << 8 | 0x80u;
    QByteArray daten;
    QString fehler;
    ASSERT_TRUE(platform::JpegKodieren(pixel.data(), w, h, schritt * 4, 95, daten, &fehler)) << fehler.toStdString();
    ASSERT_GT(daten.size(), 4);
    EXPECT_EQ(uint8_t(daten[0]), 0xFF);
    EXPECT_EQ(uint8_t(daten[1]), 0xD8);
    const JpegBild b = jpegLesen(daten);
    ASSERT_EQ(b.Breite, w);
    ASSERT_EQ(b.Hoehe, h);
    double abweichung = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &b.Rgb[size_t(y * w + x) * 3];
            abweichung += std::abs(p[0] - x * 6) + std::abs(p[1] - y * 10) + std::abs(p[2] - 0x80);
        }
    // The mean error over 37 * 23 * 3 = 2553 channel values.
    EXPECT_LT(abweichung / (w * h * 3), 4.0);
}

TEST(Jpeg, RefusesWhatItCannotEncode)
{
    const uint32_t pixel[4] = {};
    const struct {
        // A 2x2 image needs 8 bytes a row, so a step of 4 is too short; 70000 exceeds JPEG's
        // 16-bit size fields, though its step fits.
        int Breite, Hoehe, Schritt;
    } faelle[] = {{0, 1, 4}, {1, 0, 4}, {2, 2, 4}, {-1, 1, 4}, {70000, 1, 280000}};
    for (const auto& f : faelle) {
        QByteArray daten("unchanged");
        QString fehler;
        EXPECT_FALSE(platform::JpegKodieren(pixel, f.Breite, f.Hoehe, f.Schritt, 75, daten, &fehler)) << f.Breite;
        EXPECT_EQ(daten, QByteArray("unchanged"));
        EXPECT_FALSE(fehler.isEmpty());
    }
    QByteArray daten;
    EXPECT_FALSE(platform::JpegKodieren(nullptr, 1, 1, 4, 75, daten));
    // Qualities outside 1..100 are taken as the nearest end.
    EXPECT_TRUE(platform::JpegKodieren(pixel, 1, 1, 4, 500, daten));
    EXPECT_TRUE(platform::JpegKodieren(pixel, 1, 1, 4, -3, daten));
}

} // namespace
