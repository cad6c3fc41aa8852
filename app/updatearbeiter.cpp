/*
 * Runs one HTTPS transfer at a time on a worker thread and hands the outcome back to the thread
 * that owns the object. Kopf, Holen and Laden each build the address and a job, and Starten runs
 * that job with a curl session of its own. The session's result is turned into a TUpdateAntwort
 * with a translated reason for failure, then posted through Qt's event queue, so that thread needs
 * a running event loop. The worker reads fZugang and fAbbruch directly from the object, which is
 * why the thread is joined before the object goes away.
 */
#include "app/updatearbeiter.h"

#include "base/dateifehler.h"
#include "base/translate.h"
#include "platform/curlsession.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QUrl>

#include <chrono>

namespace {

// Why a request failed, said in the program's language and naming the server: libcurl's own
// texts are English and speak of sockets.
QString arbeiterGrund(const platform::HttpsResult& r, const QString& Server)
{
    using platform::CurlFailure;
    // With CurlFailure::None the HTTP status decides: 401 or 403 gives the login text, 500 gives
    // "reports error 500", and status 0 falls through to the general text at the end.
    switch (r.failure) {
    case CurlFailure::HostUnknown:
        return SprachText("Der Server \"%1\" ist nicht bekannt. Besteht eine Verbindung zum Netz?",
                          "The server \"%1\" is not known. Is there a network connection?",
                          "Le serveur « %1 » est inconnu. Le réseau est-il accessible ?")
            .arg(Server);
    case CurlFailure::NoAnswer:
        return SprachText("Der Server \"%1\" antwortet nicht.", "The server \"%1\" does not answer.",
                          "Le serveur « %1 » ne répond pas.")
            .arg(Server);
    case CurlFailure::TimedOut:
        return SprachText("Der Server \"%1\" hat zu lange nicht geantwortet.",
                          "The server \"%1\" took too long to answer.",
                          "Le serveur « %1 » a mis trop de temps à répondre.")
            .arg(Server);
    case CurlFailure::Secure:
        return SprachText("Eine sichere Verbindung zum Server \"%1\" kam nicht zustande (Zertifikat).",
                          "No secure connection to the server \"%1\" could be made (certificate).",
                          "Aucune connexion sécurisée avec le serveur « %1 » n'a pu être établie (certificat).")
            .arg(Server);
    case CurlFailure::Redirect:
        return SprachText("Der Server \"%1\" leitet auf eine Adresse um, die nicht mit https:// beginnt.",
                          "The server \"%1\" redirects to an address that does not begin with https://.",
                          "Le serveur « %1 » redirige vers une adresse qui ne commence pas par https://.")
            .arg(Server);
    case CurlFailure::None:
        if (r.status == 401 || r.status == 403)
            return SprachText("Der Server \"%1\" hat die Anmeldung abgewiesen.",
                              "The server \"%1\" refused the login.", "Le serveur « %1 » a refusé la connexion.")
                .arg(Server);
        if (r.status != 0)
            return SprachText("Der Server \"%1\" meldet den Fehler %2.", "The server \"%1\" reports error %2.",
                              "Le serveur « %1 » signale l'erreur %2.")
                .arg(Server)
                .arg(r.status);
        break;
    case CurlFailure::Other: break;
    }
    return SprachText("Die Übertragung vom Server \"%1\" ist fehlgeschlagen.", "The transfer from the server \"%1\" failed.",
                      "Le transfert depuis le serveur « %1 » a échoué.")
        .arg(Server);
}

TUpdateAntwort arbeiterAntwort(const platform::HttpsResult& r, const QString& Server)
{
    TUpdateAntwort a;
    a.Ok = r.ok;
    a.Fehlt = r.status == 404;
    a.Abgebrochen = r.cancelled;
    a.ZuGross = r.tooLarge;
    a.Groesse = r.length;
    a.Datum = r.lastModified;
    // A cancelled or oversized transfer with ok unset gets an error text too, so look at
    // Abgebrochen and ZuGross before showing Fehler.
    if (!r.ok)
        a.Fehler = arbeiterGrund(r, Server);
    return a;
}

void arbeiterSitzung(platform::CurlSession& S, const TUpdateZugang& Z, const std::atomic<bool>* Abbruch)
{
    S.setCancelFlag(Abbruch);
    S.setConnectTimeoutMs(5000);
    // A transfer that moves is never cut off; one that stalls for 30 s ends (set in the session).
    S.setTimeoutMs(0);
    S.setExtraCaFile(Z.CaDatei);
    S.setHttpsLogin(Z.Benutzer, Z.Passwort);
}

} // namespace

TUpdateArbeiter::TUpdateArbeiter(TUpdateZugang Zugang, QObject* parent) : QObject(parent), fZugang(std::move(Zugang))
{
    // Adresse appends the path directly, so a non-empty base must end in a slash; an empty one
    // stays empty.
    if (!fZugang.Basis.isEmpty() && !fZugang.Basis.endsWith(QLatin1Char('/')))
        fZugang.Basis += QLatin1Char('/');
}

TUpdateArbeiter::~TUpdateArbeiter() { Beenden(); }

