#pragma once
// What the Meilhaus driver tests share: every card and counter binding on the stand-in, a fake
// clock that the drivers' waits move on, and pins by short name.

#include "base/typedstream.h"
#include "drivers/daq/meilhaus.h"
#include "hardware/iointerface.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/vendorlib.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>

namespace metest {

inline void alleBindungen(const std::function<void(platform::VendorLibrary&)>& f)
{
    for (int b = 0; b < meBibliothekAnzahl; ++b)
        f(MeBibliothek(TMeBibliothek(b)));
    for (TMEBoardType t : {ME1400, ME4600, ME8100})
        f(MeZaehlerBibliothek(t));
}

inline void alleAuf(const QString& pfad)
{
    alleBindungen([&](platform::VendorLibrary& l) {
        l.unload();
        l.setPath(pfad);
    });
}

class MeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::hub().reset();
        static long long lauf = 0;
        standin::hub().setResult(QStringLiteral("meilhaus.lauf"), ++lauf); // fresh cards
        alleAuf(QStringLiteral(TESSEL_STANDIN_MEILHAUS));
        SimSchnell = true;
    }
    void TearDown() override
    {
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        SetDefaultDlg(nullptr);
        alleAuf(QString());
        SimSchnell = false;
    }
    template <class T = TIOInterface>
    T& neu(const char* klasse)
    {
        treiber.reset(TreiberKlassen().Create(QString::fromLatin1(klasse)));
        EXPECT_TRUE(treiber) << klasse;
        return *static_cast<T*>(treiber.get());
    }
    // Starts a run; a wait in a step moves the fake clock instead of the real one.
    void start(bool aufrufeLoeschen = true)
    {
        treiber->SimStart();
        for (auto& p : treiber->PortListe)
            p->OnSleeping = [this] { uhr.clock.advanceMs(1); };
        if (aufrufeLoeschen)
            standin::hub().clearCalls();
    }
    void stop() { treiber->SimStop(); }
    // A step as a run makes it, through the frame (which paces a driver whose call failed).
    void schritt()
    {
        const TIOInterface::TSchritt s(*treiber);
        if (s)
            treiber->MachEsJetzt();
    }
    int aus(const QString& kurz) { return usbtest::ausgangNr(*treiber, kurz); }
    int ein(const QString& kurz) { return usbtest::eingangNr(*treiber, kurz); }
    void setze(const QString& kurz, long double v) { treiber->setOutput(aus(kurz), v); }
    long double lies(const QString& kurz) { return treiber->getInput(ein(kurz)); }
    // The recorded calls whose text starts with `vorne`.
    static QStringList aufrufe(const QString& vorne = {})
    {
        QStringList r;
        for (const QString& c : standin::hub().calls())
            if (c.startsWith(vorne))
                r << c;
        return r;
    }
    QStringList kurzNamen(bool ausgaenge)
    {
        QStringList r;
        const int n = ausgaenge ? treiber->OutputAnz : treiber->InputAnz();
        for (int i = 0; i < n; ++i)
            r << (ausgaenge ? treiber->OutKurzName(i) : treiber->InKurzName(i));
        return r;
    }
    // The driver's record, and a new driver of its class read from it.
    QByteArray record()
    {
        QByteArray data;
        QBuffer b(&data);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        treiber->writeToStream(w);
        w.FlushBuffer();
        return data;
    }
    static void lesen(TIOInterface& t, QByteArray data)
    {
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        TReader r(b);
        t.readFromStream(r);
    }

    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TIOInterface> treiber;
};

} // namespace metest
