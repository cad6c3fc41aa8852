#pragma once
// The front panel's link to the web server program: a line protocol over a loopback TCP
// connection, served on the user-interface thread as lines arrive (the run loop serves events
// between passes), so pages are built and actions applied where the elements live. The link
// checks that the listener is our server before it answers anything, starts the installed
// server beside this program when none runs, and keeps its client number across connections.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QTcpSocket;
class QTimer;
class TFrontplatte;
namespace platform {
class PeerCheck;
}

class TWebLink : public QObject {
    Q_OBJECT
public:
    explicit TWebLink(TFrontplatte& Fenster);
    ~TWebLink() override;

    // Starts the server when it does not run, then connects (unless connected or connecting).
    void Verbinden();
    void Trennen();
    // Connected to a server that passed the peer check.
    bool Verbunden() const;

    // The heading lines of a whole page: head, refresh, scroll keeping, body.
    void AddHTMLHeader(QStringList& aContent);

    static constexpr uint16_t StandardPort = 31234;
    uint16_t Port = StandardPort;
    // The next page refreshes after 5 s, once: set by an action.
    bool WebActionFlag = false;
    // The server program started (on Port) when none answers; empty: none is started.
    QString ServerProgramm;
    // The process id of the server this link started last, 0 for none.
    qint64 GestarteterServer = 0;

private:
    enum class Stand { Pruefung, Bereit, Wurzel, Nummer, AktionName, AktionNummer, SeitenName, SeitenEnde };

    void verbindenJetzt();
    void serverStarten();
    void abbrechen();
    void verbunden();
    void lesen();
    void zeile(const QByteArray& z);
    void befehl(const QString& z);
    void seiteSenden(const QString& Control);
    void senden(const QStringList& Zeilen);
    void bildVeroeffentlichen();
    void hilfeVeroeffentlichen();

    TFrontplatte& fFenster;
    QTcpSocket* fSocket;
    QTimer* fStartWarten;
    qint64 fStartFrist = 0;
    qint64 fGestartetUm = 0; // when this link last started a server
    uint32_t fVersuch = 0; // connection attempts, so a late time-out spares a newer one
    std::unique_ptr<platform::PeerCheck> fPruefung;
    Stand fStand = Stand::Pruefung;
    int32_t fSeite = 0;
    QString fAktionName;
};
