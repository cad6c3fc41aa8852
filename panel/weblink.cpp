#include "panel/weblink.h"

#include "base/publics.h"
#include "panel/fpshared.h"
#include "panel/frontplatte.h"
#include "panel/webausgabe.h"
#include "platform/peercheck.h"
#include "platform/webserverfolder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QIcon>
#include <QImage>
#include <QLocalSocket>
#include <QPainter>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// A line longer than any the server sends (control names are at most a few thousand
// characters) ends the connection instead of growing the buffer.
constexpr qint64 webLinkMaxZeile = 64 * 1024;
// A server that does not take the connection yet (we just started it, or it is still ending and
// a new one must wait until it has gone) is tried again this long.
constexpr int webLinkStartFrist = 3000;

// "12", not "+12", " 12" or "12x".
bool webLinkZahl(const QString& s, int32_t& Wert)
{
    if (s.isEmpty() || !(s[0].isDigit() || (s[0] == QLatin1Char('-') && s.size() > 1)))
        return false;
    bool ok = false;
    const int32_t v = s.toInt(&ok);
    if (ok)
        Wert = v;
    return ok;
}

// A line of the protocol never holds a line break of its own.
QByteArray webLinkZeile(const QString& s)
{
    QByteArray z = s.toUtf8();
    z.replace('\r', ' ').replace('\n', ' ');
    return z + "\r\n";
}

} // namespace

// Whether the server of this user runs: it holds its instance socket.
bool webLinkServerLaeuft()
{
    return platform::instanceRunning(platform::instanceSocketPath(platform::webServerServiceName()));
}

TWebLink::TWebLink(TFrontplatte& Fenster)
    : QObject(&Fenster), fFenster(Fenster), fSocket(new QTcpSocket(this)), fStartWarten(new QTimer(this))
{
    connect(fSocket, &QTcpSocket::connected, this, &TWebLink::verbunden);
    connect(fSocket, &QTcpSocket::readyRead, this, &TWebLink::lesen);
    connect(fSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::ConnectionRefusedError || QDateTime::currentMSecsSinceEpoch() >= fStartFrist)
            return;
        serverStarten(); // the one that was ending may have gone meanwhile
        fStartWarten->start();
    });
    fStartWarten->setSingleShot(true);
    fStartWarten->setInterval(50);
    connect(fStartWarten, &QTimer::timeout, this, &TWebLink::verbindenJetzt);
}

TWebLink::~TWebLink() = default;

bool TWebLink::Verbunden() const
{
    return fSocket->state() == QAbstractSocket::ConnectedState && fStand != Stand::Pruefung;
}

void TWebLink::Verbinden()
{
    if (fSocket->state() != QAbstractSocket::UnconnectedState || fStartWarten->isActive())
        return;
    const bool startbar = !ServerProgramm.isEmpty() && QFileInfo(ServerProgramm).isExecutable();
    fStartFrist = startbar || webLinkServerLaeuft() ? QDateTime::currentMSecsSinceEpoch() + webLinkStartFrist : 0;
    serverStarten();
    verbindenJetzt();
}

// A server holds its instance socket from its start until it has ended: while one does, none is
// started beside it, and this link waits (bounded by fStartFrist) for it to take the connection or
// to go. One that was started a moment ago may not hold it yet: it is given time to come up.
void TWebLink::serverStarten()
{
    const qint64 jetzt = QDateTime::currentMSecsSinceEpoch();
    if ((fGestartetUm != 0 && jetzt - fGestartetUm < webLinkStartFrist) || ServerProgramm.isEmpty() ||
        !QFileInfo(ServerProgramm).isExecutable() || webLinkServerLaeuft())
        return;
    if (QProcess::startDetached(ServerProgramm, {QStringLiteral("--weblink-port"), QString::number(Port)}, {}, &GestarteterServer))
        fGestartetUm = jetzt;
}

void TWebLink::verbindenJetzt()
{
    abbrechen();
    fPruefung.reset();
    fStand = Stand::Pruefung;
    ++fVersuch;
    fSocket->connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
}

void TWebLink::Trennen()
{
    fStartWarten->stop();
    fStartFrist = 0;
    abbrechen();
}

