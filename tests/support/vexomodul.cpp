/*
 * Plays the module's side of a request-and-reply exchange. Both ways in, verarbeite for datagrams
 * and anPty for a byte stream, go through schritt, which records the request, applies it to the
 * state and builds the full reply; the callers then shape that reply by the form handed back.
 * Requests, form and both states share one mutex, so a test can read or change them while another
 * thread is serving.
 */
#include "tests/support/vexomodul.h"

#include "tests/support/ptydevice.h"

namespace serialkit {

namespace {

// Appends the low bytes of v, least significant first: 0x1234 with bytes = 2 gives 34 12.
void vexoLe(QByteArray& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char(uint8_t(v >> (8 * i))));
}

} // namespace

QByteArray VexoModul::antwortBytes(const Rotix3Stand& s)
{
    QByteArray b;
    b.append(char(s.pinB)).append(char(s.pinC)).append(char(s.pinD));
    for (int i = 0; i < 3; ++i)
        vexoLe(b, uint32_t(s.zaehler[size_t(i)]), 4);
    // Counters 3 to 5 go out as their low 16 bits only, so -2 is sent as FE FF.
    for (int i = 3; i < 6; ++i)
        vexoLe(b, uint32_t(s.zaehler[size_t(i)]), 2);
    return b;
}

QByteArray VexoModul::antwortBytes(const FreqStand& s)
{
    QByteArray b;
    vexoLe(b, s.flanke0, 4);
    vexoLe(b, s.flanke1, 4);
    vexoLe(b, s.rampe, 4);
    vexoLe(b, s.zaehlwert, 4);
    b.append(char(s.pinB)).append(char(s.pinC)).append(char(s.pinD)).append(char(s.torzeit));
    for (uint16_t a : s.adc)
        vexoLe(b, a, 2);
    // The closing zero byte brings 16 + 4 + 12 to the 33 bytes antwortLaenge states.
    b.append('\0');
    return b;
}

QByteArray VexoModul::verarbeite(const QByteArray& a)
{
    Form form;
    int kurz;
    const QByteArray antwort = schritt(a, form, kurz);
    // Stuecke has no meaning for a single datagram and goes out whole, like Ganz.
    return form == Stumm ? QByteArray() : form == Kurz ? antwort.left(kurz) : antwort;
}

QByteArray VexoModul::schritt(const QByteArray& a, Form& form, int& kurz)
{
    std::lock_guard<std::mutex> g(lock_);
    form = form_;
    kurz = kurz_;
    anfragen_.push_back(a);
    // A request of another length is still recorded and answered, but changes no state.
    if (art_ == Rotix3 && a.size() == 5) {
        const uint8_t befehl = uint8_t(a[0]);
        // Each byte passes through uint8_t first: a negative char would otherwise spread its sign
        // over the higher bytes.
        const int32_t wert = int32_t(uint32_t(uint8_t(a[1])) | uint32_t(uint8_t(a[2])) << 8 |
                                     uint32_t(uint8_t(a[3])) << 16 | uint32_t(uint8_t(a[4])) << 24);
        // A to F clear counters 0 to 5, G to L set them. From J on the value is cut to 16 bits and
        // sign-extended, so FF FF 00 00 sets -1, not 65535.
        if (befehl >= 'A' && befehl <= 'F')
            rotix3_.zaehler[size_t(befehl - 'A')] = 0;
        else if (befehl >= 'G' && befehl <= 'L')
            rotix3_.zaehler[size_t(befehl - 'G')] = befehl >= 'J' ? int16_t(wert) : wert;
        else if (befehl == 'Z')
            rotix3_.richtung = uint8_t(wert);
        else if (befehl == 'Y')
            rotix3_.ausgaenge = uint8_t(wert);
        else if (befehl == 'X')
            rotix3_.freq = uint8_t(wert);
    }
    return art_ == Rotix3 ? antwortBytes(rotix3_) : antwortBytes(freq_);
}

// The parser captures this, so the module must outlive its use by dev.
void VexoModul::anPty(FakeDevice& dev)
{
    dev.onParse([this](const QByteArray& pending, FakeDevice::Reply& reply) {
        const int n = anfrageLaenge();
        if (pending.size() < n)
            return 0;
        Form form;
        int kurz;
        const QByteArray antwort = schritt(pending.left(n), form, kurz);
        switch (form) {
        case Ganz:
            reply = FakeDevice::Reply::whole(antwort);
            break;
        case Kurz:
            reply = FakeDevice::Reply::partial(antwort, kurz);
            break;
        case Stuecke:
            reply = FakeDevice::Reply::split(antwort, {1, 7, 4});
            break;
        case Stumm:
            reply = FakeDevice::Reply::silent();
            break;
        }
        return n;
    });
}

void VexoModul::setForm(Form f, int kurzLaenge)
{
    std::lock_guard<std::mutex> g(lock_);
    form_ = f;
    kurz_ = kurzLaenge;
}

std::vector<QByteArray> VexoModul::anfragen() const
{
    std::lock_guard<std::mutex> g(lock_);
    return anfragen_;
}

QByteArray VexoModul::befehle() const
{
    QByteArray b;
    // anfragen() takes the lock and returns a copy; holding lock_ here as well would deadlock,
    // since std::mutex is not recursive.
    for (const QByteArray& a : anfragen())
        b.append(a.isEmpty() ? '?' : a[0]);
    return b;
}

void VexoModul::vergessen()
{
    std::lock_guard<std::mutex> g(lock_);
    anfragen_.clear();
}

// Returns a copy, so a change needs setRotix3; what a request did between the two calls is then
// overwritten.
VexoModul::Rotix3Stand VexoModul::rotix3() const
{
    std::lock_guard<std::mutex> g(lock_);
    return rotix3_;
}

void VexoModul::setRotix3(const Rotix3Stand& s)
{
    std::lock_guard<std::mutex> g(lock_);
    rotix3_ = s;
}

VexoModul::FreqStand VexoModul::freq() const
{
    std::lock_guard<std::mutex> g(lock_);
    return freq_;
}

void VexoModul::setFreq(const FreqStand& s)
{
    std::lock_guard<std::mutex> g(lock_);
    freq_ = s;
}

} // namespace serialkit
