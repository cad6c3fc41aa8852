/*
 * Shows the running server's panels and browsers in two lists and turns menu, tray and close
 * events into calls on the server. The lists are refilled whole, on signals from the server's
 * objects and on a timer. Closing runs through closeEvent, where two flags decide:
 * TerminateRequested separates ending the program from putting the window aside, and shutDown_
 * marks a server already stopped. The settings and the user's ending pass CheckPasswort first,
 * while SessionEnds goes straight to the shutdown. Without a notification area tray_ is null, and
 * minimizing takes the place of hiding.
 */
#include "webserver/ui/tswebserverform.h"

#include "help/hilfefenster.h"

#include "base/translate.h"
#include "webserver/ui/uitext.h"
#include "webserver/httpinterface.h"
#include "webserver/settings.h"
#include "webserver/ui/configdlg.h"
#include "webserver/ui/infodlg.h"
#include "webserver/ui/passwortdlg.h"
#include "webserver/webserver.h"
#include "webserver/weblink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// The server is kept by reference and must outlive the window. The two lists start without a
// parent and pass to the window through the layout of its central widget; the dialogs are its
// children and are reused for each showing.
TTSWebServerForm::TTSWebServerForm(TWebServer& server, int language, QWidget* parent)
    : QMainWindow(parent)
    , lbTCPClients(new QListWidget)
    , lbHTTPRequests(new QListWidget)
    , ConfigDlg(new TConfigDlg(this))
    , PasswortDlg(new TPasswortDlg(this))
    , server_(server)
    , language_(language)
    , recent_(std::make_unique<TRecentClients>())
    , timer1_(new QTimer(this))
{
    setWindowTitle(server.Settings.ServerName);
    // Qt's own texts (the buttons of message boxes) in the same language, where Qt has them.
    QtTexteLaden(uint8_t(std::clamp(language, 0, 2)));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    auto caption = [language](const char* de, const char* en, const char* fr) { return UiText(language, de, en, fr); };

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    auto* appLabel = new QLabel(caption("Verbundene Anwendungen:", "Connected applications:", "Applications connectées :"));
    auto* httpLabel = new QLabel(caption("Letzte HTTP-Anforderungen:", "Recent HTTP requests:", "Requêtes HTTP récentes :"));
    // No member keeps the two labels, so the object names are the way to find them from outside.
    appLabel->setObjectName(QStringLiteral("AppLabel"));
    httpLabel->setObjectName(QStringLiteral("HTTPLabel"));
    column->addWidget(appLabel);
    column->addWidget(lbTCPClients);
    column->addWidget(httpLabel);
    column->addWidget(lbHTTPRequests);
    // Display only: nothing in them can be chosen.
    lbTCPClients->setSelectionMode(QAbstractItemView::NoSelection);
    lbHTTPRequests->setSelectionMode(QAbstractItemView::NoSelection);
    lbTCPClients->setFocusPolicy(Qt::NoFocus);
    lbHTTPRequests->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(central);
    resize(310, 207);

    QMenu* serverMenu = menuBar()->addMenu(QStringLiteral("&Server"));
    Einstellungen1 = serverMenu->addAction(caption("Ein&stellungen...", "&Settings...", "&Paramètres..."), this, &TTSWebServerForm::Einstellungen1Click);
    Einstellungen1->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    serverMenu->addSeparator();
    QAction* test = serverMenu->addAction(QStringLiteral("&Test..."), this, &TTSWebServerForm::TestClick);
    test->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    serverMenu->addAction(caption("Bro&wse...", "Bro&wse...", "&Naviguer..."), this, &TTSWebServerForm::Browse)->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    serverMenu->addAction(caption("&Root...", "&Root...", "&Racine..."), this,
                          [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(server_.WebRootPath)); });
    serverMenu->addSeparator();
    Beenden1 = serverMenu->addAction(caption("&Beenden", "T&erminate!", "&Quitter"), this, &TTSWebServerForm::Beenden1Click);

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&?"));
    helpMenu->addAction(caption("&Hilfethemen...", "&Contents...", "&Sommaire..."), this, [this] { Hilfe(); })
        ->setShortcut(QKeySequence(QStringLiteral("F1")));
    helpMenu->addSeparator();
    helpMenu->addAction(QStringLiteral("&Info..."), this, [this] {
        TInfoDlg info(GetProgramFolder(), false, this);
        info.exec();
    })->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));

    if (TWebLinkServer* link = server.WebLink()) {
        // Panels connect from the moment the web link listens, before this window exists: the
        // list is read whole, now and at each change.
        connect(link, &TWebLinkServer::ApplicationsChanged, this, &TTSWebServerForm::showApplications);
        // Filled after connecting, so no change is lost in between; at worst the list is read
        // twice. The web link emits the signal on its own thread, and Qt queues it to this one.
        showApplications();
    }
    if (THttpInterface* pages = server.Pages()) {
        pages->SetLanguage(language);
        // With the window as context object the lambda runs in the window's thread, and the
        // connection ends with the window.
        connect(pages, &THttpInterface::BrowserSeen, this, [this](const QString& address) {
            recent_->Add(address);
            showRecent();
        });
    }
    connect(timer1_, &QTimer::timeout, this, [this] {
        recent_->RemoveOldest();
        showRecent();
    });
    // The timer repeats and is not restarted by a new entry, so removals come at a fixed pace
    // rather than a set time after each arrival.
    timer1_->start(TRecentClients::ExpiryMs);

    // Decided once: if there is no notification area now, tray_ stays null for the life of the
    // window, and the other methods test the pointer instead of asking again.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(windowIcon(), this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            if (why != QSystemTrayIcon::Trigger)
                return;
            // A plain show() would bring back a window that was minimized before it was hidden
            // still minimized. The icon goes last, as it stands for the hidden window.
            showNormal();
            raise();
            activateWindow();
            RemoveTrayIcon();
        });
    }
}

