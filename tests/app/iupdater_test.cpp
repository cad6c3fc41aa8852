/*
 * Drives the updater window, the silent check at start and the news dialog against a local HTTPS
 * server that runs as a child process. The fixture puts files below the server's root, points a
 * settings file at it and swaps the desktop's boxes and openers for lambdas that record into
 * lists. A test then searches or downloads through the buttons and compares labels, recorded
 * calls, the server's log of requests and what is left on disk. Settings are read when a window is
 * made, so they have to be written first. The last tests run the whole main window with the same
 * server.
 */
#include "app/iupdater.h"
#include "app/newsdlg.h"
#include "app/updatearbeiter.h"

#include "app_testsupport.h"
#include "platform/inifile.h"
#include "tests/support/whenmodal.h"

#include "tests/fuzz/korpus_testhelper.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Port 0 lets the system pick one. The listener closes on return, so nobody answers on that port
// until somebody binds it: the test server does, while other tests use such a port as an address
// where nothing listens.
int updFreierPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Lower-case hex, 64 characters, the form sha256sum writes.
QByteArray updSha256(const QByteArray& d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha256).toHex(); }

// A file's time, set the way a server's files get theirs.
void updDateiZeit(const QString& Datei, const QDateTime& Zeit)
{
    // Whole seconds since the epoch, set for both access and modification time. A failed ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {"-c", "import os,sys; t=int(sys.argv[2]); os.utime(sys.argv[1], (t, t))", Datei,
                                 QString::number(Zeit.toSecsSinceEpoch())}),
              0);
}

// The file's name decides whether the data also go into the corpus: checksum files and whatever
// lies below NEWS do, installers and the program file are only written.
void updSchreiben(const QString& Datei, const QByteArray& Daten)
{
    // What the server sends is a seed of the fuzz target: news text, picture, checksum file.
    if (Datei.endsWith(QLatin1String(".sha256")))
        FuzzKorpusAblegen("updateserver", '\x08' + Daten);
    else if (Datei.contains(QLatin1String("/NEWS/")))
        FuzzKorpusAblegen("updateserver", (Datei.endsWith(QLatin1String(".jpg")) ? '\x04' : '\0') + Daten);
    // Missing folders are made on the way, and Truncate replaces an old file completely, which
    // lets a test exchange a file between search and download. The data are flushed when f goes
    // out of scope, so the server can read the whole file once the helper has returned.
    QDir().mkpath(QFileInfo(Datei).path());
    QFile f(Datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Daten);
}

// The update server: a certificate for 127.0.0.1 made by openssl, the files below Wurzel, the
// login of the program's defaults, and the requests it saw.
class UpdServer {
public:
    // A constructor cannot use ASSERT, so the two results are kept in zertifikat and bereit, and
    // the fixtures check them in SetUp.
    UpdServer()
    {
        cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        zertifikat = QProcess::execute(QStringLiteral("openssl"),
                                       {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                        "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                                        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"})
                     == 0;
        wurzel = dir.filePath(QStringLiteral("www"));
        // The NEWS folder is needed early because one test saves a picture straight into it with
        // QImage::save, which makes no folders.
        QDir().mkpath(wurzel + QStringLiteral("/UPDATE/NEWS"));
        port = updFreierPort();
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(TESSEL_HTTPS_SERVER), "--root", wurzel, "--port", QString::number(port), "--cert",
                    cert, "--key", key, "--user", "Software-Update", "--password", "KESTRA71"});
        // Without this wait the first request could arrive before the port is bound.
        bereit = warte([](const QJsonObject& e) { return e["event"] == "ready"; });
    }
    ~UpdServer()
    {
        // Closing the child's input comes first, and kill() follows only if it is still running
        // after three seconds. The second wait lets a killed process finish before QProcess is
        // destroyed.
        proc.closeWriteChannel();
        if (!proc.waitForFinished(3000))
            proc.kill();
        proc.waitForFinished(2000);
    }
    // One JSON object per line. canReadLine() leaves a half-received line in the buffer for the
    // next call.
    void lesen()
    {
        while (proc.canReadLine())
            ereignisse << QJsonDocument::fromJson(proc.readLine()).object();
    }
    // Looks through every event since the server started, so one that arrived before the call
    // counts as well. qWaitFor keeps the event loop running, which the process output and the
    // windows under test both need.
    bool warte(const std::function<bool(const QJsonObject&)>& passt, int ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                lesen();
                for (const QJsonObject& e : ereignisse)
                    if (passt(e))
                        return true;
                return false;
            },
            ms);
    }
    // Waits up to 50 ms for output still on its way. The list grows over the whole test, so to see
    // whether a step sent something, compare its size before and after.
    QList<QJsonObject> anfragen()
    {
        proc.waitForReadyRead(50);
        lesen();
        QList<QJsonObject> r;
        for (const QJsonObject& e : ereignisse)
            if (e["event"] == "request")
                r << e;
        return r;
    }
    QString basis(const QString& Art = QString()) const
    {
        return QStringLiteral("https://127.0.0.1:%1/").arg(port) + (Art.isEmpty() ? QString() : Art + QLatin1Char('/'));
    }
    QString datei(const QString& Pfad) const { return wurzel + QLatin1Char('/') + Pfad; }

    // Declared first and so destroyed last: the folder with the certificate and the served files
    // outlives proc.
    QTemporaryDir dir;
    QString cert, wurzel;
    int port = 0;
    bool zertifikat = false, bereit = false;
    QProcess proc;
    QList<QJsonObject> ereignisse;
};

