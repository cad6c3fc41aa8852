#pragma once
// The transfers of the updater and the news window on a thread of their own. The thread owns its
// transfer handle; results reach the user-interface thread only as queued calls on this object,
// so a window that frees its worker never sees a late answer. One transfer runs at a time; the
// destructor cancels it and joins the thread.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// Where the files are and how to log in.
struct TUpdateZugang {
    QString Basis;    // https address of the folder that holds "UPDATE/"
    QString Benutzer; // Basic authentication; empty for none
    QString Passwort;
    QString CaDatei; // trusted besides the system's authorities; empty for none
};

// The answer of one request.
struct TUpdateAntwort {
    bool Ok = false;
    bool Fehlt = false;       // the server has no such file (404)
    bool Abgebrochen = false; // cancelled on request
    bool ZuGross = false;     // the body went beyond its bound
    QString Fehler;           // why it failed, for the user in the program's language; never holds the login
    qint64 Groesse = -1;      // announced length
    QDateTime Datum;          // the file's time (UTC), invalid when not announced
    QByteArray Daten;         // the body of Holen
    QByteArray Sha256;        // of the body written by Laden, lower-case hex
};

class TUpdateArbeiter : public QObject {
public:
    explicit TUpdateArbeiter(TUpdateZugang Zugang, QObject* parent = nullptr);
    ~TUpdateArbeiter() override;

    using TFertig = std::function<void(const TUpdateAntwort&)>;
    // Pfad is relative to the base, e.g. "UPDATE/NEWS/tessel40.txt"; its parts are encoded here.
    void Kopf(const QString& Pfad, TFertig Fertig);
    void Holen(const QString& Pfad, qint64 MaxBytes, TFertig Fertig);
    // The body into the file Ziel (made anew); a failed or cancelled transfer leaves no file.
    // Fortschritt gets the bytes so far, at most about ten times a second.
    void Laden(const QString& Pfad, const QString& Ziel, qint64 MaxBytes, std::function<void(qint64)> Fortschritt,
               TFertig Fertig);
    // Asks the running transfer to stop; its answer still comes, with Abgebrochen set.
    void Abbrechen() { fAbbruch = true; }
    bool Laeuft() const { return fLaeuft; }
    // Cancels and waits for the thread.
    void Beenden();

    // The full address of a path below the base.
    QString Adresse(const QString& Pfad) const;
    // The host name of the base, as messages name the server.
    QString Server() const;

private:
    void Starten(std::function<TUpdateAntwort()> Arbeit, TFertig Fertig);

    TUpdateZugang fZugang;
    std::thread fThread;
    std::atomic<bool> fAbbruch{false};
    bool fLaeuft = false;
};
