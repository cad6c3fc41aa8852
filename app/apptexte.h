#pragma once
// The main window's own texts come in three languages side by side; SprachIndex picks one.

#include "core/translate.h"

#include <QString>