// The window asks for this name, so the served file, its checksum line and the suggested file name
// are all checked against it.
const QString updInstaller = QStringLiteral("Tessel-Vorrak40-Update-linux-x86_64.tar.gz");

// The program's date, the server, a settings file pointing at it, the desktop's answers
// recorded, and a temporary folder of the test's own (to see what is left in it).
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server was started by the member's constructor. If one of these fails, the test body
        // is skipped.
        ASSERT_TRUE(server.zertifikat);
        ASSERT_TRUE(server.bereit);
        sprache = SprachIndex;
        SprachIndex = 0;
        tmpAlt = qgetenv("TMPDIR");
        // Qt takes its temporary folder from TMPDIR. The server's folder, ort and tmp were created
        // before this line, under the old value, so tmp holds only what is put there from now on.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        // Ten days back leaves room for installers dated a day earlier or later that are still in
        // the past.
        programmTag = QDate::currentDate().addDays(-10);
        programm = ort.filePath(QStringLiteral("tessel40"));
        updSchreiben(programm, "program");
        updDateiZeit(programm, QDateTime(programmTag, QTime(10, 0)));
        ini = std::make_unique<platform::IniFile>(ort.filePath(QStringLiteral("VORTES.INI")));
        ini->writeString(QStringLiteral("Update"), QStringLiteral("Server"), server.basis());
        ini->writeString(QStringLiteral("Internet"), QStringLiteral("CAFile"), server.cert);
        auto& h = UpdateHaken();
        h.ProgrammDatei = programm;
        h.Fehler = [this](QWidget*, const QString&, const QString& t) {
            meldungen << t;
            // Once a message has come from another thread this stays false, however many follow
            // from the right one.
            meldungImUiThread = meldungImUiThread && QThread::currentThread() == qApp->thread();
        };
        h.Frage = [this](QWidget*, const QString&, const QString& t) {
            fragen << t;
            return frageAntwort;
        };
        h.SpeichernUnter = [this](QWidget*, const QString& vorschlag) {
            vorschlaege << vorschlag;
            return speicherZiel;
        };
        h.DateiOeffnen = [this](const QString& p) {
            geoeffnet << p;
            return true;
        };
        h.AdresseOeffnen = [this](const QUrl& u) {
            adressen << u;
            return true;
        };
    }
    void TearDown() override
    {
        // The lambdas hold a pointer to this fixture and must be gone before it is destroyed.
        UpdateHakenZuruecksetzen();
        SprachIndex = sprache;
        // qgetenv gives an empty array for a variable that is not set, so an empty value means
        // removing it again.
        if (tmpAlt.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpAlt);
    }

    // The time is set after writing, because writing changes it. The checksum file has sha256sum's
    // layout: digest, two spaces, name, line end.
    void installer(const QByteArray& Daten, const QDateTime& Zeit, bool MitSumme = true)
    {
        updSchreiben(server.datei(QStringLiteral("UPDATE/") + updInstaller), Daten);
        updDateiZeit(server.datei(QStringLiteral("UPDATE/") + updInstaller), Zeit);
        if (MitSumme)
            updSchreiben(server.datei(QStringLiteral("UPDATE/") + updInstaller + QStringLiteral(".sha256")),
                         updSha256(Daten) + "  " + updInstaller.toUtf8() + "\n");
    }
    // Reads the settings from ini at this moment, so a test changes ini before it calls this. The
    // two callbacks only count, which keeps a confirmed update from ending the test program.
    std::unique_ptr<TIUpdater> fenster()
    {
        auto d = std::make_unique<TIUpdater>(TUpdateEinstellungen::Lesen(*ini));
        d->SchliessenErlaubt = [this] {
            ++schliessFragen;
            return true;
        };
        d->ProgrammBeenden = [this] { ++beendet; };
        return d;
    }
    // The search is over when its button can be used again. The handler has to disable the button
    // before it returns, or the wait would pass with the search still running. False means fifteen
    // seconds went by.
    static bool suche(TIUpdater& d)
    {
        d.B_SucheUpdatesClick();
        return QTest::qWaitFor([&] { return d.B_SucheUpdates->isEnabled(); }, 15000);
    }
    // click() does nothing on a disabled button, and the wait would then succeed at once without a
    // download. The tests therefore need a search that enabled B_Download first.
    static bool lade(TIUpdater& d)
    {
        d.B_Download->click();
        return QTest::qWaitFor([&] { return d.B_Beenden->isEnabled(); }, 15000);
    }
    // What a finished, refused or cancelled download has left in the temporary folder; the tests
    // expect nothing.
    QStringList tmpReste() const { return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    UpdServer server;
    QTemporaryDir ort;
    QTemporaryDir tmp;
    QByteArray tmpAlt;
    uint8_t sprache = 0;
    QDate programmTag;
    QString programm;
    std::unique_ptr<platform::IniFile> ini;
    QStringList meldungen, fragen, vorschlaege, geoeffnet;
    QList<QUrl> adressen;
    bool meldungImUiThread = true;
    bool frageAntwort = true;
    QString speicherZiel;
    int schliessFragen = 0, beendet = 0;
};

// --- search ---

