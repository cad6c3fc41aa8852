#pragma once
// The device end of the maker's encoder ("Rotix3") and FREQ modules for tests: fixed-length
// binary requests, each answered with one fixed-length reply, byte for byte as the modules do.
// One object serves a pty (anPty: the FakeDevice's parser) or the loopback UDP fake module (its
// tunnel handler calls verarbeite). The reply can be cut short, split into pieces or left out.
//
//   serialkit::VexoModul modul(serialkit::VexoModul::Rotix3);
//   modul.anPty(dev);                         // on COM n
//   modul.setForm(VexoModul::Kurz, 15);       // the next replies: 15 bytes only
//   modul.rotix3().zaehler[3]                 // what the commands did to the counters

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace serialkit {

class FakeDevice;

class VexoModul {
public:
    enum Art { Rotix3, Freq };
    enum Form { Ganz, Kurz, Stuecke, Stumm };

    struct Rotix3Stand {
        std::array<int32_t, 6> zaehler{}; // CN1 .. CN3, Z1 .. Z3
        uint8_t pinB = 0, pinC = 0, pinD = 0;
        uint8_t richtung = 0, ausgaenge = 0, freq = 0; // last "Z", "Y", "X" values
    };
    struct FreqStand {
        uint32_t flanke0 = 0, flanke1 = 0, rampe = 0, zaehlwert = 0;
        uint8_t pinB = 0, pinC = 0, pinD = 0, torzeit = 0;
        std::array<uint16_t, 6> adc{};
    };

    explicit VexoModul(Art art) : art_(art) {}
    int anfrageLaenge() const { return art_ == Rotix3 ? 5 : 10; }
    int antwortLaenge() const { return art_ == Rotix3 ? 21 : 33; }

    // One request in: the module acts on it and returns its reply as one datagram in the form
    // set (Kurz: cut short; Stumm: empty, nothing goes out).
    QByteArray verarbeite(const QByteArray& anfrage);
    // The loopback UDP fake module's device: tunnelled frames go to verarbeite.
    std::function<QByteArray(const QByteArray&, int)> alsGeraet()
    {
        return [this](const QByteArray& frame, int) { return verarbeite(frame); };
    }
    // Serves requests arriving on the pty in the form set.
    void anPty(FakeDevice& dev);
    void setForm(Form f, int kurzLaenge = 0);

    std::vector<QByteArray> anfragen() const;
    // The commands (first bytes) of the requests so far.
    QByteArray befehle() const;
    void vergessen(); // the requests so far

    Rotix3Stand rotix3() const;
    void setRotix3(const Rotix3Stand& s);
    FreqStand freq() const;
    void setFreq(const FreqStand& s);

    static QByteArray antwortBytes(const Rotix3Stand& s);
    static QByteArray antwortBytes(const FreqStand& s);

private:
    // The module acts; its whole reply, and the form it goes out in. The form is taken with the
    // request: once a test sees the request, a new form is for the next one.
    QByteArray schritt(const QByteArray& anfrage, Form& form, int& kurz);

    const Art art_;
    mutable std::mutex lock_;
    Form form_ = Ganz;
    int kurz_ = 0;
    std::vector<QByteArray> anfragen_;
    Rotix3Stand rotix3_;
    FreqStand freq_;
};

} // namespace serialkit
