#pragma once
// The HID meter tests' helpers: the frame vectors of tests/data/, meter bytes packed into cable
// reports, and a protocol object whose timer the test drives tick by tick.

#include "drivers/dmm/hiddmm.h"
#include "drivers/dmm/hidmodelle.h"
#include "drivers/dmm/hidmultimeter.h"
#include "tests/drivers/dmm/metexvektoren_testhelper.h"
#include "tests/support/hidstandin.h"

#include <QFile>
#include <QList>
#include <QTimer>
#include <memory>
#include <vector>

// The lines of a vector file without comments, split at " | ".
inline std::vector<QList<QByteArray>> hidVektorZeilen(const char* datei)
{
    std::vector<QList<QByteArray>> zeilen;
    QFile f(QStringLiteral(TESSEL_TEST_DATA "/") + QString::fromLatin1(datei));
    if (!f.open(QIODevice::ReadOnly))
        return zeilen;
    while (!f.atEnd()) {
        QByteArray z = f.readLine();
        z.chop(z.endsWith('\n') ? 1 : 0);
        if (z.startsWith('#') || z.trimmed().isEmpty())
            continue;
        zeilen.push_back(z.split('|'));
        for (QByteArray& t : zeilen.back())
            t = t.trimmed();
    }
    return zeilen;
}

// A quoted text of a vector file ("..." with \xHH), or the text as it stands.
inline QByteArray hidText(const QByteArray& feld)
{
    if (feld.size() >= 2 && feld.startsWith('"') && feld.endsWith('"'))
        return metexEntschluesseln(feld.mid(1, feld.size() - 2));
    return metexEntschluesseln(feld);
}

// Meter bytes as the status-byte cable sends them: 9-byte reports of report number 0, status
// 0xF0 + n and n payload bytes (at most `jeBericht`), zero-filled.
inline QList<QByteArray> statusBerichte(const QByteArray& bytes, int jeBericht = 7)
{
    QList<QByteArray> berichte;
    for (qsizetype i = 0; i < bytes.size(); i += jeBericht) {
        const QByteArray teil = bytes.mid(i, jeBericht);
        QByteArray r(9, '\0');
        r[1] = char(0xF0 + teil.size());
        for (qsizetype k = 0; k < teil.size(); ++k)
            r[2 + k] = teil[k];
        berichte << r;
    }
    return berichte;
}

// Meter bytes as a count-byte cable sends them: 9-byte reports of report number 0, the count
// byte 0xF0 + n and n payload bytes (at most 7), zero-filled. `Hoch` is ORed into every payload
// byte below 0x40 (the bits a six-bit cable sets and its reader masks off).
inline QList<QByteArray> countBerichte(const QByteArray& bytes, uint8_t Hoch = 0)
{
    QList<QByteArray> berichte;
    for (qsizetype i = 0; i < bytes.size(); i += 7) {
        const QByteArray teil = bytes.mid(i, 7);
        QByteArray r(9, '\0');
        r[1] = char(0xF0 + teil.size());
        for (qsizetype k = 0; k < teil.size(); ++k)
            r[2 + k] = char(uint8_t(teil[k]) < 0x40 ? uint8_t(teil[k]) | Hoch : uint8_t(teil[k]));
        berichte << r;
    }
    return berichte;
}

// An M-3890D answer: reading 1 "123.4" kOhm in two reports, the second ending with 0xFA.
inline const QByteArray metexBericht1 = QByteArray::fromHex("000200123400210000");
inline const QByteArray metexBericht2 = QByteArray::fromHex("0000000000000000FA");

// The protocol object's own timer stopped: the test calls OnReceiveTimer itself.
inline void vonHand(THIDMultimeter& m) { m.ReceiveTimer->stop(); }

// The cable protocol object of a HID model on a stand-in cable, ticked by the test; the run has
// started and its first tick (which drops what came before) is done.
struct KabelMeter {
    explicit KabelMeter(hidmulti::TModell Modell)
        : kabel(hid.add("/dev/hidraw5", 0x1A86, 0xE008, "USB-Serial Cable")), meter(hidmulti::NeuesMultimeter(Modell)), m(*meter)
    {
        vonHand(m);
        QString fehler;
        geraet = std::make_unique<THIDGeraet>("/dev/hidraw5", hid.open("/dev/hidraw5", fehler));
        m.Starten(geraet.get());
        m.OnReceiveTimer();
    }
    ~KabelMeter() { m.Anhalten(); }
    // The reports, then one tick; a status-byte cable's last report waits for the next one, so
    // an empty report follows them.
    void tick(const QList<QByteArray>& berichte = {})
    {
        kabel.reports(berichte);
        kabel.report(hex("00F000000000000000"));
        m.OnReceiveTimer();
    }

    hidkit::HidStandIn hid;
    hidkit::FakeHid& kabel;
    std::unique_ptr<THIDMultimeter> meter;
    THIDMultimeter& m;
    std::unique_ptr<THIDGeraet> geraet;
};

// The USB meter driver with the model of that name on a stand-in cable, its run started; the
// test ticks it. The cable's last report waits for the next read, so an empty one follows.
struct KabelTreiber {
    explicit KabelTreiber(const char* Name) : kabel(hid.add("/dev/hidraw1", 0x1A86, 0xE008, "USB-Serial Cable"))
    {
        d.SetModell(d.FindeModell(QString::fromLatin1(Name)));
        d.WantedDevice.VendorID = 0x1A86;
        d.WantedDevice.ProductID = 0xE008;
        d.WantedDevice.DeviceIndex = 1;
        d.SimPrepare();
        d.SimStart();
        vonHand(*d.Multimeter());
    }
    void tick(const QList<QByteArray>& berichte)
    {
        kabel.reports(berichte);
        kabel.report(hex("00F000000000000000"));
        d.MachEsJetzt();
        d.Multimeter()->OnReceiveTimer();
    }

    hidkit::HidStandIn hid;
    hidkit::FakeHid& kabel;
    THID_DMM d;
};
