#pragma once
// Small routines the device drivers share: significant digits, the message
// that a device needs its maker's driver, and the byte step of the Modbus CRC.

#include <QString>
#include <cstdint>

// x rounded to `Stellen` significant digits; x unchanged for 0 or Stellen outside 1 .. 11.
long double RoundToSignificant(int Stellen, long double x);

// The warning, captioned with the device or library name, that the maker's driver is needed.
void ShowDriverRequiredMessage(const QString& caption);
QString DriverRequiredText(); // its text in the current language

// One byte step of CRC-16 with the reflected polynomial 0xA001 (Modbus RTU uses start 0xFFFF).
void Crc16Step(uint8_t b, uint16_t& crc);
