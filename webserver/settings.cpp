/*
 * Reads and writes the settings file and turns passwords into salted hashes that can be checked
 * later. The file holds bare values without names, so ReadSettings and WriteSettings must keep the
 * same order and types. A password normally becomes a hash in SetPassword; SaveSettings does the
 * same for one that is still clear, so LoadSettings followed by SaveSettings converts an older
 * file.
 */
#include "webserver/settings.h"

#include "base/dateifehler.h"
#include "base/typedstream.h"
#include "platform/peercheck.h"

#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <atomic>

namespace {

// "$pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>"
const QString kHashMarker = QStringLiteral("$pbkdf2-sha256$");
// Each hash carries its own count, so changing this affects only passwords set afterwards; stored
// ones are still checked with the count they were made with.
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 10'000'000; // a damaged file must not stall the check for hours

// Atomic, so that checks running on several threads at once are all counted.
std::atomic<int64_t> gDerivations{0};

QByteArray deriveKey(const QString& clear, const QByteArray& salt, int iterations)
{
    ++gDerivations;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, clear.toUtf8(), salt, iterations, kKeyBytes);
}

QString hashPassword(const QString& clear)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The salt is filled in 32-bit words, 16 / 4 = 4 of them, so kSaltBytes must stay a multiple
    // of 4 or its last bytes would remain uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return kHashMarker + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
         + QString::fromLatin1(deriveKey(clear, salt, kIterations).toBase64());
}

} // namespace

int64_t PasswordDerivations() { return gDerivations; }

bool PasswordIsHashed(const QString& stored) { return stored.startsWith(kHashMarker); }

void SetPassword(TServerSettings& settings, const QString& clear)
{
    // An empty password stays an empty string and is not hashed, since an empty field is how the
    // rest of the program recognises that none is set.
    settings.Password = clear.isEmpty() ? QString() : hashPassword(clear);
}

bool PasswordMatches(const TServerSettings& settings, const QString& clear)
{
    const QString& stored = settings.Password;
    // PBKDF2 pads a short key with zeros: "secret" followed by NULs would derive the same key.
    // No password holds a control character, so none is hashed.
    if (std::any_of(clear.begin(), clear.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 127; }))
        return false;
    if (!PasswordIsHashed(stored))
        return platform::constantTimeEqual(stored.toUtf8(), clear.toUtf8());
    const QStringList parts = stored.mid(kHashMarker.size()).split(u'$');
    bool ok = false;
    // Base64 contains no '$', so a well-formed hash splits into exactly three parts. Any other
    // number leaves ok false and ends in the refusal below.
    const int iterations = parts.size() == 3 ? parts[0].toInt(&ok) : 0;
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[2].toLatin1());
    if (salt.isEmpty() || key.size() != kKeyBytes)
        return false;
    // Salt and count come from the stored text, as the same key results only from the same inputs.
    // Each check of a hashed password therefore costs a full derivation.
    return platform::constantTimeEqual(deriveKey(clear, salt, iterations), key);
}

bool ReadSettings(QIODevice& device, TServerSettings& out)
{
    // The values are gathered here first, so a file that breaks off after the third one does not
    // leave `out` half old and half new.
    TServerSettings s;
    try {
        TReader r(device, 1000);
        // Any tag but true reads as false, as the settings always have.
        s.StartMinimized = r.ReadValue() == vaTrue;
        s.BrowseOnStart = r.ReadValue() == vaTrue;
        s.PasswordProtection = r.ReadValue() == vaTrue;
        s.ServerName = r.ReadString();
        s.Password = r.ReadString();
        s.UserName = r.ReadString();
        s.HTTPPort = r.ReadInteger();
    } catch (const EReadError&) {
        out = TServerSettings();
        return false;
    }
    out = s;
    return true;
}

void WriteSettings(QIODevice& device, const TServerSettings& s)
{
    TWriter w(device, 1000);
    w.WriteBoolean(s.StartMinimized);
    w.WriteBoolean(s.BrowseOnStart);
    w.WriteBoolean(s.PasswordProtection);
    w.WriteAnsiString(s.ServerName);
    w.WriteAnsiString(s.Password);
    w.WriteAnsiString(s.UserName);
    w.WriteInteger(s.HTTPPort);
    // Flushed here so that a refused write throws from this call, where SaveSettings can catch it,
    // before it commits the file.
    w.FlushBuffer();
}

TServerSettings LoadSettings(const QString& dataFolder)
{
    TServerSettings s;
    QFile f(dataFolder + QStringLiteral("Settings.sst"));
    if (f.open(QIODevice::ReadOnly))
        ReadSettings(f, s);
    return s;
}

bool SaveSettings(TServerSettings& s, const QString& dataFolder, QString* error)
{
    // The argument is the very field being replaced; this works because SetPassword finishes the
    // hash before it assigns. The settings keep the hash even when saving fails further down.
    if (!s.Password.isEmpty() && !PasswordIsHashed(s.Password))
        SetPassword(s, s.Password);
    QSaveFile f(dataFolder + QStringLiteral("Settings.sst"));
    QString reason;
    // The rights are narrowed before the password is written, on the file that replaces the old one.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        reason = DateiFehlerGrund(f);
    } else {
        try {
            WriteSettings(f, s);
            // The new content takes the old file's place only here; until then it sits in a
            // temporary file.
            if (!f.commit())
                reason = DateiFehlerGrund(f);
        } catch (const EWriteError& e) {
            reason = e.reason();
        }
    }
    // The reason doubles as the failure flag, so each failing step above has to set it.
    if (reason.isEmpty())
        return true;
    f.cancelWriting();
    if (error)
        *error = QStringLiteral("Die Einstellungen konnten nicht in \"%1\" gespeichert werden: %2").arg(f.fileName(), reason);
    return false;
}
