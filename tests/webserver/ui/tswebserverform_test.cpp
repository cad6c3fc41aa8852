/*
 * Drives the server's main window against a real TWebServer: closing and terminating, the password
 * check, the settings dialog, the lists of panels and browsers, and the texts in three languages.
 * Most tests call Open, which starts the server, finds a free HTTP port and builds the window.
 * Dialogs are answered by handlers armed with WhenModal, and these must be in place before the
 * call that brings the dialog up, because that call returns only after the dialog is closed. Some
 * tests build their own servers and leave the fixture's one unstarted, since a second server
 * refuses to start beside a running one.
 */
#include "webserver/ui/tswebserverform.h"

#include "base/netz/netzfehler.h"
#include "base/translate.h"
#include "platform/peercheck.h"
#include "platform/webserverfolder.h"
#include "tests/support/qtprint.h"
#include "tests/support/whenmodal.h"
#include "tests/webserver/testpanel.h"
#include "webserver/httpinterface.h"
#include "webserver/settings.h"
#include "webserver/ui/configdlg.h"
#include "webserver/ui/passwortdlg.h"
#include "webserver/weblink.h"
#include "webserver/webserver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <tuple>

namespace {

// The entries in the order shown, so that comparisons check order as well as content.
QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The server on a port the settings dialog can show (it offers 1 to 30000) and its window.
class FormTest : public ::testing::Test {
protected:
    void Open(const TServerSettings& settings, int language = 0, bool showNow = true)
    {
        QString error;
        ASSERT_TRUE(server.Start(0, &error)) << error.toStdString();
        server.Settings = settings;
        // Begins at a port derived from the process id, so that test processes running side by
        // side rarely try the same one: id 12345 gives 20000 + 345 * 9 = 23105. The highest start
        // is 28991. Busy ports are skipped one by one, and the loop ends as soon as the server
        // reports a port. The port found replaces the one in the settings passed in.
        for (quint16 p = quint16(20000 + (::getpid() % 1000) * 9); !server.HttpPort() && p < 30000; ++p)
            if (server.StartHttp(QHostAddress::LocalHost, p))
                server.Settings.HTTPPort = p;
        ASSERT_NE(server.HttpPort(), 0);
        form = std::make_unique<TTSWebServerForm>(server, language);
        if (showNow)
            form->show();
    }

    // Settings that ask for user "Admin" with password "Geheim"; tests that must see a password
    // prompt, or see none, open the window with these.
    static TServerSettings Protected()
    {
        TServerSettings s;
        s.PasswordProtection = true;
        s.UserName = QStringLiteral("Admin");
        SetPassword(s, QStringLiteral("Geheim"));
        return s;
    }

    // Answers the password dialog; a refused answer brings the message box, which is closed.
    static void AnswerPassword(const QString& user, const QString& password, bool refused)
    {
        // Captures by value: this function returns before the dialog appears, and the arguments
        // may be temporaries of the caller. The handler for the message box is armed inside the
        // first one, just before accept, because the box comes up while accept is running.
        WhenModal<TPasswortDlg>([=](TPasswortDlg* d) {
            d->edUserName->setText(user);
            d->edPassword->setText(password);
            if (refused)
                WhenModal<QMessageBox>([](QMessageBox* box) { box->reject(); });
            d->accept();
        });
    }

