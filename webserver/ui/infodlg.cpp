/*
 * Builds the about box entirely in its constructor: the title picture and, unless the compact form
 * is asked for, a text and an OK button below it.
 */
#include "webserver/ui/infodlg.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TInfoDlg::TInfoDlg(const QString& programFolder, bool compact, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info"));
    auto* top = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The folder may hold it in either case of letters.
    for (const char* name : {"TITEL.BMP", "titel.bmp"}) {
        // A file that is missing or unreadable gives a null pixmap; after both names have failed
        // the label stays empty.
        const QPixmap p(QDir(programFolder).filePath(QLatin1String(name)));
        if (!p.isNull()) {
            picture->setPixmap(p);
            break;
        }
    }
    top->addWidget(picture);
    if (compact) {
        // Set before the dialog is first shown, because changing the flags of a visible window
        // hides it.
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
        top->setContentsMargins(0, 0, 0, 0);
        return;
    }
    auto* about = new QLabel(QStringLiteral("TSWebServer 1.0\nTessel"), this);
    about->setAlignment(Qt::AlignCenter);
    top->addWidget(about);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(ok, 0, Qt::AlignHCenter);
}
