#pragma once
// What the USB driver tests share: the warnings a driver shows, and a scripted dialog that
// the driver's getKonfigData fills and the test then edits.

#include "base/propdialog.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdi.h"
#include "platform/clock.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"
#include "tests/support/standin.h"

#include <gtest/gtest.h>

#include <QList>
#include <array>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>

namespace usbtest {

// Collects every warning (caption | text) while it lives.
class Warnungen {
public:
    Warnungen()
    {
        HardwareDienste().Warnung = [this](const QString& caption, const QString& text) {
            liste << caption + QStringLiteral(" | ") + text;
        };
    }
    ~Warnungen() { HardwareDienste().Warnung = nullptr; }
    QStringList liste;
};

class KonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// Opens the driver's dialog without a window: getKonfigData fills the rows, which stay until
// schliessen() writes them back (ok) or drops them.
class Dialog {
public:
    explicit Dialog(TIOInterface& t) : treiber(t)
    {
        auto d = std::make_unique<KonfigSkript>();
        dlg = d.get();
        treiber.KonfigDlg = std::move(d);
        treiber.getKonfigData();
    }
    template <class Row>
    Row* zeile(const QString& name) const
    {
        for (auto& row : dlg->PropScrollBox().PropList)
            if (row->Name == name)
                return dynamic_cast<Row*>(row.get());
        return nullptr;
    }
    QStringList namen() const
    {
        QStringList r;
        for (auto& row : dlg->PropScrollBox().PropList)
            r << row->Name;
        return r;
    }
    void schliessen(bool ok)
    {
        if (ok) {
            dlg->OKBtnClick();
            treiber.setKonfigData();
        }
        dlg->FormClose();
        treiber.KonfigDlg.reset();
    }

    TIOInterface& treiber;
    KonfigSkript* dlg;
};

// The D2XX bindings on the stand-in for a test's lifetime, with a fake clock, the warnings and
// the stand-in's hub cleared before and after.
class FtdiStandinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::hub().reset();
        for (platform::VendorLibrary* lib : bindungen()) {
            lib->unload();
            lib->setPath(QStringLiteral(TESSEL_STANDIN_FTD2XX));
        }
    }
    void TearDown() override
    {
        for (platform::VendorLibrary* lib : bindungen()) {
            lib->unload();
            lib->setPath(QString());
        }
        FtdiDeviceList.clear();
        FtdiDeviceCount = 0;
        standin::hub().reset();
    }
    static std::array<platform::VendorLibrary*, 3> bindungen()
    {
        return {&FtdiBibliothek(), &FtdiBasicBibliothek(), &Uio88Bibliothek()};
    }
    static void geraete(const char* zeilen) { standin::hub().setData(QStringLiteral("devices"), zeilen); }
    // The items of the driver's device row.
    static QStringList items(TIOInterface& t)
    {
        Dialog d(t);
        auto* row = d.zeile<TComboProp>(QStringLiteral("Gerät"));
        QStringList r = row ? row->Items() : QStringList{QStringLiteral("(keine Zeile)")};
        d.schliessen(false);
        return r;
    }
    // Steps the drivers n times, ms apart on the fake clock.
    void schritte(std::initializer_list<TIOInterface*> treiber, int n, int ms = 20)
    {
        for (int i = 0; i < n; ++i) {
            uhr.clock.advanceMs(ms);
            for (TIOInterface* t : treiber)
                t->MachEsJetzt();
        }
    }

    platform::ScopedFakeClock uhr;
    Warnungen warnungen;
};

inline QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray r;
    for (int x : b)
        r.append(char(x));
    return r;
}

// The bytes of the D2XX stand-in's successful writes on one handle (hex as it records it), in order.
inline QList<QByteArray> ftdiWrites(const char* handle = "1000")
{
    QList<QByteArray> r;
    const QString prefix = QStringLiteral("FT_Write(%1,").arg(QLatin1String(handle));
    for (const QString& c : standin::hub().callsOf(QStringLiteral("FT_Write")))
        if (c.startsWith(prefix) && !c.endsWith(QStringLiteral("=fail")))
            r << QByteArray::fromHex(c.section(QLatin1Char(','), 2).chopped(1).toLatin1());
    return r;
}

// A module behind the D2XX stand-in: every write that reaches it on the handle gets the
// function's answer in the handle's receive queue.
inline void ftdiModul(const char* handle, std::function<QByteArray(const QByteArray&)> antwort)
{
    const QString prefix = QStringLiteral("FT_Write(%1,").arg(QLatin1String(handle));
    const QString key = QStringLiteral("rx.%1").arg(QLatin1String(handle));
    standin::hub().setResponder([=](const QString& call) {
        if (!call.startsWith(prefix) || call.endsWith(QStringLiteral("=fail")))
            return;
        const QByteArray a = antwort(QByteArray::fromHex(call.section(QLatin1Char(','), 2).chopped(1).toLatin1()));
        if (!a.isEmpty())
            standin::hub().push(key, a);
    });
}

} // namespace usbtest