TEST_F(UpdaterTest, SearchComparesWholeDaysAndRoundsKilobytes)
{
    struct Fall {
        const char* name;
        qint64 groesse;
        int tage;
        QTime zeit;
        const char* status;
        QColor farbe;
        const char* kb;
    };
    // The program dates from 10:00. Five hours later on the same day still counts as current,
    // while 9:00 on the next day, only 23 hours later, is an update: the date decides, not the
    // distance. Sizes are divided by 1024 and halves go to the even number, so 1536 bytes are 1.5
    // and show as 2, and 2560 bytes are 2.5 and show as 2 as well.
    const Fall faelle[] = {
        {"same day, later", 1536, 0, QTime(15, 0), "+++ aktuell +++", QColor(179, 255, 179), "2 kB"},
        {"next day, earlier", 2560, 1, QTime(9, 0), "Aktualisierung empfohlen!", QColor(255, 128, 128), "2 kB"},
        {"day before", 1024, -1, QTime(23, 0), "+++ aktuell +++", QColor(179, 255, 179), "1 kB"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QDateTime zeit(programmTag.addDays(f.tage), f.zeit);
        installer(QByteArray(f.groesse, 'x'), zeit);
        auto d = fenster();
        EXPECT_FALSE(d->B_Download->isEnabled());
        ASSERT_TRUE(suche(*d));
        EXPECT_EQ(d->L_Status->text(), QString::fromUtf8(f.status));
        EXPECT_EQ(d->L_Status->palette().color(QPalette::WindowText), f.farbe);
        EXPECT_EQ(d->L_UpdateSize->text(), QString::fromUtf8(f.kb));
        // Dates as the German interface writes them, whatever the system's locale.
        EXPECT_EQ(d->L_UpdateDatum->text(), zeit.date().toString(QStringLiteral("dd.MM.yy")));
        EXPECT_EQ(d->L_PrgDatum->text(), programmTag.toString(QStringLiteral("dd.MM.yy")));
        // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar, so a
        // maximum above 0 means it stands still.
        EXPECT_GT(d->ProgressBar->maximum(), 0) << "the bar is still once the search has answered";
        EXPECT_TRUE(d->B_Download->isEnabled());
    }
    EXPECT_TRUE(meldungen.isEmpty()) << meldungen.join('\n').toStdString();
    // Every request logged in with the account of the settings' defaults.
    const auto a = server.anfragen();
    // Without this the loop below would pass when no request was seen at all.
    ASSERT_FALSE(a.isEmpty());
    for (const QJsonObject& e : a)
        EXPECT_TRUE(e["auth"].toBool());
}

// No installer is put on the server. That is a normal answer and not a failure: the labels say so
// and no message box appears.
TEST_F(UpdaterTest, MissingInstallerOffersNothing)
{
    auto d = fenster();
    ASSERT_TRUE(suche(*d));
    EXPECT_EQ(d->L_UpdateDatum->text(), QStringLiteral("???"));
    EXPECT_EQ(d->L_UpdateSize->text(), QStringLiteral("???"));
    EXPECT_EQ(d->L_Status->text(), QStringLiteral("- kein Update verfügbar -"));
    EXPECT_FALSE(d->B_Download->isEnabled());
    EXPECT_TRUE(meldungen.isEmpty());
}

TEST_F(UpdaterTest, SearchFailuresTellTheUser)
{
    struct Fall {
        const char* name;
        QString server;
        QString ca;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"plain http", QStringLiteral("http://127.0.0.1:%1/").arg(server.port), server.cert, "https://"},
        {"ftp", QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port), server.cert, "https://"},
        {"untrusted certificate", server.basis(), QString(), "Es kann keine Verbindung"},
        {"nobody listening", QStringLiteral("https://127.0.0.1:%1/").arg(updFreierPort()), server.cert,
         "Es kann keine Verbindung"},
    };
    // A newer installer is there in all four cases, so only the address or the certificate can
    // keep the search from offering it. The certificate is self-signed, so without the CA file the
    // client has no reason to accept it.
    installer("abc", QDateTime(programmTag.addDays(1), QTime(9, 0)));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        meldungen.clear();
        ini->writeString(QStringLiteral("Update"), QStringLiteral("Server"), f.server);
        ini->writeString(QStringLiteral("Internet"), QStringLiteral("CAFile"), f.ca);
        auto d = fenster();
        ASSERT_TRUE(suche(*d));
        // Exactly one message for a failed search, not one for each request that went wrong.
        ASSERT_EQ(meldungen.size(), 1);
        EXPECT_TRUE(meldungen[0].contains(QString::fromUtf8(f.meldung))) << meldungen[0].toStdString();
        // The password of the login must not show up in the text the user sees.
        EXPECT_FALSE(meldungen[0].contains(QStringLiteral("KESTRA71")));
        EXPECT_FALSE(d->B_Download->isEnabled());
    }
    EXPECT_TRUE(meldungImUiThread);
}

// The status line names the missing server as soon as the window exists. The search sends nothing
// and leaves its button usable, so suche() returns at once.
TEST_F(UpdaterTest, WithoutServerNothingIsAsked)
{
    ini->writeString(QStringLiteral("Update"), QStringLiteral("Server"), QString());
    auto d = fenster();
    EXPECT_EQ(d->L_Status->text(), QStringLiteral("Kein Update-Server eingestellt."));
    ASSERT_TRUE(suche(*d));
    EXPECT_EQ(d->L_Status->text(), QStringLiteral("Kein Update-Server eingestellt."));
    EXPECT_TRUE(server.anfragen().isEmpty());
    EXPECT_TRUE(meldungen.isEmpty());
}

// --- download ---

