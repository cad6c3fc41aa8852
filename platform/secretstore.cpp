#include "platform/secretstore.h"

#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

// glib's headers name struct members "signals"; Qt's keyword macro must not reach them.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace platform {

namespace {

std::mutex& secretMutex()
{
    static std::mutex m;
    return m;
}

// ---- The owner-only file: used when no desktop keyring answers. ----

QJsonObject secretReadFrom(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QJsonObject secretRead() { return secretReadFrom(secretFile()); }

QString secretSlot(const QString& kind, const QString& key) { return kind + QLatin1Char('\n') + key; }

bool secretFileStoreIn(const QString& file, const QString& kind, const QString& key, const QString& secret)
{
    QJsonObject o = secretReadFrom(file);
    const QString slot = secretSlot(kind, key);
    if (o.value(slot).toString() == secret && (o.contains(slot) || secret.isEmpty()))
        return true;
    if (secret.isEmpty())
        o.remove(slot);
    else
        o.insert(slot, secret);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before a byte is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return f.commit();
}

bool secretFileStore(const QString& kind, const QString& key, const QString& secret)
{
    return secretFileStoreIn(secretFile(), kind, key, secret);
}

// ---- The desktop keyring (a Secret Service on the session bus). ----

// No keyring call may hold the caller longer than this: a service that hangs (or waits for a
// prompt nobody sees) counts as no service.
constexpr auto kKeyringTimeout = std::chrono::seconds(3);
constexpr gint kKeyringTimeoutMs = 3000;

const SecretSchema* keyringSchema()
{
    static const SecretSchema schema = {
        "org.tessel.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Cancels a keyring call that outlasts the time-out.
class KeyringDeadline {
public:
    KeyringDeadline() : cancellable_(g_cancellable_new())
    {
        timer_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_for(lock, kKeyringTimeout, [this] { return done_; }))
                g_cancellable_cancel(cancellable_);
        });
    }
    ~KeyringDeadline()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        timer_.join();
        g_object_unref(cancellable_);
    }
    KeyringDeadline(const KeyringDeadline&) = delete;
    KeyringDeadline& operator=(const KeyringDeadline&) = delete;
    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread timer_;
};

// Once the keyring failed to answer, this process keeps to the file: a second try would only
// hold the caller for another time-out. Once it answered, the bus need not be asked again.
bool& keyringFailed()
{
    static bool failed = false;
    return failed;
}
bool& keyringFound()
{
    static bool found = false;
    return found;
}

// True when a session bus is there and a Secret Service owns (or can be started for) its name.
// Without a bus address glib would fall back to the user's runtime bus, else try to launch one:
// we only accept the first.
bool keyringAnswers()
{
    if (keyringFailed())
        return false;
    if (keyringFound())
        return true;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime || !QFileInfo::exists(QFile::decodeName(runtime) + QStringLiteral("/bus")))
            return false;
    }
    KeyringDeadline deadline;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), &error);
    if (!bus) {
        g_clear_error(&error);
        keyringFailed() = true;
        return false;
    }
    bool found = false;
    for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
        const bool ask = method[0] == 'N';
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            ask ? g_variant_new("(s)", "org.freedesktop.secrets") : nullptr,
            ask ? G_VARIANT_TYPE("(b)") : G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kKeyringTimeoutMs,
            deadline.cancellable(), &error);
        if (!reply) {
            g_clear_error(&error);
            break;
        }
        if (ask) {
            gboolean owned = FALSE;
            g_variant_get(reply, "(b)", &owned);
            found = owned;
        } else {
            GVariantIter* names = nullptr;
            g_variant_get(reply, "(as)", &names);
            const gchar* name = nullptr;
            while (!found && g_variant_iter_loop(names, "&s", &name))
                found = g_strcmp0(name, "org.freedesktop.secrets") == 0;
            g_variant_iter_free(names);
        }
        g_variant_unref(reply);
        if (found)
            break;
    }
    g_object_unref(bus);
    (found ? keyringFound() : keyringFailed()) = true;
    return found;
}

