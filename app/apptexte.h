#pragma once
// The main window's own texts come in three languages side by side; SprachIndex picks one.

#include "base/translate.h"

#include <QString>
