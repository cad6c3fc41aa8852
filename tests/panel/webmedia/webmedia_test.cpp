/*
 * Drives the real media and browser engines through the panel elements and through the circuit
 * component bound to a browser element. The engines work asynchronously, so nearly every step asks
 * for something, lets the event loop run until a condition holds or a time limit passes, and then
 * checks. Browser pages come from a TestWebServer in the same process, which also answers only
 * while that loop runs. The last two tests add a circuit, whose pins follow the element only when
 * a pass is run.
 */
#include "panel/elements/fpbrowser.h"
#include "panel/elements/mediaplayer.h"
#include "panel/medienbauteile.h"
#include "panel/medienmotor.h"

#include "../../components/logic/schaltkreis_testhelper.h"
#include "testwebserver.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtEndian>
#include <cmath>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {

// --- media ---

// A mono 16-bit WAV of Ms milliseconds at 8 kHz: a quiet 440 Hz tone.
QString webmWavSchreiben(const QString& Pfad, int Ms)
{
    // 8000 samples a second: 2000 ms give 16000 samples, or 32000 bytes of two bytes each.
    const int rate = 8000;
    const int n = rate * Ms / 1000;
    QByteArray pcm(n * 2, '\0');
    for (int i = 0; i < n; ++i)
        qToLittleEndian<qint16>(qint16(3000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray d;
    auto u32 = [&d](quint32 v) { d.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&d](quint16 v) { d.append(reinterpret_cast<const char*>(&v), 2); };
    d.append("RIFF");
    // The size of everything after this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36; with 32000 bytes of sound it is 32036.
    u32(36 + pcm.size());
    d.append("WAVEfmt ");
    u32(16);
    // PCM, then one channel; the byte rate below is 8000 * 2 because a frame is a single 16-bit
    // sample.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    d.append("data");
    u32(pcm.size());
    d.append(pcm);
    QFile f(Pfad);
    if (f.open(QIODevice::WriteOnly))
        f.write(d);
    // The path comes back even if the file could not be opened; the caller then notices by the
    // missing length.
    return Pfad;
}

TEST(QtMedienMotor, LoadsAWavReportsItsLengthAndSeeks)
{
    QTemporaryDir dir;
    QWidget flaeche;
    auto* e = new TMediPlayer(&flaeche);
    TMedienMotor* m = e->ThePlayer();
    ASSERT_NE(m, nullptr) << "the program's engine is installed";
    e->FileName = webmWavSchreiben(dir.filePath(QStringLiteral("ton.wav")), 2000);
    e->OpenMedia();
    // The length is known only after the engine has read the file, so it is waited for and not
    // read straight after OpenMedia.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->Length() > 0; }, 10000)) << "length known";
    EXPECT_NEAR(double(m->Length()), 2000.0, 50.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(m->Position() - m->Length() / 2) < 50; }, 5000))
        << "opened at the middle, position " << m->Position();
    m->SetPosition(500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(m->Position() - 500) < 50; }, 5000)) << m->Position();

    // A file that does not exist leaves the player without a length, quietly.
    e->FileName = dir.filePath(QStringLiteral("fehlt.wav"));
    e->OpenMedia();
    QTest::qWait(200);
    // The same engine reported about 2000 ms before, so this also shows that the old length is
    // dropped.
    EXPECT_EQ(m->Length(), 0);
}

// --- browser ---

class WebBrowser : public ::testing::Test {
protected:
    // The server member already listens when this body runs, and the routes must be set before a
    // test navigates to them.
    WebBrowser()
    {
        flaeche.resize(500, 400);
        flaeche.show();
        server.Route("/seite", TestWebServer::Html("<html><head><title>Testseite</title></head><body><p id=t>Hallo "
                                                   "Test</p><a id=l href='/zwei'>zwei</a></body></html>"));
        server.Route("/zwei", TestWebServer::Html("<html><head><title>Zwei</title></head><body>2</body></html>"));
        server.Route("/ohne", TestWebServer::Html("<html><body>ohne Titel</body></html>"));
        server.Route("/umleitung", "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n"
                                   "Connection: close\r\n\r\n");
        server.Route("/fenster", TestWebServer::Html("<html><head><title>Fenster</title></head><body><script>"
                                                     "window.open('file:///etc/hostname');</script></body></html>"));
    }