TTSWebServerForm::~TTSWebServerForm() = default;

// When a panel leaves, the web link empties its list and adds the remaining panels again as each
// answers a new handshake. The display can therefore be short for a moment before it is complete
// again.
void TTSWebServerForm::showApplications()
{
    lbTCPClients->clear();
    if (TWebLinkServer* link = server_.WebLink())
        lbTCPClients->addItems(link->Applications());
}

void TTSWebServerForm::showRecent()
{
    lbHTTPRequests->clear();
    lbHTTPRequests->addItems(recent_->Entries());
}

void TTSWebServerForm::Browse()
{
    // The port the server really uses, not Settings.HTTPPort, which may already hold the value for
    // the next start.
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.HttpPort())));
}

void TTSWebServerForm::TestClick()
{
    // The home page in the browser and the example program beside the server; what is not
    // there is said, rather than nothing happening.
    const auto text = [this](const char* de, const char* en, const char* fr) { return UiText(language_, de, en, fr); };
    // Failures are collected into one message, so a missing browser does not keep the example
    // program from being tried.
    QStringList fehlt;
    const QString adresse = QStringLiteral("http://127.0.0.1:%1/").arg(server_.HttpPort());
    if (!QDesktopServices::openUrl(QUrl(adresse)))
        fehlt << text("Kein Browser öffnet die Adresse %1.", "No browser opens the address %1.", "Aucun navigateur n'ouvre l'adresse %1.").arg(adresse);
    // Appended without a separator, so GetProgramFolder must return a path that ends in one. The
    // program is started detached, with its own folder as working directory.
    const QString example = GetProgramFolder() + QStringLiteral("VirIdireDemo/compilation_viridire/VirIdire");
    if (!QFileInfo(example).isExecutable())
        fehlt << text("Das Beispielprogramm fehlt: %1", "The example program is missing: %1", "Le programme d'exemple manque : %1").arg(QDir::toNativeSeparators(example));
    else if (!QProcess::startDetached(example, {}, QFileInfo(example).absolutePath()))
        fehlt << text("Das Beispielprogramm startet nicht: %1", "The example program does not start: %1",
                          "Le programme d'exemple ne démarre pas : %1")
                     .arg(QDir::toNativeSeparators(example));
    if (!fehlt.isEmpty())
        QMessageBox::information(this, windowTitle(), fehlt.join(QLatin1Char('\n')));
}

void TTSWebServerForm::AddTrayIcon()
{
    if (!tray_)
        return;
    tray_->setToolTip(windowTitle().left(127));
    tray_->show();
}

void TTSWebServerForm::RemoveTrayIcon()
{
    if (tray_)
        tray_->hide();
}

// Also false when there is no tray at all, which lets ShowAtStart test both cases with one call.
bool TTSWebServerForm::TrayIconShown() const { return tray_ && tray_->isVisible(); }

// True at once when protection is off. There is one attempt per call: cancelling returns false
// silently, wrong credentials return false after a message, and the user has to choose the command
// again.
bool TTSWebServerForm::CheckPasswort()
{
    const TServerSettings& s = server_.Settings;
    if (!s.PasswordProtection)
        return true;
    PasswortDlg->Prepare(language_);
    if (PasswortDlg->exec() != QDialog::Accepted)
        return false;
    // The user name ignores case, the password does not.
    if (PasswortDlg->edUserName->text().compare(s.UserName, Qt::CaseInsensitive) == 0
        && PasswordMatches(s, PasswortDlg->edPassword->text()))
        return true;
    ShowBadPassword(language_);
    return false;
}

void TTSWebServerForm::Beenden1Click()
{
    // Only the wish is recorded here; closeEvent asks for the password and shuts down. The flag
    // survives a refused password, so closing the window later asks again instead of hiding it.
    TerminateRequested = true;
    close();
}

