#pragma once
// The devices of the answer table (antwortfolge_testhelper.h), one row each: their requests and
// answers byte for byte as the devices speak them, each answer carrying its channel and generation
// in what the driver shows; and the fixture that runs a case over every row.

#include "drivers/net/modbusrtu.h"
#include "drivers/serialdev/dlpio.h"
#include "drivers/serialdev/modulbus.h"
#include "drivers/serialdev/usbio24.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdi.h"
#include "drivers/usb/ftdimodule.h"
#include "tests/drivers/serialdev/antwortfolge_testhelper.h"

#include <cmath>

namespace antwortfolge {

// CompuLAB: digital outputs 0x48 and their byte (never answered); digital inputs 0x40, analog
// B 0x3A and analog A 0x3C, each answered with one byte.
inline const TFgGeraet fgCompulab{
    "CompuLAB",
    {"DI0..DI7", "AIB", "AIA"},
    2,
    63,
    [](const QByteArray& p, int& k) {
        switch (uint8_t(p[0])) {
        case 0x48: return p.size() >= 2 ? 2 : 0;
        case 0x40: k = 0; return 1;
        case 0x3A: k = 1; return 1;
        case 0x3C: k = 2; return 1;
        default: return -1;
        }
    },
    [](int k, int gen) { return fgBytes({fgCode(k, gen, 2)}); },
    [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        return std::vector<int>{fgByte(t, 0), fgWort(t, 9, 5.0, 255), fgWort(t, 8, 5.0, 255)};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TCompuLab"); },
    {},
    {},
    {},
    1,
    {},
    {},
    [](int k) { return fgBytes({k == 0 ? 0x3A : 0x40}); },
};

// SIOS: outputs 0x10, 0x40, 0x41 with their byte (never answered); digital inputs 0x20, analog
// inputs A..D 0x30..0x33, each answered with one byte (C and D read 0 .. 2.5).
inline const TFgGeraet fgSios{
    "SIOS",
    {"DI0..DI7", "AIA", "AIB", "AIC", "AID"},
    3,
    31,
    [](const QByteArray& p, int& k) {
        const uint8_t b = uint8_t(p[0]);
        if (b == 0x10 || b == 0x40 || b == 0x41)
            return p.size() >= 2 ? 2 : 0;
        if (b == 0x20) {
            k = 0;
            return 1;
        }
        if (b >= 0x30 && b <= 0x33) {
            k = 1 + b - 0x30;
            return 1;
        }
        return -1;
    },
    [](int k, int gen) { return fgBytes({fgCode(k, gen, 3)}); },
    [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        return std::vector<int>{fgByte(t, 0), fgWort(t, 8, 5.0, 255), fgWort(t, 9, 5.0, 255), fgWort(t, 10, 2.5, 255),
                                fgWort(t, 11, 2.5, 255)};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TSios"); },
    {},
    {},
    {},
    1,
    {},
    {},
    [](int k) { return fgBytes({k == 0 ? 0x30 : 0x20}); },
};

// DLP-IO8: "\" (binary answers) once; outputs "1".."8" and "Q".."I" (never answered); the
// analog reads "Z" "X" "C" "V" "B" "N" "M" "," of channels 1..8, answered with 10 bits in two
// bytes, high byte first. Every channel an analog input here.
inline int fgDlpFrage(const QByteArray& p, int& k)
{
    static const QByteArray analog = "ZXCVBNM,", sonst = "\\12345678QWERTYUI";
    k = int(analog.indexOf(p[0]));
    return k >= 0 || sonst.contains(p[0]) ? 1 : -1;
}
inline QByteArray fgDlpAntwort(int k, int gen)
{
    const int c = fgCode(k, gen, 4);
    return fgBytes({c >> 8, c & 0xFF});
}
inline QByteArray fgDlpEcho(int k) { return QByteArray(1, "ZXCVBNM,"[(k + 1) % 8]); }
inline const TFgGeraet fgDlpio8{
    "DLP-IO8",
    {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"},
    4,
    62,
    fgDlpFrage,
    fgDlpAntwort,
    [](TFgTreiber& ds) {
        std::vector<int> c;
        for (int i = 0; i < 8; ++i)
            c.push_back(fgWort(*ds[0], i, 5.0, 1023));
        return c;
    },
    [](AntwortFolge& f) { f.neuerTreiber("TDLP_IO8"); },
    {},
    {},
    {},
    1,
    {},
    {},
    fgDlpEcho,
};

// DLP-IO8 with answers of every length: CH2 a digital input (one byte, always 0: a high input
// shows a foreign byte), CH3 a DS18B20 temperature in degrees Celsius (two bytes, low byte
// first, sixteenths of a degree: the code in degrees), the others analog.
inline int fgDlpMischFrage(const QByteArray& p, int& k)
{
    static const QByteArray analog = "ZXCVBNM,", digital = "ASDFGHJK", temperatur = "90-=OP[]", sonst = "\\12345678QWERTYUI";
    for (const QByteArray* t : {&analog, &digital, &temperatur})
        if (t->contains(p[0]))
            k = int(t->indexOf(p[0]));
    return k >= 0 || sonst.contains(p[0]) ? 1 : -1;
}
inline const TFgGeraet fgDlpio8Gemischt = [] {
    TFgGeraet g = fgDlpio8;
    g.name = "DLP-IO8 mixed";
    g.kanaele[1] = "CH2 (digital)";
    g.kanaele[2] = "CH3 (temperature)";
    g.frage = fgDlpMischFrage;
    g.antwort = [](int k, int gen) {
        if (k == 1)
            return fgBytes({0x00});
        if (k == 2) {
            const int roh = fgCode(k, gen, 4) * 16;
            return fgBytes({roh & 0xFF, roh >> 8});
        }
        return fgDlpAntwort(k, gen);
    };
    g.codes = [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        std::vector<int> c;
        for (int i = 0; i < 8; ++i)
            c.push_back(i == 1 ? (t.getInput(1) > 2.5L ? -1 : fgCode(1, 1, 4))
                        : i == 2 ? int(std::lround(double(t.getInput(2))))
                                 : fgWort(t, i, 5.0, 1023));
        return c;
    };
    g.bauen = [](AntwortFolge& f) {
        auto& t = static_cast<TDLP_IO8&>(f.neuerTreiber("TDLP_IO8"));
        TPin& digital = *t.Port().PinListe[1];
        digital.PinType = ptDigital;
        TPin& temperatur = *t.Port().PinListe[2];
        temperatur.PinType = ptTemperature;
        temperatur.Options[DLPOptSensor] = dlpDS18B20;
        temperatur.Options[DLPOptEinheit] = dlpCelsius;
        t.getPinListe();
    };
    g.feste = {1};
    g.geglaettet = {2};
    return g;
}();

// AD210: "@" and the PWM byte (never answered); ":" channel 1 and ";" channel 2, each answered
// with two bytes, high byte first, 10 bits of 0.03 V.
inline const TFgGeraet fgAd210{
    "AD210",
    {"A1", "A2"},
    2,
    255,
    [](const QByteArray& p, int& k) {
        switch (p[0]) {
        case '@': return p.size() >= 2 ? 2 : 0;
        case ':': k = 0; return 1;
        case ';': k = 1; return 1;
        default: return -1;
        }
    },
    [](int k, int gen) {
        const int c = fgCode(k, gen, 2);
        return fgBytes({c >> 8, c & 0xFF});
    },
    [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        return std::vector<int>{int(std::lround(double(t.getInput(0)) / 0.03)), int(std::lround(double(t.getInput(1)) / 0.03))};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TAD210"); },
    {},
    {},
    {},
    1,
    {},
    {},
    [](int k) { return QByteArray(k == 0 ? ";" : ":"); },
};

// RD30: asked for the state of its 30 inputs with 0x20 0x21 0x22 0x23 once its port opened,
// answered with four bytes (D1..D8, D9..D16, D17..D24, D25..D30); then it reports changes by
// itself. The state here: D1, D2, D8 high (0x83, as a report "D3 high"), the generation in
// D9..D16 (bits 6 and 7 clear: no report), D17 and D23 high (0x41, as a report "D1 low"),
// D25..D30 low: a state byte taken for a report shows.
inline const TFgGeraet fgRd30{
    "RD30",
    {"state"},
    1,
    63,
    [](const QByteArray& p, int& k) {
        const uint8_t b = uint8_t(p[0]);
        if (b < 0x20 || b > 0x23)
            return -1;
        if (b == 0x23)
            k = 0;
        return 1;
    },
    [](int, int gen) { return fgBytes({0x83, gen, 0x41, 0x00}); },
    [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        const int b0 = fgByte(t, 0), b1 = fgByte(t, 8), b2 = fgByte(t, 16);
        int b3 = 0;
        for (int i = 0; i < 6; ++i)
            if (t.getInput(24 + i) > 2.5L)
                b3 |= 1 << i;
        if (b0 == 0 && b1 == 0 && b2 == 0 && b3 == 0)
            return std::vector<int>{0};
        const bool zustand = b0 == 0x83 && b2 == 0x41 && b3 == 0 && b1 >= 1 && b1 <= 63;
        return std::vector<int>{zustand ? (b1 << 1) | 1 : -1};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TRD30"); },
    {},
    {},
    {},
    1,
    {},
    {},
    {},
    TFgLeitungsArt::Pty,
    "",
    "",
    TRD30::ZustandFristMs,
    int(TRD30::SpaetMs / TRD30::ZustandFristMs),
    true,
};

// fischertechnik Intelligent Interface: code 197 (EX) or 201 (EY) and the motor byte, answered
// with the inputs E1..E8 and the analog value, high byte first (0 .. 1024 for 0 .. 100 %). The
// inputs are the same in every answer (0x96): they count as a channel that never changes.
inline constexpr int fgFtEingaenge = 0x96;
inline const TFgGeraet fgFtIntelligent{
    "fischertechnik Intelligent Interface",
    {"EX", "EY", "E1..E8"},
    2,
    255,
    [](const QByteArray& p, int& k) {
        const uint8_t code = uint8_t(p[0]);
        if (code != 197 && code != 201)
            return -1;
        if (p.size() < 2)
            return 0;
        k = code == 197 ? 0 : 1;
        return 2;
    },
    [](int k, int gen) {
        const int c = fgCode(k, gen, 2);
        return fgBytes({fgFtEingaenge, c >> 8, c & 0xFF});
    },
    [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        const int e = fgByte(t, 0);
        return std::vector<int>{fgWort(t, 8, 100.0, 1024), fgWort(t, 9, 100.0, 1024),
                                e == 0 ? 0 : e == fgFtEingaenge ? fgCode(2, 1, 2) : -1};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TFT_Intelligent"); },
    {},
    {},
    {2},
    1,
    {},
    {},
    [](int k) { return fgBytes({k == 0 ? 201 : 197, 0}); },
};

// Motech LPS-300: text commands ending in CR; every setting answered "OK", the queries "VOUT1",
// "VOUT2" with the voltage (code in hundredths of a volt: from "0.05" to five characters) and
// "STATUS" with the status word 677 (bits 0, 2, 5, 7, 9); lines end in CR LF.
inline constexpr int fgMotechStatus = 677;
inline int fgMotechMuster(TIOInterface& t)
{
    int m = 0;
    for (int i = 2; i <= 12; ++i)
        if (t.getInput(i) > 2.5L)
            m |= 1 << i;
    return m;
}
inline int fgMotechErwartet()
{
    // Pins 2, 3: bits 0, 1; pins 4, 5: the tracking mode of bits 2, 3 (1: neither); 6..12: bits 4..10.
    int m = 0;
    for (int b = 0; b < 2; ++b)
        if (fgMotechStatus & (1 << b))
            m |= 1 << (2 + b);
    const int modus = (fgMotechStatus >> 2) & 3;
    if (modus == 2)
        m |= 1 << 4;
    if (modus == 3)
        m |= 1 << 5;
    for (int b = 4; b <= 10; ++b)
        if (fgMotechStatus & (1 << b))
            m |= 1 << (b + 2);
    return m;
}
inline const TFgGeraet fgMotech{
    "Motech LPS-300",
    {"V1+", "V2-", "status"},
    2,
    749,
    [](const QByteArray& p, int& k) {
        const int cr = int(p.indexOf('\r'));
        if (cr < 0)
            return p.size() < 24 ? 0 : -1;
        const QByteArray befehl = p.left(cr);
        k = befehl == "VOUT1" ? 0 : befehl == "VOUT2" ? 1 : befehl == "STATUS" ? 2 : -2;
        return cr + 1;
    },
    [](int k, int gen) {
        if (k == 2)
            return QByteArray::number(fgMotechStatus) + "\r\n";
        return QByteArray::number(fgCode(k, gen, 2) / 100.0, 'f', 2) + "\r\n";
    },
    [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        const int m = fgMotechMuster(t);
        return std::vector<int>{int(std::lround(double(t.getInput(0)) * 100)), int(std::lround(double(t.getInput(1)) * 100)),
                                m == 0 ? 0 : m == fgMotechErwartet() ? fgCode(2, 1, 2) : -1};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TMotech_LPS305"); },
    {},
    "OK\r\n",
    {2},
    1,
    {},
    {},
    [](int k) { return QByteArray(k == 0 ? "VOUT2\r" : "VOUT1\r"); },
};

// Elexol USB I/O 24: every port an input; "!" with the port letter and its direction (never
// answered), the reads "a" "b" "c", each answered with the port's byte.
inline const TFgGeraet fgUsbIo24{
    "USB I/O 24",
    {"port A", "port B", "port C"},
    2,
    63,
    [](const QByteArray& p, int& k) {
        const char c = p[0];
        if (c == '!')
            return p.size() >= 3 ? 3 : 0;
        if (c >= 'A' && c <= 'C')
            return p.size() >= 2 ? 2 : 0;
        if (c >= 'a' && c <= 'c') {
            k = c - 'a';
            return 1;
        }
        return -1;
    },
    [](int k, int gen) { return fgBytes({fgCode(k, gen, 2)}); },
    [](TFgTreiber& ds) {
        TIOInterface& t = *ds[0];
        return std::vector<int>{fgByte(t, 0), fgByte(t, 8), fgByte(t, 16)};
    },
    [](AntwortFolge& f) { f.neuerTreiber("TRavar_USB_IO24"); },
    {},
    {},
    {},
    1,
    {},
    {},
    [](int k) { return QByteArray(1, char('a' + (k + 1) % 3)); },
    TFgLeitungsArt::Pty,
    "",
    "",
    0,
    int(TRavar_USB_IO24::SpaetMs / TRavar_USB_IO24::AntwortFristMs),
    false,
    TRavar_USB_IO24::StummAbstandMs,
};

// Modbus RTU: two drivers reading holding registers of unit 1 on one line, registers 1-2 and
// 11-12 (addresses 0 and 10 on the wire), each register a channel; a read is answered with
// unit, function, byte count, the registers high byte first and the CRC.
inline TModbusRTU& fgModbusTreiber(std::unique_ptr<TSerialInterface>& platz, int com, int start)
{
    auto* d = new TModbusRTU(3);
    platz.reset(d);
    d->setComIndex(com);
    d->getCate()->SetBaudRate(TBaudRate::br115200);
    d->mbRegisterAdress = start;
    d->TimeOut = 1000;
    d->DataPort->SetModbusFunktion(3, 2);
    d->getPinListe();
    return *d;
}
inline QByteArray fgModbusFrage(int adresse) { return fgMitCrc(fgBytes({0x01, 0x03, 0x00, adresse, 0x00, 0x02})); }
inline const TFgGeraet fgModbusRtu{
    "Modbus RTU (two drivers on one line)",
    {"register 1", "register 2", "register 11", "register 12"},
    3,
    8000,
    [](const QByteArray& p, int& k) {
        if (p[0] != 0x01)
            return -1;
        if (p.size() < 8)
            return 0;
        if (p[1] != 0x03 || fgMitCrc(p.left(6)) != p.left(8))
            return -1;
        const int adresse = (uint8_t(p[2]) << 8) | uint8_t(p[3]);
        k = adresse == 0 ? 0 : adresse == 10 ? 2 : -1;
        return 8;
    },
    [](int k, int gen) {
        const int a = fgCode(k, gen, 3), b = fgCode(k + 1, gen, 3);
        return fgMitCrc(fgBytes({0x01, 0x03, 0x04, a >> 8, a & 0xFF, b >> 8, b & 0xFF}));
    },
    [](TFgTreiber& ds) {
        std::vector<int> c;
        for (auto* d : ds)
            for (int r = 0; r < 2; ++r)
                c.push_back(int(std::lround(double(static_cast<TModbusRTU*>(d)->DataPort->PinListe[size_t(r)]->GetStatus()))));
        return c;
    },
    [](AntwortFolge& f) {
        std::unique_ptr<TSerialInterface> zweiter;
        fgModbusTreiber(f.ersterPlatz(), 3, 1);
        fgModbusTreiber(zweiter, 3, 11);
        f.weitere.push_back(std::move(zweiter));
    },
    // Unit 1; the send clock falls every other step.
    [](TFgTreiber& ds, int schritt) {
        for (auto* d : ds) {
            d->setOutput(0, 1);
            d->setOutput(1, schritt % 2 ? 0 : 5.0L);
        }
    },
    {},
    {},
    2,
    {},
    {},
    [](int k) { return fgModbusFrage(k == 0 ? 10 : 0); },
};

// ELV UAD8 behind its FTDI chip: STX, the channel's digit "1".."8", ETX; answered with STX,
// four decimal digits (millivolts: the code) and ETX. The start frame STX "k/" ETX is not answered.
inline const TFgGeraet fgUad8{
    "ELV UAD8",
    {"AD0", "AD1", "AD2", "AD3", "AD4", "AD5", "AD6", "AD7"},
    4,
    624,
    [](const QByteArray& p, int& k) {
        if (p[0] != 0x02)
            return -1;
        const int etx = int(p.indexOf('\x03'));
        if (etx < 0)
            return p.size() < 8 ? 0 : -1;
        if (etx == 2 && p[1] >= '1' && p[1] <= '8')
            k = p[1] - '1';
        return etx + 1;
    },
    [](int k, int gen) { return '\x02' + QByteArray::number(fgCode(k, gen, 4)).rightJustified(4, '0') + '\x03'; },
    [](TFgTreiber& ds) {
        std::vector<int> c;
        for (int i = 0; i < 8; ++i)
            c.push_back(fgWort(*ds[0], i, 1.0, 1000));
        return c;
    },
    [](AntwortFolge& f) {
        auto t = std::make_unique<TUAD8>();
        t->BasisAdresse = 1;
        f.weitere.push_back(std::move(t));
    },
    {},
    {},
    {},
    1,
    {},
    {},
    [](int k) { return fgBytes({0x02, '1' + (k + 1) % 8, 0x03}); },
    TFgLeitungsArt::Ftdi,
    "ELV USB-AD-Wandler",
    "",
    uint32_t(TUAD8::AntwortFristMs),
    int(TUAD8::SpaetMs / TUAD8::AntwortFristMs),
};

// ELV UIO88 behind its FTDI chip: outputs STX "o" data ETX (never answered), the inputs asked
// with STX "I" ETX and answered STX "I" data ETX; a data byte 02, 03 or 05 goes as 05 and the
// byte plus 0x10. One question: the code in the input byte (generation above bit 0).
inline QByteArray fgUio88Daten(uint8_t b)
{
    return b == 0x02 || b == 0x03 || b == 0x05 ? fgBytes({0x05, b + 0x10}) : QByteArray(1, char(b));
}
inline const TFgGeraet fgUio88{
    "ELV UIO88",
    {"DI0..DI7"},
    1,
    127,
    [](const QByteArray& p, int& k) {
        if (p[0] != 0x02)
            return -1;
        const int etx = int(p.indexOf('\x03'));
        if (etx < 0)
            return p.size() < 6 ? 0 : -1;
        if (p.left(etx + 1) == fgBytes({0x02, 0x49, 0x03}))
            k = 0;
        return etx + 1;
    },
    [](int k, int gen) { return fgBytes({0x02, 0x49}) + fgUio88Daten(uint8_t(fgCode(k, gen, 1))) + '\x03'; },
    [](TFgTreiber& ds) { return std::vector<int>{fgByte(*ds[0], 0)}; },
    [](AntwortFolge& f) {
        auto t = std::make_unique<TUIO88>();
        t->BasisAdresse = 1;
        t->Prefered_SerialNo = QStringLiteral("UIO-7");
        f.weitere.push_back(std::move(t));
    },
    {},
    {},
    {},
    1,
    {},
    {},
    [](int) { return fgBytes({0x02, 0x6F, 0x00, 0x03}); },
    TFgLeitungsArt::Ftdi,
    "ELV USB-I/O-Interface",
    "UIO-7",
    uint32_t(TUIO88::AntwortFristMs),
    int(2 * ftdi::AufgabeMs / TUIO88::AntwortFristMs),
    false,
    0,
    true,
};

// Two TC-TEC Top16 drivers on one module, analog inputs of channels 1 and 2 at gain 0: "#Z" and
// the channel, CR; answered with a character the driver does not read, four hex digits (the
// code) and CR.
inline const TFgGeraet fgTop16{
    "Top16 (two drivers on one module)",
    {"AI1", "AI2"},
    2,
    16383,
    [](const QByteArray& p, int& k) {
        const int cr = int(p.indexOf('\r'));
        if (cr < 0)
            return p.size() < 8 ? 0 : -1;
        if (p.startsWith("#Z") && cr == 3 && (p[2] == '1' || p[2] == '2'))
            k = p[2] - '1';
        return cr + 1;
    },
    [](int k, int gen) {
        return QByteArray(1, "!#A0"[gen % 4]) + QByteArray::number(fgCode(k, gen, 2), 16).toUpper().rightJustified(4, '0') + '\r';
    },
    [](TFgTreiber& ds) {
        std::vector<int> c;
        for (auto* d : ds)
            c.push_back(int(std::lround(double(d->getInput(0)))));
        return c;
    },
    [](AntwortFolge& f) {
        for (int k = 1; k <= 2; ++k)
            f.weitere.push_back(usbtest::top16AufKanal(k));
    },
    {},
    {},
    {},
    1,
    {},
    {},
    [](int k) { return QByteArray(k == 0 ? "#Z2\r" : "#Z1\r"); },
    TFgLeitungsArt::Ftdi,
    "TCTEC TOP16DIO",
    "",
    uint32_t(TTop16::AntwortFristMs),
    int(TTop16::SpaetMs / TTop16::AntwortFristMs),
};

inline const TFgGeraet* const fgGeraete[] = {&fgDlpio8, &fgDlpio8Gemischt, &fgCompulab, &fgSios, &fgAd210, &fgRd30,
                                      &fgFtIntelligent, &fgMotech, &fgUsbIo24, &fgModbusRtu, &fgUad8, &fgUio88, &fgTop16};

class AntwortFolgeJe : public AntwortFolge, public ::testing::WithParamInterface<int> {
protected:
    const TFgGeraet& geraet() { return *fgGeraete[GetParam()]; }
    // The cases in turn, each on a fresh line; a device that asks only once its port opened has
    // no later questions to spoil.
    void faelle(std::initializer_list<TFgFall> liste)
    {
        int gelaufen = 0;
        for (const TFgFall& f : liste) {
            if (geraet().nurBeimStart && f.laufendeFragen())
                continue;
            SCOPED_TRACE(f.name());
            TFgErgebnis e;
            lauf(geraet(), f, e);
            ++gelaufen;
            if (HasFatalFailure())
                return;
        }
        if (gelaufen == 0)
            GTEST_SKIP() << geraet().name << " asks only once its port opened";
    }
};

} // namespace antwortfolge
