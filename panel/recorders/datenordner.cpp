/*
 * Builds the date and time part of file names and reports write failures in a box that does not
 * block; when a handler is set, it takes the text and no box is made.
 */
#include "panel/recorders/datenordner.h"

#include "base/translate.h"
#include "core/sharedhelpers.h"
#include "platform/winpath.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

std::function<void(const QString& Text)> SchreiberMeldungUmleitung;

QString DatumZeitFuerDatei(const QDateTime& Zeit)
{
    const QLocale l = QLocale::system();
    // The long time format with seconds, without a zone name.
    QString zeitFormat = l.timeFormat(QLocale::LongFormat);
    // In Qt's time formats t is the zone name; removing it can leave a blank at the end for the
    // trim.
    zeitFormat.remove(QLatin1Char('t'));
    zeitFormat = zeitFormat.trimmed();
    return SafeFileName(l.toString(Zeit.date(), QLocale::ShortFormat)) + QLatin1Char(' ') +
           SafeFileName(l.toString(Zeit.time(), zeitFormat));
}

void SchreiberMeldung(QWidget* Parent, const QString& Text)
{
    if (SchreiberMeldungUmleitung) {
        SchreiberMeldungUmleitung(Text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, SprachText("Fehler", "Error", "Erreur"), Text, QMessageBox::Ok,
                                Parent ? Parent->window() : nullptr);
    // Nobody keeps the pointer, so the box frees itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
