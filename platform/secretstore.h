#pragma once
// Passwords the user asked us to keep, out of project files: in a file only its owner may read,
// "secrets.json" in the settings folder, keyed by a kind and a key (e.g. "smtp", server and login).

#include <QString>

namespace platform {

// Empty when none is kept.
QString loadSecret(const QString& kind, const QString& key);
// An empty secret removes the entry. False when the file could not be written.
bool storeSecret(const QString& kind, const QString& key, const QString& secret);
// The file, for tests and for programs that copy it.
QString secretFile();
// Where a program whose settings lie below baseDir keeps the file.
QString secretFileFor(const QString& baseDir);
// Keeps a secret in the given owner-only file, whatever the desktop offers: for a program that
// runs elsewhere (a stand-alone program's folder). False when the file could not be written.
bool storeSecretInFile(const QString& file, const QString& kind, const QString& key, const QString& secret);

} // namespace platform