void TWebLink::abbrechen()
{
    fSocket->abort();
    fStand = Stand::Pruefung;
}

void TWebLink::verbunden()
{
    fStartFrist = 0;
    // Read now, so the token of a server started a moment ago is found. Without one, nothing
    // this listener says will be answered.
    fPruefung = std::make_unique<platform::PeerCheck>(
        platform::PeerCheck::Role::Client,
        platform::readPeerToken(platform::peerTokenPath(platform::webServerServiceName())));
    // Said at once: a busy server then waits for this panel's proof as for a holder of the token,
    // not as for a stranger.
    const QByteArray ankuendigung = fPruefung->announceLine();
    if (!ankuendigung.isEmpty())
        fSocket->write(ankuendigung + "\r\n");
    // A listener that never proves itself is not kept waiting on.
    QTimer::singleShot(platform::PeerCheck::TimeoutMs, this, [this, versuch = fVersuch] {
        if (versuch == fVersuch && fStand == Stand::Pruefung && fSocket->state() == QAbstractSocket::ConnectedState)
            Trennen();
    });
}

void TWebLink::lesen()
{
    while (fSocket->state() == QAbstractSocket::ConnectedState) {
        if (!fSocket->canReadLine()) {
            if (fSocket->bytesAvailable() > webLinkMaxZeile)
                Trennen();
            return;
        }
        // A line is already whole in the socket's buffer: it is taken at its own length (a
        // bounded read would reserve the whole bound for every short line).
        QByteArray z = fSocket->readLine();
        if (!z.endsWith('\n') || z.size() > webLinkMaxZeile + 2) {
            Trennen();
            return;
        }
        z.chop(1);
        if (z.endsWith('\r'))
            z.chop(1);
        zeile(z);
    }
}

void TWebLink::zeile(const QByteArray& z)
{
    const QString s = QString::fromUtf8(z);
    switch (fStand) {
    case Stand::Pruefung: {
        if (!fPruefung || z.size() > platform::PeerCheck::MaxLineLength) {
            Trennen();
            return;
        }
        const QByteArray antwort = fPruefung->take(z);
        if (!antwort.isEmpty())
            fSocket->write(antwort + "\r\n");
        if (fPruefung->state() == platform::PeerCheck::State::Failed)
            Trennen();
        else if (fPruefung->state() == platform::PeerCheck::State::Passed)
            fStand = Stand::Bereit;
        return;
    }
    case Stand::Bereit:
        if (!s.isEmpty())
            befehl(s);
        return;
    case Stand::Wurzel: {
        // Pictures go only where this program computes the web root; a server that names
        // another folder is not ours to write for.
        QString wurzel = s;
        if (!wurzel.endsWith(QLatin1Char('/')))
            wurzel += QLatin1Char('/');
        if (QDir::cleanPath(wurzel) != QDir::cleanPath(WebRootOrdner())) {
            qWarning("web link: the server's web root %s is not %s; link refused", qUtf8Printable(s),
                     qUtf8Printable(WebRootOrdner()));
            WebServerPfad.clear();
            Trennen();
            return;
        }
        WebServerPfad = WebRootOrdner();
        senden({fFenster.windowTitle(), QString::number(WebClientNr)});
        fStand = Stand::Nummer;
        return;
    }
    case Stand::Nummer: {
        if (s.isEmpty())
            return;
        fStand = Stand::Bereit;
        int32_t nr = 0;
        if (!webLinkZahl(s, nr) || nr < 0)
            return; // not a number: the line is ignored, the old number stays
        WebClientNr = nr;
        bildVeroeffentlichen();
        hilfeVeroeffentlichen();
        return;
    }
    case Stand::AktionName:
        fAktionName = s;
        fStand = Stand::AktionNummer;
        return;
    case Stand::AktionNummer: {
        if (s.isEmpty())
            return;
        fStand = Stand::Bereit;
        int32_t aktion = 0;
        if (!webLinkZahl(s, aktion))
            return;
        // Decoded first, so an encoded plus arrives as a blank too.
        QString name = QUrl::fromPercentEncoding(fAktionName.toUtf8());
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        WebActionFlag = true;
        if (fFenster.MainModul)
            fFenster.MainModul->DoWebAction(name, aktion);
        return;
    }
    case Stand::SeitenName:
        fStand = Stand::SeitenEnde;
        seiteSenden(s);
        return;
    case Stand::SeitenEnde:
        if (!s.isEmpty())
            fStand = Stand::Bereit; // the server's closing line of a page
        return;
    }
}

