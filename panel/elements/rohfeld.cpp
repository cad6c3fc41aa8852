/*
 * Moves single record fields between memory and the raw bytes of a stream. Numbers are converted
 * between the machine's byte order and little-endian, so a record does not depend on the machine.
 * No field carries a type mark, so each must be read in the order and width in which it was
 * written.
 */
#include "panel/elements/rohfeld.h"

#include "base/typedstream.h"
#include "panel/fp_element.h"
#include "platform/ansicodepage.h"

#include <QFont>
#include <QtEndian>
#include <algorithm>
#include <cmath>

void RohInt16Schreiben(TWriter& w, int16_t v)
{
    const int16_t le = qToLittleEndian(v);
    w.Write(&le, 2);
}

void RohInt32Schreiben(TWriter& w, int32_t v)
{
    const int32_t le = qToLittleEndian(v);
    w.Write(&le, 4);
}

void RohByteSchreiben(TWriter& w, uint8_t v) { w.Write(&v, 1); }

void RohDoubleSchreiben(TWriter& w, double v)
{
    const double le = qToLittleEndian(v);
    w.Write(&le, 8);
}

double RohDoubleLesen(TReader& r)
{
    double le = 0;
    r.Read(&le, 8);
    return qFromLittleEndian(le);
}

int16_t RohInt16Lesen(TReader& r)
{
    int16_t le = 0;
    r.Read(&le, 2);
    return qFromLittleEndian(le);
}

int32_t RohInt32Lesen(TReader& r)
{
    int32_t le = 0;
    r.Read(&le, 4);
    return qFromLittleEndian(le);
}

uint8_t RohByteLesen(TReader& r)
{
    uint8_t v = 0;
    r.Read(&v, 1);
    return v;
}

void RohShortStringSchreiben(TWriter& w, const QString& Text, int MaxLaenge)
{
    QByteArray feld(MaxLaenge + 1, '\0');
    const QByteArray ansi = platform::toAnsi(Text).left(MaxLaenge);
    feld[0] = char(uint8_t(ansi.size()));
    std::copy(ansi.begin(), ansi.end(), feld.begin() + 1);
    w.Write(feld.constData(), int(feld.size()));
}

QString RohShortStringLesen(TReader& r, int MaxLaenge, const QString& Klasse)
{
    QByteArray feld(MaxLaenge + 1, '\0');
    r.Read(feld.data(), int(feld.size()));
    // The cast keeps a length byte of 200 from turning into -56 where char is signed. One byte
    // holds the length, so MaxLaenge must not exceed 255.
    const int laenge = uint8_t(feld[0]);
    if (laenge > MaxLaenge)
        throw EReadError(QStringLiteral("%1: Text von %2 Zeichen in einem Feld für %3").arg(Klasse).arg(laenge).arg(MaxLaenge));
    return platform::fromAnsi(feld.constData() + 1, laenge);
}

int RohGroesseLesen(TReader& r, const QString& Klasse)
{
    const int16_t v = RohInt16Lesen(r);
    if (v < 0)
        throw EReadError(QStringLiteral("%1: ungültige Größe (%2)").arg(Klasse).arg(v));
    return ElementGroesse(v);
}

int32_t SchriftHoehe(const QFont& f)
{
    if (f.pixelSize() > 0)
        return -f.pixelSize();
    // Reached when the font's size is set in points, converted at 96 dots per inch: 12 points give
    // 16 pixels, returned as -16.
    return -int32_t(std::lround(f.pointSizeF() * 96.0 / 72.0));
}
