#include "app/compiler.h"

#include "app/einstellungen.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "core/benoetigtedateien.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "core/standbydatei.h"
#include "panel/design.h"
#include "panel/frontplatte.h"
#include "platform/secretstore.h"
#include "platform/winpath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void TCompilerProtokoll::Neu(const QString& Zeile)
{
    Zeilen << Zeile;
    if (OnGeaendert)
        OnGeaendert();
}

void TCompilerProtokoll::Anhaengen(const QString& Text)
{
    if (Zeilen.isEmpty())
        Zeilen << QString();
    Zeilen.last() += Text;
    if (OnGeaendert)
        OnGeaendert();
}

void TCompilerProtokoll::Leeren()
{
    Zeilen.clear();
    if (OnGeaendert)
        OnGeaendert();
}

namespace {

QString compilerProjektName(const QString& ProjektDatei)
{
    return ProjektDatei.isEmpty() ? QString() : QFileInfo(ProjektDatei).completeBaseName();
}

// The longest file name the file system takes (NAME_MAX), less what a file written aside adds.
constexpr qsizetype compilerNameMax = 255 - 7;

QString compilerFehlerText() { return SprachText("*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***"); }

// A step that writes a file of its own (not a copy), logged like a copy.
bool compilerSchrittLogged(const QString& Name, TCompilerProtokoll& P, const std::function<bool()>& Schritt)
{
    P.Neu(Name.toLower() + QStringLiteral(" ... "));
    const bool ok = Schritt();
    P.Anhaengen(ok ? QStringLiteral("OK") : compilerFehlerText());
    return ok;
}

bool compilerKopieren(const QString& Quelle, const QString& Ziel, bool Ausfuehrbar)
{
    QFile ein(Quelle);
    if (!QFileInfo(Quelle).isFile() || !ein.open(QIODevice::ReadOnly))
        return false;
    QSaveFile aus(Ziel);
    if (!aus.open(QIODevice::WriteOnly))
        return false;
    if (Ausfuehrbar)
        aus.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::ExeOther);
    QByteArray block;
    while (!(block = ein.read(1 << 20)).isEmpty())
        if (aus.write(block) != block.size()) {
            aus.cancelWriting();
            break;
        }
    if (ein.error() != QFileDevice::NoError)
        return false; // the half copy is never renamed into place
    if (!aus.commit())
        return false;
    // The copy is dated now, not like its source.
    QFile fertig(Ziel);
    const QDateTime jetzt = QDateTime::currentDateTime();
    if (fertig.open(QIODevice::ReadWrite)) {
        fertig.setFileTime(jetzt, QFileDevice::FileModificationTime);
        fertig.setFileTime(jetzt, QFileDevice::FileAccessTime);
    }
    return true;
}

// Where a file the panel names lies: beside the program under its own name, else as named.
QString compilerPanelDatei(const QString& ProgrammPfad, const QString& Name)
{
    if (Name.isEmpty())
        return {};
    const QString imProgramm = platform::resolveWinPath(ProgrammPfad, FPDateiName(Name));
    return QFileInfo(imProgramm).isFile() ? imProgramm : platform::nativePath(Name);
}

// A driver library: from the program's library folder, else from the program's folder.
QString compilerProgrammDatei(const QString& ProgrammPfad, const QString& Name)
{
    const QString imLib = platform::resolveWinPath(ProgrammPfad, QStringLiteral("lib\\") + Name);
    return QFileInfo(imLib).isFile() ? imLib : platform::resolveWinPath(ProgrammPfad, Name);
}

} // namespace

QStringList CompilerEigeneNamen()
{
    return {QStringLiteral("comp.mod"),
            QFileInfo(StandbyDateiName(QStringLiteral("/comp.mod"))).fileName(),
            QStringLiteral("Sprache.ini"),
            QStringLiteral("Settings"),
            QStringLiteral("Data"),
            QStringLiteral("Colors.dat"),
            QStringLiteral("Speed.ini"),
            QStringLiteral("HARDWARE.INI"),
            QFileInfo(platform::secretFileFor(QStringLiteral("/"))).fileName()};
}

QString CompilerOrdnerVorschlag(const QString& ProjektDatei)
{
    return QStringLiteral("compilation_") + compilerProjektName(ProjektDatei).toLower();
}

QString CompilerProgrammName(const QString& ProjektDatei)
{
    const QString name = compilerProjektName(ProjektDatei).toLower();
    return name.isEmpty() ? QStringLiteral("compilation") : name;
}

