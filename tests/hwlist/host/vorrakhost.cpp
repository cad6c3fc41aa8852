// A host program for the hardware list tests: loads the library by the path given, calls
// ShowVorrak with the four flags and works the modal windows from a timer.
// vorrakhost LIBRARY F1 F2 F3 F4 [edit]: prints "rows=", "reset=", "alt=" and, with edit, "edit=".

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    QApplication app(argc, argv);
    const bool bearbeiten = argc > 6 && QByteArray(argv[6]) == "edit";
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    using Fn = void (*)(bool, bool, bool, bool);
    auto show = reinterpret_cast<Fn>(dlsym(lib, "ShowVorrak"));
    if (!show)
        return 4;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (w->objectName() == QLatin1String("DlgSprache")) {
            for (auto* b : w->findChildren<QAbstractButton*>())
                if (b->text() == QLatin1String("&OK"))
                    b->click();
            return;
        }
        if (w->objectName() != QLatin1String("Form_Hardware"))
            return;
        auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        auto* reset = w->findChild<QAbstractButton*>(QStringLiteral("Rst_Btn"));
        std::printf("rows=%d\nreset=%d\nalt=%s\n", grid->model()->rowCount(), reset->isEnabled() ? 1 : 0,
                    grid->isColumnHidden(15) ? "hidden" : "visible");
        if (bearbeiten) {
            const bool ok = grid->model()->setData(grid->model()->index(0, 10), QStringLiteral("Edited"), Qt::EditRole);
            std::printf("edit=%d\n", ok ? 1 : 0);
        }
        std::fflush(stdout);
        timer.stop();
        static_cast<QDialog*>(w)->accept();
    });
    timer.start(20);
    show(argv[2][0] == '1', argv[3][0] == '1', argv[4][0] == '1', argv[5][0] == '1');
    dlclose(lib);
    return 0;
}
