/*
 * Registers itself as the joystick source for as long as it lives, so code that lists or opens
 * sticks through the platform layer gets what a test put into the map. Only plugged entries are
 * listed or can be opened. An opened device refers to its entry and copies nothing, so a later
 * change of state or unplugging shows at its next poll.
 */
#pragma once
// A stand-in joystick source: sticks the test plugs and unplugs, their axes (0 .. 65535) and
// buttons, and how often each was polled.

#include "platform/joystick.h"

#include <map>

namespace serialkit {

class JoystickStandIn final : public platform::JoystickQuelle {
public:
    struct Stick {
        QString Name;
        platform::JoystickStand Stand;
        bool Gesteckt = true;
        int Abfragen = 0;
    };

    JoystickStandIn() { platform::setJoystickQuelle(this); }
    ~JoystickStandIn() override { platform::setJoystickQuelle(nullptr); }
    JoystickStandIn(const JoystickStandIn&) = delete;
    JoystickStandIn& operator=(const JoystickStandIn&) = delete;

    Stick& stecke(const QString& id, const QString& name)
    {
        Stick& s = sticks[id];
        s.Name = name;
        s.Gesteckt = true;
        // Three axes at 32767, the middle of 0 .. 65535. Plugging a known id again reuses its
        // entry, so the poll count carries on.
        s.Stand.Achsen = {uint16_t(32767), uint16_t(32767), uint16_t(32767)};
        return s;
    }

    std::vector<platform::JoystickEintrag> liste() override
    {
        std::vector<platform::JoystickEintrag> l;
        for (const auto& [id, s] : sticks)
            if (s.Gesteckt)
                l.push_back({id, s.Name});
        return l;
    }

    std::unique_ptr<platform::JoystickGeraet> oeffnen(const QString& id) override
    {
        const auto it = sticks.find(id);
        if (it == sticks.end() || !it->second.Gesteckt)
            return nullptr;
        return std::make_unique<Geraet>(it->second);
    }

    std::map<QString, Stick> sticks;

private:
    class Geraet final : public platform::JoystickGeraet {
    public:
        explicit Geraet(Stick& s) : s_(s) {}
        bool abfragen(platform::JoystickStand& stand) override
        {
            if (!s_.Gesteckt)
                return false;
            ++s_.Abfragen;
            stand = s_.Stand;
            return true;
        }

    private:
        // Stays valid while sticks are added, as std::map does not move its elements; the entry
        // must outlive the device.
        Stick& s_;
    };
};

} // namespace serialkit
