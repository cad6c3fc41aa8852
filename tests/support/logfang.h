#pragma once
// The log lines written while a LogFang lives (warnings and infos, or warnings only), for tests
// that check what the user's log shows: one line per outage, one when a device answers again.
// One at a time; lines from other threads are taken too.
//
//   serialkit::LogFang log;                    // warnings and infos; log(QtWarningMsg): warnings
//   ... run the driver ...
//   EXPECT_EQ(log.anzahl("no answer"), 1);
//   log.folge({"Dev: no answer", "Dev: answers late"}) // {0, 1}: the states in the order logged

#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace serialkit {

class LogFang {
public:
    explicit LogFang(QtMsgType auch = QtInfoMsg) : auch_(auch)
    {
        aktiv_ = this;
        alt_ = qInstallMessageHandler(&fange);
    }
    ~LogFang()
    {
        qInstallMessageHandler(alt_);
        aktiv_ = nullptr;
    }
    LogFang(const LogFang&) = delete;
    LogFang& operator=(const LogFang&) = delete;

    QStringList zeilen() const
    {
        std::lock_guard g(lock_);
        return zeilen_;
    }
    // The lines that contain `teil`.
    int anzahl(const QString& teil) const { return int(zeilen().filter(teil).size()); }
    // The lines that begin with one of `anfaenge`, each as the index of the first it begins with,
    // in order: the states a driver logged (a line may go on, as with a count of refused answers).
    // From line `ab` on (a run started anew begins its states afresh).
    std::vector<int> folge(const QStringList& anfaenge, qsizetype ab = 0) const
    {
        std::vector<int> f;
        for (const QString& z : zeilen().mid(ab))
            for (int i = 0; i < int(anfaenge.size()); ++i)
                if (z.startsWith(anfaenge[i])) {
                    f.push_back(i);
                    break;
                }
        return f;
    }

private:
    static void fange(QtMsgType typ, const QMessageLogContext&, const QString& text)
    {
        if (!aktiv_ || (typ != QtWarningMsg && typ != aktiv_->auch_))
            return;
        std::lock_guard g(aktiv_->lock_);
        aktiv_->zeilen_ << text;
    }
    inline static LogFang* aktiv_ = nullptr;
    QtMsgType auch_; // taken besides warnings
    QtMessageHandler alt_ = nullptr;
    mutable std::mutex lock_;
    QStringList zeilen_;
};

} // namespace serialkit
