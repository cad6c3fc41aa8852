#pragma once
// The two engines, each in a translation unit of its own (WebEngine's headers are heavy).

#include "panel/medienmotor.h"

#include <memory>

class QWidget;

std::unique_ptr<TMedienMotor> NeuerQtMedienMotor(QWidget* Element);
std::unique_ptr<TBrowserMotor> NeuerWebEngineMotor(QWidget* Element);