TEST_F(UpdaterTest, VerifiedDownloadGoesWhereTheUserSaidAndToTheHandler)
{
    // 307203 bytes are more than one TLS record can carry, so the body arrives in pieces. The
    // different ending shows that the last piece was kept too.
    const QByteArray daten = QByteArray(300 * 1024, 'u') + "end";
    installer(daten, QDateTime(programmTag.addDays(1), QTime(9, 0)));
    speicherZiel = ort.filePath(QStringLiteral("kept/update.tar.gz"));
    QDir().mkpath(QFileInfo(speicherZiel).path());
    auto d = fenster();
    ASSERT_TRUE(suche(*d));
    ASSERT_TRUE(lade(*d));
    EXPECT_TRUE(meldungen.isEmpty()) << meldungen.join('\n').toStdString();
    ASSERT_EQ(vorschlaege.size(), 1);
    EXPECT_TRUE(vorschlaege[0].endsWith(QLatin1Char('/') + updInstaller));
    QFile f(speicherZiel);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), daten);
    // Two consents are needed, the question and the close query. After both, the saved file goes
    // to the desktop's handler and the program is told to end; the next test takes away one
    // consent at a time.
    EXPECT_EQ(fragen, QStringList{QStringLiteral("Programm beenden und Update starten?")});
    EXPECT_EQ(schliessFragen, 1);
    EXPECT_EQ(geoeffnet, QStringList{speicherZiel});
    EXPECT_EQ(beendet, 1);
    EXPECT_TRUE(tmpReste().isEmpty()) << tmpReste().join(' ').toStdString();
    EXPECT_TRUE(d->B_Download->isEnabled());
    EXPECT_FALSE(d->B_DownloadAbbruch->isEnabled());
}

TEST_F(UpdaterTest, KeptFileIsNotStartedWithoutConsent)
{
    struct Fall {
        const char* name;
        bool frage;
        bool schliessen;
    };
    // Either refusal alone prevents the start. The file stays where it is, because it was saved
    // before the question came.
    const Fall faelle[] = {{"question cancelled", false, true}, {"close query refused", true, false}};
    installer("payload", QDateTime(programmTag.addDays(1), QTime(9, 0)));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case saves under its own name, so the second cannot find the file of the first.
        speicherZiel = ort.filePath(QString::fromUtf8(f.name));
        frageAntwort = f.frage;
        auto d = fenster();
        // Replaces the callback set by fenster(), so schliessFragen does not count in this test.
        d->SchliessenErlaubt = [&] { return f.schliessen; };
        ASSERT_TRUE(suche(*d));
        ASSERT_TRUE(lade(*d));
        EXPECT_TRUE(QFileInfo::exists(speicherZiel));
        EXPECT_TRUE(geoeffnet.isEmpty());
        EXPECT_EQ(beendet, 0);
    }
}

TEST_F(UpdaterTest, UnverifiedDownloadsAreRefused)
{
    struct Fall {
        const char* name;
        QString art; // behaviour of the server's path
        std::function<void(UpdaterTest&)> danach; // after the search, before the download
        const char* meldung;
    };
    const QString summe = server.datei(QStringLiteral("UPDATE/") + updInstaller + QStringLiteral(".sha256"));
    const QString datei = server.datei(QStringLiteral("UPDATE/") + updInstaller);
    // danach changes the server after the search, so the window goes into the download with
    // details that were right a moment ago. In the length case the search saw 2000 bytes and the
    // download meets 5000. A checksum file without a digest in it is reported just like one that
    // is not there.
    const Fall faelle[] = {
        {"wrong checksum", QString(), [&](UpdaterTest&) { updSchreiben(summe, updSha256("other") + "\n"); },
         "stimmt nicht"},
        {"checksum not published", QString(), [&](UpdaterTest&) { QFile::remove(summe); }, "fehlt"},
        {"checksum file not a digest", QString(), [&](UpdaterTest&) { updSchreiben(summe, "hello\n"); }, "fehlt"},
        {"body longer than announced", QString(),
         [&](UpdaterTest&) { updSchreiben(datei, QByteArray(5000, 'x')); }, "größer als angekündigt"},
        {"redirect to http", QStringLiteral("redir-http"), [](UpdaterTest&) {}, "nicht mit https:// beginnt"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        meldungen.clear();
        vorschlaege.clear();
        // Puts a good installer and a matching checksum back, which undoes what the case before
        // has changed or removed.
        installer(QByteArray(2000, 'i'), QDateTime(programmTag.addDays(1), QTime(9, 0)));
        ini->writeString(QStringLiteral("Update"), QStringLiteral("Server"), server.basis(f.art));
        speicherZiel = ort.filePath(QStringLiteral("refused"));
        auto d = fenster();
        ASSERT_TRUE(suche(*d));
        // If the button were disabled here, lade() would return at once and nothing would have
        // been tested.
        ASSERT_TRUE(d->B_Download->isEnabled());
        f.danach(*this);
        ASSERT_TRUE(lade(*d));
        ASSERT_EQ(meldungen.size(), 1);
        EXPECT_TRUE(meldungen[0].contains(QString::fromUtf8(f.meldung))) << meldungen[0].toStdString();
        // The refusal comes before the question where to save, so the user is not asked about a
        // file that failed, and neither the target nor a temporary file remains.
        EXPECT_TRUE(vorschlaege.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(speicherZiel));
        EXPECT_TRUE(tmpReste().isEmpty()) << tmpReste().join(' ').toStdString();
        EXPECT_TRUE(geoeffnet.isEmpty());
        EXPECT_TRUE(d->B_SucheUpdates->isEnabled());
    }
}

TEST_F(UpdaterTest, InstallerBeyondTheLimitIsNotFetched)
{
    installer(QByteArray(4096, 'i'), QDateTime(programmTag.addDays(1), QTime(9, 0)));
    // The limit is in bytes: 4096 are on the server and 4000 are allowed. The size found by the
    // search is enough to refuse, so the message is there right after the click, without waiting
    // and without another request.
    ini->writeString(QStringLiteral("Update"), QStringLiteral("Limit"), QStringLiteral("4000"));
    auto d = fenster();
    ASSERT_TRUE(suche(*d));
    const int vorher = server.anfragen().size();
    d->B_Download->click();
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].contains(QStringLiteral("Grenze")));
    EXPECT_EQ(server.anfragen().size(), vorher);
    EXPECT_TRUE(d->B_Download->isEnabled());
}

