#pragma once
// The 8-bit "ANSI" code page of old files and settings: Windows-1252.

#include <QByteArray>
#include <QString>

namespace platform {

QString fromAnsi(const char* data, qsizetype size);
inline QString fromAnsi(const QByteArray& bytes) { return fromAnsi(bytes.constData(), bytes.size()); }

// Characters without a Windows-1252 byte become '?', as the Windows conversion does.
QByteArray toAnsi(const QString& text);

} // namespace platform
