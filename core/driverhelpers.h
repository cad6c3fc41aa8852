#pragma once
// Small routines the device drivers share: base-address texts, significant digits, the message
// that a device needs its maker's driver, and the byte step of the Modbus CRC.

#include <QString>
#include <cstdint>

// The last four characters as hexadecimal digits (case-insensitive; any other character counts
// as 0); characters before them are ignored. "378" -> 0x378, "0X378" -> 0x0378, "" -> 0.
uint16_t HexTextToInt(const QString& s);

// x rounded to `Stellen` significant digits; x unchanged for 0 or Stellen outside 1 .. 11.
long double RoundToSignificant(int Stellen, long double x);

// The warning, captioned with the device or library name, that the maker's driver is needed.
void ShowDriverRequiredMessage(const QString& caption);
QString DriverRequiredText(); // its text in the current language

// One byte step of CRC-16 with the reflected polynomial 0xA001 (Modbus RTU uses start 0xFFFF).
void Crc16Step(uint8_t b, uint16_t& crc);
