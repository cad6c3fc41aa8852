/*
 * Turns a help context, a class name and a language into an HTML page and shows it in one shared
 * window. HilfeOrdner gives the folder and HilfeSeite a page name relative to it; joined, they
 * make the path that Zeige expects. From then on the browser's current source is the state that
 * the contents button, relative links and AktuelleSeite work from. Button and links both ask
 * HilfeInhalt for the contents page, so sprache_ decides there whether a French reader gets
 * index_fr.html.
 */
#include "help/hilfefenster.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

QString HilfeOrdner(const QString& programmOrdner, int sprache)
{
    return QDir(programmOrdner).filePath(sprache == 0 ? QStringLiteral("help/de") : QStringLiteral("help/en"));
}

// For language 2 the disk is asked on each call, so a folder without index_fr.html falls back to
// index.html. The result is a bare name that the caller joins to the folder.
QString HilfeInhalt(const QString& ordner, int sprache)
{
    const QString franz = QStringLiteral("index_fr.html");
    return sprache == 2 && QFileInfo(QDir(ordner).filePath(franz)).isFile() ? franz : QStringLiteral("index.html");
}

QString HilfeSeite(const QString& ordner, int kontext, const QString& klasse, int sprache)
{
    const QString inhalt = HilfeInhalt(ordner, sprache);
    // 0 asks for the help's first topic, 1000.
    if ((kontext == 0 || kontext == 1000) && klasse.isEmpty())
        return inhalt;
    // "context<TAB>topic topic ..." per line, written with the pages.
    QFile f(QDir(ordner).filePath(QStringLiteral("kontexte.txt")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return inhalt;
    // The tab belongs to the key: without it context 100 would also match the line of context
    // 1000.
    const QByteArray schluessel = QByteArray::number(kontext) + '\t';
    while (!f.atEnd()) {
        const QByteArray zeile = f.readLine().trimmed();
        if (!zeile.startsWith(schluessel))
            continue;
        const QStringList themen = QString::fromUtf8(zeile.mid(schluessel.size())).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A matching class wins over the number of topics. The name comes back as the list spells
        // it, not as the caller does, because file names can be case-sensitive.
        for (const QString& t : themen)
            if (!klasse.isEmpty() && t.compare(klasse, Qt::CaseInsensitive) == 0)
                return t + QStringLiteral(".html");
        // A single topic is taken even when klasse names another; with two or more, context 1200
        // gives kontext_1200.html.
        if (themen.size() == 1)
            return themen.first() + QStringLiteral(".html");
        if (themen.size() > 1)
            return QStringLiteral("kontext_%1.html").arg(kontext);
    }
    return inhalt;
}

THilfeFenster& THilfeFenster::Instanz()
{
    // Lives until the application ends; closing it only hides it.
    static THilfeFenster* fenster = new THilfeFenster;
    return *fenster;
}

THilfeFenster::THilfeFenster(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HilfeFenster"));
    resize(760, 620);
    browser_->setObjectName(QStringLiteral("HilfeBrowser"));
    // Keeps the browser from following links by itself; it then just emits anchorClicked, and
    // Verweis decides.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &THilfeFenster::Verweis);
    connect(browser_, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(browser_->documentTitle()); });
    auto* zurueck = new QPushButton(QStringLiteral("<"), this);
    auto* vor = new QPushButton(QStringLiteral(">"), this);
    auto* inhalt = new QPushButton(QStringLiteral("\u2302"), this);
    zurueck->setObjectName(QStringLiteral("HilfeZurueck"));
    vor->setObjectName(QStringLiteral("HilfeVor"));
    inhalt->setObjectName(QStringLiteral("HilfeInhalt"));
    connect(zurueck, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(vor, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(inhalt, &QPushButton::clicked, this, [this] {
        const QString seite = AktuelleSeite();
        if (seite.isEmpty())
            return;
        const QDir ordner = QFileInfo(seite).dir();
        Zeige(ordner.filePath(HilfeInhalt(ordner.path(), sprache_)));
    });
    // These signals report later changes, so both buttons start disabled by hand until there is a
    // history.
    connect(browser_, &QTextBrowser::backwardAvailable, zurueck, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, vor, &QWidget::setEnabled);
    zurueck->setEnabled(false);
    vor->setEnabled(false);
    auto* leiste = new QHBoxLayout;
    leiste->addWidget(zurueck);
    leiste->addWidget(vor);
    leiste->addWidget(inhalt);
    leiste->addStretch();
    auto* spalte = new QVBoxLayout(this);
    spalte->addLayout(leiste);
    spalte->addWidget(browser_, 1);
}

bool THilfeFenster::Zeige(const QString& datei)
{
    // A name such as page.html#part is cut at the first '#': the file test needs the bare path,
    // and fromLocalFile would take the '#' as part of the file name.
    const QString pfad = datei.section(QLatin1Char('#'), 0, 0);
    if (!QFileInfo(pfad).isFile())
        return false;
    QUrl url = QUrl::fromLocalFile(pfad);
    if (datei.contains(QLatin1Char('#')))
        url.setFragment(datei.section(QLatin1Char('#'), 1));
    browser_->setSource(url);
    // A window the user minimized comes back as it was before.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    return true;
}

QString THilfeFenster::AktuelleSeite() const
{
    return browser_->source().toLocalFile();
}

void THilfeFenster::Verweis(const QUrl& ziel)
{
    // Pages of the help open here; only web and mail addresses go to the desktop.
    const QString schema = ziel.scheme();
    if (schema == QLatin1String("http") || schema == QLatin1String("https") || schema == QLatin1String("mailto")) {
        QDesktopServices::openUrl(ziel);
        return;
    }
    // A relative link counts from the page on display. The fragment stays in the URL, so jumps
    // within a page work, while the file tests below see the plain path.
    QUrl absolut = browser_->source().resolved(ziel);
    if (!absolut.isLocalFile())
        return;
    // English and French readers share the pages; their link to the contents leads a French
    // reader to the French contents page.
    const QFileInfo datei(absolut.toLocalFile());
    if (datei.fileName() == QLatin1String("index.html"))
        absolut = QUrl::fromLocalFile(datei.dir().filePath(HilfeInhalt(datei.path(), sprache_)));
    if (QFileInfo(absolut.toLocalFile()).isFile())
        browser_->setSource(absolut);
}
