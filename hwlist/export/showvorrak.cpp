// The library's one export. Everything else of the library is hidden (exports.map), so its
// copies of our static libraries never meet the host's.

#include "base/translate.h"
#include "hwlist/hardwareform.h"
#include "hwlist/qrform1.h"
#include "hwlist/sprachdlg.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <memory>

namespace {

QString bibliotheksOrdner()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&bibliotheksOrdner), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ShowVorrak(bool Vorrak, bool DMM, bool Digital, bool Scopewell)
{
    // The host's application object when it has one.
    std::unique_ptr<QApplication> eigene;
    static int argc = 1;
    static char name[] = "DLL_Vorrak";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        eigene = std::make_unique<QApplication>(argc, argv);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return; // a host without widgets cannot show the window

    const QString ordner = platform::programDir();
    const bool wartung = istWartungsHost(QCoreApplication::applicationFilePath());
    const int gespeichert = ReadLanguageIndex();
    const int sprache = wartung ? ChooseLanguage(ordner, gespeichert) : gespeichert;

    TGeraeteTabelle tabelle;
    TQRForm1 report(tabelle);
    report.texte = ladeBerichtTexte(QDir(bibliotheksOrdner()).filePath(QStringLiteral("DLL_Vorrak.txt")));
    TForm_Hardware form(report, tabelle, ordner, wartung, sprache);
    form.cb_Vorrak->setChecked(Vorrak);
    form.cb_DMM->setChecked(DMM);
    form.cb_Digital->setChecked(Digital);
    form.cb_Scopewell->setChecked(Scopewell);
    form.exec();
}
