#pragma once
// The main window's own texts come in three languages side by side; SprachIndex picks one.
// Qt's own texts (message box buttons, file dialogs, its error texts) come from its installed
// translations (QtTexteLaden).

#include "base/translate.h"

#include <QString>
#include <cstdint>
