#include "base/netz/tcpannahme.h"

#include <QTimer>
#include <algorithm>

TTcpAnnahme::TTcpAnnahme(QObject* Parent, int ProRunde)
    : QTcpServer(Parent), proRunde_(std::max(1, ProRunde)), wartende_(maxPendingConnections())
{}

void TTcpAnnahme::Wartende(int Anzahl)
{
    wartende_ = std::max(1, Anzahl);
    if (!angehalten_)
        setMaxPendingConnections(wartende_);
}

void TTcpAnnahme::incomingConnection(qintptr Deskriptor)
{
    Uebernehmen(Deskriptor);
    // The turn's count starts again once the event loop has gone round.
    if (dieseRunde_++ == 0)
        QTimer::singleShot(0, this, [this] { naechsteRunde(); });
    if (dieseRunde_ < proRunde_ || angehalten_)
        return;
    // QTcpServer accepts no more while its count of waiting connections is reached: with the
    // count at nought its loop ends here, and the next turn lets it go on.
    angehalten_ = true;
    ++volleRunden_;
    setMaxPendingConnections(0);
}

void TTcpAnnahme::naechsteRunde()
{
    dieseRunde_ = 0;
    if (!angehalten_)
        return;
    angehalten_ = false;
    setMaxPendingConnections(wartende_);
    if (isListening())
        resumeAccepting();
}
