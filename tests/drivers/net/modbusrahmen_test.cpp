/*
 * Tests the functions that build and check Modbus frames, without a driver or a connection. Tables
 * of hex strings fix the request PDUs, the TCP and RTU framing around them, the length expected of
 * an RTU reply and the verdict on a reply. The checksum is compared with two independent
 * calculations, the bytewise step of the serial code and pymodbus, which has to be installed for
 * /usr/bin/python3.
 */
#include "drivers/net/modbusrahmen.h"

#include "drivers/serial/driverhelpers.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

using namespace modbus;

QByteArray hexBytes(const uint8_t* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(); }

QByteArray anfrage(uint8_t f, uint16_t start, uint16_t anzahl, std::vector<uint16_t> werte = {})
{
    // An empty vector may give a null data pointer, so reads, which carry no values, still get one
    // element to point at.
    werte.resize(std::max<size_t>(werte.size(), 1));
    std::array<uint8_t, MaxPdu> pdu{};
    const int n = AnfragePdu(f, start, anzahl, werte.data(), pdu.data());
    return hexBytes(pdu.data(), n);
}

TEST(ModbusFrame, RequestPdus)
{
    // Coils are packed from the lowest bit up. In the case with ten coils, 0, 2 and 7 are set in
    // the first byte, giving 85, and coil 9 is bit 1 of the second, giving 02. A refused request
    // has length 0 and so shows as an empty string.
    const struct {
        QByteArray pdu;
        const char* hex;
    } faelle[] = {
        {anfrage(1, 0, 10), "010000000a"},
        {anfrage(2, 0xFFFF, 1), "02ffff0001"},
        {anfrage(3, 0x0102, 125), "030102007d"},
        {anfrage(4, 7, 2), "0400070002"},
        {anfrage(5, 3, 1, {1}), "050003ff00"},
        {anfrage(5, 3, 1, {0}), "0500030000"},
        {anfrage(6, 1, 1, {0xABCD}), "060001abcd"},
        // 15 coils: two bytes, the last bit of the second stays clear
        {anfrage(15, 0, 15, std::vector<uint16_t>(15, 1)), "0f0000000f02ff7f"},
        {anfrage(15, 0, 10, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1}), "0f0000000a028502"},
        {anfrage(16, 0x10, 2, {1, 0xFFFF}), "10001000020400" "01ffff"},
        // quantities the functions cannot carry, and unknown functions, build nothing
        {anfrage(3, 0, 126), ""},
        {anfrage(1, 0, 0), ""},
        {anfrage(7, 0, 1), ""},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(f.pdu, QByteArray(f.hex)) << f.hex;
}

TEST(ModbusFrame, RegisterValuesAreClampedAndRoundedHalfToEven)
{
    const struct {
        long double v;
        uint16_t w;
    } faelle[] = {{-3, 0}, {70000, 65535}, {2.5L, 2}, {3.5L, 4}, {0.49L, 0}, {65534.6L, 65535}, {12, 12}};
    for (const auto& f : faelle)
        EXPECT_EQ(RegisterWert(f.v), f.w) << double(f.v);
    // NaN needs its own check because every ordering comparison with it is false, so it can slip
    // through a clamp.
    EXPECT_EQ(RegisterWert(std::numeric_limits<long double>::quiet_NaN()), 0);
    // A coil switches on above 2.5, not at it; this is a different rule from the rounding of
    // registers.
    EXPECT_FALSE(SpuleWert(2.5L));
    EXPECT_TRUE(SpuleWert(2.51L));
}

