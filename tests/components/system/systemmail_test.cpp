/*
 * Sends mail from the component in a simulated circuit to an SMTP server, a Python script run as a
 * child process, and judges the result by the events that script prints as JSON lines. A falling
 * edge on input 0 queues a message; a worker transfers it, so the tests wait for an event or for
 * the queue to drain before they look. Settings, stored passwords and the runtime folder are
 * redirected to a temporary folder, and warnings are collected under a lock. Building the message
 * and storing the password are tested without a server.
 */
#include "components/system/systemmail.h"

#include "core/dienste.h"
#include "platform/secretstore.h"
#include "platform/winpath.h"
#include "tests/components/logic/schaltkreis_testhelper.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A level on the first output, texts on the rest.
class MailQuelle : public TIOBauteil {
public:
    explicit MailQuelle(int32_t n)
    {
        SetAusgangsAnz(n);
        for (size_t i = 1; i < A_Pin.size(); ++i)
            A_Pin[i]->Text = QStringLiteral("$A");
    }
};

// Port 0 lets the system choose. The port is released on return, so that the server process can
// bind it.
int mailFreierPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A self-signed certificate for 127.0.0.1, made by openssl.
struct MailZertifikat {
    MailZertifikat()
    {
        cert = dir.filePath(QStringLiteral("cert.pem"));
        key = dir.filePath(QStringLiteral("key.pem"));
        ok = QProcess::execute(QStringLiteral("openssl"),
                               {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                                "subjectAltName=IP:127.0.0.1,DNS:localhost"})
             == 0;
    }
    QTemporaryDir dir;
    QString cert, key;
    bool ok = false;
};

// The mail server, with STARTTLS when given a certificate; its events as they came.
class MailServer {
public:
    explicit MailServer(const MailZertifikat* z)
    {
        port = mailFreierPort();
        QStringList args{QStringLiteral(TESSEL_SMTP_PEER), "--port", QString::number(port), "--user", "anna",
                         "--password", "geheim"};
        if (z)
            args << "--cert" << z->cert << "--key" << z->key;
        proc.start(QStringLiteral("/usr/bin/python3"), args);
        bereit = warte([](const QJsonObject& e) { return e["event"] == "ready"; });
    }
    ~MailServer()
    {
        // Closing the script's input gives it the chance to end by itself; after five seconds it
        // is killed.
        proc.closeWriteChannel();
        if (!proc.waitForFinished(5000))
            proc.kill();
        proc.waitForFinished(2000);
    }
    // Moves the complete lines that have arrived into ereignisse and then tests the whole list, so
    // an event that came during an earlier wait counts too. Waiting runs the event loop, which
    // lets QProcess take in new output.
    bool warte(const std::function<bool(const QJsonObject&)>& passt, int ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                while (proc.canReadLine())
                    ereignisse << QJsonDocument::fromJson(proc.readLine()).object();
                for (const QJsonObject& e : ereignisse)
                    if (passt(e))
                        return true;
                return false;
            },
            ms);
    }
    // Only looks at what warte has collected and reads nothing itself, so a warte call has to come
    // first.
    QList<QJsonObject> mit(const char* art) const
    {
        QList<QJsonObject> r;
        for (const QJsonObject& e : ereignisse)
            if (e["event"] == QLatin1String(art))
                r << e;
        return r;
    }
    QProcess proc;
    int port = 0;
    bool bereit = false;
    QList<QJsonObject> ereignisse;
};

