/*
 * Checks that network failures are turned into a short reason in the program's own language. Some
 * failures are provoked on the local machine with real sockets, servers and a mail transfer;
 * others are built from an error kind and a text or code. Each reason is then asked for in three
 * languages by changing the global SprachIndex, which is put back afterwards.
 */
#include "base/netz/netzfehler.h"

#include "base/translate.h"
#include "tests/base/anwendung_testhelper.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <curl/curl.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A loopback port nobody listens on: taken, then given back.
quint16 freierPort()
{
    QTcpServer s;
    // Port 0 lets the system choose. The server closes when the function returns, which frees the
    // port; a result of 0 means that listening failed.
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

struct TSprachen {
    // Indexed by SprachIndex: German, English, French.
    const char* text[3];
};

// Takes a function, not a finished text, because the language is looked up when the reason is
// made; grund therefore runs once per language.
void inJederSprache(const std::function<QString()>& grund, const TSprachen& erwartet)
{
    const uint8_t vorher = SprachIndex;
    for (uint8_t sprache : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        SprachIndex = sprache;
        EXPECT_EQ(grund(), QString::fromUtf8(erwartet.text[sprache]));
    }
    SprachIndex = vorher;
}

// Real failures on the loopback interface: the reason follows the error kind, not Qt's words.
TEST(NetzFehlerGrund, RealSocketAndServerFailures)
{
    BaseTestAnwendung();
    {
        SCOPED_TRACE("refused connection");
        const quint16 port = freierPort();
        // With port 0 the connection would fail for another reason than the one tested.
        ASSERT_NE(port, 0);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_FALSE(s.waitForConnected(5000));
        ASSERT_EQ(s.error(), QAbstractSocket::ConnectionRefusedError);
        inJederSprache([&] { return NetzFehlerGrund(s); }, {{"Verbindung abgelehnt", "Connection refused", "Connexion refusée"}});
    }
    {
        SCOPED_TRACE("port in use");
        QTcpServer erster, zweiter;
        ASSERT_TRUE(erster.listen(QHostAddress::LocalHost, 0));
        // erster is still listening in this block, so the same address and port cannot be taken a
        // second time.
        EXPECT_FALSE(zweiter.listen(QHostAddress::LocalHost, erster.serverPort()));
        inJederSprache([&] { return NetzFehlerGrund(zweiter); },
                       {{"Die Adresse ist schon belegt", "The address is already in use", "L'adresse est déjà utilisée"}});
    }
    {
        SCOPED_TRACE("address of another machine");
        QTcpServer s;
        // The address comes from a range reserved for documentation, so a normal machine has no
        // interface with it and cannot bind to it.
        EXPECT_FALSE(s.listen(QHostAddress(QStringLiteral("192.0.2.1")), 0));
        inJederSprache([&] { return NetzFehlerGrund(s); },
                       {{"Die Adresse gehört nicht zu diesem Rechner", "The address does not belong to this machine",
                         "L'adresse n'appartient pas à cette machine"}});
    }
}

// The kinds and texts no cheap real failure gives, and the fallback: never the foreign text.
TEST(NetzFehlerGrund, KindsTextsAndTheGeneralReason)
{
    BaseTestAnwendung();
    const struct {
        QAbstractSocket::SocketError art;
        // Qt uses NetworkError for several troubles, so the text has to tell them apart: the two
        // "unreachable" texts get their own reasons, and an unfamiliar one gets the general
        // reason.
        const char* qt;
        TSprachen grund;
    } faelle[] = {
        {QAbstractSocket::HostNotFoundError, "Host not found", {{"Rechner nicht gefunden", "Host not found", "Hôte introuvable"}}},
        {QAbstractSocket::SocketTimeoutError, "Socket operation timed out", {{"Zeitüberschreitung", "Timed out", "Délai dépassé"}}},
        {QAbstractSocket::RemoteHostClosedError, "The remote host closed the connection",
         {{"Die Gegenstelle hat die Verbindung geschlossen", "The other side closed the connection", "L'autre côté a fermé la connexion"}}},
        {QAbstractSocket::SocketAccessError, "Permission denied", {{"Zugriff verweigert", "Permission denied", "Permission refusée"}}},
        {QAbstractSocket::NetworkError, "Network unreachable", {{"Netz nicht erreichbar", "Network unreachable", "Réseau inaccessible"}}},
        {QAbstractSocket::NetworkError, "Host unreachable", {{"Rechner nicht erreichbar", "Host unreachable", "Hôte inaccessible"}}},
        {QAbstractSocket::NetworkError, "Connection reset by the moon", {{"Netzwerkfehler", "Network error", "Erreur réseau"}}},
        {QAbstractSocket::UnknownSocketError, "Weird socket trouble",
         {{"Unbekannter Netzwerkfehler", "Unknown network error", "Erreur réseau inconnue"}}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.qt);
        inJederSprache([&] { return NetzFehlerGrund(f.art, QString::fromLatin1(f.qt)); }, f.grund);
    }
}

// A real mail to a loopback port nobody listens on, then the kinds no cheap failure gives.
TEST(NetzFehlerGrund, Transfers)
{
    BaseTestAnwendung();
    platform::SmtpJob job;
    job.host = QStringLiteral("127.0.0.1");
    job.port = freierPort();
    job.requireTls = false;
    job.from = QStringLiteral("a@example.org");
    job.recipients = {QStringLiteral("b@example.org")};
    job.message = "Subject: x\r\n\r\nx\r\n";
    platform::CurlSession sitzung;
    const platform::CurlResult abgelehnt = sitzung.sendMail(job);
    // The result is the first row of the table below, so the test stops here if the mail did not
    // fail.
    ASSERT_FALSE(abgelehnt.ok);
    // Builds a result without a transfer, with just the two fields that the cases differ in.
    const auto mitCode = [](platform::CurlFailure art, int code) {
        platform::CurlResult r;
        r.failure = art;
        r.code = code;
        return r;
    };
    // The kind decides first. Both rows of kind Other depend on the code: a refused login has a
    // text of its own, and the rest show the number, 23 for CURLE_WRITE_ERROR.
    const struct {
        const char* fall;
        platform::CurlResult ergebnis;
        TSprachen grund;
    } faelle[] = {
        {"refused", abgelehnt, {{"Keine Verbindung zum Server", "No connection to the server", "Pas de connexion au serveur"}}},
        {"unknown host", mitCode(platform::CurlFailure::HostUnknown, CURLE_COULDNT_RESOLVE_HOST),
         {{"Rechner nicht gefunden", "Host not found", "Hôte introuvable"}}},
        {"login", mitCode(platform::CurlFailure::Other, CURLE_LOGIN_DENIED),
         {{"Der Server hat die Anmeldung abgelehnt", "The server refused the login", "Le serveur a refusé l'identification"}}},
        {"other", mitCode(platform::CurlFailure::Other, CURLE_WRITE_ERROR),
         {{"Übertragungsfehler 23", "Transfer error 23", "Erreur de transfert 23"}}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        inJederSprache([&] { return UebertragungsFehlerGrund(f.ergebnis); }, f.grund);
    }
}

} // namespace
