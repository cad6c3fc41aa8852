#pragma once
// A generic COM component on COM 3, a pty with a scripted device behind it, simulated lines and
// a clock that moves only when the test says so.

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/cominterface.h"
#include "hardware/hardwaredienste.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/serial/konfigdialog_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/linecalls.h"
#include "tests/support/serialkit.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>


// The record; kept as a seed of the driver records' fuzz target under its class's number.
inline QByteArray ComRecord(TIOInterface& d)
{
    const QByteArray data = ComRecordBytes(d);
    const auto arten = ComArten();
    uint8_t wahl = uint8_t(arten.size()); // the handshake-line driver
    if (auto* com = dynamic_cast<TComInterface*>(&d))
        wahl = uint8_t(std::find(arten.begin(), arten.end(), &ComArt(com->PortType())) - arten.begin());
    FuzzKorpusAblegen("comtreiber", char(wahl) + data);
    return data;
}

class ComFixture : public ::testing::Test {
protected:
    serialkit::SimulatedLines lines;
    serialkit::LineCalls calls;
    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock clock;
    serialkit::PtyDevice* pty = nullptr;
    std::unique_ptr<serialkit::FakeDevice> dev;

    void SetUp() override
    {
        SprachIndex = 0;
        pty = &box.attach(3);
        dev = std::make_unique<serialkit::FakeDevice>(*pty);
    }
    void TearDown() override { dev.reset(); }

    // A component of that kind on COM 3, its run started.
    static std::unique_ptr<TComInterface> gestartet(TPortType art, int com = 3)
    {
        auto d = std::make_unique<TComInterface>(ComArt(art));
        d->setComIndex(com);
        d->SimStart();
        return d;
    }

    // Builds the dialog, lets `script` edit its rows and confirms (or cancels) it.
    static int dialog(TIOInterface& d, const std::function<int32_t(TScriptedPropDialog&)>& script)
    {
        return KonfigDialogSkript(d, script);
    }

    template <class Row>
    static Row* zeile(TScriptedPropDialog& s, const QString& name)
    {
        return KonfigDialogZeile<Row>(s, name);
    }
};
