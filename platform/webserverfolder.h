#pragma once
// The data folder the web server program shares with the front panels of the main program: its
// settings, the web root with the page templates, and the panels' thumbnails.

#include <QString>

namespace platform {

// The per-user data folder followed by "TSWebServer10/" (trailing '/'); nothing is created.
// XDG_DATA_HOME moves it.
QString webServerDataDir();

// The web root under it: "wwwRoot/", trailing '/'.
QString webServerRootDir();

// Prepares the data folder and returns it: creates "wwwRoot/HTML" and "wwwRoot/TempFiles", then
// copies the templates of programDir's "HTML/" (German, English ".en", French ".fr"), the icon
// and a "Settings.sst" lying in programDir, each only where no file of that name exists. A copy
// that fails is left out silently: pages then show only what the server writes itself.
QString prepareWebServerDataDir(const QString& programDir);

// The name under which the web server keeps its peer token and its single-instance socket in the
// runtime folder (platform/peercheck.h): a panel finds both from it.
inline QString webServerServiceName() { return QStringLiteral("TSWebServer10"); }

} // namespace platform