    TFP_Browser* Neu()
    {
        // The surface owns the element and deletes it at the end of the test, after the server,
        // which is declared later and so destroyed first.
        auto* b = new TFP_Browser(&flaeche);
        b->show();
        return b;
    }
    static bool Fertig(TFP_Browser* b, int ms = 15000)
    {
        return QTest::qWaitFor([b] { return !b->Busy(); }, ms);
    }
    static QWebEngineView* Ansicht(TFP_Browser* b) { return qobject_cast<QWebEngineView*>(b->TheBrowser()->Widget()); }
    // The page's text; empty when the engine does not answer in time. Its answer may come after
    // that, into a place that is still there.
    static QString Text(TFP_Browser* b)
    {
        // Shared with the callback, which may outlive this call when the wait runs out.
        const auto text = std::make_shared<std::optional<QString>>();
        Ansicht(b)->page()->toPlainText([text](const QString& t) { *text = t; });
        QTest::qWaitFor([&] { return text->has_value(); }, 5000);
        return text->value_or(QString());
    }

    QWidget flaeche;
    TestWebServer server;
};

TEST_F(WebBrowser, NewElementShowsTheStartPageThenFollowsAddresses)
{
    TFP_Browser* b = Neu();
    ASSERT_NE(b->TheBrowser(), nullptr);
    ASSERT_TRUE(Fertig(b));
    EXPECT_EQ(b->LocationURL(), QLatin1String(StartseiteDeutsch));
    EXPECT_EQ(b->LocationName(), QStringLiteral("Tessel – Startseite"));

    ASSERT_TRUE(b->Navigate(server.Url(QStringLiteral("/seite"))));
    // Checked before the event loop runs again, so the element must set this itself and not wait
    // for a signal from the engine.
    EXPECT_TRUE(b->Busy()) << "busy from the moment the load is asked for";
    ASSERT_TRUE(Fertig(b));
    EXPECT_TRUE(QTest::qWaitFor([b] { return b->LocationName() == QStringLiteral("Testseite"); }, 5000));
    EXPECT_TRUE(Text(b).contains(QStringLiteral("Hallo Test")));

    ASSERT_TRUE(b->Navigate(server.Url(QStringLiteral("/ohne"))));
    ASSERT_TRUE(Fertig(b));
    // An empty title cannot be waited for, as it may be empty from the start; the pause gives a
    // wrong late title time to show up.
    QTest::qWait(100);
    EXPECT_EQ(b->LocationURL(), server.Url(QStringLiteral("/ohne")));
    EXPECT_EQ(b->LocationName(), QString()) << "no title is no title";

    // The history is now start page, /seite, /ohne, so one step back lands on /seite.
    b->GoBack();
    ASSERT_TRUE(Fertig(b));
    EXPECT_TRUE(QTest::qWaitFor([b] { return b->LocationName() == QStringLiteral("Testseite"); }, 5000));
    b->GoForward();
    ASSERT_TRUE(Fertig(b));
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->LocationURL() == server.Url(QStringLiteral("/ohne")); }, 5000));
}

TEST_F(WebBrowser, OtherSchemesAreRefusedWhereverTheyComeFrom)
{
    TFP_Browser* b = Neu();
    ASSERT_TRUE(Fertig(b));
    EXPECT_FALSE(b->Navigate(QStringLiteral("file:///etc/hostname")));
    EXPECT_FALSE(b->Navigate(QStringLiteral("javascript:document.title='x'")));
    // A refused address must not replace the current one.
    EXPECT_EQ(b->LocationURL(), QLatin1String(StartseiteDeutsch));

    // A redirect to a file, and a script that opens a window on one.
    for (const char* pfad : {"/umleitung", "/fenster"}) {
        ASSERT_TRUE(b->Navigate(server.Url(QString::fromLatin1(pfad))));
        ASSERT_TRUE(Fertig(b));
        // The script's window may be asked for only around the end of the load, so the engine gets
        // a moment more.
        QTest::qWait(300);
        EXPECT_NE(QUrl(b->LocationURL()).scheme(), QStringLiteral("file")) << pfad;
        QFile host(QStringLiteral("/etc/hostname"));
        // Read directly to know what must not appear on the page. If it is empty the check is
        // skipped, since every text contains the empty string and the check would always fail.
        const QString geheim = host.open(QIODevice::ReadOnly) ? QString::fromUtf8(host.readAll()).trimmed() : QString();
        if (!geheim.isEmpty())
            EXPECT_FALSE(Text(b).contains(geheim)) << pfad;
    }
    EXPECT_GE(b->Abweisungen(), 2u); // the engine itself refuses file: from a web page
}