    TWebServer server;
    std::unique_ptr<TTSWebServerForm> form; // declared last: goes before the server
};

// Without the example program (and, offscreen, without a browser) "Test..." says what is missing.
TEST_F(FormTest, TestSaysWhatIsMissing)
{
    Open(TServerSettings(), 0);
    for (int language : {0, 1}) {
        // The window takes its language when it is built, so each language needs a new one.
        form = std::make_unique<TTSWebServerForm>(server, language);
        QString text;
        WhenModal<QMessageBox>([&text](QMessageBox* box) {
            text = box->text();
            box->accept();
        });
        // The handler has filled text by the time this returns. One box reports both problems, the
        // address no browser opens and the missing program with its path.
        form->TestClick();
        const QString adresse = QStringLiteral("http://127.0.0.1:%1/").arg(server.HttpPort());
        if (language == 0) {
            EXPECT_TRUE(text.contains(QStringLiteral("Kein Browser öffnet die Adresse ") + adresse)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Das Beispielprogramm fehlt: "))) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("No browser opens the address ") + adresse)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("The example program is missing: "))) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QStringLiteral("VirIdireDemo/compilation_viridire/VirIdire"))) << text.toStdString();
    }
}

// A cancelled password stops the shutdown but not the wish for it: TerminateRequested stays set
// while the server goes on serving and the window stays open.
TEST_F(FormTest, TerminateWithCancelledPasswordKeepsServingAndAsksAgain)
{
    Open(Protected());
    WhenModal<TPasswortDlg>([](TPasswortDlg* d) { d->reject(); });
    form->Beenden1->trigger();
    EXPECT_TRUE(form->TerminateRequested);
    EXPECT_NE(server.HttpPort(), 0);
    EXPECT_TRUE(form->isVisible());

    // The request stays: the close box now asks for the password instead of hiding the window.
    QFile temp(server.WebRootPath + QStringLiteral("TempFiles/n.jpg"));
    // A leftover in the temporary folder, to show below that a real stop clears it away.
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.close();
    // The user name is given in lower case on purpose; it has to pass all the same.
    AnswerPassword(QStringLiteral("admin"), QStringLiteral("Geheim"), false);
    form->close();
    EXPECT_EQ(server.HttpPort(), 0);
    EXPECT_FALSE(QFile::exists(temp.fileName()));
}

TEST_F(FormTest, CloseBoxWithoutTerminateKeepsServing)
{
    Open(Protected());
    form->close(); // no password asked: the window only goes aside
    EXPECT_NE(server.HttpPort(), 0);
    EXPECT_FALSE(form->TerminateRequested);
    // Where the window goes depends on the desktop: hidden if there is a tray icon to bring it
    // back, otherwise minimized.
    EXPECT_TRUE(form->TrayIconShown() ? form->isHidden() : form->isMinimized());
}

TEST_F(FormTest, FirstShowingIsTheWindowUnlessStartMinimized)
{
    // Opened without showing, so that ShowAtStart alone decides how the window first appears.
    Open(TServerSettings{}, 0, false);
    form->ShowAtStart();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(form->TrayIconShown());
}

// Either way the server has to keep serving; which branch runs depends on whether the desktop
// offers a notification area.
TEST_F(FormTest, StartMinimizedGoesToTheTrayOrAMinimizedWindow)
{
    TServerSettings settings;
    settings.StartMinimized = true;
    Open(settings, 0, false);
    form->ShowAtStart();
    if (form->TrayIconShown()) {
        EXPECT_FALSE(form->isVisible());
    } else {
        // No notification area (as offscreen): a minimized window the user can still find.
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->isMinimized());
    }
    EXPECT_NE(server.HttpPort(), 0);
}

TEST_F(FormTest, SessionEndStopsWithoutAskingForThePassword)
{
    Open(Protected());
    QFile temp(server.WebRootPath + QStringLiteral("TempFiles/n.jpg"));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.close();

    // Any dialog would block the desktop's logout: none may come up.
    bool asked = false;
    // SessionEnds is called directly, so this timer can fire only if a dialog inside it runs an
    // event loop. It then notes the dialog and closes it; otherwise the test would hang instead of
    // failing.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            asked = true;
            w->close();
        }
    });
    watch.start(5);
    form->SessionEnds();
    watch.stop();

    EXPECT_FALSE(asked);
    EXPECT_EQ(server.HttpPort(), 0);
    EXPECT_FALSE(QFile::exists(temp.fileName()));
}

// "ADMIN" passes for "Admin", but "GEHEIM" does not pass for "Geheim". An empty password and an
// unknown user are refused too, each with a message box that has to be closed before CheckPasswort
// returns.
TEST_F(FormTest, PasswordCheckIgnoresCaseOfTheUserNameOnly)
{
    Open(Protected());
    struct Case {
        const char* user;
        const char* password;
        bool passes;
    };
    for (const Case& c : {Case{"Admin", "Geheim", true}, Case{"ADMIN", "Geheim", true}, Case{"Admin", "GEHEIM", false},
                          Case{"Admin", "", false}, Case{"Gast", "Geheim", false}}) {
        AnswerPassword(QString::fromUtf8(c.user), QString::fromUtf8(c.password), !c.passes);
        EXPECT_EQ(form->CheckPasswort(), c.passes) << c.user << " / " << c.password;
    }
}

// Saving and restarting are separate steps: answering No keeps the server on its old port and
// requests no termination, yet the new port is already in the settings file.
TEST_F(FormTest, PortChangeAsksForRestartAndNoKeepsServing)
{
    Open(TServerSettings());
    const quint16 running = server.HttpPort();
    bool asked = false;
    WhenModal<TConfigDlg>([&](TConfigDlg* d) {
        EXPECT_EQ(d->sePort->value(), running);
        // Open stays below 30000, so one more still fits the range of the spin box.
        d->sePort->setValue(running + 1);
        // Armed before accept because the question about the restart follows once the settings
        // dialog has been accepted.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("HTTP-Port"));
            box->button(QMessageBox::No)->click();
        });
        d->accept();
    });
    form->Einstellungen1->trigger();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(form->TerminateRequested);
    EXPECT_EQ(server.HttpPort(), running);
    EXPECT_EQ(LoadSettings(GetDataFolder()).HTTPPort, running + 1); // taken at the next start
}