TEST_F(UpdaterTest, CancelDuringASlowDownloadRestoresTheButtons)
{
    installer(QByteArray(64 * 1024, 't'), QDateTime(programmTag.addDays(1), QTime(9, 0)));
    // The slow path leaves time to cancel between the first byte and the last.
    ini->writeString(QStringLiteral("Update"), QStringLiteral("Server"), server.basis(QStringLiteral("trickle")));
    speicherZiel = ort.filePath(QStringLiteral("never"));
    auto d = fenster();
    ASSERT_TRUE(suche(*d));
    d->B_Download->click();
    EXPECT_FALSE(d->B_Beenden->isEnabled());
    EXPECT_FALSE(d->B_SucheUpdates->isEnabled());
    ASSERT_TRUE(d->B_DownloadAbbruch->isEnabled());
    // Method and file ending together pick the request for the installer itself and not the one
    // for its checksum. Only when the bar has moved as well is the cancel sure to hit a body that
    // is being received.
    ASSERT_TRUE(server.warte([](const QJsonObject& e) {
        return e["method"] == "GET" && e["path"].toString().endsWith(QStringLiteral(".tar.gz"));
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->ProgressBar->value() > 0; }, 10000));
    d->B_DownloadAbbruch->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->B_Beenden->isEnabled(); }, 10000));
    EXPECT_TRUE(d->B_Download->isEnabled());
    EXPECT_TRUE(d->B_SucheUpdates->isEnabled());
    EXPECT_FALSE(d->B_DownloadAbbruch->isEnabled());
    // Cancelling is the user's own wish, so there is no message and no question; the bar goes back
    // to 0 and the partial file is removed.
    EXPECT_EQ(d->ProgressBar->value(), 0);
    EXPECT_TRUE(meldungen.isEmpty()) << meldungen.join('\n').toStdString();
    EXPECT_TRUE(vorschlaege.isEmpty());
    EXPECT_TRUE(tmpReste().isEmpty()) << tmpReste().join(' ').toStdString();
}

TEST_F(UpdaterTest, ClosingDuringAnUnansweredRequestJoinsTheWorker)
{
    // The server takes the request but sends no answer, so the worker is still waiting when the
    // window is closed.
    ini->writeString(QStringLiteral("Update"), QStringLiteral("Server"), server.basis(QStringLiteral("hang")));
    auto d = fenster();
    d->B_SucheUpdatesClick();
    ASSERT_TRUE(server.warte([](const QJsonObject& e) { return e["event"] == "request"; }));
    EXPECT_TRUE(d->Beschaeftigt());
    d->B_Beenden->click();
    EXPECT_FALSE(d->isVisible());
    d.reset(); // cancels and joins
    // Runs events that are still queued; a late result sent to the destroyed window would show up
    // here.
    QTest::qWait(50);
    EXPECT_TRUE(meldungen.isEmpty());
}

// --- the silent check at start ---

TEST_F(UpdaterTest, SilentCheckOpensTheWindowOnlyForANewerInstaller)
{
    struct Fall {
        const char* name;
        int tage;
        bool oeffnet;
    };
    const Fall faelle[] = {{"newer", 1, true}, {"same day", 0, false}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        installer("abc", QDateTime(programmTag.addDays(f.tage), QTime(12, 0)));
        // Written again for each case, because the first one switches it off through the checkbox.
        ini->writeBool(QStringLiteral("Update"), QStringLiteral("AutoUpdate"), true);
        QWidget eltern;
        QPointer<TIUpdater> d = StarteAutoUpdateCheck(&eltern, *ini, {}, {});
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->isVisible());
        // The check can end in two ways: the window shows itself, or it deletes itself and the
        // QPointer becomes null. Waiting for only one of them would cost the full ten seconds in
        // the other case.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d || d->isVisible(); }, 10000));
        ASSERT_EQ(bool(d), f.oeffnet);
        if (!d)
            continue;
        // The search has run: the window shows what it found.
        EXPECT_EQ(d->L_Status->text(), QStringLiteral("Aktualisierung empfohlen!"));
        EXPECT_TRUE(d->B_Download->isEnabled());
        ASSERT_TRUE(d->cb_Auto->isChecked());
        // Closing the window must store the checkbox. The check below reads with true as its
        // default, so a key that was not written fails it.
        d->cb_Auto->setChecked(false);
        d->B_Beenden->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d; }, 5000));
        EXPECT_FALSE(ini->readBool(QStringLiteral("Update"), QStringLiteral("AutoUpdate"), true));
    }
}

TEST_F(UpdaterTest, SilentCheckDropsALateAnswer)
{
    // No answer comes, so the check can only end through its own waiting time. Ten seconds are
    // added for a slow machine.
    ini->writeString(QStringLiteral("Update"), QStringLiteral("Server"), server.basis(QStringLiteral("hang")));
    QWidget eltern;
    QPointer<TIUpdater> d = StarteAutoUpdateCheck(&eltern, *ini, {}, {});
    ASSERT_TRUE(d);
    // Gone after the wait, with its worker cancelled and joined; nothing shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d; }, UpdateWarteMs + 10000));
    EXPECT_TRUE(meldungen.isEmpty());
}

