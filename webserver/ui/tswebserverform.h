#pragma once
// The window of the web server program: the connected panels, the browsers seen lately, the menu,
// the tray icon it lives in, and the orderly end (password, "ShutDown!", files cleared).

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QSystemTrayIcon;
class QTimer;
class TConfigDlg;
class TPasswortDlg;
class TRecentClients;
class TWebServer;

class TTSWebServerForm : public QMainWindow {
    Q_OBJECT
public:
    // `server` is started already (web link; HTTP too unless its port failed).
    TTSWebServerForm(TWebServer& server, int language, QWidget* parent = nullptr);
    ~TTSWebServerForm() override;

    // The local home page in the desktop's browser.
    void Browse();
    // "Test...": the home page in the browser, then the example program; says what is missing.
    void TestClick();
    void Einstellungen1Click();
    // The server's page of the shipped help in the help window; a message naming the page when
    // the help is missing.
    void Hilfe();
    // Asks for the password (when protection is on), then shuts down and quits the application.
    void Beenden1Click();
    bool CheckPasswort();
    // "ShutDown!" to every panel, the grace time, servers off, panels' files deleted; once only.
    void ShutDownServer();
    // The first showing: minimized into the tray when the settings ask for it (an ordinary
    // minimized window where the desktop has no notification area), else the window.
    void ShowAtStart();
    // The desktop session ends, or a signal asks: the orderly end without a password, then the
    // application quits.
    void SessionEnds();
    void AddTrayIcon();
    void RemoveTrayIcon();
    bool TrayIconShown() const;

    bool TerminateRequested = false; // stays set once set
    QListWidget* lbTCPClients;
    QListWidget* lbHTTPRequests;
    TConfigDlg* ConfigDlg;
    TPasswortDlg* PasswortDlg;
    QAction* Einstellungen1;
    QAction* Beenden1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showApplications();
    void showRecent();

    TWebServer& server_;
    int language_;
    bool shutDown_ = false;
    std::unique_ptr<TRecentClients> recent_;
    QTimer* timer1_;
    QSystemTrayIcon* tray_ = nullptr; // none without a notification area
};
