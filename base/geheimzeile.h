#pragma once
// Text rows that hold a secret (a password, a write community): their editor masks the text and
// offers no link button. The mark is kept beside the rows, so the row types stay as they are.

#include "base/proprows.h"

// mask: the character shown for each one (none: the style's own).
TEditProp* AddSecretEditProp(TPropSheet& sheet, const QString& name, QString* pStr, int32_t maxLen, int32_t wdth,
                             QChar mask = QChar());
bool IsSecretRow(const TProp& row);
// The mask character of a secret row; a null character for the style's own or any other row.
QChar SecretRowMask(const TProp& row);
// A row going away loses its mark (called by the row's destructor).
void ForgetSecretRow(const TProp& row);