TEST_F(WebBrowser, SelfSignedCertificateShowsTheErrorPage)
{
    // Needs the openssl program; without it the test fails here.
    ASSERT_TRUE(server.HttpsStarten(TestWebServer::Html("<html><head><title>Geheim</title></head><body>geheim</body></html>")));
    TFP_Browser* b = Neu();
    ASSERT_TRUE(Fertig(b));
    ASSERT_TRUE(b->Navigate(server.HttpsUrl()));
    ASSERT_TRUE(Fertig(b));
    QTest::qWait(300);
    EXPECT_NE(b->LocationName(), QStringLiteral("Geheim"));
    EXPECT_FALSE(Text(b).contains(QStringLiteral("geheim")));
    // The page's absence alone could also mean a slow load; the count shows that the engine
    // stopped before sending a request.
    EXPECT_EQ(server.HttpsAnfragen, 0) << "no request went over the bad connection";
}

// A project started at once (/RUN): the page the element opened with the project is still
// loading when the run's reset comes, and it must go on loading.
TEST_F(WebBrowser, ARunStartLeavesTheElementsOwnLoadAlone)
{
    auto* e = Neu();
    ASSERT_TRUE(Fertig(e));
    Schaltkreis s;
    TBTBrowser& bt = s.Neu<TBTBrowser>();
    bt.SetFrontplattenPointer(e);
    // Loaded through the element itself and not through the component's address pin. That is the
    // difference from the next test, where the reset does abort the load.
    ASSERT_TRUE(e->Navigate(server.Url(QStringLiteral("/langsam"))));
    QTest::qWait(300);
    ASSERT_TRUE(e->Busy());
    s.Start();
    s.Pass();
    QTest::qWait(100);
    EXPECT_TRUE(e->Busy()) << "the load goes on";
    s.Stop();
    // The slow page never ends by itself, so the load is broken off before the circuit and the
    // fixture go.
    e->Abbrechen();
}

TEST_F(WebBrowser, ComponentOpensItsAddressAndResetDoesNotWait)
{
    auto* e = Neu();
    ASSERT_TRUE(Fertig(e));
    Schaltkreis s;
    TBTBrowser& bt = s.Neu<TBTBrowser>();
    bt.SetFrontplattenPointer(e);
    SkQuelle& q = s.Quelle();
    // The leading "$" makes this a text pin, so that it can carry the address.
    q.A_Pin[0]->Text = QStringLiteral("$T");
    Schaltkreis::Verbinde(q, 0, bt, 0);
    q.SetString(0, server.Url(QStringLiteral("/seite")));
    s.Start();
    s.Pass();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The title reaches pin 1 and the end of loading pin 0 only in a pass, so each poll
            // runs one.
            s.Pass();
            return bt.A_Pin[1]->StringValue() == QStringLiteral("Testseite") && bt.A_Pin[0]->Value < 2.5L;
        },
        15000));
    EXPECT_EQ(bt.A_Pin[2]->StringValue(), server.Url(QStringLiteral("/seite")));

    q.SetString(0, server.Url(QStringLiteral("/langsam")));
    s.Pass();
    QTest::qWait(300);
    s.Pass();
    ASSERT_TRUE(e->Busy());
    // Pin 0 is the busy signal: 2.5 and above reads as loading, below it as finished.
    EXPECT_GE(bt.A_Pin[0]->Value, 2.5L);
    s.Stop();
    s.Start(); // Reset aborts the load and returns
    // Checked straight after Start, without a pass or a wait: the reset itself must have ended the
    // load.
    EXPECT_FALSE(e->Busy());
    s.Stop();
}

} // namespace