// --- in the program, with an update server that does not answer ---

class UpdaterOhneServer : public AppTest {
protected:
    void TearDown() override
    {
        // The error hook refers to a local list of the test, so it is reset here too in case an
        // ASSERT ended the test before its own reset.
        UpdateHakenZuruecksetzen();
        AppTest::TearDown();
    }
};

// The lines the program logs while a test runs.
QStringList updLog;
// Qt takes a plain function pointer as message handler, which cannot capture anything; the lines
// therefore go to a global list.
void updLogSammeln(QtMsgType, const QMessageLogContext&, const QString& t) { updLog << t; }

TEST_F(UpdaterOhneServer, AtStartNothingShowsTheUsersSearchShowsOneBoxOverTheMainWindow)
{
    QDir().mkpath(ordner.datei(QStringLiteral("Settings")));
    {
        platform::IniFile ini(ordner.datei(QStringLiteral("Settings/VORTES.INI")));
        // Nobody listens on this port, so the connection is refused. The news date of today keeps
        // the news check quiet, which leaves the updater as the source of the message.
        ini.writeString(QStringLiteral("Update"), QStringLiteral("Server"),
                        QStringLiteral("https://127.0.0.1:%1/").arg(updFreierPort()));
        ini.writeString("News", "Date", QDateTime::currentDateTime().toString(Qt::ISODate));
        ASSERT_TRUE(ini.updateFile());
    }
    QStringList beimStart;
    UpdateHaken().Fehler = [&](QWidget*, const QString&, const QString& t) { beimStart << t; };
    updLog.clear();
    // Installed before the program starts, because the check may log soon after.
    const QtMessageHandler vorher = qInstallMessageHandler(updLogSammeln);
    TestForm1& f = zeige();
    // The check at start ends with one line in the log.
    const bool geloggt = QTest::qWaitFor([&] { return !updLog.filter(QStringLiteral("127.0.0.1")).isEmpty(); },
                                         UpdateWarteMs + 10000);
    // The old handler is put back before the ASSERT, which could leave the function.
    qInstallMessageHandler(vorher);
    ASSERT_TRUE(geloggt) << updLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(updLog.filter(QStringLiteral("127.0.0.1"))[0].startsWith(
        QStringLiteral("Es kann keine Verbindung zum Server aufgebaut werden.")));
    EXPECT_TRUE(beimStart.isEmpty()) << beimStart.join(QLatin1Char('\n')).toStdString();

    // The user's own search: the desktop's box, over the main window, in the program's language.
    UpdateHakenZuruecksetzen();
    QStringList texte;
    QRect wo;
    bool stillVorher = false, stillNachher = false;
    // Each callback is registered before the call that blocks: form1InternetUpdate stays in the
    // window's modal loop and the message box in its own, so the test can only act from inside
    // them.
    WhenModal<TIUpdater>([&](TIUpdater* d) {
        // A QProgressBar that has not been given a value reports -1, so an idle bar is tested with
        // <= 0.
        stillVorher = d->ProgressBar->maximum() > 0 && d->ProgressBar->value() <= 0;
        WhenModal<QMessageBox>([&, d](QMessageBox* box) {
            texte << box->text();
            // The position is taken while the box is still open.
            wo = box->frameGeometry();
            box->accept();
            // Runs only when control is back in the event loop, after this callback has returned
            // and the box could close. With d as context the call is dropped if the window is gone
            // by then.
            QTimer::singleShot(0, d, [&, d] {
                stillNachher = d->ProgressBar->maximum() > 0 && d->B_SucheUpdates->isEnabled();
                d->B_Beenden->click();
            });
        });
        d->B_SucheUpdates->click();
    });
    form1InternetUpdate(f);
    ASSERT_EQ(texte.size(), 1);
    EXPECT_TRUE(texte[0].startsWith(QStringLiteral("Es kann keine Verbindung zum Server aufgebaut werden.")))
        << texte[0].toStdString();
    EXPECT_TRUE(texte[0].contains(QStringLiteral("Der Server \"127.0.0.1\" antwortet nicht."))) << texte[0].toStdString();
    EXPECT_TRUE(f.frameGeometry().contains(wo.center()))
        << wo.x() << "," << wo.y() << " outside the main window at " << f.x() << "," << f.y();
    EXPECT_TRUE(stillVorher) << "the bar moves while nothing runs";
    EXPECT_TRUE(stillNachher);
}

// --- news ---

