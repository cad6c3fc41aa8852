#include "panel/webmedia/webmedia.h"

#include "panel/medienmotor.h"
#include "panel/webmedia/motoren.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWindow>
#include <unistd.h>

namespace {

void chromiumFlaggen(std::initializer_list<const char*> neu)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* f : neu)
        if (!flags.contains(f))
            flags += (flags.isEmpty() ? "" : " ") + QByteArray(f);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// Whether OpenGL draws into a window here: a context that becomes current on a window surface,
// from a graphics device. Mesa's software rasterizers do not count: on a virtual X server they
// fail to make the browser's context current (white page, black neighbours), and where they do
// work they draw no faster than the raster engine.
bool openGLImFenster()
{
    QOpenGLContext c;
    if (!c.create())
        return false;
    QWindow w;
    w.setSurfaceType(QSurface::OpenGLSurface);
    w.setGeometry(0, 0, 16, 16);
    w.create();
    if (!c.makeCurrent(&w))
        return false;
    const auto* text = reinterpret_cast<const char*>(c.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(text ? text : "").toLower();
    c.doneCurrent();
    return !renderer.isEmpty() && !renderer.contains("llvmpipe") && !renderer.contains("softpipe") &&
           !renderer.contains("swrast") && !renderer.contains("software rasterizer");
}

// Chosen once, before the first browser's window exists: the browser and the panel window around
// it draw with the raster engine when OpenGL does not draw here. A renderer the user named in the
// environment is left as it is.
void browserZeichnungWaehlen()
{
    static bool gewaehlt = false;
    if (gewaehlt)
        return;
    gewaehlt = true;
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (openGLImFenster())
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    chromiumFlaggen({"--disable-gpu"});
}

} // namespace

void WebMedienVorbereiten()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        chromiumFlaggen({"--no-sandbox", "--disable-gpu"});
}

void RegisterWebMedien()
{
    Q_INIT_RESOURCE(webmedia);
    MedienMotorFabrik() = [](QWidget* e) { return NeuerQtMedienMotor(e); };
    BrowserMotorFabrik() = [](QWidget* e) {
        browserZeichnungWaehlen();
        return NeuerWebEngineMotor(e);
    };
}
