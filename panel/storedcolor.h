#pragma once
// Colours as the element records store them: 0x00BBGGRR. A negative value is a system colour of
// the old platform; it reads as the panel grey, as the web pages show it.

#include <QRgb>
#include <cstdint>

QRgb ColorFromStored(int32_t c);
int32_t ColorToStored(QRgb c);
