#pragma once
// The headless property dialog for one test: installed while the object lives, the script edits
// the rows and answers OK or Cancel, and what the dialog showed is kept for the test.

#include "base/propdialog.h"
#include "base/proprows.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class SkriptDialog {
public:
    SkriptDialog() { SetDefaultDlg(&dlg); }
    ~SkriptDialog() { SetDefaultDlg(nullptr); }
    SkriptDialog(const SkriptDialog&) = delete;
    SkriptDialog& operator=(const SkriptDialog&) = delete;

    // Runs edit on the rows, then OK (true) or Cancel.
    void Skript(std::function<void(TPropSheet&)> edit, bool ok)
    {
        dlg.Script = [this, edit, ok](TScriptedPropDialog& d) {
            namen.clear();
            for (const auto& row : d.PropScrollBox().PropList)
                namen << row->Name;
            helpContext = d.HelpContext;
            caption = d.Caption;
            if (edit)
                edit(d.PropScrollBox());
            return ok ? 1 : 2;
        };
    }
    // The first row of that label and kind (labels may repeat: a caption and its row).
    template <class Row> static Row* Zeile(TPropSheet& s, const QString& name)
    {
        for (const auto& row : s.PropList)
            if (row->Name == name)
                if (auto* r = dynamic_cast<Row*>(row.get()))
                    return r;
        return nullptr;
    }

    TScriptedPropDialog dlg;
    QStringList namen; // row labels of the last showing
    int32_t helpContext = 0;
    QString caption;
};