QString CompilerNamensFehler(const QString& Name)
{
    if (Name.isEmpty())
        return SprachText("Bitte einen Namen für das Programm eingeben.", "Please enter a name for the program.",
                          "Veuillez saisir un nom pour le programme.");
    const QString klein = Name.toLower();
    if (klein == QLatin1String("tessel40") || klein == QLatin1String("tessel40.exe"))
        return SprachText("Unter dem Namen \"%1\" startet das Programm als Editor, nicht als eigenständiges Programm.",
                          "Under the name \"%1\" the program starts as the editor, not as a stand-alone program.",
                          "Sous le nom « %1 » le programme démarre comme éditeur, pas comme programme autonome.")
            .arg(Name);
    // The name must not meet a file or folder the compiler writes beside the program: the later
    // step would overwrite the program (or fail on it) while the list still read "OK".
    for (const QString& eigen : CompilerEigeneNamen())
        if (klein == eigen.toLower())
            return SprachText("Der Programmname \"%1\" ist nicht erlaubt: unter diesem Namen legt der Compiler "
                              "selbst eine Datei oder einen Ordner im Zielverzeichnis an.",
                              "The program name \"%1\" is not allowed: the compiler itself writes a file or "
                              "makes a folder of that name in the destination directory.",
                              "Le nom de programme « %1 » n'est pas autorisé : le compilateur écrit lui-même un "
                              "fichier ou crée un dossier de ce nom dans le dossier de destination.")
                .arg(Name);
    // The program is written aside first under its name plus a suffix of 7 characters.
    if (const qsizetype laenge = QFile::encodeName(Name).size(); laenge > compilerNameMax)
        return SprachText("Der Programmname ist zu lang: %1 Bytes, das Dateisystem erlaubt höchstens %2.",
                          "The program name is too long: %1 bytes, the file system allows at most %2.",
                          "Le nom de programme est trop long : %1 octets, le système de fichiers en permet au "
                          "plus %2.")
            .arg(laenge)
            .arg(compilerNameMax);
    // One file in the target folder, started by name: no folder parts, no hidden file, nothing a
    // shell or a command line would take for an option.
    bool erlaubt = Name.front().isLetterOrNumber();
    for (const QChar c : Name)
        erlaubt = erlaubt && (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_') ||
                              c == QLatin1Char('-') || c == QLatin1Char('.'));
    if (erlaubt)
        return {};
    return SprachText("Der Programmname \"%1\" ist nicht erlaubt. Erlaubt sind Buchstaben, Ziffern, Leerzeichen "
                      "und die Zeichen _ - . ; am Anfang steht ein Buchstabe oder eine Ziffer.",
                      "The program name \"%1\" is not allowed. Allowed are letters, digits, blanks and the "
                      "characters _ - . ; it begins with a letter or a digit.",
                      "Le nom de programme « %1 » n'est pas autorisé. Sont autorisés les lettres, les chiffres, "
                      "les espaces et les caractères _ - . ; il commence par une lettre ou un chiffre.")
        .arg(Name);
}

QString CompilerZielPfad(const QString& Ordner, const QString& Vorschlag)
{
    QString pfad = QDir::fromNativeSeparators(Ordner);
    if (!pfad.endsWith(QLatin1Char('/')))
        pfad += QLatin1Char('/');
    return pfad + Vorschlag.toLower() + QLatin1Char('/');
}

bool CopyFileLogged(const QString& Quelle, const QString& Ziel, TCompilerProtokoll& P, bool Ausfuehrbar)
{
    P.Neu(QFileInfo(Ziel).fileName().toLower() + QStringLiteral(" ... "));
    const bool ok = compilerKopieren(Quelle, Ziel, Ausfuehrbar);
    P.Anhaengen(ok ? QStringLiteral("OK") : compilerFehlerText());
    return ok;
}

