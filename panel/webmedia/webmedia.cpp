#include "panel/webmedia/webmedia.h"

#include "panel/medienmotor.h"
#include "panel/webmedia/motoren.h"

#include <QCoreApplication>
#include <unistd.h>

void WebMedienVorbereiten()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* f : {"--no-sandbox", "--disable-gpu"})
        if (!flags.contains(f))
            flags += (flags.isEmpty() ? "" : " ") + QByteArray(f);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void RegisterWebMedien()
{
    Q_INIT_RESOURCE(webmedia);
    MedienMotorFabrik() = [](QWidget* e) { return NeuerQtMedienMotor(e); };
    BrowserMotorFabrik() = [](QWidget* e) { return NeuerWebEngineMotor(e); };
}