TEST(ModbusFrame, TcpAndRtuFraming)
{
    std::array<uint8_t, 5> pdu{3, 0, 0, 0, 1};
    std::array<uint8_t, MaxTcpAdu> tcp{};
    // Transaction 30000 is 7530 in hex, followed by protocol 0000, length 0006, unit ff and the
    // five PDU bytes. The length counts the unit and the PDU, so the whole frame has 6 + 6 = 12
    // bytes, which is what MbapKopf reports in laenge.
    const int n = TcpRahmen(30000, 255, pdu.data(), 5, tcp.data());
    EXPECT_EQ(hexBytes(tcp.data(), n), QByteArray("753000000006ff0300000001"));
    int laenge = 0;
    EXPECT_EQ(MbapKopf(tcp.data(), n, laenge), TKopf::Gueltig);
    EXPECT_EQ(laenge, n);
    EXPECT_EQ(TransaktionVon(tcp.data()), 30000);
    EXPECT_EQ(MbapKopf(tcp.data(), 6, laenge), TKopf::Unvollstaendig);
    tcp[2] = 1; // protocol id
    EXPECT_EQ(MbapKopf(tcp.data(), n, laenge), TKopf::Ungueltig);
    tcp[2] = 0;
    // The length must leave room for the unit and at least a function code, so 0 and 1 are too
    // short. The largest PDU has 253 bytes, which makes 254 the limit and 255 the first value
    // beyond it.
    for (uint16_t schlecht : {0, 1, 255, 0xFFFF}) {
        tcp[4] = uint8_t(schlecht >> 8);
        tcp[5] = uint8_t(schlecht);
        EXPECT_EQ(MbapKopf(tcp.data(), n, laenge), TKopf::Ungueltig) << schlecht;
    }

    std::array<uint8_t, MaxRtuAdu> rtu{};
    const int m = RtuRahmen(1, pdu.data(), 5, rtu.data());
    // The checksum 0a84 goes on the line low byte first, as 84 0a.
    EXPECT_EQ(hexBytes(rtu.data(), m), QByteArray("010300000001840a"));
    EXPECT_TRUE(RtuCrcGut(rtu.data(), m));
    rtu[3] ^= 1;
    EXPECT_FALSE(RtuCrcGut(rtu.data(), m));
}

TEST(ModbusFrame, RtuReplyLengthFromItsFirstBytes)
{
    // A length of 0 means that more bytes are needed, and -1 that the reply does not fit the
    // request. For reads it is address, function and count, then the data and two CRC bytes: 3 + 4
    // + 2 = 9. An exception has 5 bytes and the reply to a write 8, both known from the function
    // byte alone.
    const struct {
        uint8_t funktion;
        QByteArray anfang;
        int laenge;
    } faelle[] = {
        {3, QByteArray::fromHex("01"), 0},
        {3, QByteArray::fromHex("0103"), 0},
        {3, QByteArray::fromHex("010304"), 9},
        {1, QByteArray::fromHex("010102"), 7},
        {3, QByteArray::fromHex("0183"), 5},  // exception
        {6, QByteArray::fromHex("0106"), 8},
        {16, QByteArray::fromHex("0110"), 8},
        {3, QByteArray::fromHex("0104"), -1}, // another function
    };
    for (const auto& f : faelle)
        EXPECT_EQ(RtuAntwortLaenge(f.funktion, reinterpret_cast<const uint8_t*>(f.anfang.constData()),
                                   int(f.anfang.size())),
                  f.laenge)
            << f.anfang.toHex().constData();
}

