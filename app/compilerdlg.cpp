/*
 * Runs the compile dialog, from the proposed folder and name to the start of the finished program.
 * form1Compilieren finds or makes the dialog, fills its fields and hands it OnCompile, which turns
 * the main window's state into an order for CompileProject. A button then leads to Kompiliere,
 * which checks the input, makes the folder and calls OnCompile. Progress travels back through
 * Protokoll: each change to its lines fires OnGeaendert, which redraws the list. Prompts, help and
 * program start go through function members, so they can be exchanged without touching the flow.
 */
#include "app/compilerdlg.h"
#include "app/compilieren.h"

#include "app/form1.h"
#include "base/publics.h"
#include "base/translate.h"
#include "core/projekt.h"
#include "hardware/ui/dialoghelpers.h"
#include "panel/frontplatte.h"
#include "platform/winpath.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

QLabel* compilerLabel(QWidget* parent, const QString& text, bool navy)
{
    auto* l = new QLabel(text, parent);
    if (navy)
        l->setStyleSheet(QStringLiteral("color: navy"));
    return l;
}

} // namespace

TCompiler::TCompiler(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Compiler"));
    setWindowTitle(QStringLiteral("Compiler"));
    // The context help hint puts the help button in the title bar; its click arrives in event() as
    // EnterWhatsThisMode.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);

    Label5 = compilerLabel(this,
                           QStringLiteral("Der Compiler macht aus Ihrem Projekt ein eigenständiges Programm, das auch "
                                          "ohne Tessel lauffähig ist..."),
                           true);
    Label5->setWordWrap(true);
    Label1 = compilerLabel(
        this, QStringLiteral("Das Projekt wird in diesen Ordner compiliert. Der Ordner wird ggf. anglegt."), true);
    CompilePath = new QLineEdit(this);
    CompilePath->setObjectName(QStringLiteral("CompilePath"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Label2 = compilerLabel(this, QStringLiteral("Name der ausführbaren Datei: (ohne Endung)"), true);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    // A stand-alone program here has no extension; the label stays empty.
    Label3 = compilerLabel(this, QString(), false);
    Label4 = compilerLabel(this, QStringLiteral("Status:"), false);
    StatusLines = new QListWidget(this);
    StatusLines->setObjectName(QStringLiteral("StatusLines"));
    StatusLines->setStyleSheet(QStringLiteral("QListWidget { background: palette(button); }"));
    CompileBtn = new QPushButton(QStringLiteral("&Compilieren"), this);
    CompileBtn->setObjectName(QStringLiteral("CompileBtn"));
    CompileBtn->setDefault(true);
    StartBtn = new QPushButton(QStringLiteral("Compilieren + S&tarten"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    CancelBtn = new QPushButton(QStringLiteral("&Schliessen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label5);
    layout->addWidget(Label1);
    auto* pfadZeile = new QHBoxLayout;
    pfadZeile->addWidget(CompilePath, 1);
    pfadZeile->addWidget(SpeedButton1);
    layout->addLayout(pfadZeile);
    layout->addWidget(Label2);
    auto* nameZeile = new QHBoxLayout;
    nameZeile->addWidget(FileEdit, 1);
    nameZeile->addWidget(Label3);
    layout->addLayout(nameZeile);
    layout->addWidget(Label4);
    layout->addWidget(StatusLines, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(CompileBtn);
    knoepfe->addWidget(StartBtn);
    knoepfe->addWidget(CancelBtn);
    layout->addLayout(knoepfe);
    resize(520, 420);

    // Brings the list in step with Protokoll.Zeilen after each change. Leeren leaves 0 lines, so
    // the first loop removes every item; Neu adds one item; Anhaengen rewrites the last, as when
    // "demo ... " becomes "demo ... OK".
    Protokoll.OnGeaendert = [this] {
        // Lines are added or grow at the end only.
        while (StatusLines->count() > Protokoll.Zeilen.size())
            delete StatusLines->takeItem(StatusLines->count() - 1);
        for (int i = 0; i < Protokoll.Zeilen.size(); ++i) {
            if (i < StatusLines->count())
                StatusLines->item(i)->setText(Protokoll.Zeilen[i]);
            else
                StatusLines->addItem(Protokoll.Zeilen[i]);
        }
        StatusLines->scrollToBottom();
        // The compile runs inside the button's click handler, so no event loop draws the list
        // meanwhile; repaint shows the line at once, where a plain update would wait until the
        // end.
        StatusLines->repaint();
    };

    // Default actions for the function members. Kompiliere and the other callers test them before
    // use, so an empty one is allowed: without OrdnerWaehlen the path stays as it is, and without
    // Frage an existing folder counts as a "No".
    OrdnerWaehlen = [this](const QString& Start) {
        return QFileDialog::getExistingDirectory(this, windowTitle(), Start);
    };
    Frage = [this](const QString& Text) {
        return QMessageBox::question(this, QStringLiteral("Compiler"), Text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    FehlerBox = [this](const QString& Titel, const QString& Text) {
        QMessageBox::critical(this, Titel, Text);
    };
    Hilfe = [](int Kontext) { ShowHelpContext(Kontext); };
    Starten = [](const QString& Programm, const QString& Ordner) {
        return QProcess::startDetached(Programm, {}, Ordner);
    };

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CompileBtn, &QPushButton::clicked, this, [this] { Kompiliere(false); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { Kompiliere(true); });
    // Comes last because it writes into the labels and buttons made above.
    SetzeSprache();
}

// Replaces the German texts set by the constructor; index 1 gives English, any other but 0 French.
// The marked letters differ within each language so that every button keeps its own shortcut:
// "&Close" takes C, hence "C&ompile" takes O.
void TCompiler::SetzeSprache()
{
    if (SprachIndex == 0)
        return;
    const bool en = SprachIndex == 1;
    const auto text = [en](const char* e, const char* f) { return QString::fromUtf8(en ? e : f); };
    Label5->setText(text("The compiler creates an executable file from your project, that can be run without having "
                         "Tessel installed.",
                         "Le compilateur créé un fichier exécutable à partir de votre projet, lequel pourra être "
                         "lancé sans avoir besoin de disposer de Tessel."));
    Label1->setText(text("The project is compiled to this directory. The directory will be created, if necessary.",
                         "Le projet est compilé dans ce répertoire. Le répertoire sera créé, si nécessaire."));
    Label2->setText(text("Name of executable file. (without extension)", "Nom du fichier exécutable. (sans extension)"));
    CancelBtn->setText(text("&Close", "&Fermer"));
    CompileBtn->setText(text("C&ompile", "C&ompiler"));
    StartBtn->setText(text("Compile + &Run", "Compiler + &Exécuter"));
}

void TCompiler::SpeedButton1Click()
{
    const QString gewaehlt = OrdnerWaehlen ? OrdnerWaehlen(CompilePath->text()) : QString();
    if (gewaehlt.isEmpty())
        return;
    // The chosen folder is the parent, not the target: "/home/u" with the proposal
    // "compilation_demo" becomes "/home/u/compilation_demo/". A cancelled choice returns empty and
    // has already left above.
    CompilePath->setText(CompilerZielPfad(gewaehlt, OrdnerVorschlag));
}

// Returns false when nothing was compiled: empty path, refused name, "No" to overwriting, or a
// folder that can't be made. True means only that the compile step was reached; files that failed
// are told in Protokoll, not in the result.
bool TCompiler::Kompiliere(bool StartenDanach)
{
    Protokoll.Leeren();
    QString pfad = QDir::fromNativeSeparators(CompilePath->text().trimmed());
    const QString name = FileEdit->text().trimmed();
    const QString titel = SprachIndex == 2 ? QStringLiteral("Compilateur") : QStringLiteral("Compiler");
    // Logs the refusal and returns false, so a caller can end with it in one statement.
    const auto nichtErstellt = [&](const QString& Was) {
        Protokoll.Neu(Was + SprachText(" ... *** NICHT ERSTELLT ***", " ... *** NOT CREATED ***", " ... *** NON CREE ***"));
        return false;
    };
    if (pfad.isEmpty())
        return nichtErstellt(pfad);
    // The name is said to be the reason, with what a name may hold.
    if (const QString warum = CompilerNamensFehler(name); !warum.isEmpty()) {
        nichtErstellt(name);
        Protokoll.Neu(warum);
        if (FehlerBox)
            FehlerBox(titel, warum);
        return false;
    }
    // Reached only with an accepted name, so a refused one neither asks about overwriting nor
    // creates a folder.
    if (QFileInfo(pfad).isDir()) {
        const QString frage =
            SprachText("Das Zielerzeichnis existiert schon. Darin enthaltene Dateien werden überschrieben.\n"
                       "Möchten Sie das Projekt trotzdem compilieren?",
                       "The destination directory already exists! Existing files will be overwritten.\n"
                       "Continue compilation?",
                       "Le dossier de destination existe déjà ! Les fichiers existants seront écrasés.\n"
                       "Continuer la compilation?");
        if (!Frage || !Frage(frage))
            return false;
    } else if (!QDir().mkpath(pfad)) {
        if (FehlerBox)
            FehlerBox(titel, SprachText("Zielverzeichnis konnte nicht angelegt werden.",
                                        "Error in creation of destination directory.",
                                        "Erreur dans la création du dossier de destination."));
        return nichtErstellt(pfad);
    }
    // Logged before the path is made absolute, so the line shows the folder as entered, with
    // forward slashes.
    Protokoll.Neu(pfad + QStringLiteral(" ... OK"));
    if (!pfad.endsWith(QLatin1Char('/')))
        pfad += QLatin1Char('/');
    // The program runs from its own folder, whatever the working folder is.
    pfad = QFileInfo(pfad).absoluteFilePath();
    // Checked again on the absolute form, because the folder and program names below are appended
    // directly: "/p/out" + "demo" would give "/p/outdemo".
    if (!pfad.endsWith(QLatin1Char('/')))
        pfad += QLatin1Char('/');
    // CompileProject makes these two as well, but only after its own name check; made here, they
    // exist even when it refuses the name or no OnCompile is set.
    QDir().mkpath(pfad + QStringLiteral("Settings"));
    QDir().mkpath(pfad + QStringLiteral("Data"));
    if (OnCompile) {
        // Override cursors form a stack, so each set needs its restore; a way out between the two
        // would leave the wait cursor on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        OnCompile(pfad, name, Protokoll); // the last status line says what failed
        QApplication::restoreOverrideCursor();
    }
    // Started when the program itself was copied, whatever else failed.
    if (StartenDanach && Starten && QFileInfo(pfad + name).isExecutable())
        Starten(pfad + name, pfad);
    return true;
}

// The dialog is kept and shown again, so the lines of the previous run are cleared here.
void TCompiler::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Protokoll.Leeren();
}

bool TCompiler::event(QEvent* e)
{
    // The title bar's help button.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        // Ends the mode at once, so no click on a widget is awaited, and opens the help topic
        // instead. Returning true keeps the event from QDialog.
        QWhatsThis::leaveWhatsThisMode();
        if (Hilfe)
            Hilfe(45000);
        return true;
    }
    return QDialog::event(e);
}

// Starten only picks which button is the default, so Enter compiles or compiles and starts;
// nothing runs until the user confirms. Returns without a dialog while either flag below is set.
void form1Compilieren(TForm1& F, bool Starten)
{
    if (SimLaeuft || CompiledFlag)
        return;
    TCompiler* dlg = nullptr;
    // Reuses a dialog made by an earlier call. A new one becomes a child of F, so this search
    // finds it next time and F deletes it.
    for (QObject* o : F.children())
        if (auto* d = dynamic_cast<TCompiler*>(o))
            dlg = d;
    if (!dlg)
        dlg = new TCompiler(&F);
    const QString datei = F.AktDatei();
    dlg->OrdnerVorschlag = CompilerOrdnerVorschlag(datei);
    // Changes the shared ProjektPfad itself, not just the proposal, so later users of it see the
    // program's folder too.
    if (ProjektPfad.isEmpty())
        ProjektPfad = ProgrammPfad;
    // A project "Demo.x" with ProjektPfad "/p" gives the folder "/p/compilation_demo/" and the
    // program name "demo".
    dlg->CompilePath->setText(QDir::toNativeSeparators(CompilerZielPfad(ProjektPfad, dlg->OrdnerVorschlag)));
    dlg->FileEdit->setText(CompilerProgrammName(datei));
    dlg->CompileBtn->setDefault(!Starten);
    dlg->StartBtn->setDefault(Starten);
    // Set anew on each call. Holding F by reference is sound because the dialog is F's child and
    // doesn't outlive it.
    dlg->OnCompile = [&F](const QString& Ziel, const QString& Name, TCompilerProtokoll& P) {
        // Clears what the closed prompts left on the window and shows the status text now, before
        // the compile blocks the event loop.
        F.repaint();
        F.Status->setText(QStringLiteral("Compilation..."));
        F.Status->repaint();
        TCompilerAuftrag a;
        a.Projekt = &F.Projekt();
        // Must precede CompileProject, which saves this same project object as "comp.mod".
        a.Projekt->Kennung = F.DateiKennung;
        a.Frontplatte = Frontplatte;
        // The surface whose elements name their files: the panel's main one if there is a panel,
        // else the main designer. It may be null; CompileProject then skips that part.
        a.Flaeche = Frontplatte ? Frontplatte->MainModul : F.HauptDesigner.data();
        a.Programm = QCoreApplication::applicationFilePath();
        a.ProgrammPfad = ProgrammPfad;
        a.EinstellungsPfad = EinstellungsPfad;
        const int fehler = CompileProject(a, Ziel, Name, P);
        F.Status->setText(QStringLiteral("---"));
        return fehler;
    };
    dlg->exec();
}
