#include "base/geheimzeile.h"

#include <QSet>

namespace {

// Rows live on the user-interface thread only.
QSet<const TProp*>& geheimeZeilen()
{
    static QSet<const TProp*> zeilen;
    return zeilen;
}

} // namespace

TEditProp* AddSecretEditProp(TPropSheet& sheet, const QString& name, QString* pStr, int32_t maxLen, int32_t wdth)
{
    TEditProp* row = sheet.AddEditProp(name, pStr, maxLen, wdth);
    geheimeZeilen().insert(row);
    // An editor made for the row meanwhile takes the mark now.
    if (row->Editor)
        row->Editor->PropValueChanged();
    return row;
}

bool IsSecretRow(const TProp& row) { return geheimeZeilen().contains(&row); }

void ForgetSecretRow(const TProp& row) { geheimeZeilen().remove(&row); }