void TTSWebServerForm::Einstellungen1Click()
{
    if (!CheckPasswort())
        return;
    ConfigDlg->Prepare(server_.Settings, language_);
    if (ConfigDlg->exec() != QDialog::Accepted)
        return;
    TServerSettings& s = server_.Settings;
    // Must be read before TakeOver, which overwrites the live settings through the reference.
    const int portVorher = s.HTTPPort;
    ConfigDlg->TakeOver(s);
    setWindowTitle(s.ServerName);
    if (tray_)
        tray_->setToolTip(s.ServerName.left(127));
    // TakeOver changes only the server's settings object, so the page interface has to be told
    // separately.
    if (THttpInterface* pages = server_.Pages())
        pages->SetSettings(s);
    QString error;
    // The new values are already in force by now. A failed save gives a warning, undoes nothing,
    // and the port question below can still follow.
    if (!SaveSettings(s, GetDataFolder(), &error))
        QMessageBox::warning(this, windowTitle(), error);

    // Only a port setting changed here asks: a server started on another port (`--http-port`)
    // keeps it until the next start whatever else the dialog changed.
    if (s.HTTPPort == portVorher || s.HTTPPort == server_.HttpPort())
        return;
    // Reached, for example, when 80 was changed to 8080 while the server listens on 80. Had it
    // been listening on 8080 already, a restart would change nothing and the method would have
    // returned above.
    const auto answer = QMessageBox::question(
        this, UiText(language_, "HTTP-Port", "HTTP port", "Port HTTP"),
        UiText(language_, "Neue Porteinstellung erfordert Neustart des Servers. Server jetzt beenden?",
                   "New port setting requires server restart. Terminate server now?",
                   "Le nouveau port exige un redémarrage du serveur. Arrêter le serveur maintenant ?"),
        QMessageBox::Yes | QMessageBox::No);
    // Goes the ordinary way through closeEvent, so with protection on the password is asked for a
    // second time and the end can still be cancelled there.
    if (answer != QMessageBox::No)
        Beenden1Click();
}

void TTSWebServerForm::ShutDownServer()
{
    if (shutDown_)
        return;
    // Set before the work starts, so a further call returns at once and closeEvent lets the window
    // close from here on.
    shutDown_ = true;
    timer1_->stop();
    server_.ShutDown(1000);
    RemoveTrayIcon();
}

void TTSWebServerForm::ShowAtStart()
{
    if (!server_.Settings.StartMinimized) {
        show();
        return;
    }
    // Does nothing without a tray. The check afterwards makes sure the window stays unseen only
    // when an icon is there to bring it back.
    AddTrayIcon();
    if (!TrayIconShown())
        showMinimized();
}

void TTSWebServerForm::SessionEnds()
{
    // Has to precede quit(), which asks open windows to close: with shutDown_ set, closeEvent
    // accepts instead of hiding the window.
    ShutDownServer();
    QCoreApplication::quit();
}

void TTSWebServerForm::closeEvent(QCloseEvent* event)
{
    // Without "Beenden" the window only goes aside; once the server has shut down (a signal, the
    // session's end) nothing may hold the program's end.
    if (shutDown_) {
        event->accept();
        return;
    }
    if (!TerminateRequested) {
        event->ignore();
        // Without a notification area the window is only minimized, so it can still be found.
        if (tray_) {
            hide();
            AddTrayIcon();
        } else {
            showMinimized();
        }
        return;
    }
    // A refused or cancelled password leaves the window open and the server running.
    if (!CheckPasswort()) {
        event->ignore();
        return;
    }
    // Shutting down first sets shutDown_, so a close event caused by quit() is accepted without
    // asking for the password again.
    ShutDownServer();
    event->accept();
    QCoreApplication::quit();
}

void TTSWebServerForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // State changes also come for maximizing and restoring, hence the test for minimized. Without
    // a tray the window stays an ordinary minimized one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_) {
        // Hiding inside the state change confuses some window managers; a turn later is safe.
        QTimer::singleShot(0, this, [this] {
            hide();
            AddTrayIcon();
        });
    }
}

void TTSWebServerForm::Hilfe()
{
    // The page is looked for in the help folder of the window's language; when Zeige returns
    // false, the message names this full path.
    const QString seite = QDir(HilfeOrdner(GetProgramFolder(), language_)).filePath(QStringLiteral("webserver.html"));
    THilfeFenster::Instanz().SetzeSprache(language_);
    if (!THilfeFenster::Instanz().Zeige(seite))
        QMessageBox::warning(this, windowTitle(),
                             UiText(language_, "Die Hilfedatei fehlt:\n%1", "The help file is missing:\n%1",
                                        "Le fichier d'aide manque :\n%1")
                                 .arg(QDir::toNativeSeparators(seite)));
}
