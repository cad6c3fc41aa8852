/*
 * Drives a Qt WebEngine view on behalf of a browser element. The factory at the end creates the
 * engine, which creates a view inside the element's widget and a page inside the view. A
 * navigation goes through the page to the engine's Erlaubt callback, and frame requests then pass
 * the interceptor of the profile that all pages share. The page's load, address and title signals
 * come back as the busy flag and the Geaendert callback. A window opened by a script lives just
 * long enough to hand its address to the main page.
 */
#include "panel/webmedia/motoren.h"

#include "base/translate.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

bool webmotorHttp(const QUrl& u)
{
    const QString s = u.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

// Second line behind the navigation check: frames are only loaded from http, https and the
// program's own pages, whatever asked for them.
class WebmotorWaechter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const auto art = info.resourceType();
        // Images, scripts, style sheets and other parts of a page pass unchecked; the test below
        // is for documents shown in a main frame or subframe.
        if (art != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
            art != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
            return;
        const QUrl u = info.requestUrl();
        // A file: address in an iframe is blocked here, while a qrc: page goes through.
        if (!webmotorHttp(u) && u.scheme() != QLatin1String("qrc") && u.scheme() != QLatin1String("data"))
            info.block(true);
    }
};

// One profile for every browser element: nothing kept on disk, no downloads.
QWebEngineProfile* webmotorProfil()
{
    // A guarded pointer, because the application object owns the profile: once that is destroyed
    // the pointer reads null instead of dangling.
    static QPointer<QWebEngineProfile> profil;
    if (!profil) {
        // A profile has to outlive its pages. As a child of the application object it does not
        // depend on the life of a single browser element.
        profil = new QWebEngineProfile(QCoreApplication::instance()); // off the record
        profil->setUrlRequestInterceptor(new WebmotorWaechter(profil));
        QObject::connect(profil, &QWebEngineProfile::downloadRequested, profil,
                         [](QWebEngineDownloadRequest* d) { d->cancel(); });
        // Settings of the profile are the defaults of each page created with it, so the pages need
        // none of their own.
        profil->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        profil->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }
    return profil;
}

class TWebEngineMotor;

// The page asks the element before it follows any navigation; windows a script opens become
// navigations of this page.
class WebmotorSeite final : public QWebEnginePage {
public:
    WebmotorSeite(TWebEngineMotor& m, QObject* parent) : QWebEnginePage(webmotorProfil(), parent), fMotor(m) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // A plain reference is enough: the page is a child of the view, and the engine deletes the
    // view in its destructor, so the page never outlives the engine.
    TWebEngineMotor& fMotor;
};

// A window opened by a script: its first navigation is handed to the main page, then it goes.
class WebmotorFenster final : public QWebEnginePage {
public:
    explicit WebmotorFenster(QWebEnginePage& Haupt) : QWebEnginePage(webmotorProfil(), &Haupt), fHaupt(&Haupt) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // A script often opens an empty window first; about:blank must not replace what the main
        // page shows.
        if (fHaupt && url.isValid() && url != QUrl(QStringLiteral("about:blank")))
            fHaupt->load(url); // checked again by the main page
        // This runs inside a call on the object itself, so it can't be deleted directly; the event
        // loop does it afterwards. Returning false keeps the window from loading anything.
        deleteLater();
        return false;
    }

private:
    QPointer<QWebEnginePage> fHaupt;
};

