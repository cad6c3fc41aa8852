#pragma once
// What the USB driver tests share: the warnings a driver shows, a scripted dialog that the
// driver's getKonfigData fills and the test then edits, and the wait for a driver's worker.

#include "base/propdialog.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"
#include "tests/support/standin.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <thread>

namespace usbtest {

// A driver's output or input by short name; a missing one fails the test and gives -1.
inline int ausgangNr(TIOInterface& t, const QString& kurz)
{
    for (int i = 0; i < t.OutputAnz; ++i)
        if (t.OutKurzName(i) == kurz)
            return i;
    ADD_FAILURE() << "no output " << kurz.toStdString();
    return -1;
}
inline int eingangNr(TIOInterface& t, const QString& kurz)
{
    for (int i = 0; i < t.InputAnz(); ++i)
        if (t.InKurzName(i) == kurz)
            return i;
    ADD_FAILURE() << "no input " << kurz.toStdString();
    return -1;
}

// Collects every notice (caption | text) while it lives: warnings, and a device's states, which
// `zustaende` also holds with their key (caption | key | text).
class Warnungen {
public:
    Warnungen()
    {
        HardwareDienste().Warnung = [this](const QString& caption, const QString& text) {
            liste << caption + QStringLiteral(" | ") + text;
        };
        HardwareDienste().Zustand = [this](const QString& caption, const QString& key, const QString& text) {
            liste << caption + QStringLiteral(" | ") + text;
            zustaende << caption + QStringLiteral(" | ") + key + QStringLiteral(" | ") + text;
        };
    }
    ~Warnungen()
    {
        HardwareDienste().Warnung = nullptr;
        HardwareDienste().Zustand = nullptr;
    }
    QStringList liste;
    QStringList zustaende;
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

// For a driver whose calls run on a worker of its own (anything with fertig()): waits, handling no
// events, until the worker of the step is done, so a test follows the steps, not the threads'
// timing. The deadline fits a loaded machine, whose worker may wait long for a core.
template <class Arbeiter>
bool arbeitFertig(const Arbeiter* a)
{
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (a && !a->fertig() && std::chrono::steady_clock::now() < frist)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !a || a->fertig();
}

} // namespace usbtest
