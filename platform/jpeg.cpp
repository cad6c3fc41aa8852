/*
 * Compresses rows of 32-bit pixels to a JPEG in memory, one row at a time through a small RGB
 * buffer. Every libjpeg call after setjmp may end in jpegFehlerAbbruch(), which stores the message
 * and jumps back into JpegKodieren(); that branch then cleans up and returns false. What the
 * branch needs therefore lives in JpegFehlerZiel or is set before setjmp.
 */
#include "platform/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg reports errors through a callback that must not return: it jumps back here.
struct JpegFehlerZiel {
    jpeg_error_mgr mgr;
    std::jmp_buf sprung;
    char text[JMSG_LENGTH_MAX];
    // The library's output buffer; kept here, not in a local, so that it survives the jump.
    unsigned char* puffer;
    unsigned long groesse;
};

void jpegFehlerAbbruch(j_common_ptr info)
{
    // The cast holds only while `mgr` is the first member, as info->err points to it.
    auto* z = reinterpret_cast<JpegFehlerZiel*>(info->err);
    info->err->format_message(info, z->text);
    std::longjmp(z->sprung, 1);
}

void jpegKeineWarnung(j_common_ptr, int) {}

} // namespace

namespace platform {

bool JpegKodieren(const uint32_t* Pixel, int Breite, int Hoehe, int Zeilenschritt, int Qualitaet, QByteArray& Ziel,
                  QString* Fehler)
{
    // A row may be padded but not shorter than its pixels; this also refuses negative steps.
    if (!Pixel || Breite <= 0 || Hoehe <= 0 || Breite > JPEG_MAX_DIMENSION || Hoehe > JPEG_MAX_DIMENSION ||
        Zeilenschritt < Breite * 4) {
        if (Fehler)
            *Fehler = QStringLiteral("JPEG: %1 x %2").arg(Breite).arg(Hoehe);
        return false;
    }
    jpeg_compress_struct info{};
    JpegFehlerZiel fehler{};
    info.err = jpeg_std_error(&fehler.mgr);
    fehler.mgr.error_exit = jpegFehlerAbbruch;
    fehler.mgr.emit_message = jpegKeineWarnung;
    // Nothing with a destructor lives between setjmp and the calls that may jump.
    std::vector<uint8_t> zeile(size_t(Breite) * 3);
    // 0 on the direct way through; 1 when the error callback jumps back here.
    if (setjmp(fehler.sprung)) {
        jpeg_destroy_compress(&info);
        std::free(fehler.puffer);
        if (Fehler)
            *Fehler = QStringLiteral("JPEG: %1").arg(QString::fromLocal8Bit(fehler.text));
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &fehler.puffer, &fehler.groesse);
    info.image_width = JDIMENSION(Breite);
    info.image_height = JDIMENSION(Hoehe);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(Qualitaet, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    const auto* basis = reinterpret_cast<const uint8_t*>(Pixel);
    while (info.next_scanline < info.image_height) {
        const auto* quelle = reinterpret_cast<const uint32_t*>(basis + size_t(info.next_scanline) * size_t(Zeilenschritt));
        uint8_t* z = zeile.data();
        // Drops the top byte: 0xFF102030 becomes the bytes 10 20 30.
        for (int x = 0; x < Breite; ++x) {
            const uint32_t p = quelle[x];
            *z++ = uint8_t(p >> 16);
            *z++ = uint8_t(p >> 8);
            *z++ = uint8_t(p);
        }
        JSAMPROW r = zeile.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The target is assigned only now, with the stream complete, so that a failure leaves it
    // alone.
    Ziel = QByteArray(reinterpret_cast<const char*>(fehler.puffer), qsizetype(fehler.groesse));
    std::free(fehler.puffer);
    return true;
}

} // namespace platform
