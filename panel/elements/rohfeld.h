#pragma once
// The raw fields of element records: little-endian integers of fixed width without a type tag,
// and ShortStrings (a length byte, then the characters in the 8-bit code page, always the whole
// declared size). A ShortString whose length byte exceeds its declared size is refused.

#include <QString>
#include <cstdint>

class QFont;
class TReader;
class TWriter;

void RohInt16Schreiben(TWriter& w, int16_t v);
void RohInt32Schreiben(TWriter& w, int32_t v);
void RohByteSchreiben(TWriter& w, uint8_t v);
int16_t RohInt16Lesen(TReader& r);
int32_t RohInt32Lesen(TReader& r);
uint8_t RohByteLesen(TReader& r);
// An IEEE double of 8 bytes.
void RohDoubleSchreiben(TWriter& w, double v);
double RohDoubleLesen(TReader& r);

// MaxLaenge + 1 bytes; a longer text is cut, the bytes after the text are zeros.
void RohShortStringSchreiben(TWriter& w, const QString& Text, int MaxLaenge);
// Raises EReadError naming Klasse when the length byte exceeds MaxLaenge.
QString RohShortStringLesen(TReader& r, int MaxLaenge, const QString& Klasse);

// A size field of a record: a negative one is refused (EReadError naming Klasse), a large one is
// kept to what an element may measure.
int RohGroesseLesen(TReader& r, const QString& Klasse);

// The font height as records store it: negative is the character height in pixels.
int32_t SchriftHoehe(const QFont& f);
