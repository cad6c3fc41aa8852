#pragma once
// The PWM/I/O module "Modrix" for tests: a configuration image and an "EEPROM" that answer the
// module's 20-byte requests as the module does. Speak to it on a pty (Auf(FakeDevice&)) or hand
// its Antwort to a network module fake that tunnels frames. Settings may change while the device
// thread serves.

#include "tests/support/ptydevice.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace serialkit {

class ModrixFake {
public:
    struct Bild {
        uint8_t vref = 0; // wire value: 0, 1, 3
        std::array<uint8_t, 18> modi{}, werte{}, quellen{};
        std::array<std::array<uint8_t, 18>, 18> namen{};
    };

    // The reply to one 20-byte request; empty: the module stays silent.
    QByteArray Antwort(const QByteArray& anfrage)
    {
        std::lock_guard<std::mutex> lock(m_);
        anfragen_.push_back(anfrage);
        const char cmd = anfrage.at(0);
        if (stumm_ || stummBei_.count(cmd))
            return {};
        const uint8_t ch = uint8_t(anfrage.at(1));
        std::array<uint8_t, 18> p{};
        std::copy(anfrage.begin() + 2, anfrage.begin() + 20, p.begin());
        QByteArray r = anfrage;
        auto params = [&](const std::array<uint8_t, 18>& a) {
            std::copy(a.begin(), a.end(), r.begin() + 2);
        };
        const bool kanal = ch >= 1 && ch <= 18;
        switch (cmd) {
        case 'O': if (kanal) params(bild.namen[ch - 1]); break;
        case 'N': if (kanal) { bild.namen[ch - 1] = p; params(p); } break;
        case 'E': params(bild.modi); break;
        case 'D': bild.modi = p; params(p); break;
        case 'T': params(bild.werte); break;
        case 'S': bild.werte = p; params(p); break;
        case 'G': params(bild.quellen); break;
        case 'F': bild.quellen = p; params(p); break;
        case 'W': r[1] = char(bild.vref); break;
        case 'V': bild.vref = ch; break;
        case 'Y': eeprom = bild; break;
        case 'X': bild = eeprom; break;
        default: break;
        }
        ++antworten_;
        if (form_)
            return form_(r);
        return kurz_ > 0 ? r.left(kurz_) : r;
    }

    // Serves a pty device: every 20 bytes are one request.
    void Auf(FakeDevice& dev)
    {
        dev.onParse([this](const QByteArray& pending, FakeDevice::Reply& reply) {
            if (pending.size() < 20)
                return 0;
            const QByteArray a = Antwort(pending.left(20));
            reply = a.isEmpty() ? FakeDevice::Reply::silent() : FakeDevice::Reply::whole(a);
            return 20;
        });
    }

    void Stumm(bool ja) { std::lock_guard<std::mutex> l(m_); stumm_ = ja; }
    void StummBei(char cmd) { std::lock_guard<std::mutex> l(m_); stummBei_.insert(cmd); }
    void Kurz(int n) { std::lock_guard<std::mutex> l(m_); kurz_ = n; }
    // Each reply goes out as `form` makes it (garbage around it, doubled); empty: as it is.
    void Form(std::function<QByteArray(const QByteArray&)> form) { std::lock_guard<std::mutex> l(m_); form_ = std::move(form); }
    std::vector<QByteArray> Anfragen() const { std::lock_guard<std::mutex> l(m_); return anfragen_; }
    QByteArray Befehle() const
    {
        std::lock_guard<std::mutex> l(m_);
        QByteArray b;
        for (const QByteArray& a : anfragen_)
            b += a.at(0);
        return b;
    }
    // Requests answered (with a whole or a cut reply).
    int Antworten() const { std::lock_guard<std::mutex> l(m_); return antworten_; }
    void Vergessen() { std::lock_guard<std::mutex> l(m_); anfragen_.clear(); }
    template <class F>
    void Aendern(F f) { std::lock_guard<std::mutex> l(m_); f(bild, eeprom); }
    template <class F>
    auto Lesen(F f) const { std::lock_guard<std::mutex> l(m_); return f(bild, eeprom); }

private:
    mutable std::mutex m_;
    Bild bild, eeprom;
    std::vector<QByteArray> anfragen_;
    std::set<char> stummBei_;
    bool stumm_ = false;
    int kurz_ = 0;
    int antworten_ = 0;
    std::function<QByteArray(const QByteArray&)> form_;
};

} // namespace serialkit
