#include "platform/secretstore.h"

#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <mutex>

namespace platform {

namespace {

std::mutex& secretMutex()
{
    static std::mutex m;
    return m;
}

QJsonObject secretRead()
{
    QFile f(secretFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString secretSlot(const QString& kind, const QString& key) { return kind + QLatin1Char('\n') + key; }

} // namespace

QString secretFile() { return settingsBaseDir() + QStringLiteral("Settings/secrets.json"); }

QString loadSecret(const QString& kind, const QString& key)
{
    std::lock_guard lock(secretMutex());
    return secretRead().value(secretSlot(kind, key)).toString();
}

bool storeSecret(const QString& kind, const QString& key, const QString& secret)
{
    std::lock_guard lock(secretMutex());
    QJsonObject o = secretRead();
    const QString slot = secretSlot(kind, key);
    if (o.value(slot).toString() == secret && (o.contains(slot) || secret.isEmpty()))
        return true;
    if (secret.isEmpty())
        o.remove(slot);
    else
        o.insert(slot, secret);
    QDir().mkpath(QFileInfo(secretFile()).absolutePath());
    QSaveFile f(secretFile());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before a byte is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return f.commit();
}

} // namespace platform
