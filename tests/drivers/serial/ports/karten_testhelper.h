#pragma once
// The plug-in cards' tests: a card as a register model in the simulated port space. Reads and
// writes of its range go to the test's functions (the write log still lists every write).

#include "base/propdialog.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"

#include <functional>
#include <vector>

using PortW = platform::SimulatedPortSpace::PortWrite;

class KartenModell final : public platform::SimulatedPortDevice {
public:
    KartenModell(platform::SimulatedPortSpace& ports, uint16_t first, uint16_t last)
        : ports_(ports)
    {
        ports_.attach(first, last, this);
    }
    ~KartenModell() override { ports_.detach(this); }
    uint8_t in(uint16_t port) override { return lesen ? lesen(port) : 0; }
    void out(uint16_t port, uint8_t value) override
    {
        if (schreiben)
            schreiben(port, value);
    }

    std::function<uint8_t(uint16_t)> lesen;
    std::function<void(uint16_t, uint8_t)> schreiben;

private:
    platform::SimulatedPortSpace& ports_;
};

// The driver's input values (after its outputs).
inline std::vector<long double> Eingaenge(TIOInterface& d)
{
    std::vector<long double> v;
    for (int i = 0; i < d.InputAnz(); ++i)
        v.push_back(d.getInput(i));
    return v;
}

// Writes of the log to `port`, in order.
inline std::vector<uint16_t> WerteAn(const std::vector<PortW>& log, uint16_t port)
{
    std::vector<uint16_t> v;
    for (const PortW& w : log)
        if (w.port == port)
            v.push_back(w.value);
    return v;
}

// A driver dialog without a window.
class KartenDialog : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};
