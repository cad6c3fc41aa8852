// Kept passwords with no desktop keyring: the owner-only file in the settings folder.
#include "platform/secretstore.h"
#include "platform/winpath.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SecretFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No session bus: neither an address nor the user's runtime bus.
        static QTemporaryDir runtime;
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData(), 1);
    }
    void SetUp() override { platform::setSettingsBaseDirOverride(dir.path() + QLatin1Char('/')); }
    void TearDown() override { platform::setSettingsBaseDirOverride(QString()); }
    QJsonObject fileContents() const
    {
        QFile f(platform::secretFile());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    QTemporaryDir dir;
};

TEST_F(SecretFileTest, KeepsEachEntryApartInAnOwnerOnlyFile)
{
    const QString anna = QStringLiteral("mail.example.org\nanna");
    const QString bert = QStringLiteral("mail.example.org\nbert");
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), anna), QString());
    ASSERT_TRUE(platform::storeSecret(QStringLiteral("smtp"), anna, QStringLiteral("geheim-ä")));
    ASSERT_TRUE(platform::storeSecret(QStringLiteral("smtp"), bert, QStringLiteral("anderes")));
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), anna), QStringLiteral("geheim-ä"));
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), bert), QStringLiteral("anderes"));
    // Same key, other kind: a different entry.
    EXPECT_EQ(platform::loadSecret(QStringLiteral("ftp"), anna), QString());

    EXPECT_EQ(platform::secretFile(), dir.path() + QStringLiteral("/Settings/secrets.json"));
    EXPECT_EQ(QFile(platform::secretFile()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              0);
    EXPECT_EQ(fileContents().value(QStringLiteral("smtp\n") + anna).toString(), QStringLiteral("geheim-ä"));

    // A new password replaces the old; an empty one removes the entry and leaves the others.
    ASSERT_TRUE(platform::storeSecret(QStringLiteral("smtp"), anna, QStringLiteral("neu")));
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), anna), QStringLiteral("neu"));
    ASSERT_TRUE(platform::storeSecret(QStringLiteral("smtp"), anna, QString()));
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), anna), QString());
    EXPECT_FALSE(fileContents().contains(QStringLiteral("smtp\n") + anna));
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), bert), QStringLiteral("anderes"));
}

TEST_F(SecretFileTest, UnwritableFolderIsReported)
{
    // The settings folder is a file: nothing can be kept, and the caller learns it.
    QFile blocker(dir.path() + QStringLiteral("/Settings"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(platform::storeSecret(QStringLiteral("smtp"), QStringLiteral("h\nu"), QStringLiteral("x")));
    EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), QStringLiteral("h\nu")), QString());
}

} // namespace
