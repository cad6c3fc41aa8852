#pragma once
// The web server's seven settings and their file "Settings.sst": the tagged values of the project
// streams in their 8-bit string form, in table order, without header or end mark.

#include <QString>
#include <cstdint>

class QIODevice;

struct TServerSettings {
    bool StartMinimized = false;
    bool BrowseOnStart = true;
    bool PasswordProtection = false;
    QString ServerName = QStringLiteral("Tessel WebServer 1.0");
    // A salted PBKDF2 hash behind its marker; a clear password from an older file stays clear
    // until the next save. Set it with SetPassword, check it with PasswordMatches.
    QString Password;
    QString UserName;
    int32_t HTTPPort = 80;

    bool operator==(const TServerSettings&) const = default;
};

// The seven values from the device; false, with `out` at the defaults, when any of them cannot be
// read (the data ends early, a string or integer has a tag of another kind).
bool ReadSettings(QIODevice& device, TServerSettings& out);
// Throws EWriteError when the device refuses the bytes.
void WriteSettings(QIODevice& device, const TServerSettings& settings);

// "<dataFolder>Settings.sst"; a missing or damaged file gives the defaults, silently.
TServerSettings LoadSettings(const QString& dataFolder);
// Saved atomically, readable by the owner only; a clear password is replaced by its hash, in
// `settings` too. On failure the previous file stays and `error` says why.
bool SaveSettings(TServerSettings& settings, const QString& dataFolder, QString* error = nullptr);

void SetPassword(TServerSettings& settings, const QString& clear);
// Exact, case-sensitive, in constant time for the stored form; an empty stored password matches
// only an empty one. A text with a control character (NUL included) never matches.
bool PasswordMatches(const TServerSettings& settings, const QString& clear);
bool PasswordIsHashed(const QString& stored);
// How often this process has derived a key from a password (each costs the hash's rounds).
int64_t PasswordDerivations();
