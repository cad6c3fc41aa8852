/*
 * Prepares texts, names and pictures of panel elements for the web pages. WebText and WebUrlText
 * encode text for HTML and for addresses, WebTempDatei turns a name into a path in the temporary
 * folder, and WebJpegSchreiben writes a picture there or elsewhere. An unusable name gives an
 * empty path, which WebJpegSchreiben answers with false.
 */
#include "panel/webausgabe.h"

#include "base/publics.h"
#include "core/sharedhelpers.h"
#include "platform/jpeg.h"
#include "platform/webserverfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <QUrl>
#include <filesystem>

int32_t WebClientNr = 0;
QString WebServerPfad;

QString WebText(const QString& s)
{
    QString r;
    r.reserve(s.size() + s.size() / 8);
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        case '\'': r += QLatin1String("&#39;"); break;
        // As character references, line breaks survive the HTML parser, which would turn a raw
        // carriage return into a line feed.
        case '\r': r += QLatin1String("&#13;"); break;
        case '\n': r += QLatin1String("&#10;"); break;
        default: r += c;
        }
    }
    return r;
}

QString WebUrlText(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

QString WebRootOrdner() { return platform::webServerRootDir(); }

QString WebTempOrdner() { return WebRootOrdner() + QLatin1String("TempFiles/"); }

QString WebBildName(const QString& ControlName)
{
    QString n = ControlName;
    for (QChar& c : n) {
        // A colon becomes a space and a control character an underscore: "A:1" gives "A 1".
        if (c == QLatin1Char(':'))
            c = QLatin1Char(' ');
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    return n;
}

QString WebTempDatei(const QString& Name)
{
    const QString n = SafeFileName(Name);
    // These names would stand for a folder or cut the path short.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QChar(0)))
        return {};
    return WebTempOrdner() + n;
}

bool WebJpegSchreiben(const QImage& Bild, const QString& Datei)
{
    if (Datei.isEmpty() || Bild.isNull())
        return false;
    const QString ordner = QFileInfo(Datei).absolutePath();
    QDir().mkpath(ordner);
    // A picture is rewritten every time the element changes: renamed into place, but not synced
    // to disk, which would cost more than the encoding.
    QTemporaryFile f(ordner + QLatin1String("/.web-XXXXXX.part"));
    if (!f.open())
        return false;
    // JPEG has no alpha: a transparent element shows on the panel colour, not on black.
    QImage flach = Bild.convertToFormat(QImage::Format_RGB32);
    if (Bild.hasAlphaChannel()) {
        flach.fill(FrontplattenFarbe);
        QPainter(&flach).drawImage(0, 0, Bild);
    }
    QByteArray jpeg;
    // The flush must precede the rename, or the picture could appear under its final name
    // incomplete.
    if (!platform::JpegKodieren(reinterpret_cast<const uint32_t*>(flach.constBits()), flach.width(), flach.height(),
                                int(flach.bytesPerLine()), platform::JpegStandardQualitaet, jpeg) ||
        f.write(jpeg) != jpeg.size() || !f.flush())
        return false;
    std::error_code fehler;
    std::filesystem::rename(QFile::encodeName(f.fileName()).toStdString(), QFile::encodeName(Datei).toStdString(), fehler);
    if (fehler)
        return false;
    // Until here, each failure lets QTemporaryFile delete the partial file.
    f.setAutoRemove(false);
    return true;
}