class WebmotorAnsicht final : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QMenu* menu = createStandardContextMenu();
        // The address of the page, not of a link under the mouse. The action keeps its own copy,
        // so a navigation while the menu is open does not change what is opened.
        const QUrl adresse = url();
        if (webmotorHttp(adresse)) {
            menu->addSeparator();
            menu->addAction(SprachText("Im Browser des Desktops öffnen", "Open in the desktop's browser",
                                       "Ouvrir dans le navigateur du bureau"),
                            [adresse] { QDesktopServices::openUrl(adresse); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // popup() returns at once and leaves the event loop running, so the menu must delete
        // itself when it closes.
        menu->popup(e->globalPos());
    }
};

class TWebEngineMotor final : public TBrowserMotor {
public:
    // The view has two possible ends: with the element's widget, its parent, or with this engine.
    // The QPointer turns null in the first case, and the delete in the destructor then does
    // nothing.
    explicit TWebEngineMotor(QWidget* Element) : fAnsicht(new WebmotorAnsicht(Element))
    {
        auto* seite = new WebmotorSeite(*this, fAnsicht.data());
        fAnsicht->setPage(seite);
        // Silent: no dialogs of its own. A bad certificate is never accepted: the error page shows.
        QObject::connect(seite, &QWebEnginePage::certificateError, seite,
                         [](const QWebEngineCertificateError& f) {
                             // rejectCertificate() is not const and the signal hands over a const
                             // reference, hence the copy; both stand for the same pending
                             // decision.
                             QWebEngineCertificateError fehler(f);
                             fehler.rejectCertificate();
                         });
        QObject::connect(seite, &QWebEnginePage::loadStarted, seite, [this] { setzeBusy(true); });
        QObject::connect(seite, &QWebEnginePage::loadFinished, seite, [this](bool) { setzeBusy(false); });
        QObject::connect(seite, &QWebEnginePage::urlChanged, seite, [this] { melden(); });
        QObject::connect(seite, &QWebEnginePage::titleChanged, seite, [this] { melden(); });
    }
    ~TWebEngineMotor() override { delete fAnsicht.data(); }

    // Without an Erlaubt callback every address is accepted.
    bool pruefen(const QUrl& u) const { return !Erlaubt || Erlaubt(u); }

    QWidget* Widget() override { return fAnsicht.data(); }
    void Navigate(const QUrl& Adresse) override
    {
        // Set before the load begins, so that Busy() is already true when this returns and not
        // only after loadStarted arrives.
        setzeBusy(true);
        fAnsicht->load(Adresse);
    }
    void Refresh() override
    {
        setzeBusy(true);
        fAnsicht->reload();
    }
    void GoForward() override
    {
        // With no entry to go to, no load would start and no loadFinished would clear the busy
        // flag again.
        if (fAnsicht->history()->canGoForward()) {
            setzeBusy(true);
            fAnsicht->forward();
        }
    }
    void GoBack() override
    {
        if (fAnsicht->history()->canGoBack()) {
            setzeBusy(true);
            fAnsicht->back();
        }
    }
    void Stop() override
    {
        fAnsicht->stop();
        // Does not wait for loadFinished; if that follows, setzeBusy() finds the flag unchanged
        // and reports nothing.
        setzeBusy(false);
    }
    bool Busy() const override { return fBusy; }
    QUrl LocationURL() const override { return fAnsicht->url(); }
    QString LocationName() const override
    {
        // The engine puts the address in place of a missing title; that is no title.
        const QString t = fAnsicht->title();
        const QUrl u = fAnsicht->url();
        const QString ohneSchema = u.toString(QUrl::RemoveScheme).mid(2);
        if (t == u.toString() || t == ohneSchema || t == u.toDisplayString())
            return QString();
        return t;
    }

private:
    void setzeBusy(bool b)
    {
        // Navigate() and the loadStarted that follows both set the flag; the element hears of it
        // once.
        if (fBusy == b)
            return;
        fBusy = b;
        melden();
    }
    void melden()
    {
        if (Geaendert)
            Geaendert();
    }

    QPointer<WebmotorAnsicht> fAnsicht;
    bool fBusy = false;
};

// Defined after the engine class because it calls pruefen(). Subframes are asked about as well,
// since isMainFrame plays no part in the verdict, and addresses passed on by a script's window
// arrive here through load().
bool WebmotorSeite::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!fMotor.pruefen(url))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

// The new page is a child of the main page, so one that never navigates still goes away with it.
QWebEnginePage* WebmotorSeite::createWindow(WebWindowType) { return new WebmotorFenster(*this); }

} // namespace

std::unique_ptr<TBrowserMotor> NeuerWebEngineMotor(QWidget* Element) { return std::make_unique<TWebEngineMotor>(Element); }
