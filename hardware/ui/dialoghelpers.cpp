#include "hardware/ui/dialoghelpers.h"

#include "base/dateifehler.h"
#include "base/publics.h"
#include "base/translate.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QUrl>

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
    return platform::resolveWinPath(ProgrammPfad, QStringLiteral("Tessel40.CHM"));
}

void ShowHelpContext(int context)
{
    Q_UNUSED(context);
    if (CompiledFlag)
        return;
    // Only the help file the program ships, never a name taken from a project.
    const QString file = HelpFileName();
    QString text;
    if (!QFileInfo(file).isFile())
        text = SprachText("Die Hilfedatei fehlt:\n%1", "The help file is missing:\n%1",
                          "Le fichier d´aide est absent :\n%1");
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        text = SprachText("Kein Programm zeigt die Hilfedatei an:\n%1", "No program shows the help file:\n%1",
                          "Aucun programme n´affiche le fichier d´aide :\n%1");
    if (!text.isEmpty())
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Tessel"),
                             text.arg(QDir::toNativeSeparators(file)));
}
