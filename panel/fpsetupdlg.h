#pragma once
// The front-panel settings dialog (title, page name, colour, icon, run-time options, help
// document, web publishing) on the shared properties dialog; the window's SetupBtnClick is in
// fpsetupdlg.cpp.

#include <QString>
#include <cstdint>

inline constexpr int32_t FPSetupHelpContext = 5400;

// The help-document filter of the current language, as the file row takes it.
QString FPHilfeDateiFilter();
