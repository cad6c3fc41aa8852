/*
 * Turns socket error kinds and failed transfers into a short reason in the program's language.
 * Socket kinds are looked up in one table; transfer failures that correspond to a socket kind go
 * through the same lookup, so both give the same words. Only NetworkError needs Qt's own text, to
 * tell its causes apart.
 */
#include "base/netz/netzfehler.h"

#include "base/translate.h"

#include <QCoreApplication>

#include <curl/curl.h>

namespace {

// One error kind with its reason in German, English and French, the order in which SprachText is
// given them.
struct TNetzFehlerZeile {
    QAbstractSocket::SocketError Art;
    const char* Text[3];
};

// QLocalSocket's kinds carry the same numbers as these, so local sockets read from this table too.
const TNetzFehlerZeile netzFehlerTabelle[] = {
    {QAbstractSocket::ConnectionRefusedError, {"Verbindung abgelehnt", "Connection refused", "Connexion refusée"}},
    {QAbstractSocket::RemoteHostClosedError,
     {"Die Gegenstelle hat die Verbindung geschlossen", "The other side closed the connection", "L'autre côté a fermé la connexion"}},
    {QAbstractSocket::HostNotFoundError, {"Rechner nicht gefunden", "Host not found", "Hôte introuvable"}},
    {QAbstractSocket::SocketAccessError, {"Zugriff verweigert", "Permission denied", "Permission refusée"}},
    {QAbstractSocket::SocketResourceError,
     {"Zu wenig Systemmittel für die Verbindung", "Too few system resources for the connection",
      "Ressources système insuffisantes pour la connexion"}},
    {QAbstractSocket::SocketTimeoutError, {"Zeitüberschreitung", "Timed out", "Délai dépassé"}},
    {QAbstractSocket::DatagramTooLargeError, {"Das Datagramm ist zu groß", "The datagram is too large", "Le datagramme est trop grand"}},
    {QAbstractSocket::AddressInUseError, {"Die Adresse ist schon belegt", "The address is already in use", "L'adresse est déjà utilisée"}},
    {QAbstractSocket::SocketAddressNotAvailableError,
     {"Die Adresse gehört nicht zu diesem Rechner", "The address does not belong to this machine",
      "L'adresse n'appartient pas à cette machine"}},
    {QAbstractSocket::UnsupportedSocketOperationError,
     {"Vom System nicht unterstützt", "Not supported by the system", "Non pris en charge par le système"}},
    {QAbstractSocket::SslHandshakeFailedError,
     {"Die sichere Verbindung kam nicht zustande", "The secure connection could not be made",
      "La connexion sécurisée n'a pas pu être établie"}},
    {QAbstractSocket::ProxyConnectionRefusedError, {"Der Proxy hat die Verbindung abgelehnt", "The proxy refused the connection", "Le proxy a refusé la connexion"}},
    {QAbstractSocket::ProxyNotFoundError, {"Proxy nicht gefunden", "Proxy not found", "Proxy introuvable"}},
};

// Looks for Qt's English phrase and for its translation, since errorString() may come from an
// installed Qt translation. The context has to be the one Qt uses for these texts; with no
// translation loaded translate() returns the English phrase and both tests are the same.
bool netzGrundEnthaelt(const QString& Grund, const char* QtText)
{
    return Grund.contains(QLatin1String(QtText), Qt::CaseInsensitive)
        || Grund.contains(QCoreApplication::translate("QNativeSocketEngine", QtText), Qt::CaseInsensitive);
}

} // namespace

QString NetzFehlerGrund(QAbstractSocket::SocketError Art, const QString& Grund)
{
    // A kind found here is answered without looking at Grund.
    for (const TNetzFehlerZeile& z : netzFehlerTabelle)
        if (z.Art == Art)
            return SprachText(z.Text[0], z.Text[1], z.Text[2]);
    // NetworkError has no row in the table: a row would end the loop above before its causes are
    // told apart. An empty Grund matches neither phrase and gives the general text.
    if (Art == QAbstractSocket::NetworkError) {
        // Qt's words for the causes it puts under this kind.
        if (netzGrundEnthaelt(Grund, "Network unreachable"))
            return SprachText("Netz nicht erreichbar", "Network unreachable", "Réseau inaccessible");
        if (netzGrundEnthaelt(Grund, "Host unreachable"))
            return SprachText("Rechner nicht erreichbar", "Host unreachable", "Hôte inaccessible");
        return SprachText("Netzwerkfehler", "Network error", "Erreur réseau");
    }
    // Kinds without a row, such as UnknownSocketError, end here, and Grund is not shown.
    return SprachText("Unbekannter Netzwerkfehler", "Unknown network error", "Erreur réseau inconnue");
}

QString UebertragungsFehlerGrund(const platform::CurlResult& Ergebnis)
{
    // The kind of failure decides first; only kinds not listed here go on to libcurl's code.
    switch (Ergebnis.failure) {
    case platform::CurlFailure::HostUnknown: return NetzFehlerGrund(QAbstractSocket::HostNotFoundError);
    case platform::CurlFailure::NoAnswer:
        return SprachText("Keine Verbindung zum Server", "No connection to the server", "Pas de connexion au serveur");
    case platform::CurlFailure::TimedOut: return NetzFehlerGrund(QAbstractSocket::SocketTimeoutError);
    case platform::CurlFailure::Secure: return NetzFehlerGrund(QAbstractSocket::SslHandshakeFailedError);
    default: break;
    }
    switch (CURLcode(Ergebnis.code)) {
    case CURLE_LOGIN_DENIED:
        return SprachText("Der Server hat die Anmeldung abgelehnt", "The server refused the login", "Le serveur a refusé l'identification");
    // An empty reply and a failed receive or send are all reported as a closed connection.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return NetzFehlerGrund(QAbstractSocket::RemoteHostClosedError);
    default:
        // Code 23, for instance, reads "Transfer error 23" in English.
        return SprachText("Übertragungsfehler %1", "Transfer error %1", "Erreur de transfert %1").arg(Ergebnis.code);
    }
}
