#pragma once
// Picture files the projector tests write: still pictures of a given size and an animated GIF
// (Qt reads GIFs but cannot write them, so the few bytes are put together here).

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

inline QString BildDateiSchreiben(const QString& Pfad, QSize Groesse, QColor Farbe, const char* Format = "PNG")
{
    QImage b(Groesse, QImage::Format_RGB32);
    b.fill(Farbe);
    b.save(Pfad, Format);
    return Pfad;
}

// A 4 x 4 GIF with Frames frames, each of one colour of a four-colour palette, 10 ms apart,
// looping. Every pixel is its own code, with a clear code after every second one, so the codes
// stay 3 bits wide.
inline QString AnimiertesGifSchreiben(const QString& Pfad, int Frames)
{
    QByteArray d("GIF89a");
    auto wort = [&d](int v) {
        d.append(char(v & 0xff));
        d.append(char((v >> 8) & 0xff));
    };
    wort(4);
    wort(4);
    d.append(char(0xF1)); // global colour table, 2 bits per entry -> 4 entries
    d.append('\0');
    d.append('\0');
    const uint8_t palette[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    d.append(reinterpret_cast<const char*>(palette), 12);
    d.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < Frames; ++f) {
        d.append("\x21\xF9\x04\x00", 4);
        wort(1); // 10 ms
        d.append('\0');
        d.append('\0');
        d.append(',');
        wort(0);
        wort(0);
        wort(4);
        wort(4);
        d.append('\0');
        d.append(char(2)); // minimum code size
        std::vector<uint8_t> bytes;
        uint32_t puffer = 0;
        int bits = 0;
        auto code = [&](int c) {
            puffer |= uint32_t(c) << bits;
            bits += 3;
            while (bits >= 8) {
                bytes.push_back(uint8_t(puffer & 0xff));
                puffer >>= 8;
                bits -= 8;
            }
        };
        for (int p = 0; p < 16; ++p) {
            if (p % 2 == 0)
                code(4); // clear
            code(f % 4);
        }
        code(5); // end
        if (bits > 0)
            bytes.push_back(uint8_t(puffer & 0xff));
        d.append(char(bytes.size()));
        d.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        d.append('\0');
    }
    d.append(';');
    QFile datei(Pfad);
    if (datei.open(QIODevice::WriteOnly))
        datei.write(d);
    return Pfad;
}