TEST(NewsText, SectionOfTheLanguage)
{
    // Language 0 is DE, 1 is UK and 2 is FR, in whatever order the sections stand. The text mixes
    // both kinds of line ends, puts a line before the first marker and writes one marker in lower
    // case with blanks around it. A section ends at the next marker, and its empty lines are kept,
    // since the second line is the link target even when it is empty.
    const QByteArray text = "intro\r\nFR\r\nLien\r\nhttps://fr.example\r\nTitre\r\nTexte\r\n"
                            "  uk \nLink\n\nHeader\nLine 1\nLine 2\n"
                            "DE\nVerweis\nhttps://de.example\nKopf\nText\n";
    struct Fall {
        int sprache;
        QStringList erwartet;
    };
    const Fall faelle[] = {
        {0, {"Verweis", "https://de.example", "Kopf", "Text"}},
        {1, {"Link", "", "Header", "Line 1", "Line 2"}},
        {2, {"Lien", "https://fr.example", "Titre", "Texte"}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(NewsAbschnitt(text, f.sprache), f.erwartet) << f.sprache;
    // No section of the language: at most one line is left.
    EXPECT_LE(NewsAbschnitt("DE\na\nb\nc\nd\n", 2).size(), 1);
}

TEST_F(UpdaterTest, NewsLinkOpensOnlyWebAddresses)
{
    TNewsDlg d;
    const struct {
        const char* ziel;
        bool oeffnet;
    } faelle[] = {{"https://example.org/n", true}, {"http://example.org/", true}, {"javascript:alert(1)", false},
                  {"file:///etc/passwd", false}};
    // The label can be clicked in all four cases; the scheme of the address decides whether the
    // click reaches the hook. Only http and https get through.
    for (const auto& f : faelle) {
        adressen.clear();
        ASSERT_TRUE(d.FillNewsDlg({"Link", QString::fromUtf8(f.ziel), "H", "T"}, {}));
        d.show();
        QTest::mouseClick(d.WebLabel, Qt::LeftButton);
        EXPECT_EQ(adressen.size(), f.oeffnet ? 1 : 0) << f.ziel;
    }
}

TEST(UpdateTexte, TextFromTheServerShowsAsPlainText)
{
    // Markup in a news file shows as the characters it is: no link, no picture, no formatting.
    TNewsDlg d;
    // A section is link text, link target, heading and then the text. Everything from the fourth
    // line on is joined with line ends, so the last two entries form one label.
    const QStringList abschnitt{"<a href=\"https://evil.example\">Link</a>", "https://example.org", "<b>Kopf</b>",
                                "<img src=\"https://evil.example/x.png\">", "Zeile"};
    ASSERT_TRUE(d.FillNewsDlg(abschnitt, {}));
    for (const QLabel* l : {static_cast<QLabel*>(d.WebLabel), d.L_Header, d.L_Text})
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.WebLabel->text(), abschnitt[0]);
    EXPECT_EQ(d.L_Header->text(), abschnitt[2]);
    EXPECT_EQ(d.L_Text->text(), abschnitt[3] + QStringLiteral("\nZeile"));
    // The error box of the updater as the desktop shows it (a refused redirect names its target).
    UpdateHakenZuruecksetzen();
    // Starts with the wrong value, so the check passes only if the callback really saw a box and
    // read its format.
    Qt::TextFormat format = Qt::RichText;
    WhenModal<QMessageBox>([&](QMessageBox* m) {
        format = m->textFormat();
        m->accept();
    });
    UpdateHaken().Fehler(nullptr, QStringLiteral("Update"), QStringLiteral("redirect to <b>x</b> refused"));
    EXPECT_EQ(format, Qt::PlainText);
    UpdateHakenZuruecksetzen();
}

class NewsCheckTest : public UpdaterTest {
protected:
    void news(const QByteArray& Text) { updSchreiben(server.datei(QStringLiteral("UPDATE/NEWS/tessel40.txt")), Text); }
    QPointer<TNewsDlg> starte() { return StarteNewsCheck(&eltern, *ini, QStringLiteral("tessel40.txt")); }
    // The wait also ends when the dialog deletes itself, so d is tested once more: true means that
    // it exists and is visible.
    static bool offen(const QPointer<TNewsDlg>& d)
    {
        return QTest::qWaitFor([&] { return !d || d->isVisible(); }, 10000) && d;
    }
    QWidget eltern;
};

TEST_F(NewsCheckTest, ShowsTheSectionWithItsPicture)
{
    news("DE\nMehr lesen\nhttps://example.org/news\nNeu\nErste Zeile\nZweite Zeile\n");
    QImage bild(40, 20, QImage::Format_RGB32);
    bild.fill(Qt::red);
    // The picture has the same base name as the text file and lies next to it.
    ASSERT_TRUE(bild.save(server.datei(QStringLiteral("UPDATE/NEWS/tessel40.jpg")), "JPEG"));
    // The date is stored in whole seconds. Started at 12:00:00.7 it reads 12:00:00, which would be
    // earlier than an exact time taken before; one second less makes up for that.
    const QDateTime vorher = QDateTime::currentDateTime().addSecs(-1);
    QPointer<TNewsDlg> d = starte();
    ASSERT_TRUE(d);
    // The date is written before anything comes back.
    const QDateTime datum = QDateTime::fromString(ini->readString("News", "Date", QString()), Qt::ISODate);
    EXPECT_GE(datum, vorher);
    ASSERT_TRUE(offen(d));
    EXPECT_EQ(d->L_Header->text(), QStringLiteral("Neu"));
    EXPECT_EQ(d->L_Text->text(), QStringLiteral("Erste Zeile\nZweite Zeile"));
    EXPECT_EQ(d->WebLabel->text(), QStringLiteral("Mehr lesen"));
    EXPECT_TRUE(d->WebLabel->isVisible());
    EXPECT_TRUE(d->Image1->isVisible());
    // JPEG changes colours slightly, so the size is compared and not the pixels.
    EXPECT_EQ(d->Image1->pixmap().size(), QSize(40, 20));
    EXPECT_EQ(d->B_Close->text(), QStringLiteral("Schließen"));
    d->B_Close->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d; }, 5000));
}

