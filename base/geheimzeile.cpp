#include "base/geheimzeile.h"

#include <QHash>

namespace {

// Rows live on the user-interface thread only.
QHash<const TProp*, QChar>& geheimeZeilen()
{
    static QHash<const TProp*, QChar> zeilen;
    return zeilen;
}

} // namespace

TEditProp* AddSecretEditProp(TPropSheet& sheet, const QString& name, QString* pStr, int32_t maxLen, int32_t wdth,
                             QChar mask)
{
    TEditProp* row = sheet.AddEditProp(name, pStr, maxLen, wdth);
    geheimeZeilen().insert(row, mask);
    // An editor made for the row meanwhile takes the mark now.
    if (row->Editor)
        row->Editor->PropValueChanged();
    return row;
}

bool IsSecretRow(const TProp& row) { return geheimeZeilen().contains(&row); }

QChar SecretRowMask(const TProp& row) { return geheimeZeilen().value(&row); }

void ForgetSecretRow(const TProp& row) { geheimeZeilen().remove(&row); }