int CompileProject(const TCompilerAuftrag& A, const QString& ZielOrdner, const QString& Name, TCompilerProtokoll& P)
{
    const QString F = ZielOrdner.endsWith(QLatin1Char('/')) ? ZielOrdner : ZielOrdner + QLatin1Char('/');
    int fehler = 0;
    const auto zaehle = [&](bool ok) {
        if (!ok)
            ++fehler;
    };
    // What the components, their drivers and the panel elements need, known before anything is
    // written: a file of theirs under the program's name would replace the program.
    TBenoetigteDateien noetig;
    if (A.Projekt)
        for (const TBauteil* b : A.Projekt->Haupt().BauteilListe)
            b->BenoetigteDateien(noetig);
    const QStringList bauteilDateien = noetig.Dateien;
    noetig.Dateien.clear();
    QStringList flaechenDateien;
    if (A.Flaeche) {
        A.Flaeche->BenoetigteDateien(noetig);
        for (const QString& d : std::as_const(noetig.Dateien))
            if (!bauteilDateien.contains(d))
                flaechenDateien << d;
    }
    for (const QStringList& liste : {bauteilDateien, noetig.ProgrammDateien, flaechenDateien})
        for (const QString& d : liste)
            if (QFileInfo(d).fileName().compare(Name, Qt::CaseInsensitive) == 0) {
                P.Neu(Name + SprachText(" ... *** NICHT ERSTELLT ***", " ... *** NOT CREATED ***",
                                        " ... *** NON CREE ***"));
                P.Neu(SprachText("Der Programmname \"%1\" ist nicht erlaubt: das Projekt braucht eine Datei "
                                 "dieses Namens (%2) neben dem Programm.",
                                 "The program name \"%1\" is not allowed: the project needs a file of that name "
                                 "(%2) beside the program.",
                                 "Le nom de programme « %1 » n'est pas autorisé : le projet a besoin d'un fichier "
                                 "de ce nom (%2) à côté du programme.")
                          .arg(Name, QDir::toNativeSeparators(d)));
                return 1;
            }

    QDir().mkpath(F + QStringLiteral("Settings"));
    QDir().mkpath(F + QStringLiteral("Data"));

    // The program: the running executable under the project's name, executable by all.
    zaehle(CopyFileLogged(A.Programm, F + Name, P, true));

    // The language and the settings the editor keeps, when there are any.
    const struct {
        const QString& Basis;
        const char* Name;
    } einstellungen[] = {{A.ProgrammPfad, "Sprache.ini"},
                         {A.EinstellungsPfad, "Settings\\Colors.dat"},
                         {A.EinstellungsPfad, "Settings\\Speed.ini"}};
    for (const auto& e : einstellungen) {
        const QString quelle = platform::resolveWinPath(e.Basis, QLatin1String(e.Name));
        if (QFileInfo(quelle).isFile())
            zaehle(CopyFileLogged(quelle, F + QString::fromLatin1(e.Name).replace(QLatin1Char('\\'), QLatin1Char('/')), P));
    }

    // The project, with the compiled prefix; the project keeps its own name and mode.
    if (A.Projekt) {
        TProjekt& projekt = *A.Projekt;
        const QString datei = projekt.Datei();
        const bool compiling = projekt.Compiling;
        projekt.Compiling = true;
        zaehle(compilerSchrittLogged(QStringLiteral("comp.mod"), P, [&] {
            return projekt.Speichern(F + QStringLiteral("comp.mod"));
        }));
        projekt.Compiling = compiling;
        projekt.SetDatei(datei);
    }

    // What the components, their drivers and the panel elements need.
    for (const QString& d : bauteilDateien)
        zaehle(CopyFileLogged(d, F + QFileInfo(d).fileName(), P));
    for (const QString& name : noetig.ProgrammDateien)
        zaehle(CopyFileLogged(compilerProgrammDatei(A.ProgrammPfad, name), F + name, P));
    for (const QString& d : flaechenDateien)
        zaehle(CopyFileLogged(d, F + QFileInfo(d).fileName(), P));
    // Passwords go along kept as here: in a file only its owner may read.
    if (!noetig.Geheimnisse.empty()) {
        const QString datei = platform::secretFileFor(F);
        zaehle(compilerSchrittLogged(QFileInfo(datei).fileName(), P, [&] {
            bool ok = true;
            for (const TGeheimnisEintrag& g : noetig.Geheimnisse)
                ok = platform::storeSecretInFile(datei, g.Art, g.Schluessel, g.Wert) && ok;
            return ok;
        }));
    }

    // The panel's help and icon files, when they exist.
    if (A.Frontplatte) {
        for (const QString& name : {A.Frontplatte->HelpFilename, A.Frontplatte->IconFilename()}) {
            const QString quelle = compilerPanelDatei(A.ProgrammPfad, name);
            if (!quelle.isEmpty() && QFileInfo(quelle).isFile())
                zaehle(CopyFileLogged(quelle, F + QFileInfo(quelle).fileName(), P));
        }
    }

    // The hardware settings, written anew from the main circuit; a project without hardware has
    // none, and an old file of an earlier compile goes.
    if (A.Projekt) {
        const QString ini = platform::resolveWinPath(F, QStringLiteral("Settings\\HARDWARE.INI"));
        P.Neu(QStringLiteral("hardware.ini ... "));
        const int32_t treiber = SchreibeHardwareIni(A.Projekt->Haupt(), ini);
        P.Anhaengen(treiber > 0    ? QStringLiteral("OK")
                    : treiber == 0 ? SprachText("keine Hardware im Projekt, keine Datei",
                                                "no hardware in the project, no file",
                                                "pas de matériel dans le projet, pas de fichier")
                                   : compilerFehlerText());
        zaehle(treiber >= 0);
    }

    // The panel's retained settings, for a panel that keeps them itself.
    if (A.Frontplatte && A.Frontplatte->WillsteAutoSave) {
        TDesign* aktiv = A.Frontplatte->AktiverDesigner;
        A.Frontplatte->SetSimulieren(true);
        const bool ok = A.Frontplatte->SaveDefaults(F + QStringLiteral("comp.mod"));
        A.Frontplatte->SetSimulieren(false);
        if (aktiv)
            A.Frontplatte->AktiviereDesigner(aktiv);
        zaehle(ok);
    }

    P.Neu(QString());
    if (fehler == 0)
        P.Neu(SprachText("Fertig.", "Completed.", "Terminé."));
    else if (fehler == 1)
        P.Neu(SprachText("Fertig. 1 Datei konnte nicht geschrieben werden.", "Completed. 1 file could not be written.",
                         "Terminé. 1 fichier n'a pas pu être écrit."));
    else
        P.Neu(SprachText("Fertig. %1 Dateien konnten nicht geschrieben werden.",
                         "Completed. %1 files could not be written.", "Terminé. %1 fichiers n'ont pas pu être écrits.")
                  .arg(fehler));
    return fehler;
}
