// The dialogs of the encoder and FREQ serial drivers: their rows after the COM row, and OK takes
// the values.

#include "base/propdialog.h"
#include "core/bthardware.h"
#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirbafreq.h"
#include "drivers/modules/rotix3.h"
#include "hardware/hardwaredienste.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

// Passes for the configuration dialog that ShowDlg asks for, but ShowModal runs the script instead
// of waiting for a user.
class VexoKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// Runs the component's dialog with `script`; the rows' names.
QStringList vexoDialog(TBTHardware& b, const std::function<void(TPropSheet&)>& script)
{
    QStringList zeilen;
    // The factory is global and its lambda refers to this call's locals, so it has to be cleared
    // again before returning.
    HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
        auto d = std::make_unique<VexoKonfigSkript>();
        d->Script = [&](TScriptedPropDialog& dlg) {
            // Names are gathered before the script runs, in the order of the sheet, so the tests
            // check the order of the rows too.
            for (auto& row : dlg.PropScrollBox().PropList)
                zeilen << row->Name;
            script(dlg.PropScrollBox());
            // The modal result for OK, which ShowDlg hands on to the check below.
            return 1;
        };
        return std::unique_ptr<TKonfigDialog>(std::move(d));
    };
    EXPECT_EQ(b.ShowDlg(), 1);
    HardwareDienste().CreateKonfigDlg = nullptr;
    return zeilen;
}

// Finds the first row of that name; null when there is none or when it is not an R. Names must
// match exactly, including a trailing blank as in "VREF [mV] ".
template <class R>
R* vexoZeile(TPropSheet& s, const QString& name)
{
    for (auto& row : s.PropList)
        if (row->Name == name)
            return dynamic_cast<R*>(row.get());
    return nullptr;
}

TEST(VexoDialog, EncoderRows)
{
    serialkit::ComPortSandbox box;
    TBTHardware b(QStringLiteral("TQUIRBA_Incr"));
    auto& t = static_cast<TQUIRBA_Incr&>(*b.Hardware);
    const QStringList zeilen = vexoDialog(b, [](TPropSheet& s) {
        auto* spin = vexoZeile<TSpinProp>(s, QStringLiteral("Request Delay [ms] "));
        // A failed ASSERT leaves only this lambda; the dialog still ends with 1 and the checks
        // after it still run.
        ASSERT_TRUE(spin);
        EXPECT_EQ(spin->Max, 5300);
        EXPECT_EQ(spin->Wdth, 120);
        spin->SetValue(300);
    });
    EXPECT_EQ(zeilen, QStringList({"COM", "Optionen", "Request Delay [ms] ", "Zur Laufzeit einstellbar"}));
    // The value set in the row has reached the driver only because the dialog closed with OK.
    EXPECT_EQ(t.RequestDelay, 300);
}

TEST(VexoDialog, FreqRows)
{
    serialkit::ComPortSandbox box;
    TBTHardware b(QStringLiteral("TQuirbaFreq"));
    auto& t = static_cast<TQuirbaFreq&>(*b.Hardware);
    const QStringList zeilen = vexoDialog(b, [](TPropSheet& s) {
        auto* quelle = vexoZeile<TComboProp>(s, QStringLiteral("SOURCE"));
        ASSERT_TRUE(quelle);
        // The row starts at 2; choosing 1 makes the VRefSel check below prove a change.
        EXPECT_EQ(quelle->ItemIndex(), 2);
        quelle->SetItemIndex(1);
        vexoZeile<TSpinProp>(s, QStringLiteral("VREF [mV] "))->SetValue(5000);
        vexoZeile<TCheckProp>(s, QStringLiteral("D7 = CLOCK output (Gate)"))->SetChecked(true);
        EXPECT_EQ(vexoZeile<TSpinProp>(s, QStringLiteral("Request Delay [ms] "))->Wdth, 90);
    });
    EXPECT_EQ(zeilen, QStringList({"COM", "ADC VREF", "SOURCE", "VREF [mV] ", "Konfiguration", "B0 = RESET input (Counter)",
                                   "B4 = ENABLE input (Counter) ", "B1 = SYNC/TRG input (Generator 2)",
                                   "D7 = CLOCK output (Gate)", "Optionen", "Request Delay [ms] ", "Zur Laufzeit einstellbar"}));
    EXPECT_EQ(t.Kern.ADPort->VRefSel, 1);
    EXPECT_EQ(t.Kern.ADPort->VREF, 5000);
    EXPECT_TRUE(t.Kern.D7GasteClkOOutput);
    // The check box must also reach the module: it appears as bit 0x40 of the Config byte in the
    // request the driver builds.
    EXPECT_EQ(t.Kern.AnfrageBauen(false).Config & 0x40, 0x40);
}

} // namespace