TEST_F(NewsCheckTest, WhatShowsNoDialogOrHidesParts)
{
    struct Fall {
        const char* name;
        QByteArray text;
        bool dialog;
    };
    // An empty target only hides the link. Four lines are the least a dialog needs, so three give
    // none, and neither does a text that has only another language's section. A null text means
    // that no file is written at all.
    const Fall faelle[] = {
        {"empty link target", "DE\nLink\n\nKopf\nText\n", true},
        {"three lines", "DE\nLink\nhttps://x.example\nKopf\n", false},
        {"no section of the language", "UK\nLink\nhttps://x.example\nHead\nText\n", false},
        {"no file", QByteArray(), false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Starting a check stores today's date. If it stayed, the next case would fall within the
        // thirty days and get no dialog object.
        ini->deleteKey(QStringLiteral("News"), QStringLiteral("Date"));
        // Otherwise the case without a file would still find the text of the case before.
        QFile::remove(server.datei(QStringLiteral("UPDATE/NEWS/tessel40.txt")));
        if (!f.text.isNull())
            news(f.text);
        QPointer<TNewsDlg> d = starte();
        ASSERT_TRUE(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d || d->isVisible(); }, 10000));
        ASSERT_EQ(bool(d), f.dialog);
        if (d) {
            EXPECT_FALSE(d->WebLabel->isVisible());
            EXPECT_FALSE(d->Image1->isVisible());
            EXPECT_TRUE(d->L_Text->isVisible());
            delete d.data();
        }
    }
    EXPECT_TRUE(meldungen.isEmpty());
}

TEST_F(NewsCheckTest, AtMostOnceInThirtyDays)
{
    // 29 days are too soon and 31 are enough. A date that cannot be read also prevents the check.
    // In both refused cases there is no dialog object, not even a hidden one.
    news("DE\nLink\nhttps://x.example\nKopf\nText\n");
    ini->writeString("News", "Date", QDateTime::currentDateTime().addDays(-29).toString(Qt::ISODate));
    EXPECT_EQ(starte(), nullptr);
    ini->writeString("News", "Date", QStringLiteral("not a date"));
    EXPECT_EQ(starte(), nullptr);
    // Gives a request sent by mistake time to reach the server's log.
    QTest::qWait(200);
    EXPECT_TRUE(server.anfragen().isEmpty());
    ini->writeString("News", "Date", QDateTime::currentDateTime().addDays(-31).toString(Qt::ISODate));
    QPointer<TNewsDlg> d = starte();
    ASSERT_TRUE(offen(d));
    delete d.data();
}

// --- the main window ---

class UpdaterForm1Test : public AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.zertifikat);
        ASSERT_TRUE(server.bereit);
        UpdateHaken().Fehler = [this](QWidget*, const QString&, const QString& t) { meldungen << t; };
    }
    void TearDown() override
    {
        // The hook stays in place while the base class cleans up, so a message raised there is
        // still recorded and does not open a box.
        AppTest::TearDown();
        UpdateHakenZuruecksetzen();
    }
    // Has to run before zeige(), so that the program finds these values when it starts. The news
    // date of today holds back the news check, and a request seen by the server can then only come
    // from the updater.
    void einstellungen(const QString& Server, bool Auto)
    {
        platform::IniFile ini(ordner.datei(QStringLiteral("Settings/VORTES.INI")));
        ini.writeString("Update", "Server", Server);
        ini.writeBool("Update", "AutoUpdate", Auto);
        ini.writeString("Internet", "CAFile", server.cert);
        ini.writeString("News", "Date", QDateTime::currentDateTime().toString(Qt::ISODate));
    }
    UpdServer server;
    QStringList meldungen;
};

TEST_F(UpdaterForm1Test, NoRequestAtStartWhenSwitchedOff)
{
    einstellungen(server.basis(), false);
    zeige();
    // Half a second for a check that should not be there to send its request.
    QTest::qWait(500);
    EXPECT_TRUE(server.anfragen().isEmpty());
    EXPECT_TRUE(meldungen.isEmpty());
}

TEST_F(UpdaterForm1Test, CompiledProgramNeverChecks)
{
    // By the settings both checks are due: the automatic update is on and there is no news date.
    // Only the start parameter can be what keeps the program quiet.
    einstellungen(server.basis(), true);
    platform::IniFile(ordner.datei(QStringLiteral("Settings/VORTES.INI"))).deleteKey("News", "Date");
    zeige(TStartParameter{true, {}, false});
    QTest::qWait(500);
    EXPECT_TRUE(server.anfragen().isEmpty());
    EXPECT_TRUE(meldungen.isEmpty());
}

TEST_F(UpdaterForm1Test, MenuWindowShowsAndKeepsTheAutomaticSetting)
{
    einstellungen(server.basis(), false);
    TestForm1& f = zeige();
    QAction* punkt = f.findChild<QAction*>(QStringLiteral("InternetUpdate1"));
    ASSERT_TRUE(punkt);
    ASSERT_TRUE(punkt->isEnabled());
    // Shows that the callback ran; its own checks would be skipped silently if no window had
    // opened.
    bool gesehen = false;
    WhenModal<TIUpdater>([&](TIUpdater* d) {
        gesehen = true;
        EXPECT_TRUE(d->cb_Auto->isVisible());
        EXPECT_FALSE(d->cb_Auto->isChecked());
        d->cb_Auto->setChecked(true);
        d->B_Beenden->click();
    });
    punkt->trigger();
    EXPECT_TRUE(gesehen);
    // Read from the running program's settings, with false as the default, so a value that was not
    // stored fails. Opening and closing the window sends no request by itself.
    EXPECT_TRUE(f.TSIniFile->readBool("Update", "AutoUpdate", false));
    EXPECT_TRUE(server.anfragen().isEmpty());
}

} // namespace