// The attributes of one entry; the strings live as long as the QByteArrays.
struct KeyringEntry {
    QByteArray kind, key;
    GHashTable* attributes;
    KeyringEntry(const QString& k, const QString& y) : kind(k.toUtf8()), key(y.toUtf8())
    {
        attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("kind"), kind.data());
        g_hash_table_insert(attributes, const_cast<char*>("key"), key.data());
    }
    ~KeyringEntry() { g_hash_table_unref(attributes); }
    KeyringEntry(const KeyringEntry&) = delete;
    KeyringEntry& operator=(const KeyringEntry&) = delete;
};

// A failed call marks the keyring as gone for this process; the caller then uses the file.
bool keyringCallFailed(GError* error)
{
    if (!error)
        return false;
    g_error_free(error);
    keyringFailed() = true;
    return true;
}

// Nothing when the keyring failed; an empty string when it holds no such entry.
std::optional<QString> keyringLoad(const QString& kind, const QString& key)
{
    KeyringEntry entry(kind, key);
    KeyringDeadline deadline;
    GError* error = nullptr;
    gchar* found = secret_password_lookupv_sync(keyringSchema(), entry.attributes, deadline.cancellable(), &error);
    if (keyringCallFailed(error))
        return std::nullopt;
    const QString secret = found ? QString::fromUtf8(found) : QString();
    secret_password_free(found);
    return secret;
}

bool keyringStore(const QString& kind, const QString& key, const QString& secret)
{
    KeyringEntry entry(kind, key);
    KeyringDeadline deadline;
    GError* error = nullptr;
    if (secret.isEmpty()) {
        secret_password_clearv_sync(keyringSchema(), entry.attributes, deadline.cancellable(), &error);
        return !keyringCallFailed(error);
    }
    // The key may hold a line break (server and login); the label is what keyring managers show.
    QString label = QStringLiteral("Tessel %1 %2").arg(kind, key);
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray value = secret.toUtf8();
    const gboolean ok = secret_password_storev_sync(keyringSchema(), entry.attributes, SECRET_COLLECTION_DEFAULT,
                                                     label.toUtf8().constData(), value.constData(),
                                                     deadline.cancellable(), &error);
    value.fill('\0');
    return !keyringCallFailed(error) && ok;
}

} // namespace

QString secretFile() { return secretFileFor(settingsBaseDir()); }

QString secretFileFor(const QString& baseDir)
{
    return baseDir + (baseDir.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           QStringLiteral("Settings/secrets.json");
}

bool storeSecretInFile(const QString& file, const QString& kind, const QString& key, const QString& secret)
{
    std::lock_guard lock(secretMutex());
    return secretFileStoreIn(file, kind, key, secret);
}

QString loadSecret(const QString& kind, const QString& key)
{
    std::lock_guard lock(secretMutex());
    if (keyringAnswers()) {
        if (const std::optional<QString> kept = keyringLoad(kind, key)) {
            const QString inFile = secretRead().value(secretSlot(kind, key)).toString();
            if (kept->isEmpty() && !inFile.isEmpty()) {
                // Kept in the file from a time without a keyring: it moves there.
                if (keyringStore(kind, key, inFile))
                    secretFileStore(kind, key, QString());
                return inFile;
            }
            if (!inFile.isEmpty())
                secretFileStore(kind, key, QString());
            return *kept;
        }
    }
    return secretRead().value(secretSlot(kind, key)).toString();
}

bool storeSecret(const QString& kind, const QString& key, const QString& secret)
{
    std::lock_guard lock(secretMutex());
    if (keyringAnswers() && keyringStore(kind, key, secret)) {
        // The keyring holds it now (or cleared it): no copy stays behind in the file.
        return secretFileStore(kind, key, QString());
    }
    return secretFileStore(kind, key, secret);
}

} // namespace platform
