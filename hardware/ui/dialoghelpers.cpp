#include "hardware/ui/dialoghelpers.h"

#include "base/dateifehler.h"
#include "base/publics.h"
#include "base/translate.h"
#include "help/hilfefenster.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QSaveFile>

QString CustomColorsFileName()
{
    const QString base = EinstellungsPfad.isEmpty() ? platform::settingsBaseDir() : EinstellungsPfad;
    return platform::resolveWinPath(base, QStringLiteral("Settings\\Colors.dat"));
}

bool LoadCustomColors(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A line that is no colour leaves its slot as it is; more lines than slots are ignored.
    for (int i = 0; i < QColorDialog::customCount() && !file.atEnd(); ++i) {
        const QColor c(QString::fromLatin1(file.readLine(64)).trimmed());
        if (c.isValid())
            QColorDialog::setCustomColor(i, c);
    }
    return true;
}

bool SaveCustomColors(const QString& fileName, QString* error)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            file.write(QColorDialog::customColor(i).name(QColor::HexRgb).toUpper().toLatin1() + '\n');
        if (file.commit())
            return true;
    }
    if (error)
        *error = DateiFehlerGrund(file);
    return false;
}

QRgb SelectColor(QRgb c)
{
    const QString fileName = CustomColorsFileName();
    LoadCustomColors(fileName);
    QColorDialog dlg(QColor::fromRgb(c));
    if (dlg.exec() != QDialog::Accepted)
        return c;
    // Losing the remembered colours is no reason to lose the choice.
    SaveCustomColors(fileName);
    return dlg.selectedColor().rgb();
}

int ShowModalCentered(QDialog* form, QWidget* over)
{
    if (!form)
        return 0;
    if (!over)
        return form->exec();
    if (!form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    const QPoint oldPos = form->pos();
    const QPoint centre = over->mapToGlobal(over->rect().center());
    form->move(centre - QPoint(form->width() / 2, form->height() / 2));
    const int result = form->exec();
    form->move(oldPos);
    return result;
}

QString HelpFileName()
{
    return QDir(HilfeOrdner(ProgrammPfad, SprachIndex)).filePath(QStringLiteral("index.html"));
}

void ShowHelpContext(int context, const QString& klasse)
{
    if (CompiledFlag)
        return;
    // Only the help the program ships, never a name taken from a project.
    const QString ordner = HilfeOrdner(ProgrammPfad, SprachIndex);
    const QString file = HelpFileName();
    if (!QFileInfo(file).isFile()) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Tessel"),
                             SprachText("Die Hilfedatei fehlt:\n%1", "The help file is missing:\n%1",
                                        "Le fichier d´aide est absent :\n%1")
                                 .arg(QDir::toNativeSeparators(file)));
        return;
    }
    THilfeFenster::Instanz().SetzeSprache(SprachIndex);
    THilfeFenster::Instanz().Zeige(QDir(ordner).filePath(HilfeSeite(ordner, context, klasse, SprachIndex)));
}

namespace {

bool gProgrammEndet = false;

void offeneDialogeSchliessen()
{
    // Bounded: a dialog that refuses to go is left, the rest still close.
    for (int i = 0; i < 64; ++i) {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
        if (w->isVisible())
            w->hide();
    }
}

// Once the program ends, a modal window or menu that shows goes again as soon as its loop runs
// (closed while it is being shown, its loop would start after and wait for nothing).
class TEndeWache : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !gProgrammEndet)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow() || (!w->isModal() && !qobject_cast<QMenu*>(w)))
            return false;
        QMetaObject::invokeMethod(w, [w] {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }, Qt::QueuedConnection);
        return false;
    }
};

QPointer<TEndeWache> gWache;

} // namespace

void ProgrammEndeBeginnen()
{
    gProgrammEndet = true;
    if (!gWache && qApp) {
        gWache = new TEndeWache(qApp);
        qApp->installEventFilter(gWache);
    }
    offeneDialogeSchliessen();
}

bool ProgrammEndet() { return gProgrammEndet; }

void ProgrammEndeVorbei()
{
    gProgrammEndet = false;
    delete gWache.data();
}

void NachAllenDialogen(QObject* ziel, std::function<void()> f)
{
    QMetaObject::invokeMethod(ziel, [ziel, f = std::move(f)]() mutable {
        // The outermost loop is level 1 (0 where nothing runs one, as in a test's own turns).
        if (QThread::currentThread()->loopLevel() > 1) {
            offeneDialogeSchliessen();
            QTimer::singleShot(10, ziel, [ziel, f = std::move(f)]() mutable { NachAllenDialogen(ziel, std::move(f)); });
            return;
        }
        f();
    }, Qt::QueuedConnection);
}
