#pragma once
// A TCP server that hands its connections over in turns. QTcpServer accepts for as long as the
// system's queue holds connections, in one go: a flood that connects faster than the program deals
// with each newcomer (a starved core, a script on the network) keeps the thread in that loop for
// good, so its timers, its other sockets and, in tessel40, the whole window stop. Here at most
// `ProRunde` connections are taken in one turn of the event loop; the rest wait in the system's
// queue until the next turn, which comes after everything else that was ready.
//
// Used as QTcpServer is (newConnection, nextPendingConnection); a server that deals with the
// descriptors itself overrides Uebernehmen instead of incomingConnection. setMaxPendingConnections
// is Wartende here: the turn's end is made by holding QTcpServer's own count at nought.

#include <QTcpServer>

class TTcpAnnahme : public QTcpServer {
public:
    static constexpr int StandardProRunde = 64;
    explicit TTcpAnnahme(QObject* Parent = nullptr, int ProRunde = StandardProRunde);

    // Accepted connections not yet taken by nextPendingConnection, at most (QTcpServer's 30 unless set).
    void Wartende(int Anzahl);
    // Turns that ended because a flood filled them (for tests and the docs' figures).
    int VolleRunden() const { return volleRunden_; }

protected:
    // Takes one accepted connection; by default it waits for nextPendingConnection.
    virtual void Uebernehmen(qintptr Deskriptor) { QTcpServer::incomingConnection(Deskriptor); }

private:
    void incomingConnection(qintptr Deskriptor) final;
    void naechsteRunde();

    const int proRunde_;
    int wartende_;
    int dieseRunde_ = 0;
    bool angehalten_ = false;
    int volleRunden_ = 0;
};
