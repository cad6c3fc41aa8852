// The main window's project loader: the input is a project file opened as Datei › Öffnen opens
// it, with the circuit, the panel elements and the front-panel window; then the window shows
// what was read. Boxes and file dialogs are answered by the target, so nothing waits for a user.

#include "app/dienste.h"
#include "app/form1.h"
#include "base/publics.h"
#include "panel/frontplatte.h"
#include "platform/winpath.h"

#include "fuzzanwendung.h"
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

class Form1FuzzFenster : public TForm1 {
public:
    using TForm1::TForm1;

protected:
    void MeldungZeigen(const QString&, const QString&, TMeldungsArt) override {}
    int SpeichernFrage() override { return QMessageBox::No; }
    QString DateiWaehlen(TDateiDialogArt) override { return {}; }
};

struct Form1FuzzUmgebung {
    QTemporaryDir Ordner; // program and settings folder, and the file being read
    Form1FuzzFenster* Fenster = nullptr;
    QString Datei;
};

Form1FuzzUmgebung& form1FuzzUmgebung()
{
    static Form1FuzzUmgebung* u = [] {
        FuzzAnwendung<QApplication>("fuzz_form1datei");
        auto* neu = new Form1FuzzUmgebung;
        platform::setProgramDirOverride(neu->Ordner.path());
        platform::setSettingsBaseDirOverride(neu->Ordner.path());
        neu->Fenster = new Form1FuzzFenster(TStartParameter{false, {}, false});
        auto* frontplatte = new TFrontplatte;
        DiensteInstallieren(*neu->Fenster, *frontplatte);
        neu->Fenster->show();
        neu->Datei = neu->Ordner.filePath(QStringLiteral("fuzz.prj"));
        return neu;
    }();
    return *u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Form1FuzzUmgebung& u = form1FuzzUmgebung();
    {
        QFile f(u.Datei);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    u.Fenster->LoadProjectFile(u.Datei, false);
    // What the event loop does between two files: paint, and free what was let go later.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
