#pragma once
// A driver's configuration dialog without a window: built by the driver, shown to a script that
// looks at or edits its rows and answers (1 confirms, which takes the rows back into the driver).

#include "base/propdialog.h"
#include "hardware/iointerface.h"

#include <functional>
#include <memory>

class ComKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

inline int KonfigDialogSkript(TIOInterface& d, const std::function<int32_t(TScriptedPropDialog&)>& script)
{
    auto dlg = std::make_unique<ComKonfigSkript>();
    ComKonfigSkript* s = dlg.get();
    d.KonfigDlg = std::move(dlg);
    d.getKonfigData();
    s->Script = script;
    const int r = d.DoKonfigDlg();
    if (r == 1)
        d.setKonfigData();
    d.KonfigDlg.reset();
    return r;
}

// The row of that name and kind; none when the dialog has no such row.
template <class Row>
Row* KonfigDialogZeile(TScriptedPropDialog& s, const QString& name)
{
    for (auto& p : s.PropScrollBox().PropList)
        if (p->Name == name)
            if (auto* r = dynamic_cast<Row*>(p.get()))
                return r;
    return nullptr;
}
