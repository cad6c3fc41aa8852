/*
 * Keeps the chosen meter kind and its driver's settings between runs. SetupLeseDatei picks the
 * file, SetupLesen turns it into a ready driver, and SetupSchreiben stores flag and driver record
 * in the same order. Exceptions thrown by the stream or the driver are caught here and come back
 * as text in Fehler.
 */
#include "gaugette/setup.h"

#include "base/dateifehler.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "gaugette/messgeraet.h"
#include "hardware/iointerface.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <exception>

namespace logger {

QString SetupBenutzerDatei()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tessel/gaugette/setup.ini");
}

QString SetupProgrammDatei() { return platform::programDir() + QStringLiteral("setup.ini"); }

QString SetupLeseDatei()
{
    // The order is the priority, and a folder of that name does not count as a file.
    for (const QString& d : {SetupBenutzerDatei(), SetupProgrammDatei()})
        if (QFileInfo(d).isFile())
            return d;
    return {};
}

bool SetupLesen(const QString& Datei, TSetup& s, QString& Fehler)
{
    QFile f(Datei);
    if (!f.open(QIODevice::ReadOnly)) {
        Fehler = DateiFehlerGrund(f);
        return false;
    }
    try {
        TReader r(f, 2000);
        // The flag has to come first: it decides which driver class can read the record that
        // follows.
        const bool usb = r.ReadBoolean();
        std::unique_ptr<TIOInterface> d = NeuerMeterTreiber(usb);
        d->readFromStream(r);
        // Reached only when readFromStream did not throw, so a failure leaves s untouched.
        s.USBFlag = usb;
        s.Treiber = std::move(d);
    } catch (const std::exception& e) {
        Fehler = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool SetupSchreiben(const QString& Datei, bool USBFlag, TIOInterface& Treiber, QString& Fehler)
{
    // QSaveFile makes no folders; mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(Datei).absolutePath())) {
        Fehler = SprachText("Der Ordner \"%1\" kann nicht angelegt werden.", "The folder \"%1\" cannot be created.",
                            "Le dossier \"%1\" ne peut pas être créé.")
                     .arg(QDir::toNativeSeparators(QFileInfo(Datei).absolutePath()));
        return false;
    }
    QSaveFile f(Datei);
    if (!f.open(QIODevice::WriteOnly)) {
        Fehler = DateiFehlerGrund(f);
        return false;
    }
    try {
        TWriter w(f, 2000);
        w.WriteBoolean(USBFlag);
        Treiber.writeToStream(w);
        // What the writer still holds must reach f before the commit, or the stored record would
        // be cut short.
        w.FlushBuffer();
    } catch (const std::exception& e) {
        Fehler = QString::fromUtf8(e.what());
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        Fehler = DateiFehlerGrund(f);
        return false;
    }
    return true;
}

} // namespace logger
