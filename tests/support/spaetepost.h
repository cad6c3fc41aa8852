#pragma once
// Replies a device fake holds back, sent once their time has come on the test clock: answers
// later than a driver's stale time, each at the time the test chose for it.

#include <QByteArray>
#include <cstdint>
#include <vector>

class SpaetePost {
public:
    void um(uint64_t wann, QByteArray bytes) { fPlan.push_back({wann, std::move(bytes)}); }
    // Sends, in the order they were planned, the replies whose time has come by `jetzt`.
    template <class Geraet> void faellige(uint64_t jetzt, Geraet& geraet)
    {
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
        uint64_t wann;
        QByteArray bytes;
    };
    std::vector<Eintrag> fPlan;
};
