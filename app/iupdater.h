#pragma once
// The updater window: it asks the update server (HTTPS) for the installer's size and date,
// compares the date with the running program's, and downloads a newer installer into a private
// temporary folder. A download is offered only once its SHA-256 matches the published one; the
// user then picks where to keep it, and may hand it to the desktop's handler when the program
// ends. Nothing downloaded runs by itself.

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTemporaryDir;
class TForm1;
class TUpdateArbeiter;
struct TUpdateAntwort;
struct TUpdateZugang;
namespace platform {
class IniFile;
}

// [Update] of the main settings file, and [Internet] CAFile.
struct TUpdateEinstellungen {
    static constexpr qint64 LimitVorgabe = qint64(1) << 30;
    bool AutoUpdate = true;
    QString Server; // https address of the folder above "UPDATE/"; empty: no checks
    QString Benutzer = QStringLiteral("Software-Update");
    QString Passwort = QStringLiteral("KESTRA71");
    QString Installer = QStringLiteral("Tessel-Vorrak40-Update-linux-x86_64.tar.gz");
    qint64 Limit = LimitVorgabe; // bytes an installer may have
    QString CaDatei;

    static TUpdateEinstellungen Lesen(const platform::IniFile& Ini);
    TUpdateZugang Zugang() const;
};

// What the windows ask of the desktop; tests put their own answers in.
struct TUpdateHaken {
    // An error box (the window, its caption, the text).
    std::function<void(QWidget*, const QString&, const QString&)> Fehler;
    // An OK/Cancel question; true for OK.
    std::function<bool(QWidget*, const QString&, const QString&)> Frage;
    // The save dialog with a proposed name; empty for Cancel.
    std::function<QString(QWidget*, const QString&)> SpeichernUnter;
    // A file the user chose, to the desktop's handler.
    std::function<bool(const QString&)> DateiOeffnen;
    // A web address (http or https only) to the browser.
    std::function<bool(const QUrl&)> AdresseOeffnen;
    // The program file whose date counts; empty: the running executable.
    QString ProgrammDatei;
};
TUpdateHaken& UpdateHaken();
// The desktop's own dialogs and handlers again.
void UpdateHakenZuruecksetzen();

// Bytes in whole kB, halves to the even number: 1536 -> 2, 2560 -> 2.
qint64 UpdateKiloByte(qint64 Bytes);
// The connection message, in the program's language, with the reason (Grund) below it.
QString UpdateVerbindungsText(const QString& Grund);
// Newer only by a later day (local time); the time of day does not count.
bool UpdateIstNeuer(const QDateTime& Update, const QDateTime& Programm);
// The published digest of the installer: the first word of its ".sha256" file, 64 hex digits
// ("sha256sum" writes the file name after it), in lower case; empty when the file holds none.
QByteArray UpdateSollSumme(const QByteArray& Datei);

class TIUpdater : public QDialog {
public:
    explicit TIUpdater(const TUpdateEinstellungen& E, QWidget* parent = nullptr);
    ~TIUpdater() override;

    // The silent check: the installer's size and date, then Fertig(1) for a newer installer,
    // Fertig(0) for none, Fertig(-2) when the server could not be asked (LetzterFehler says why).
    void CheckForNewUpdate(std::function<void(int)> Fertig);
    // The connection message, on the user-interface thread.
    void VerbindungsFehler(const QString& Detail);
    // Why the last silent check could not ask the server.
    const QString& LetzterFehler() const { return fLetzterFehler; }

    void B_SucheUpdatesClick();
    void B_DownloadClick();
    void B_DownloadAbbruchClick();
    // Whether a transfer runs.
    bool Beschaeftigt() const;

    // The main window's close query, asked before the installer is handed on; then the end.
    std::function<bool()> SchliessenErlaubt;
    std::function<void()> ProgrammBeenden;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* L_PrgDatum = nullptr;
    QLabel* L_UpdateDatum = nullptr;
    QLabel* L_UpdateSize = nullptr;
    QLabel* L_Status = nullptr;
    QPushButton* B_SucheUpdates = nullptr;
    QPushButton* B_Download = nullptr;
    QPushButton* B_DownloadAbbruch = nullptr;
    QPushButton* B_Beenden = nullptr;
    QCheckBox* cb_Auto = nullptr;
    QProgressBar* ProgressBar = nullptr;

    bool Abbruch = false;
    QString PRG_Name;
    QDateTime PRG_Datum;
    QString Update_Name;
    QDateTime Update_Datum;
    qint64 Update_Size = -1;

protected:
    void reject() override;

private:
    void SucheAnzeigen(const TUpdateAntwort& A);
    void Status(const QString& Text, const QColor& Farbe);
    // Still and empty: nothing is transferred.
    void FortschrittRuht();
    void DownloadEnde();
    void PruefsummeDa(const TUpdateAntwort& A);
    void InstallerDa(const TUpdateAntwort& A, const QByteArray& Soll);
    void Weitergeben(const QString& Datei);
    bool ServerPruefen();

    TUpdateEinstellungen fE;
    QString fLetzterFehler;
    std::unique_ptr<QTemporaryDir> fTemp;
    std::unique_ptr<TUpdateArbeiter> fArbeiter; // after fTemp: gone (joined) before the folder
};

// The menu command: the window, modal; [Update] AutoUpdate takes its check box afterwards.
void form1InternetUpdate(TForm1& F);
// The silent check at the first showing: returns at once. An answer within 31 x 200 ms that
// names a newer installer opens the window; a later one is dropped and the window freed. A
// server out of reach shows nothing (one line in the log).
// Returns the hidden window while it waits, nullptr when no check was started.
TIUpdater* StarteAutoUpdateCheck(QWidget* Eltern, platform::IniFile& Ini, std::function<bool()> SchliessenErlaubt,
                                 std::function<void()> ProgrammBeenden);
void form1AutoUpdateCheck(TForm1& F);
// How long the first showing's checks wait for their answer.
inline constexpr int UpdateWarteMs = 31 * 200;
