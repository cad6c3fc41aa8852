#pragma once
// What the DDE tests share: a source of a text and a level for the components' inputs, waiting
// on the event loop, and an owner-only runtime folder.

#include "core/grundbt.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

// Output 1: the text ("$T"); output 0: the level ("L").
class DdeQuelle : public TGrundBT {
public:
    DdeQuelle()
    {
        SetKlassenName(QStringLiteral("DdeQuelle"));
        Praefix = QStringLiteral("QU");
        SetAusgangsAnz(2);
        A_Pin[1]->Text = QStringLiteral("$T");
        A_Pin[0]->Text = QStringLiteral("L");
    }
    void Simuliere() override
    {
        SetString(1, Text);
        SetBoolean(0, Pegel);
    }
    QString Text = QStringLiteral("a");
    bool Pegel = true;
};

// Runs the event loop until the condition holds; false after ms without it.
inline bool ddeWarten(const std::function<bool()>& fertig, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!fertig()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// A folder in d readable by its owner only, as a runtime folder must be.
inline QString ddeLaufordner(const QTemporaryDir& d, const QString& name)
{
    QDir(d.path()).mkdir(name);
    QFile::setPermissions(d.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return d.filePath(name);
}
