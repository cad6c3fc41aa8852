#pragma once
// What the tests of the one-component-per-call drivers share: a driver created by class name on
// a stand-in library, its outputs and inputs by short name, a step, and the recorded calls.

#include "base/typedstream.h"
#include "hardware/iointerface.h"
#include "hardware/treiberklassen.h"
#include "platform/vendorlib.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace daqtest {

class TreiberTest : public ::testing::Test {
protected:
    // lib: the binding; pfad: the stand-in to bind it to.
    TreiberTest(platform::VendorLibrary& lib, const char* pfad) : fLib(lib), fPfad(QString::fromUtf8(pfad)) {}
    void SetUp() override
    {
        standin::hub().reset();
        fLib.unload();
        fLib.setPath(fPfad);
    }
    void TearDown() override
    {
        for (auto& t : treiber)
            if (t->SimGestartet)
                t->SimStop();
        treiber.clear();
        fLib.unload();
        fLib.setPath(QString());
    }
    template <class T = TIOInterface>
    T& neu(const char* klasse)
    {
        treiber.emplace_back(TreiberKlassen().Create(QString::fromLatin1(klasse)));
        auto* t = dynamic_cast<T*>(treiber.back().get());
        EXPECT_NE(t, nullptr) << klasse;
        return *t;
    }
    static int aus(TIOInterface& t, const char* kurz) { return usbtest::ausgangNr(t, QString::fromLatin1(kurz)); }
    static int ein(TIOInterface& t, const char* kurz) { return usbtest::eingangNr(t, QString::fromLatin1(kurz)); }
    static void setze(TIOInterface& t, const char* kurz, long double v) { t.setOutput(aus(t, kurz), v); }
    static long double lies(TIOInterface& t, const char* kurz) { return t.getInput(ein(t, kurz)); }
    static QStringList kurzNamen(TIOInterface& t, bool ausgaenge)
    {
        QStringList r;
        const int n = ausgaenge ? t.OutputAnz : t.InputAnz();
        for (int i = 0; i < n; ++i)
            r << (ausgaenge ? t.OutKurzName(i) : t.InKurzName(i));
        return r;
    }
    static QStringList aufrufe(const char* eintrag) { return standin::hub().callsOf(QString::fromLatin1(eintrag)); }
    // The driver stored and read back into a new driver of its class.
    TIOInterface& kopie(TIOInterface& t)
    {
        QByteArray data;
        {
            QBuffer b(&data);
            b.open(QIODevice::WriteOnly);
            TWriter w(b, 2000);
            t.writeToStream(w);
            w.FlushBuffer();
        }
        treiber.emplace_back(TreiberKlassen().Create(t.ClassName()));
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        TReader r(b, 2000);
        treiber.back()->readFromStream(r);
        return *treiber.back();
    }

    usbtest::Warnungen warnungen;
    std::vector<std::unique_ptr<TIOInterface>> treiber;

private:
    platform::VendorLibrary& fLib;
    QString fPfad;
};

} // namespace daqtest
