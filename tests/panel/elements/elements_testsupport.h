#pragma once
// Records, the scripted property dialog and the language for the element tests.

#include "core/propdialog.h"
#include "core/proprows.h"
#include "core/translate.h"
#include "core/typedstream.h"

#include <QBuffer>
#include <QByteArray>
#include <functional>

// A record written by fill, with a sentinel after it.
inline QByteArray ElRecord(const std::function<void(TWriter&)>& fill)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    {
        TWriter w(buf);
        fill(w);
        w.WriteInteger(int32_t(4711));
    }
    return data;
}

// Reads data with read; true when the reader stopped right before the sentinel.
inline bool ElRead(const QByteArray& data, const std::function<void(TReader&)>& read)
{
    QByteArray copy = data;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    TReader r(buf);
    read(r);
    return r.ReadInteger() == 4711;
}

// The headless property dialog for one test; the script edits the rows and answers OK or Cancel.
class ElDialog {
public:
    ElDialog() { SetDefaultDlg(&dlg); }
    ~ElDialog() { SetDefaultDlg(nullptr); }
    ElDialog(const ElDialog&) = delete;
    ElDialog& operator=(const ElDialog&) = delete;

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
    template <class Row> static Row* Zeile(TPropSheet& s, const QString& name)
    {
        // Labels may repeat (a caption and its row): the first row of that kind.
        for (const auto& row : s.PropList)
            if (row->Name == name)
                if (auto* r = dynamic_cast<Row*>(row.get()))
                    return r;
        return nullptr;
    }

    TScriptedPropDialog dlg;
    QStringList namen;
    int32_t helpContext = 0;
    QString caption;
};

// The language for one test; German afterwards.
class ElSprache {
public:
    explicit ElSprache(uint8_t index) { SprachIndex = index; }
    ~ElSprache() { SprachIndex = 0; }
};