// Sets the flag first, so that the join waits only until the session notices it. Calling it again
// is harmless because of joinable(). An answer already queued is still delivered afterwards,
// unless the object is destroyed first.
void TUpdateArbeiter::Beenden()
{
    fAbbruch = true;
    if (fThread.joinable())
        fThread.join();
    fLaeuft = false;
}

QString TUpdateArbeiter::Server() const { return QUrl(fZugang.Basis).host(); }

QString TUpdateArbeiter::Adresse(const QString& Pfad) const
{
    QStringList teile;
    for (const QString& t : Pfad.split(QLatin1Char('/')))
        teile << QString::fromLatin1(QUrl::toPercentEncoding(t));
    return fZugang.Basis + teile.join(QLatin1Char('/'));
}

void TUpdateArbeiter::Starten(std::function<TUpdateAntwort()> Arbeit, TFertig Fertig)
{
    // The previous transfer has answered already (its answer is what lets a new one start).
    if (fThread.joinable())
        fThread.join();
    // Cleared only after the join, since a thread still running would otherwise miss its
    // cancellation.
    fAbbruch = false;
    fLaeuft = true;
    fThread = std::thread([this, Arbeit = std::move(Arbeit), Fertig = std::move(Fertig)] {
        TUpdateAntwort a = Arbeit();
        // Runs on the user-interface thread; dropped when this object is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, a = std::move(a), Fertig] {
                // Cleared before the callback, so Fertig sees the object idle and may start the
                // next transfer itself.
                fLaeuft = false;
                if (Fertig)
                    Fertig(a);
            },
            Qt::QueuedConnection);
    });
}

void TUpdateArbeiter::Kopf(const QString& Pfad, TFertig Fertig)
{
    const QString url = Adresse(Pfad);
    Starten(
        [this, url] {
            platform::CurlSession s;
            arbeiterSitzung(s, fZugang, &fAbbruch);
            return arbeiterAntwort(s.httpsHead(url), Server());
        },
        std::move(Fertig));
}

void TUpdateArbeiter::Holen(const QString& Pfad, qint64 MaxBytes, TFertig Fertig)
{
    const QString url = Adresse(Pfad);
    Starten(
        [this, url, MaxBytes] {
            platform::CurlSession s;
            arbeiterSitzung(s, fZugang, &fAbbruch);
            QByteArray daten;
            TUpdateAntwort a = arbeiterAntwort(s.httpsGet(url, MaxBytes, &daten), Server());
            // Bytes received before a failure are not passed on; Daten is filled only on success.
            if (a.Ok)
                a.Daten = std::move(daten);
            return a;
        },
        std::move(Fertig));
}

// Streams the body straight into Ziel and hashes it on the way, so the file need not be held in
// memory or read again. Opening truncates a file already there, and a failed transfer removes it,
// so earlier content at Ziel does not survive a failure.
void TUpdateArbeiter::Laden(const QString& Pfad, const QString& Ziel, qint64 MaxBytes,
                            std::function<void(qint64)> Fortschritt, TFertig Fertig)
{
    const QString url = Adresse(Pfad);
    Starten(
        [this, url, Ziel, MaxBytes, Fortschritt = std::move(Fortschritt)] {
            platform::CurlSession s;
            arbeiterSitzung(s, fZugang, &fAbbruch);
            QFile datei(Ziel);
            TUpdateAntwort a;
            // A target that cannot be opened ends the job before any request is sent.
            if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                a.Fehler = DateiFehlerGrund(datei);
                return a;
            }
            QCryptographicHash summe(QCryptographicHash::Sha256);
            qint64 bytes = 0;
            auto zuletzt = std::chrono::steady_clock::now();
            bool schreibfehler = false;
            const std::function<bool(const char*, qint64)> senke = [&](const char* d, qint64 n) {
                // A short write, as on a full disk, is remembered in schreibfehler, because the
                // transfer result alone would not name the file as the cause.
                if (datei.write(d, n) != n) {
                    schreibfehler = true;
                    return false;
                }
                summe.addData(QByteArrayView(d, n));
                bytes += n;
                const auto jetzt = std::chrono::steady_clock::now();
                // Reports at most every 100 ms, to keep the event queue small. The last bytes may
                // go unreported, so completion shows only in Fertig. The count is captured by
                // value because the lambda runs later, when the local may be gone.
                if (Fortschritt && jetzt - zuletzt >= std::chrono::milliseconds(100)) {
                    zuletzt = jetzt;
                    QMetaObject::invokeMethod(this, [Fortschritt, bytes] { Fortschritt(bytes); }, Qt::QueuedConnection);
                }
                return true;
            };
            a = arbeiterAntwort(s.httpsGet(url, MaxBytes, senke), Server());
            // The file's reason replaces the transfer's, and is fetched before close(), which can
            // reset the file's error state.
            if (schreibfehler) {
                a.Ok = false;
                a.Fehler = DateiFehlerGrund(datei);
            }
            datei.close();
            if (a.Ok)
                a.Sha256 = summe.result().toHex();
            else
                datei.remove();
            return a;
        },
        std::move(Fertig));
}
