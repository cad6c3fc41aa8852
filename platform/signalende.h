#pragma once
// SIGTERM and SIGINT as an event: the handler only writes a byte into a socket pair, and the
// notifier turns it into a call inside whichever event loop is running (a dialog's too). The
// programs answer with the same orderly end their own close command takes.

#include <QObject>

class QSocketNotifier;

namespace platform {

class TSignalEnde : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit TSignalEnde(QObject* parent = nullptr);
    // Puts the default handlers back: a second signal after this ends the process at once.
    ~TSignalEnde() override;

    // A signal came (the call is made once, later signals only count here).
    bool Angefordert() const { return fAngefordert; }

signals:
    void Ende();

private:
    QSocketNotifier* fMelder = nullptr;
    bool fAngefordert = false;
};

} // namespace platform