// Started on a port of its own (`--http-port`), the server differs from its setting: a change of
// anything else asks for no restart.
TEST_F(FormTest, APortGivenAtTheStartIsNoChangeOfTheSetting)
{
    Open(TServerSettings());
    // Open entered the port it found as the setting; this makes the two differ, as they do after a
    // start with a port of its own.
    server.Settings.HTTPPort = 80;
    bool asked = false;
    QTimer wache;
    // No box is expected here, so the timer looks for one instead of waiting for it. Should one
    // come, it is answered with No, and the test fails instead of blocking.
    QObject::connect(&wache, &QTimer::timeout, [&] {
        if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            box->button(QMessageBox::No)->click();
        }
    });
    wache.start(5);
    WhenModal<TConfigDlg>([](TConfigDlg* d) {
        d->edName->setText(QStringLiteral("Halle 4"));
        d->accept();
    });
    form->Einstellungen1->trigger();
    wache.stop();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(form->TerminateRequested);
    // The setting stays 80 even though the server listens elsewhere: saving must not put the
    // running port in its place.
    EXPECT_EQ(LoadSettings(GetDataFolder()).HTTPPort, 80);
}

// A new name takes effect at once, in the title and in the file; unlike the port, it needs no
// restart.
TEST_F(FormTest, NameChangeSavesAndRenamesWithoutRestart)
{
    Open(TServerSettings());
    WhenModal<TConfigDlg>([](TConfigDlg* d) {
        d->edName->setText(QStringLiteral("Halle 3"));
        d->accept();
    });
    form->Einstellungen1->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Halle 3"));
    EXPECT_EQ(LoadSettings(GetDataFolder()).ServerName, QStringLiteral("Halle 3"));
    EXPECT_FALSE(form->TerminateRequested);
}

TEST_F(FormTest, ListsConnectedPanelsAndRecentBrowsers)
{
    Open(TServerSettings());
    QString error;
    // Read only after Open, because the panel has to present the token of the server that is now
    // running.
    const QByteArray token =
        platform::readPeerToken(platform::peerTokenPath(platform::webServerServiceName()), &error);
    ASSERT_FALSE(token.isEmpty()) << error.toStdString();
    TestPanel panel;
    ASSERT_TRUE(panel.Connect(server.WebLink()->Port(), token));
    ASSERT_EQ(panel.Message(), QByteArray("Name?"));
    // The angle brackets check that a name is listed as plain text and not taken for markup.
    panel.AnswerHandshake("Anlage <1>", 0);
    // The entry arrives through the event loop, so the test keeps that running until the list has
    // one line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->lbTCPClients->count() == 1; }, TestPanel::WaitMs));
    EXPECT_EQ(items(form->lbTCPClients), QStringList{QStringLiteral("Anlage <1>")});

    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"})
        emit server.Pages()->BrowserSeen(QString::fromLatin1(address));
    EXPECT_EQ(items(form->lbHTTPRequests), (QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3"),
                                                        QStringLiteral("10.0.0.4"), QStringLiteral("10.0.0.5")}));

    // At the end the panel hears of it before the servers stop.
    form->ShutDownServer();
    // Message skips the empty keep-alive lines that may lie before the farewell.
    EXPECT_EQ(panel.Message(), QByteArray("ShutDown!"));
}

// Started by a main program, the server has its first panel before its window exists.
TEST_F(FormTest, APanelConnectedBeforeTheWindowIsListed)
{
    QString error;
    ASSERT_TRUE(server.Start(0, &error)) << error.toStdString();
    const QByteArray token = platform::readPeerToken(platform::peerTokenPath(platform::webServerServiceName()), &error);
    TestPanel panel;
    // The panel offers number 0 and is given 1, the first number the server hands out here.
    ASSERT_EQ(panel.Join(server.WebLink()->Port(), token, "Anlage früh", 0), 1);
    // The handshake can be over before the server counts the panel, so wait for that; the window
    // built next must find the panel already there instead of being told of it later.
    QTest::qWaitFor([&] { return server.WebLink()->PanelCount() == 1; }, TestPanel::WaitMs);
    form = std::make_unique<TTSWebServerForm>(server, 0);
    EXPECT_EQ(items(form->lbTCPClients), QStringList{QStringLiteral("Anlage früh")});
}

