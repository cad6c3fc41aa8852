#pragma once
// Replies a device fake holds back, sent once their time has come on the test clock: answers
// later than a driver's stale time, each at the time the test chose for it. The fake's thread
// holds a reply back (halten); the test's thread plans it from the tick it first sees it at and
// sends what is due (faellige).

#include <QByteArray>
#include <cstdint>
#include <mutex>
#include <vector>

class SpaetePost {
public:
    // Sent at `wann`.
    void um(uint64_t wann, QByteArray bytes) { fPlan.push_back({wann, std::move(bytes)}); }
    // From the fake's thread: sent `verzugMs` after the tick at which faellige first sees it.
    void halten(QByteArray bytes, uint64_t verzugMs)
    {
        std::lock_guard<std::mutex> g(fLock);
        fGehalten.push_back({verzugMs, std::move(bytes)});
    }
    // Plans the replies held back since the last look, then sends, in the order they were
    // planned, those whose time has come by `jetzt`.
    template <class Geraet> void faellige(uint64_t jetzt, Geraet& geraet)
    {
        {
            std::lock_guard<std::mutex> g(fLock);
            for (Eintrag& e : fGehalten)
                um(jetzt + e.wann, std::move(e.bytes));
            fGehalten.clear();
        }
        for (auto it = fPlan.begin(); it != fPlan.end();) {
            if (it->wann > jetzt) {
                ++it;
                continue;
            }
            geraet.send(it->bytes);
            it = fPlan.erase(it);
        }
    }

private:
    struct Eintrag {
        uint64_t wann; // held back: the delay
        QByteArray bytes;
    };
    std::vector<Eintrag> fPlan;
    std::mutex fLock;
    std::vector<Eintrag> fGehalten;
};
