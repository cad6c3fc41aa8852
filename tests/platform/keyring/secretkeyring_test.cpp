// Kept passwords with a desktop keyring: a real Secret Service on a private session bus, started
// by keyring_session.sh around this program. The keyring is read back through libsecret itself.
#include "platform/secretstore.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {

const SecretSchema kTesselSchema = {
    "org.tessel.Secret",
    SECRET_SCHEMA_NONE,
    {{"kind", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// What the keyring itself holds for an entry (empty: nothing).
QString inKeyring(const QString& kind, const QString& key)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(&kTesselSchema, nullptr, &error, "kind", kind.toUtf8().constData(),
                                               "key", key.toUtf8().constData(), nullptr);
    if (error) {
        ADD_FAILURE() << "keyring lookup failed: " << error->message;
        g_error_free(error);
    }
    const QString secret = found ? QString::fromUtf8(found) : QString();
    secret_password_free(found);
    return secret;
}

class SecretKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only on the private bus of the wrapper: never against the user's own keyring.
        if (const char* missing = std::getenv("TESSEL_KEYRING_MISSING"))
            GTEST_SKIP() << "no keyring in this container: " << missing;
        if (!std::getenv("TESSEL_KEYRING_SESSION"))
            GTEST_SKIP() << "runs only through keyring_session.sh, which starts its own keyring";
        platform::setSettingsBaseDirOverride(dir.path() + QLatin1Char('/'));
    }
    void TearDown() override { platform::setSettingsBaseDirOverride(QString()); }
    QByteArray fileBytes() const
    {
        QFile f(platform::secretFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QJsonObject& o) const
    {
        QDir().mkpath(QFileInfo(platform::secretFile()).absolutePath());
        QFile f(platform::secretFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QJsonDocument(o).toJson());
    }
    QTemporaryDir dir;
    const QString smtp = QStringLiteral("smtp");
};

TEST_F(SecretKeyringTest, StoredInTheKeyringNotTheFile)
{
    const QString anna = QStringLiteral("mail.example.org\nanna");
    const QString bert = QStringLiteral("mail.example.org\nbert");
    ASSERT_TRUE(platform::storeSecret(smtp, anna, QStringLiteral("geheim-ä")));
    ASSERT_TRUE(platform::storeSecret(smtp, bert, QStringLiteral("anderes")));
    EXPECT_EQ(platform::loadSecret(smtp, anna), QStringLiteral("geheim-ä"));
    EXPECT_EQ(platform::loadSecret(smtp, bert), QStringLiteral("anderes"));
    EXPECT_EQ(inKeyring(smtp, anna), QStringLiteral("geheim-ä"));
    EXPECT_FALSE(QFile::exists(platform::secretFile()));

    // Replaced, then cleared: only the one entry goes.
    ASSERT_TRUE(platform::storeSecret(smtp, anna, QStringLiteral("neu")));
    EXPECT_EQ(platform::loadSecret(smtp, anna), QStringLiteral("neu"));
    ASSERT_TRUE(platform::storeSecret(smtp, anna, QString()));
    EXPECT_EQ(platform::loadSecret(smtp, anna), QString());
    EXPECT_EQ(inKeyring(smtp, anna), QString());
    EXPECT_EQ(inKeyring(smtp, bert), QStringLiteral("anderes"));
    EXPECT_FALSE(QFile::exists(platform::secretFile()));
}

TEST_F(SecretKeyringTest, FileEntriesMoveToTheKeyring)
{
    // Kept in the file while no keyring answered: reading one moves it, the others stay until
    // they are read or stored.
    const QString alt = QStringLiteral("alt.example.org\ncarla");
    const QString old = QStringLiteral("alt.example.org\ndora");
    const QString other = QStringLiteral("alt.example.org\nemil");
    writeFile({{smtp + QLatin1Char('\n') + alt, QStringLiteral("aus-der-datei")},
               {smtp + QLatin1Char('\n') + old, QStringLiteral("veraltet")},
               {smtp + QLatin1Char('\n') + other, QStringLiteral("bleibt")}});

    EXPECT_EQ(platform::loadSecret(smtp, alt), QStringLiteral("aus-der-datei"));
    EXPECT_EQ(inKeyring(smtp, alt), QStringLiteral("aus-der-datei"));
    EXPECT_FALSE(fileBytes().contains("aus-der-datei"));
    EXPECT_EQ(platform::loadSecret(smtp, alt), QStringLiteral("aus-der-datei"));

    // Storing a new one leaves no old copy behind in the file.
    ASSERT_TRUE(platform::storeSecret(smtp, old, QStringLiteral("frisch")));
    EXPECT_EQ(inKeyring(smtp, old), QStringLiteral("frisch"));
    EXPECT_FALSE(fileBytes().contains("veraltet"));
    EXPECT_EQ(platform::loadSecret(smtp, old), QStringLiteral("frisch"));

    EXPECT_TRUE(fileBytes().contains("bleibt"));
    EXPECT_EQ(inKeyring(smtp, other), QString());
}

TEST_F(SecretKeyringTest, KeyringWinsOverAStaleFileCopy)
{
    // Both hold the entry (the file written by a copy of the settings): the keyring's value
    // counts and the file's copy is removed.
    const QString key = QStringLiteral("mail.example.org\nfritz");
    ASSERT_TRUE(platform::storeSecret(smtp, key, QStringLiteral("im-schluesselbund")));
    writeFile({{smtp + QLatin1Char('\n') + key, QStringLiteral("kopie")}});
    EXPECT_EQ(platform::loadSecret(smtp, key), QStringLiteral("im-schluesselbund"));
    EXPECT_FALSE(fileBytes().contains("kopie"));
}

// A service that takes the keyring's name and never answers: the caller must not hang on it but
// keep to the file after the time-out. Runs on a private bus with no real keyring.
class SilentServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("TESSEL_SILENT_SERVICE"))
            GTEST_SKIP() << "runs only on the private bus of its own test entry";
        platform::setSettingsBaseDirOverride(dir.path() + QLatin1Char('/'));
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        service = std::thread([this] {
            g_main_context_push_thread_default(context);
            GError* error = nullptr;
            GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
            ASSERT_TRUE(bus) << error->message;
            // A fresh connection, not the process's shared one the store uses.
            gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
            GDBusConnection* own = g_dbus_connection_new_for_address_sync(
                address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
            g_object_unref(bus);
            ASSERT_TRUE(own) << error->message;
            // Every message is swallowed: no reply, no error.
            g_dbus_connection_add_filter(
                own,
                [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
                    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                        g_object_unref(message);
                        return nullptr;
                    }
                    return message;
                },
                nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                own, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.secrets", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                -1, nullptr, &error);
            ASSERT_TRUE(reply) << error->message;
            g_variant_unref(reply);
            named = true;
            g_main_loop_run(loop);
            g_dbus_connection_close_sync(own, nullptr, nullptr);
            g_object_unref(own);
            g_main_context_pop_thread_default(context);
        });
        for (int i = 0; i < 500 && !named; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(named);
    }
    void TearDown() override
    {
        platform::setSettingsBaseDirOverride(QString());
        if (loop) {
            g_main_loop_quit(loop);
            service.join();
            g_main_loop_unref(loop);
            g_main_context_unref(context);
        }
    }
    QTemporaryDir dir;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread service;
    std::atomic<bool> named{false};
};

TEST_F(SilentServiceTest, FallsBackToTheFile)
{
    const QString key = QStringLiteral("mail.example.org\nanna");
    ASSERT_TRUE(platform::storeSecret(QStringLiteral("smtp"), key, QStringLiteral("geheim")));
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), key), QStringLiteral("geheim"));
    QFile f(platform::secretFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("geheim"));
}

} // namespace
