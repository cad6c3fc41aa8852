#pragma once
// The port drivers' tests: a simulated port space, no port-I/O library, warnings and opened
// links collected.

#include "base/propdialog.h"
#include "base/proprows.h"
#include "drivers/serial/portio.h"
#include "drivers/serial/ports/tvicinterface.h"
#include "platform/library.h"
#include "platform/portaccess.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cerrno>
#include <functional>

// A driver's dialog, built and shown headless: `script` looks at or edits its rows and answers
// (1 confirms, which takes the rows back into the driver).
class PortKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

inline int PortDialog(TIOInterface& d, const std::function<int32_t(TScriptedPropDialog&)>& script)
{
    auto dlg = std::make_unique<PortKonfigSkript>();
    PortKonfigSkript* s = dlg.get();
    d.KonfigDlg = std::move(dlg);
    d.getKonfigData();
    s->Script = script;
    const int r = d.DoKonfigDlg();
    if (r == 1)
        d.setKonfigData();
    d.KonfigDlg.reset();
    return r;
}

template <class Row>
Row* PortDialogZeile(TScriptedPropDialog& s, const QString& name)
{
    for (auto& p : s.PropScrollBox().PropList)
        if (p->Name == name)
            if (auto* r = dynamic_cast<Row*>(p.get()))
                return r;
    return nullptr;
}

class PortTreiberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPortIOState();
        PortWarnungAktiv = false;
        TVicPortLibName = QStringLiteral("/nonexistent/libTVicPort.so");
        KlibDrvLibName = QStringLiteral("/nonexistent/libKlibDrv.so");
        HardwareDienste() = THardwareDienste{};
        HardwareDienste().PortZugang = &NT40Zugang();
        HardwareDienste().Warnung = [this](const QString& caption, const QString& text) { warnings << caption + ": " + text; };
        HardwareDienste().OpenLink = [this](const QString& link) { links << link; };
        platform::setLibraryReporter([](const QString&) {});
    }
    void TearDown() override
    {
        ResetPortIOState();
        PortWarnungAktiv = false;
        platform::freeAllLibraries();
        platform::setLibraryReporter(nullptr);
        HardwareDienste() = THardwareDienste{};
        TVicPortLibName = QStringLiteral("libTVicPort.so");
        KlibDrvLibName = QStringLiteral("libKlibDrv.so");
    }
    // No way reaches any port: the backend refuses every grant and no library exists.
    void ohneZugriff() { sim.ports.setActivateError(EPERM); }

    platform::ScopedSimulatedPorts sim;
    QStringList warnings;
    QStringList links;
};