void TWebLink::befehl(const QString& s)
{
    if (s == QLatin1String("Name?")) {
        fStand = Stand::Wurzel;
    } else if (s == QLatin1String("Action!")) {
        fStand = Stand::AktionName;
    } else if (s == QLatin1String("ShutDown!")) {
        fFenster.DisconnectFromWebServer();
    } else if (s.startsWith(QLatin1String("FPL="))) {
        // A page number that is no number still gets its (empty) answer, so the link stays in step.
        fSeite = -2;
        int32_t n = 0;
        if (webLinkZahl(s.mid(4, 20), n))
            fSeite = n;
        fStand = Stand::SeitenName;
    }
}

void TWebLink::seiteSenden(const QString& Control)
{
    QStringList l;
    if (fSeite >= -1) {
        if (Control.isEmpty())
            AddHTMLHeader(l);
        fFenster.GetWebContent(fSeite, Control, l);
    }
    l.prepend(QString::number(l.size()));
    senden(l);
}

void TWebLink::senden(const QStringList& Zeilen)
{
    QByteArray b;
    for (const QString& z : Zeilen)
        b += webLinkZeile(z);
    fSocket->write(b);
}

void TWebLink::AddHTMLHeader(QStringList& aContent)
{
    const auto refresh = [](int32_t s) { return QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(s); };
    aContent << QStringLiteral("<head>") << QStringLiteral("<meta charset=\"utf-8\">");
    if (WebActionFlag) {
        aContent << refresh(5);
        WebActionFlag = false;
    } else if (fFenster.WebRefresh > 0) {
        aContent << refresh(fFenster.WebRefresh);
    }
    aContent << QStringLiteral("<meta http-equiv=\"cache-control\" content=\"no-cache\">")
             << QStringLiteral("<script type=\"text/JavaScript\">") << QStringLiteral("function detectScrollbar()")
             << QStringLiteral("{if (navigator.appName == \"Microsoft Internet Explorer\") {window.name=document.body.scrollTop;}")
             << QStringLiteral("else {window.name=window.pageYOffset;}}") << QStringLiteral("function doScroll()")
             << QStringLiteral("{if (window.name) window.scrollTo(0, window.name);}</script></head>")
             << QStringLiteral("<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">");
}

void TWebLink::bildVeroeffentlichen()
{
    QIcon icon = fFenster.windowIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    const QList<QSize> groessen = icon.availableSizes();
    const QSize groesse = groessen.isEmpty() ? QSize(32, 32) : groessen.first();
    QImage bild(groesse, QImage::Format_RGB32);
    bild.fill(FrontplattenFarbe);
    if (!icon.isNull()) {
        QPainter p(&bild);
        icon.paint(&p, bild.rect());
    }
    WebJpegSchreiben(bild, WebTempDatei(QString::number(WebClientNr) + QLatin1String(".JPG")));
}

void TWebLink::hilfeVeroeffentlichen()
{
    if (!fFenster.WillsteHelpBtn)
        return;
    const QString name = FPDateiName(fFenster.HelpFilename);
    if (QFile::exists(ProgrammPfad + name))
        fFenster.HelpFilename = ProgrammPfad + name;
    // Only the program's own help or one beside the project goes to the web server's folder: a
    // path stored in a project must not publish any file the user can read.
    const QString ordner = QFileInfo(fFenster.HelpFilename).absolutePath() + QLatin1Char('/');
    const bool erlaubt = ordner == ProgrammPfad ||
                         (!ProjektDateiname.isEmpty() && ordner == QFileInfo(ProjektDateiname).absolutePath() + QLatin1Char('/'));
    const QString ziel = WebTempDatei(name);
    if (name.isEmpty() || ziel.isEmpty() || !erlaubt || QFile::exists(ziel))
        return;
    QFile::copy(fFenster.HelpFilename, ziel);
}