// Settings in a folder of the test's own, warnings collected (they come from the worker).
class MailUmgebung {
public:
    MailUmgebung()
    {
        SkGuiApplication();
        platform::setSettingsBaseDirOverride(dir.path() + QLatin1Char('/'));
        // No session bus: the test's passwords stay in its own folder, never in the keyring of
        // the developer running it.
        busAlt = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        laufzeitAlt = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A D-Bus client may also look for the bus in the runtime folder, so clearing the address
        // alone would not be enough.
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        Dienste().Hardware().Warnung = [this](const QString&, const QString& t) {
            std::lock_guard lock(m);
            warnungen << t;
        };
    }
    ~MailUmgebung()
    {
        Dienste().Hardware().Warnung = nullptr;
        platform::setSettingsBaseDirOverride(QString());
        SetMailCaDatei(QString());
        if (!busAlt.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", busAlt);
        if (laufzeitAlt.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", laufzeitAlt);
    }
    QStringList Warnungen()
    {
        std::lock_guard lock(m);
        return warnungen;
    }
    QTemporaryDir dir;
    QByteArray busAlt, laufzeitAlt;
    std::mutex m;
    QStringList warnungen;
};

// The component wired to a source of as many outputs as it has inputs.
struct MailAufbau {
    // Input 0 is the trigger, 1 the recipient and 2 the subject; the parameters follow from input
    // 3, which makes 15 inputs for 12 parameters.
    explicit MailAufbau(int32_t parameter = 1)
    {
        mail = &s.Neu<TBTEmailSenden>();
        mail->SetEingangsAnz(parameter + 3);
        mail->ErsetzeEingangsnamen();
        q = &s.Neu<MailQuelle>(parameter + 3);
        for (int32_t i = 0; i < parameter + 3; ++i)
            Schaltkreis::Verbinde(*q, i, *mail, i);
        mail->setName(QStringLiteral("Anlage"));
        mail->Host = QStringLiteral("127.0.0.1");
        mail->Login = QStringLiteral("anna");
        mail->FromAddress = QStringLiteral("anlage@example.org");
        q->SetBoolean(0, true);
    }
    void senden()
    {
        q->SetBoolean(0, true);
        s.Pass();
        q->SetBoolean(0, false);
        s.Pass();
    }
    Schaltkreis s;
    TBTEmailSenden* mail;
    MailQuelle* q;
};

QString mailInhalt(const QJsonObject& e)
{
    return QString::fromUtf8(QByteArray::fromBase64(e["content"].toString().toLatin1()));
}

} // namespace

TEST(EMail, BuildsRecipientsSubjectAndPlaceholders)
{
    MailUmgebung u;
    MailAufbau a(12);
    a.mail->EmpfaengerStrings = {QStringLiteral("  fix@example.org "), QString(), QStringLiteral("  ")};
    // With twelve parameters $P12 must not be taken for $P1 followed by a 2, so it gives v12. The
    // lower case $p1 is no placeholder and stays.
    a.mail->BodyStrings = {QStringLiteral("$P1 und $P12; $P2"), QStringLiteral("$p1")};
    for (int32_t k = 1; k <= 12; ++k)
        a.q->SetString(k + 2, QStringLiteral("v%1").arg(k));
    a.q->SetString(2, QStringLiteral("Betreff "));
    struct Fall {
        const char* an;
        QStringList erwartet;
    };
    // The input text is trimmed as a whole and then split at semicolons, with empty parts left
    // out; a blank after a semicolon therefore stays, as in " b@y". The fixed recipients come
    // first.
    const Fall faelle[] = {
        {"a@x;b@y", {"fix@example.org", "a@x", "b@y"}},
        {" a@x; ", {"fix@example.org", "a@x"}},
        {"a@x; b@y", {"fix@example.org", "a@x", " b@y"}},
        {"", {"fix@example.org"}},
    };
    for (const Fall& f : faelle) {
        a.q->SetString(1, QString::fromLatin1(f.an));
        TBTEmailSenden::TNachricht n;
        ASSERT_TRUE(a.mail->FillMessage(n));
        EXPECT_EQ(n.Empfaenger, f.erwartet) << f.an;
        EXPECT_EQ(n.Betreff, QStringLiteral("Betreff "));
        EXPECT_EQ(n.Text, QStringList({"v1 und v12; v2", "$p1"}));
        EXPECT_EQ(n.AbsenderName, QStringLiteral("Anlage"));
    }
    // A line break in a recipient or the subject refuses the message.
    for (const auto& [an, betreff] : {std::pair{"a@x\r\nRCPT TO:<c@z>", "s"}, std::pair{"a@x", "s\nBcc: c@z"}}) {
        a.q->SetString(1, QString::fromLatin1(an));
        a.q->SetString(2, QString::fromLatin1(betreff));
        TBTEmailSenden::TNachricht n;
        QString grund;
        // In a mail a line break ends the header or command, so what follows would become one of
        // its own. The refusal puts its reason into grund.
        EXPECT_FALSE(a.mail->FillMessage(n, &grund));
        EXPECT_FALSE(grund.isEmpty());
    }
}

TEST(EMail, SendsOverStartTlsWithLoginAndAttachments)
{
    MailUmgebung u;
    MailZertifikat z;
    ASSERT_TRUE(z.ok);
    MailServer server(&z);
    ASSERT_TRUE(server.bereit);
    // A self-signed certificate is its own issuer, so naming it as the CA file makes the check
    // succeed.
    SetMailCaDatei(z.cert);
    MailAufbau a;
    a.mail->Port = server.port;
    // Host and login are set by now; the password is kept under these two, not in the component's
    // record.
    a.mail->PasswortSetzen(QStringLiteral("geheim"));
    a.mail->BodyStrings = {QStringLiteral("Wert: $P1")};
    const QString anhang = u.dir.filePath(QStringLiteral("daten.csv"));
    {
        QFile f(anhang);
        f.open(QIODevice::WriteOnly);
        f.write("1;2;3\n");
    }
    // The second file does not exist: it is left out of the mail without a warning, and the rest
    // is still sent.
    a.mail->AttachmentStrings = {anhang, u.dir.filePath(QStringLiteral("fehlt.txt"))};
    a.q->SetString(1, QStringLiteral("b@example.org"));
    a.q->SetString(2, QStringLiteral("Störung"));
    a.q->SetString(3, QStringLiteral("42"));
    a.q->SetBoolean(0, false);
    a.s.Start();
    a.s.Pass(); // low from the start: nothing
    a.senden();
    ASSERT_TRUE(server.warte([](const QJsonObject& e) { return e["event"] == "data"; })) << u.Warnungen().join('\n').toStdString();
    const QList<QJsonObject> ehlo = server.mit("ehlo");
    ASSERT_FALSE(ehlo.isEmpty());
    EXPECT_EQ(ehlo[0]["name"].toString(), QStringLiteral("Tessel"));
    EXPECT_FALSE(ehlo[0]["tls"].toBool());
    const QList<QJsonObject> auth = server.mit("auth");
    ASSERT_EQ(auth.size(), 1);
    EXPECT_TRUE(auth[0]["ok"].toBool());
    EXPECT_TRUE(auth[0]["tls"].toBool());
    const QJsonObject d = server.mit("data").at(0);
    EXPECT_TRUE(d["tls"].toBool());
    EXPECT_EQ(d["mail_from"].toString(), QStringLiteral("anlage@example.org"));
    EXPECT_EQ(d["rcpt"].toArray().toVariantList(), QVariantList({"b@example.org"}));
    const QString inhalt = mailInhalt(d);
    EXPECT_TRUE(inhalt.contains(QStringLiteral("Subject: =?UTF-8?B?") + QString::fromLatin1(QStringLiteral("Störung").toUtf8().toBase64())));
    // The base64 of these eight bytes ends in a padding sign, so the text matches only if the body
    // stops right after 42.
    EXPECT_TRUE(inhalt.contains(QString::fromLatin1(QByteArray("Wert: 42").toBase64())));
    EXPECT_TRUE(inhalt.contains(QStringLiteral("filename=\"daten.csv\"")));
    EXPECT_TRUE(inhalt.contains(QString::fromLatin1(QByteArray("1;2;3\n").toBase64())));
    EXPECT_FALSE(inhalt.contains(QStringLiteral("fehlt.txt")));
    // The data event can arrive before the worker is finished, so the warnings are checked only
    // after it is.
    EXPECT_TRUE(a.mail->WarteBisVersendet(5000));
    EXPECT_TRUE(u.Warnungen().isEmpty()) << u.Warnungen().join('\n').toStdString();
}

TEST(EMail, TlsModeSendsNothingInClearAndReportsEachFailureOnce)
{
    MailUmgebung u;
    MailServer ohneTls(nullptr);
    ASSERT_TRUE(ohneTls.bereit);
    MailAufbau a;
    a.mail->Port = ohneTls.port;
    a.mail->PasswortSetzen(QStringLiteral("geheim"));
    a.q->SetString(1, QStringLiteral("b@example.org"));
    a.s.Start();
    a.senden();
    a.senden();
    ASSERT_TRUE(a.mail->WarteBisVersendet(20000));
    // The greeting shows that a connection was made; without it the missing login would prove
    // nothing. warte also fetches the events for the mit calls.
    EXPECT_TRUE(ohneTls.warte([](const QJsonObject& e) { return e["event"] == "ehlo"; }));
    EXPECT_TRUE(ohneTls.mit("auth").isEmpty());
    EXPECT_TRUE(ohneTls.mit("data").isEmpty());
    EXPECT_EQ(u.Warnungen().size(), 1) << u.Warnungen().join('\n').toStdString();
    EXPECT_FALSE(u.Warnungen().join(' ').contains(QStringLiteral("geheim")));

    // A certificate nobody vouches for is refused too.
    MailZertifikat z;
    MailServer mitTls(&z);
    ASSERT_TRUE(mitTls.bereit);
    // No CA file is set in this test, so the server's certificate cannot be verified; the new
    // failure is reported besides the first.
    a.mail->Port = mitTls.port;
    a.senden();
    ASSERT_TRUE(a.mail->WarteBisVersendet(20000));
    EXPECT_TRUE(mitTls.warte([](const QJsonObject& e) { return e["event"] == "ehlo"; }));
    EXPECT_TRUE(mitTls.mit("auth").isEmpty());
    EXPECT_TRUE(mitTls.mit("data").isEmpty());
    EXPECT_EQ(u.Warnungen().size(), 2);

    // Without encryption the message goes in clear when asked to.
    a.mail->SendMode = 0;
    a.mail->Login.clear();
    // Back to the first server, which has seen no data event so far, so the one awaited below can
    // only come from this message.
    a.mail->Port = ohneTls.port;
    a.senden();
    EXPECT_TRUE(ohneTls.warte([](const QJsonObject& e) { return e["event"] == "data"; }));
}

TEST(EMail, SilentServerHoldsNeitherThePassNorTheEnd)
{
    MailUmgebung u;
    QTcpServer still; // accepts and never greets
    ASSERT_TRUE(still.listen(QHostAddress::LocalHost, 0));
    {
        MailAufbau a;
        a.mail->Port = still.serverPort();
        a.mail->SendMode = 0;
        a.q->SetString(1, QStringLiteral("b@example.org"));
        a.s.Start();
        // One message may already be in transfer and MaxWartend may wait, so at least two of these
        // find the queue full.
        for (int i = 0; i < TBTEmailSenden::MaxWartend + 3; ++i)
            a.senden();
        EXPECT_FALSE(a.mail->WarteBisVersendet(300));
        // One report that the queue is full; the component then goes with a transfer under way.
        EXPECT_EQ(u.Warnungen().size(), 1);
    }
}

TEST(EMail, PasswordStaysOutOfTheProjectAndOldOnesMove)
{
    MailUmgebung u;
    TBTEmailSenden a;
    a.Host = QStringLiteral("smtp.example.org");
    a.Port = 465;
    a.Login = QStringLiteral("anna");
    a.FromAddress = QStringLiteral("a@example.org");
    a.BodyStrings = {QStringLiteral("x"), QStringLiteral("y")};
    a.AttachmentStrings = {QStringLiteral("/tmp/a")};
    a.EmpfaengerStrings = {QStringLiteral("r@example.org")};
    a.SendMode = 0;
    a.PasswortSetzen(QStringLiteral("geheim-1"));
    const QByteArray record = SkSchreibe(a);
    EXPECT_FALSE(record.contains("geheim"));
    // The text could also be stored as UTF-16, so the six letters are searched as twelve bytes as
    // well.
    EXPECT_FALSE(record.contains(QByteArray::fromRawData(reinterpret_cast<const char*>(u"geheim"), 12)));
    TBTEmailSenden b;
    ASSERT_TRUE(SkLese(b, record));
    EXPECT_EQ(b.Port, 465);
    EXPECT_EQ(b.BodyStrings, a.BodyStrings);
    EXPECT_EQ(b.AttachmentStrings, a.AttachmentStrings);
    EXPECT_EQ(b.EmpfaengerStrings, a.EmpfaengerStrings);
    EXPECT_EQ(b.SendMode, 0);
    EXPECT_EQ(b.Passwort(), QStringLiteral("geheim-1"));
    EXPECT_EQ(QFile(platform::secretFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // An older project: its clear password moves to the kept ones; version 41 has no fixed
    // recipients and no mode (TLS), 45 no mode.
    for (uint8_t version : {uint8_t(41), uint8_t(45)}) {
        QByteArray daten;
        QBuffer buf(&daten);
        buf.open(QIODevice::WriteOnly);
        {
            TWriter w(buf);
            // The old layout is written by hand after the base part: host, port, login, password,
            // sender, then each list as a count followed by its texts. The count 0 is the empty
            // attachment list.
            b.TGrundBT::WriteToStream(w);
            w.WriteString(QStringLiteral("alt.example.org"));
            w.WriteInteger(int32_t(25));
            w.WriteString(QStringLiteral("bert"));
            w.WriteString(QStringLiteral("klar%1").arg(version));
            w.WriteString(QStringLiteral("b@example.org"));
            w.WriteInteger(int32_t(1));
            w.WriteString(QStringLiteral("Text"));
            w.WriteInteger(int32_t(0));
            if (version > 41) {
                w.WriteInteger(int32_t(1));
                w.WriteString(QStringLiteral("fix@example.org"));
            }
            w.WriteInteger(int32_t(4711));
        }
        TBTEmailSenden c;
        // Values that differ from the expected ones, so that loading has to overwrite them even
        // where the record has no such field.
        c.SendMode = 0;
        c.EmpfaengerStrings = {QStringLiteral("stale")};
        ASSERT_TRUE(SkLese(c, daten, version));
        EXPECT_EQ(c.EmpfaengerStrings, version > 41 ? QStringList{"fix@example.org"} : QStringList{});
        EXPECT_EQ(c.SendMode, 1);
        // The key is host, line break, login. Both rounds use the same one, so klar45 replaces
        // klar41.
        EXPECT_EQ(platform::loadSecret(QStringLiteral("smtp"), QStringLiteral("alt.example.org\nbert")),
                  QStringLiteral("klar%1").arg(version));
        EXPECT_FALSE(SkSchreibe(c).contains("klar"));
    }
}