TEST(ModbusFrame, RepliesAreCheckedAgainstTheirRequest)
{
    // For reads the expected byte count follows from the request: two registers need 4 bytes, nine
    // coils need 2. A multiple write is answered with the first five bytes of the request, so
    // start and quantity must match while its values play no part.
    const struct {
        const char* anfrage;
        const char* antwort;
        TAntwort ergebnis;
    } faelle[] = {
        {"0300000002", "030400010002", TAntwort::Gut},
        {"0300000002", "0302000100", TAntwort::Falsch},   // byte count short of the quantity
        {"0300000002", "03040001000200", TAntwort::Falsch}, // longer than its byte count
        {"0300000002", "040400010002", TAntwort::Falsch}, // another function
        {"0300000002", "8302", TAntwort::Ausnahme},
        {"0300000002", "830200", TAntwort::Falsch},
        {"0100000009", "01020000", TAntwort::Gut},
        {"0100000009", "010100", TAntwort::Falsch},
        {"060001abcd", "060001abcd", TAntwort::Gut},
        {"060001abcd", "060001abce", TAntwort::Falsch}, // echo differs
        {"0f0000000f02ff7f", "0f0000000f", TAntwort::Gut},
        {"0f0000000f02ff7f", "0f0000000e", TAntwort::Falsch},
        {"10001000020400", "1000100002", TAntwort::Gut},
    };
    for (const auto& f : faelle) {
        const QByteArray a = QByteArray::fromHex(f.anfrage), b = QByteArray::fromHex(f.antwort);
        EXPECT_EQ(PduPruefen(reinterpret_cast<const uint8_t*>(a.constData()), int(a.size()),
                             reinterpret_cast<const uint8_t*>(b.constData()), int(b.size())),
                  f.ergebnis)
            << f.anfrage << " / " << f.antwort;
    }
    // BitAus and RegisterAus take the whole reply and skip function and byte count themselves. 05
    // sets bits 0 and 2, 81 sets bits 8 and 15; read as a register, the same bytes give 0581, high
    // byte first.
    const QByteArray bits = QByteArray::fromHex("01020581");
    const auto* p = reinterpret_cast<const uint8_t*>(bits.constData());
    EXPECT_TRUE(BitAus(p, 0));
    EXPECT_FALSE(BitAus(p, 1));
    EXPECT_TRUE(BitAus(p, 2));
    EXPECT_TRUE(BitAus(p, 8));
    EXPECT_TRUE(BitAus(p, 15));
    EXPECT_EQ(RegisterAus(p, 0), 0x0581);
}

// Every length against the serial layer's byte-wise step (the eight-byte steps and the tail).
TEST(ModbusFrame, CrcOfEveryLengthMatchesTheBytewiseStep)
{
    std::array<uint8_t, 300> daten{};
    // A fixed seed gives the same bytes in every run, so a failing length can be reproduced.
    uint32_t x = 12345;
    for (uint8_t& b : daten) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    // Starts at 0, where the result must be the initial value FFFF, and includes the full 300
    // bytes.
    for (size_t n = 0; n <= daten.size(); ++n) {
        uint16_t schritt = 0xFFFF;
        for (size_t i = 0; i < n; ++i)
            Crc16Step(daten[i], schritt);
        ASSERT_EQ(Crc16(daten.data(), n), schritt) << n;
    }
}

// The peer's own CRC over the same frames: what a real Modbus device computes.
TEST(ModbusFrame, CrcEqualsThatOfPymodbus)
{
    const std::vector<QByteArray> frames = {
        QByteArray::fromHex("010300000001"), QByteArray::fromHex("ff0f0000000f02ff7f"),
        QByteArray::fromHex("11100001000204000a0102"), QByteArray::fromHex("00"), QByteArray(250, char(0xA5)),
        QByteArray::fromHex("0183024c"),
    };
    QStringList hex;
    for (const QByteArray& f : frames)
        hex << QString::fromLatin1(f.toHex());
    QProcess py;
    QStringList args = {QStringLiteral("-c"),
                        QStringLiteral("import sys\nfrom pymodbus.utilities import computeCRC\n"
                                       "for h in sys.argv[1:]: print('%04x' % computeCRC(bytes.fromhex(h)))")};
    args += hex;
    py.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(py.waitForFinished(30000));
    const QList<QByteArray> zeilen = py.readAllStandardOutput().trimmed().split('\n');
    // If the import fails, the output is empty and splits into a single empty line; the count then
    // differs and Python's own message is printed.
    ASSERT_EQ(zeilen.size(), qsizetype(frames.size())) << py.readAllStandardError().constData();
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(frames[i].constData()), size_t(frames[i].size()));
        // pymodbus gives the two bytes in line order: low byte first.
        const QByteArray ours = QByteArray::number(uint16_t(crc << 8 | crc >> 8), 16).rightJustified(4, '0');
        EXPECT_EQ(ours, zeilen[qsizetype(i)]) << hex[qsizetype(i)].toStdString();
    }
}

} // namespace
