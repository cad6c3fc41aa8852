/*
 * Looks on a server for a newer installer, downloads it, compares its checksum and hands it to the
 * user. Each step gives a job to the worker fArbeiter and goes on in the callback: a search ends
 * in SucheAnzeigen, a download runs from B_DownloadClick through PruefsummeDa and InstallerDa to
 * Weitergeben. A download needs an earlier successful search, which enables its button and sets
 * Update_Size. Message boxes, file dialogs and the opening of files go through the replaceable
 * functions in UpdateHaken. The functions at the end open the window on request or run a quiet
 * check that shows it only for a newer version.
 */
#include "app/iupdater.h"

#include "base/dateifehler.h"
#include "app/form1.h"
#include "app/updatearbeiter.h"
#include "base/publics.h"
#include "base/sprachlocale.h"
#include "base/translate.h"
#include "platform/curlsession.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Text colours on the black status line. Red marks what needs attention, which includes a
// recommended update as well as a missing server setting.
const QColor updaterRot(255, 128, 128);
const QColor updaterGruen(179, 255, 179);

// Builds the default set of hooks with the real message boxes, file dialog and desktop calls.
TUpdateHaken updaterVorgaben()
{
    TUpdateHaken h;
    // Plain text: a message may carry what a server sent (an address it redirected to).
    h.Fehler = [](QWidget* w, const QString& titel, const QString& text) {
        QMessageBox box(QMessageBox::Critical, titel, text, QMessageBox::Ok, w);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    h.Frage = [](QWidget* w, const QString& titel, const QString& text) {
        return QMessageBox::question(w, titel, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    h.SpeichernUnter = [](QWidget* w, const QString& vorschlag) {
        return QFileDialog::getSaveFileName(w, QString(), vorschlag);
    };
    h.DateiOeffnen = [](const QString& pfad) { return QDesktopServices::openUrl(QUrl::fromLocalFile(pfad)); };
    h.AdresseOeffnen = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return h;
}

QString updaterText(const char* de, const char* en, const char* fr) { return SprachText(de, en, fr); }

} // namespace

// Takes the first word of a checksum file, so both a bare digest and the usual "digest  filename"
// line work. A SHA-256 value is 256 bits, 4 per hex digit, hence 64 characters. Anything else
// gives an empty array, which PruefsummeDa treats as a missing checksum. Lower case matters
// because InstallerDa compares the bytes directly.
QByteArray UpdateSollSumme(const QByteArray& Datei)
{
    const QByteArray wort = Datei.simplified().split(' ').value(0).toLower();
    if (wort.size() != 64)
        return {};
    for (char c : wort)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    return wort;
}

// One set for the whole program, handed out by reference: a hook replaced here applies to windows
// that are already open, because they look it up at each use. ProgrammDatei is the exception, read
// once in the constructor.
TUpdateHaken& UpdateHaken()
{
    static TUpdateHaken h = updaterVorgaben();
    return h;
}

void UpdateHakenZuruecksetzen() { UpdateHaken() = updaterVorgaben(); }

// Starts from the defaults of the struct and passes them as fallbacks, so a missing key leaves its
// default in place.
TUpdateEinstellungen TUpdateEinstellungen::Lesen(const platform::IniFile& Ini)
{
    TUpdateEinstellungen e;
    const QString u = QStringLiteral("Update");
    e.AutoUpdate = Ini.readBool(u, QStringLiteral("AutoUpdate"), e.AutoUpdate);
    e.Server = Ini.readString(u, QStringLiteral("Server"), e.Server).trimmed();
    e.Benutzer = Ini.readString(u, QStringLiteral("User"), e.Benutzer);
    e.Passwort = Ini.readString(u, QStringLiteral("Password"), e.Passwort);
    const QString installer = Ini.readString(u, QStringLiteral("Installer"), e.Installer).trimmed();
    // A name, never a path: the file lands in a folder of our own.
    if (!installer.isEmpty() && !installer.contains(QLatin1Char('/')) && installer != QLatin1String("..")
        && installer != QLatin1String("."))
        e.Installer = installer;
    bool ok = false;
    // The limit is a plain count of bytes. "0", "-5" or "10 MB" is not accepted and leaves the
    // default.
    const qint64 limit = Ini.readString(u, QStringLiteral("Limit"), QString()).trimmed().toLongLong(&ok);
    if (ok && limit > 0)
        e.Limit = limit;
    e.CaDatei = Ini.readString(QStringLiteral("Internet"), QStringLiteral("CAFile"), QString());
    return e;
}

TUpdateZugang TUpdateEinstellungen::Zugang() const { return {Server, Benutzer, Passwort, CaDatei}; }

// Rounds to the nearest kilobyte, an exact half to the even number: 1536 bytes are 1.5 and give 2,
// 2560 are 2.5 and also give 2, 2561 give 3. SucheAnzeigen passes only sizes from 0 up.
qint64 UpdateKiloByte(qint64 Bytes)
{
    const qint64 ganz = Bytes / 1024;
    const qint64 rest = Bytes % 1024;
    if (rest > 512 || (rest == 512 && (ganz % 2) == 1))
        return ganz + 1;
    return ganz;
}

// The reason follows after a blank line. StarteAutoUpdateCheck replaces exactly that break with a
// space for its log line, so the two belong together.
QString UpdateVerbindungsText(const QString& Grund)
{
    QString t = updaterText("Es kann keine Verbindung zum Server aufgebaut werden.", "Can´t connect to the server.",
                            "Impossible de se connecter au serveur.");
    if (!Grund.isEmpty())
        t += QStringLiteral("\n\n") + Grund;
    return t;
}

// Compares whole days in local time. An update from 23:00 does not count as newer than a program
// file from 08:00 on the same day.
bool UpdateIstNeuer(const QDateTime& Update, const QDateTime& Programm)
{
    return Update.toLocalTime().date() > Programm.toLocalTime().date();
}

TIUpdater::TIUpdater(const TUpdateEinstellungen& E, QWidget* parent) : QDialog(parent), fE(E)
{
    setObjectName(QStringLiteral("IUpdater"));
    setWindowTitle(updaterText("Internet Update", "Internet Update", "Mise à jour Internet"));
    Label2 = new QLabel(updaterText("Aktuelle Version vom:", "Current version from:", "Version courante du:"));
    Label3 = new QLabel(updaterText("Verfügbares Update vom:", "Available update from:", "Mise à jour disponible de:"));
    Label1 = new QLabel(updaterText("Dateigrösse:", "Filesize:", "Taille du fichier:"));
    L_PrgDatum = new QLabel(QStringLiteral("???"));
    L_UpdateDatum = new QLabel(QStringLiteral("???"));
    L_UpdateSize = new QLabel(QStringLiteral("???"));
    L_Status = new QLabel;
    L_Status->setAlignment(Qt::AlignCenter);
    L_Status->setAutoFillBackground(true);
    L_Status->setMinimumHeight(28);
    Status(QString(), updaterGruen);
    B_SucheUpdates = new QPushButton(
        updaterText("Suche nach verfügbarem Update...", "Search for update...", "Recherche une mise à jour..."));
    B_Download = new QPushButton(updaterText("Update starten...", "Start update...", "Démarrer la mise a jour..."));
    B_Download->setEnabled(false);
    B_DownloadAbbruch = new QPushButton(updaterText("Abbrechen", "Cancel", "Annuler"));
    B_DownloadAbbruch->setEnabled(false);
    B_Beenden = new QPushButton(updaterText("Beenden", "Close", "Fermer"));
    cb_Auto = new QCheckBox(
        updaterText("Automatisch benachrichtigen", "Automatic notification", "Notification automatique"));
    // Stays hidden unless the code that opens the window shows it, because that code also stores
    // the setting.
    cb_Auto->hide();
    ProgressBar = new QProgressBar;
    ProgressBar->setTextVisible(false);
    FortschrittRuht();

    auto* werte = new QGridLayout;
    werte->addWidget(Label2, 0, 0);
    werte->addWidget(L_PrgDatum, 0, 1);
    werte->addWidget(Label3, 1, 0);
    werte->addWidget(L_UpdateDatum, 1, 1);
    werte->addWidget(Label1, 2, 0);
    werte->addWidget(L_UpdateSize, 2, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(B_Download);
    knoepfe->addWidget(B_DownloadAbbruch);
    knoepfe->addStretch();
    knoepfe->addWidget(B_Beenden);
    // The controls were made without a parent; they become children of the dialog through this
    // layout and are deleted with it.
    auto* spalte = new QVBoxLayout(this);
    spalte->addLayout(werte);
    spalte->addWidget(B_SucheUpdates);
    spalte->addWidget(ProgressBar);
    spalte->addWidget(cb_Auto);
    spalte->addLayout(knoepfe);
    spalte->addWidget(L_Status);

    connect(B_SucheUpdates, &QPushButton::clicked, this, [this] { B_SucheUpdatesClick(); });
    connect(B_Download, &QPushButton::clicked, this, [this] { B_DownloadClick(); });
    connect(B_DownloadAbbruch, &QPushButton::clicked, this, [this] { B_DownloadAbbruchClick(); });
    connect(B_Beenden, &QPushButton::clicked, this, [this] { reject(); });

    PRG_Name = UpdateHaken().ProgrammDatei.isEmpty() ? QCoreApplication::applicationFilePath()
                                                     : UpdateHaken().ProgrammDatei;
    // The installed version is judged by the modification time of the program file, not by a
    // version number.
    PRG_Datum = QFileInfo(PRG_Name).lastModified();
    L_PrgDatum->setText(SprachLocale().toString(PRG_Datum.date(), QLocale::ShortFormat));
    Update_Name = fE.Installer;
    fArbeiter = std::make_unique<TUpdateArbeiter>(fE.Zugang());
    // The window still opens without a server; ServerPruefen then stops a search or download at
    // the click.
    if (fE.Server.isEmpty())
        Status(updaterText("Kein Update-Server eingestellt.", "No update server configured.",
                           "Aucun serveur de mise à jour configuré."),
               updaterRot);
}

TIUpdater::~TIUpdater()
{
    // The worker is stopped and joined before the folder it writes into goes.
    fArbeiter.reset();
    fTemp.reset();
}

bool TIUpdater::Beschaeftigt() const { return fArbeiter && fArbeiter->Laeuft(); }

// Close button and Escape both arrive here. Escape also works during a download, while the close
// button is disabled, so a running job is cancelled first.
void TIUpdater::reject()
{
    if (fArbeiter)
        fArbeiter->Abbrechen();
    QDialog::reject();
}

void TIUpdater::Status(const QString& Text, const QColor& Farbe)
{
    QPalette p = L_Status->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Farbe);
    L_Status->setPalette(p);
    L_Status->setText(Text);
}

void TIUpdater::VerbindungsFehler(const QString& Detail)
{
    UpdateHaken().Fehler(this, windowTitle(), UpdateVerbindungsText(Detail));
}

void TIUpdater::FortschrittRuht()
{
    // A range of 0 to 0 would make the bar a moving "busy" sign.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
}

// False means the user has already been told, by the status line or a box, so callers simply
// return.
bool TIUpdater::ServerPruefen()
{
    if (fE.Server.isEmpty()) {
        Status(updaterText("Kein Update-Server eingestellt.", "No update server configured.",
                           "Aucun serveur de mise à jour configuré."),
               updaterRot);
        return false;
    }
    if (!platform::CurlSession::isHttpsUrl(fE.Server)) {
        UpdateHaken().Fehler(this, windowTitle(),
                             updaterText("Die Adresse des Update-Servers muss mit https:// beginnen.",
                                         "The update server's address must begin with https://.",
                                         "L'adresse du serveur de mise à jour doit commencer par https://."));
        return false;
    }
    return true;
}

// Reports through Fertig: 1 for a newer update, 0 for none, -2 when the question to the server
// failed. An unusable address calls Fertig at once, before this method returns, so the caller must
// have everything ready by then.
void TIUpdater::CheckForNewUpdate(std::function<void(int)> Fertig)
{
    if (fE.Server.isEmpty() || !platform::CurlSession::isHttpsUrl(fE.Server)) {
        Fertig(0);
        return;
    }
    fArbeiter->Kopf(QStringLiteral("UPDATE/") + Update_Name, [this, Fertig](const TUpdateAntwort& a) {
        if (!a.Ok && !a.Fehlt) {
            // The message carries the reason; SucheAnzeigen must not show it a second time.
            fLetzterFehler = a.Fehler;
            Fertig(-2);
            return;
        }
        // Has to run before the comparison, because it sets Update_Datum from the answer. A file
        // missing on the server also comes this way and counts as no update.
        SucheAnzeigen(a);
        Fertig(a.Ok && UpdateIstNeuer(Update_Datum, PRG_Datum) ? 1 : 0);
    });
}

void TIUpdater::B_SucheUpdatesClick()
{
    if (!ServerPruefen())
        return;
    // Both buttons stay off while the question is open, so no second job can be started from them;
    // SucheAnzeigen switches the search back on.
    B_SucheUpdates->setEnabled(false);
    B_Download->setEnabled(false);
    ProgressBar->setRange(0, 0); // busy while the server is asked
    fArbeiter->Kopf(QStringLiteral("UPDATE/") + Update_Name, [this](const TUpdateAntwort& a) {
        // A missing file or a cancelled search brings no error box; the status line set by
        // SucheAnzeigen is enough.
        if (!a.Ok && !a.Fehlt && !a.Abgebrochen)
            VerbindungsFehler(a.Fehler);
        SucheAnzeigen(a);
    });
}

// The one place where Update_Size and Update_Datum are set. An unsuccessful answer clears both, so
// nothing from an earlier search remains; a size of -1 means unknown.
void TIUpdater::SucheAnzeigen(const TUpdateAntwort& A)
{
    FortschrittRuht();
    const bool f = A.Ok;
    if (f) {
        Update_Size = A.Groesse;
        Update_Datum = A.Datum.isValid() ? A.Datum.toLocalTime() : QDateTime();
        L_UpdateDatum->setText(Update_Datum.isValid()
                                   ? SprachLocale().toString(Update_Datum.date(), QLocale::ShortFormat)
                                   : QStringLiteral("???"));
        L_UpdateSize->setText(Update_Size >= 0 ? QString::number(UpdateKiloByte(Update_Size)) + QStringLiteral(" kB")
                                               : QStringLiteral("???"));
    } else {
        Update_Size = -1;
        Update_Datum = QDateTime();
        L_UpdateDatum->setText(QStringLiteral("???"));
        L_UpdateSize->setText(QStringLiteral("???"));
    }
    // Any successful answer allows a download, even when the update is not newer than the program.
    B_Download->setEnabled(f);
    B_SucheUpdates->setEnabled(true);
    if (f && Update_Datum.isValid() && UpdateIstNeuer(Update_Datum, PRG_Datum))
        Status(updaterText("Aktualisierung empfohlen!", "Update recommended!", "Mise à jour recommandé!"), updaterRot);
    else if (f)
        Status(updaterText("+++ aktuell +++", "+++ up-to-date +++", "+++ à jour +++"), updaterGruen);
    else
        Status(updaterText("- kein Update verfügbar -", "- no update available -", "- pas de mise à jour disponible -"),
               updaterGruen);
}

// Checks address and announced size before any button changes, so those early returns have nothing
// to restore. From the button changes on, every way out leads through DownloadEnde.
void TIUpdater::B_DownloadClick()
{
    if (!ServerPruefen())
        return;
    // An unknown size is -1 and passes this test; PruefsummeDa then sets the limit itself as the
    // bound for the transfer.
    if (Update_Size > fE.Limit) {
        UpdateHaken().Fehler(this, windowTitle(),
                             updaterText("Das Update ist größer als die eingestellte Grenze (%1 kB).",
                                         "The update is larger than the configured limit (%1 kB).",
                                         "La mise à jour dépasse la limite réglée (%1 ko).")
                                 .arg(UpdateKiloByte(fE.Limit)));
        return;
    }
    Abbruch = false;
    B_SucheUpdates->setEnabled(false);
    B_Download->setEnabled(false);
    B_Beenden->setEnabled(false);
    B_DownloadAbbruch->setEnabled(true);
    fTemp = std::make_unique<QTemporaryDir>(); // owner-only
    if (!fTemp->isValid()) {
        UpdateHaken().Fehler(this, windowTitle(), TempOrdnerFehler(*fTemp));
        DownloadEnde();
        return;
    }
    // The bar counts in units of 1024 bytes, because it takes only int: 5000000 bytes give a
    // maximum of 4882. An unknown size gives 0 to 0 and with it the moving busy bar.
    ProgressBar->setRange(0, int(std::min<qint64>(std::max<qint64>(Update_Size, 0) / 1024, INT32_MAX)));
    ProgressBar->setValue(0);
    // The checksum is fetched before the installer, so a missing one ends the matter without the
    // large transfer.
    fArbeiter->Holen(QStringLiteral("UPDATE/") + Update_Name + QStringLiteral(".sha256"), 1024,
                     [this](const TUpdateAntwort& a) { PruefsummeDa(a); });
}

// Second step of the download. Cancelling is tested first, so that it brings no error message.
void TIUpdater::PruefsummeDa(const TUpdateAntwort& A)
{
    if (A.Abgebrochen || Abbruch) {
        DownloadEnde();
        return;
    }
    const QByteArray soll = A.Ok ? UpdateSollSumme(A.Daten) : QByteArray();
    // Only real transfer failures end here. A missing or oversized checksum file goes on with an
    // empty value and gets the message below, as does one whose contents are no digest.
    if (!A.Ok && !A.Fehlt && !A.ZuGross) {
        VerbindungsFehler(A.Fehler);
        DownloadEnde();
        return;
    }
    if (soll.isEmpty()) {
        UpdateHaken().Fehler(this, windowTitle(),
                             updaterText("Die Prüfsumme des Updates fehlt auf dem Server; es wird nicht geladen.",
                                         "The update's checksum is missing on the server; it is not downloaded.",
                                         "La somme de contrôle de la mise à jour manque sur le serveur ; elle n'est "
                                         "pas téléchargée."));
        DownloadEnde();
        return;
    }
    // Bounded by the size the server announced (the configured limit when it announced none).
    const qint64 grenze = Update_Size >= 0 ? Update_Size : fE.Limit;
    const QString ziel = fTemp->filePath(Update_Name);
    fArbeiter->Laden(
        QStringLiteral("UPDATE/") + Update_Name, ziel, grenze,
        [this](qint64 n) { ProgressBar->setValue(int(std::min<qint64>(n / 1024, INT32_MAX))); },
        [this, soll](const TUpdateAntwort& a) { InstallerDa(a, soll); });
}

// Third step of the download: the file goes on to the user only if it is complete and its digest
// equals Soll. A.Sha256 has to be lower-case hex text like Soll for the comparison to work.
void TIUpdater::InstallerDa(const TUpdateAntwort& A, const QByteArray& Soll)
{
    const QString datei = fTemp->filePath(Update_Name);
    // Shared ending of the failures below: delete the file, tell the user, restore the window.
    const auto weg = [&](const QString& Text) {
        QFile::remove(datei);
        UpdateHaken().Fehler(this, windowTitle(), Text);
        DownloadEnde();
    };
    if (A.Abgebrochen || Abbruch) {
        QFile::remove(datei);
        DownloadEnde();
        return;
    }
    // Tested ahead of the general failure so that an oversized file gets its own message.
    if (A.ZuGross) {
        weg(updaterText("Das Update ist größer als angekündigt und wurde verworfen.",
                        "The update is larger than announced and was discarded.",
                        "La mise à jour est plus grande qu'annoncé et a été rejetée."));
        return;
    }
    if (!A.Ok) {
        weg(updaterText("Das Update konnte nicht geladen werden: %1", "The update could not be downloaded: %1",
                        "La mise à jour n'a pas pu être téléchargée : %1")
                .arg(A.Fehler));
        return;
    }
    if (A.Sha256 != Soll) {
        weg(updaterText("Die Prüfsumme des Updates stimmt nicht; die Datei wurde verworfen.",
                        "The update's checksum does not match; the file was discarded.",
                        "La somme de contrôle de la mise à jour ne correspond pas ; le fichier a été rejeté."));
        return;
    }
    ProgressBar->setValue(ProgressBar->maximum());
    Weitergeben(datei);
    // Must come after Weitergeben, because it deletes the folder from which that method copies.
    DownloadEnde();
}

// Copies the installer to a place the user picks, then offers to start it. Each early return
// leaves the program running, and InstallerDa tidies up afterwards.
void TIUpdater::Weitergeben(const QString& Datei)
{
    const QString ordner = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString ziel = UpdateHaken().SpeichernUnter(
        this, (ordner.isEmpty() ? QDir::homePath() : ordner) + QLatin1Char('/') + Update_Name);
    // An empty name means the dialog was cancelled; the download is then lost with its temporary
    // folder.
    if (ziel.isEmpty())
        return;
    // Written whole or not at all; a file kept there before stays on failure.
    {
        QFile von(Datei);
        QSaveFile nach(ziel);
        bool ok = von.open(QIODevice::ReadOnly) && nach.open(QIODevice::WriteOnly);
        QByteArray block;
        // Copies in blocks of 1 MiB, so the whole installer is never held in memory.
        while (ok && !(block = von.read(1 << 20)).isEmpty())
            ok = nach.write(block) == block.size();
        // An empty block can mean the end of the file or a read error, so the error state decides.
        // Without commit the QSaveFile drops what it wrote and the target stays as it was.
        ok = ok && von.error() == QFileDevice::NoError && nach.commit();
        if (!ok) {
            UpdateHaken().Fehler(this, windowTitle(),
                                 updaterText("Die Datei %1 konnte nicht geschrieben werden: %2",
                                             "The file %1 could not be written: %2",
                                             "Le fichier %1 n'a pas pu être écrit : %2")
                                     .arg(ziel, DateiFehlerGrund(nach)));
            return;
        }
    }
    QFile::remove(Datei);
    const QString frage = SprachIndex == 0   ? QStringLiteral("Programm beenden und Update starten?")
                          : SprachIndex == 2 ? QStringLiteral("Voulez-vous quitter le programme pour effectuer la "
                                                              "mise à jour ?")
                                             : QStringLiteral("Exit program and start update?");
    // Declining keeps the saved file, so the user can start it later.
    if (!UpdateHaken().Frage(this, windowTitle(), frage))
        return;
    // Asked before the installer is opened: a refusal to close must not leave it running beside
    // the program. Without a function set, closing counts as allowed.
    if (SchliessenErlaubt && !SchliessenErlaubt())
        return;
    UpdateHaken().DateiOeffnen(ziel);
    if (ProgrammBeenden)
        ProgrammBeenden();
}

// Brings the window back to the state after a search. Deleting fTemp removes the folder with
// whatever is still in it, so nothing may need the downloaded file after this call. Update_Size
// and Update_Datum remain, which is why the download can be repeated without a new search.
void TIUpdater::DownloadEnde()
{
    FortschrittRuht();
    Abbruch = false;
    B_SucheUpdates->setEnabled(true);
    B_Download->setEnabled(true);
    B_Beenden->setEnabled(true);
    B_DownloadAbbruch->setEnabled(false);
    fTemp.reset();
}

// Only asks for the end; the buttons are restored when the callback reaches DownloadEnde.
void TIUpdater::B_DownloadAbbruchClick()
{
    fArbeiter->Abbrechen();
    ProgressBar->setValue(0);
    // Covers an answer that was already complete when the button was pressed: PruefsummeDa and
    // InstallerDa treat it as cancelled too.
    Abbruch = true;
}

// --- the main window's entry points ---

void form1InternetUpdate(TForm1& F)
{
    if (CompiledFlag || !F.TSIniFile)
        return;
    const TUpdateEinstellungen e = TUpdateEinstellungen::Lesen(*F.TSIniFile);
    auto* d = new TIUpdater(e, &F);
    // The window is a child of F and could be deleted with it while exec runs. The pointer then
    // becomes null, the setting is not written and the delete does nothing.
    const QPointer<TIUpdater> halter(d);
    d->SchliessenErlaubt = [&F] { return F.FormCloseQuery(); };
    // Quitting is put off to the event loop, so Weitergeben can return and DownloadEnde can remove
    // the temporary folder first.
    d->ProgrammBeenden = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    d->cb_Auto->setChecked(e.AutoUpdate);
    d->cb_Auto->show();
    d->exec();
    // The checkbox is stored however the window was closed.
    if (halter && F.TSIniFile)
        F.TSIniFile->writeBool(QStringLiteral("Update"), QStringLiteral("AutoUpdate"), halter->cb_Auto->isChecked());
    delete halter.data();
}

// Starts the check without blocking and returns null when it is switched off or no server is set.
// Otherwise the returned window deletes itself later, so a caller must not delete it or count on
// its lifetime. Ini is kept by reference and has to outlive the window.
TIUpdater* StarteAutoUpdateCheck(QWidget* Eltern, platform::IniFile& Ini, std::function<bool()> SchliessenErlaubt,
                                 std::function<void()> ProgrammBeenden)
{
    const TUpdateEinstellungen e = TUpdateEinstellungen::Lesen(Ini);
    if (!e.AutoUpdate || e.Server.isEmpty())
        return nullptr;
    auto* d = new TIUpdater(e, Eltern);
    d->SchliessenErlaubt = std::move(SchliessenErlaubt);
    d->ProgrammBeenden = std::move(ProgrammBeenden);
    d->cb_Auto->setChecked(true);
    d->cb_Auto->show();
    // A late answer is dropped: the window and its worker (cancelled and joined) go.
    auto* frist = new QTimer(d);
    frist->setSingleShot(true);
    QObject::connect(frist, &QTimer::timeout, d, [d] { d->deleteLater(); });
    // Started before the check, because the callback can come immediately and stops this timer.
    frist->start(UpdateWarteMs);
    d->CheckForNewUpdate([d, frist, &Ini](int Flag) {
        // Stopped first: once an answer is in, the deadline must not close a window the user is
        // reading.
        frist->stop();
        // At start a server out of reach is no news: one line in the log, no box. The user's own
        // search in the window says it.
        if (Flag == -2)
            qInfo().noquote() << UpdateVerbindungsText(d->LetzterFehler()).replace(QStringLiteral("\n\n"), QStringLiteral(" "));
        if (Flag != 1) {
            d->deleteLater();
            return;
        }
        // The window is shown without blocking, so storing the checkbox and deleting the window
        // wait for the finished signal.
        QObject::connect(d, &QDialog::finished, d, [d, &Ini] {
            Ini.writeBool(QStringLiteral("Update"), QStringLiteral("AutoUpdate"), d->cb_Auto->isChecked());
            d->deleteLater();
        });
        d->open();
    });
    return d;
}

// Drops the returned pointer, as the window looks after its own end.
void form1AutoUpdateCheck(TForm1& F)
{
    if (CompiledFlag || !F.TSIniFile)
        return;
    StarteAutoUpdateCheck(
        &F, *F.TSIniFile, [&F] { return F.FormCloseQuery(); },
        [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
}