// The box for a wrong password, its text and Qt's own buttons, in the window's language.
TEST_F(FormTest, MessageBoxButtonsSpeakTheDialogsLanguage)
{
    TServerSettings settings = Protected();
    for (const auto& [language, ok, cancel, title] :
         {std::tuple{0, "OK", "Abbrechen", "Falsches Passwort!"}, std::tuple{1, "OK", "Cancel", "Bad password or user name!"},
          std::tuple{2, "OK", "Annuler", "Mot de passe ou nom d'utilisateur incorrect !"}}) {
        SCOPED_TRACE(language);
        // Server and window live for one round only. The server has to be gone before the next
        // round starts its own, and since it is declared before the window, it is destroyed after
        // it.
        TWebServer s;
        ASSERT_TRUE(s.Start(0));
        s.Settings = settings;
        TTSWebServerForm f(s, language);
        QStringList buttons;
        QString boxTitle;
        WhenModal<TPasswortDlg>([&](TPasswortDlg* d) {
            d->edUserName->setText(QStringLiteral("Admin"));
            d->edPassword->setText(QStringLiteral("falsch"));
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text().remove(QLatin1Char('&'));
                boxTitle = box->windowTitle();
                box->reject();
            });
            d->accept();
        });
        EXPECT_FALSE(f.CheckPasswort());
        // The order of the buttons depends on the platform's style. Sorted, the cancel word comes
        // before "OK" in all three languages, which is the order expected below.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QString::fromUtf8(cancel), QString::fromUtf8(ok)}));
        EXPECT_EQ(boxTitle, QString::fromUtf8(title));
    }
}

// The two labels are found by their object names, so renaming those in the window breaks this
// test. The title is the server's name and does not change with the language.
TEST_F(FormTest, CaptionsInGermanEnglishAndFrench)
{
    struct Case {
        int language;
        const char* apps;
        const char* requests;
        const char* settings;
        const char* terminate;
    };
    for (const Case& c : {Case{0, "Verbundene Anwendungen:", "Letzte HTTP-Anforderungen:", "Ein&stellungen...", "&Beenden"},
                          Case{1, "Connected applications:", "Recent HTTP requests:", "&Settings...", "T&erminate!"},
                          Case{2, "Applications connectées :", "Requêtes HTTP récentes :", "&Paramètres...", "&Quitter"}}) {
        TWebServer s;
        ASSERT_TRUE(s.Start(0));
        TTSWebServerForm f(s, c.language);
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("AppLabel"))->text(), QString::fromUtf8(c.apps));
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("HTTPLabel"))->text(), QString::fromUtf8(c.requests));
        EXPECT_EQ(f.Einstellungen1->text(), QString::fromUtf8(c.settings));
        EXPECT_EQ(f.Beenden1->text(), QString::fromUtf8(c.terminate));
        EXPECT_EQ(f.windowTitle(), s.Settings.ServerName);
    }
}

// The boxes the program shows before its window: the port it cannot open and another server
// already running, in the program's language.
TEST_F(FormTest, StartUpBoxesSpeakTheProgramsLanguage)
{
    // Occupies a port for the whole test, so that StartHttp is certain to fail on it.
    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    // The language is a global here, not an argument, so the former value is put back at the end
    // for the tests that follow.
    const uint8_t before = SprachIndex;
    for (const auto& [language, port, running] :
         {std::tuple{0, "Der HTTP-Server kann Port", "Der Server läuft bereits."},
          std::tuple{1, "The HTTP server cannot open port", "Server already running."},
          std::tuple{2, "Le serveur HTTP ne peut pas ouvrir le port", "Le serveur fonctionne déjà."}}) {
        SCOPED_TRACE(language);
        SprachIndex = uint8_t(language);
        TWebServer s;
        ASSERT_TRUE(s.Start(0));
        QString error;
        EXPECT_FALSE(s.StartHttp(QHostAddress::LocalHost, busy.serverPort(), &error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(port))) << error.toStdString();
        // The reason is fetched while the same language is set, so it has to match the one inside
        // the message.
        EXPECT_TRUE(error.contains(NetzFehlerGrund(QAbstractSocket::AddressInUseError))) << error.toStdString();
        // While s is running, a second server has to refuse to start; its error is the same text
        // that ServerAlreadyRunningText returns.
        TWebServer second;
        EXPECT_FALSE(second.Start(0, &error));
        EXPECT_EQ(error, QString::fromUtf8(running));
        EXPECT_EQ(ServerAlreadyRunningText(), QString::fromUtf8(running));
    }
    SprachIndex = before;
}

} // namespace
