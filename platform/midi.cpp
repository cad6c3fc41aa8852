/*
 * Connects the program to MIDI devices through the ALSA sequencer. Each opened device gets a port
 * of our own that is subscribed to it, and its number leads to that pair in one of two maps.
 * Sending encodes a packed 32-bit message into a sequencer event; in the other direction one
 * thread gathers events, decodes them and gives them to the receiver. mutex_ guards the sequencer
 * and the maps, liefer_ the delivery. midiBackend() hands out this backend unless another was
 * installed.
 */
#include "platform/midi.h"

#include "platform/systemgrund.h"

#include <QCoreApplication>

#include <alsa/asoundlib.h>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The reason for the driver's message (which says what failed in the user's language); the
// call's name is no language.
// The reason alone, in the user's language: the messages around it already say that the MIDI
// sequencer failed, and ALSA's own step names would put English into them.
QString seqText(const char* was, int err)
{
    Q_UNUSED(was);
    // ALSA returns negated errno values, so the sign is turned here: -ENODEV becomes ENODEV.
    return systemGrund(-err, "Der MIDI-Sequenzer meldet den Fehler %1.");
}

// The ALSA sequencer: one client of this program, opened at the first need. Every sequencer call
// runs under one lock, as alsa-lib does not lock a handle itself; the input thread reads with the
// handle in non-blocking mode and hands messages on after letting go of the lock, so a receiver
// may call back into the backend.
class AlsaMidi final : public MidiBackend {
public:
    // The order matters: set quit_, wake the thread, join it, and only then free what it uses. The
    // lock is let go before the join, because the thread needs it to see quit_.
    ~AlsaMidi() override
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        // The thread waits in poll() without a time limit; this byte ends the wait.
        if (wake_[1] >= 0)
            (void)!::write(wake_[1], "x", 1);
        if (thread_.joinable())
            thread_.join();
        if (wake_[0] >= 0) {
            ::close(wake_[0]);
            ::close(wake_[1]);
        }
        if (decoder_)
            snd_midi_event_free(decoder_);
        if (encoder_)
            snd_midi_event_free(encoder_);
        if (seq_)
            snd_seq_close(seq_);
    }

    QStringList eingaenge() override { return namen(true); }
    // Opens the client if that has not been tried yet; an empty text means that the sequencer is
    // there.
    QString systemFehler() override
    {
        std::lock_guard lock(mutex_);
        QString fehler;
        return bereit(&fehler) ? QString() : fehler;
    }
    QStringList ausgaenge() override { return namen(false); }

    bool oeffneEingang(int nr, QString& fehler) override { return oeffne(true, nr, fehler); }
    bool oeffneAusgang(int nr, QString& fehler) override { return oeffne(false, nr, fehler); }
    void schliesseEingang(int nr) override { schliesse(true, nr); }
    void schliesseAusgang(int nr) override { schliesse(false, nr); }

    bool senden(int ausgang, uint32_t nachricht) override
    {
        std::lock_guard lock(mutex_);
        auto it = ausgaenge_.find(ausgang);
        if (!seq_ || it == ausgaenge_.end())
            return false;
        // The status is in the lowest byte: 0x007F3C90 is sent as 90 3C 7F.
        const unsigned char bytes[3] = {uint8_t(nachricht), uint8_t(nachricht >> 8), uint8_t(nachricht >> 16)};
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Each message brings its own status, so nothing may be left from the one before.
        snd_midi_event_reset_encode(encoder_);
        long n = 0;
        // Stops as soon as the encoder has a whole event: a program change is complete after two
        // bytes, and the third is not looked at.
        for (long i = 0; i < 3 && n == 0; ++i)
            n = snd_midi_event_encode_byte(encoder_, bytes[i], &ev);
        if (n <= 0)
            return true; // a message of fewer bytes than the status asks for: nothing to send
        snd_seq_ev_set_source(&ev, it->second.eigenerPort);
        // Addressed to the subscribers of our port, which is the device that oeffne() connected,
        // and sent at once without a queue.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        return snd_seq_event_output_direct(seq_, &ev) >= 0;
    }

    bool verbinden(int eingang, int ausgang) override
    {
        std::lock_guard lock(mutex_);
        auto ein = eingaenge_.find(eingang);
        auto aus = ausgaenge_.find(ausgang);
        if (!seq_ || ein == eingaenge_.end() || aus == ausgaenge_.end())
            return false;
        // Subscribes one device directly to the other, so the messages pass inside the sequencer
        // and not through our thread or the receiver.
        return abo(ein->second.geraet, aus->second.geraet, true) >= 0;
    }

    // Both numbers must still be open: the addresses come from the maps, and after schliesse()
    // there is nothing to look up.
    void trennen(int eingang, int ausgang) override
    {
        std::lock_guard lock(mutex_);
        auto ein = eingaenge_.find(eingang);
        auto aus = ausgaenge_.find(ausgang);
        if (seq_ && ein != eingaenge_.end() && aus != ausgaenge_.end())
            abo(ein->second.geraet, aus->second.geraet, false);
    }

    void setEmpfaenger(MidiEmpfaenger* e) override
    {
        // Waits for a delivery under way, so a receiver that leaves is never called afterwards.
        std::lock_guard liefer(liefer_);
        empfaenger_ = e;
    }

private:
    // An opened device: the address of its port and the number of our own port subscribed to it.
    struct Offen {
        snd_seq_addr_t geraet{};
        int eigenerPort = -1;
    };

    // Opens the client once; false (with the reason) where there is no sequencer.
    bool bereit(QString* fehler)
    {
        // The caller holds mutex_, as for the other private methods that touch the sequencer
        // without locking.
        if (seq_)
            return true;
        // A failed opening is remembered and not tried again; later calls give the same reason.
        if (oeffnenFehler_ != 0) {
            if (fehler)
                *fehler = seqText("sequencer", oeffnenFehler_);
            return false;
        }
        const int err = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
        if (err < 0) {
            seq_ = nullptr;
            oeffnenFehler_ = err;
            // Runs into the remembered error above, which fills in the message.
            return bereit(fehler);
        }
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        snd_seq_set_client_name(seq_, name.isEmpty() ? "Tessel" : name.constData());
        eigenerClient_ = snd_seq_client_id(seq_);
        snd_midi_event_new(16, &encoder_);
        snd_midi_event_new(16, &decoder_);
        // Switches running status off, so that each decoded message starts with its status byte.
        snd_midi_event_no_status(decoder_, 1);
        // Announcements of ports and clients that go away reach a port of our own.
        meldePort_ = snd_seq_create_simple_port(seq_, "announce", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
        if (meldePort_ >= 0)
            snd_seq_connect_from(seq_, meldePort_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        return true;
    }

    // The present ports that can be read from (inputs) or written to (outputs), in listing order.
    std::vector<std::pair<snd_seq_addr_t, QString>> liste(bool eingang)
    {
        std::vector<std::pair<snd_seq_addr_t, QString>> l;
        if (!bereit(nullptr))
            return l;
        // Both bits are required: the port must allow the access and also let others subscribe to
        // it.
        const unsigned cap = eingang ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                     : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        snd_seq_client_info_t* ci;
        snd_seq_port_info_t* pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        // The queries go on from the number set here, so -1 starts before the first client, and
        // likewise for the ports.
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(seq_, ci) >= 0) {
            const int client = snd_seq_client_info_get_client(ci);
            if (client == SND_SEQ_CLIENT_SYSTEM || client == eigenerClient_)
                continue;
            snd_seq_port_info_set_client(pi, client);
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(seq_, pi) >= 0) {
                const unsigned c = snd_seq_port_info_get_capability(pi);
                if ((c & cap) != cap || (c & SND_SEQ_PORT_CAP_NO_EXPORT))
                    continue;
                l.emplace_back(*snd_seq_port_info_get_addr(pi), QString::fromUtf8(snd_seq_port_info_get_name(pi)));
            }
        }
        return l;
    }

    QStringList namen(bool eingang)
    {
        std::lock_guard lock(mutex_);
        QStringList n;
        for (const auto& [adresse, name] : liste(eingang))
            n << name;
        return n;
    }

    // `nr` counts in the listing as it is now. Once open, the device is known by its address, so
    // later changes of the listing do not move it.
    bool oeffne(bool eingang, int nr, QString& fehler)
    {
        std::lock_guard lock(mutex_);
        if (!bereit(&fehler))
            return false;
        const auto l = liste(eingang);
        if (nr < 0 || size_t(nr) >= l.size()) {
            fehler = seqText("sequencer", -ENODEV);
            return false;
        }
        Offen o;
        o.geraet = l[size_t(nr)].first;
        const QByteArray portName = QStringLiteral("%1 %2").arg(eingang ? u"in" : u"out").arg(nr + 1).toUtf8();
        // The rights are seen from the other side: the port for an input must be writable, because
        // the device writes into it.
        o.eigenerPort = snd_seq_create_simple_port(
            seq_, portName.constData(),
            eingang ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_NO_EXPORT,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (o.eigenerPort < 0) {
            fehler = seqText("create port", o.eigenerPort);
            return false;
        }
        const int err = eingang ? snd_seq_connect_from(seq_, o.eigenerPort, o.geraet.client, o.geraet.port)
                                : snd_seq_connect_to(seq_, o.eigenerPort, o.geraet.client, o.geraet.port);
        if (err < 0) {
            // Without this the unused port would stay in our client after the failed connection.
            snd_seq_delete_simple_port(seq_, o.eigenerPort);
            fehler = seqText("connect", err);
            return false;
        }
        (eingang ? eingaenge_ : ausgaenge_)[nr] = o;
        // Only inputs start the thread. It waits for mutex_ before its first round, so it finds
        // the new entry in place.
        if (eingang)
            leserStarten();
        return true;
    }

    // An unknown number is ignored. A message that lesen() has already gathered may still reach
    // the receiver after this returns, since delivery runs without mutex_.
    void schliesse(bool eingang, int nr)
    {
        std::lock_guard lock(mutex_);
        auto& m = eingang ? eingaenge_ : ausgaenge_;
        auto it = m.find(nr);
        if (it == m.end())
            return;
        snd_seq_delete_simple_port(seq_, it->second.eigenerPort); // ends its subscription too
        m.erase(it);
    }

    // Subscribes (`an`) or unsubscribes `nach` to `von`; negative on failure. The caller has
    // checked seq_ and holds mutex_.
    int abo(const snd_seq_addr_t& von, const snd_seq_addr_t& nach, bool an)
    {
        snd_seq_port_subscribe_t* s;
        snd_seq_port_subscribe_alloca(&s);
        snd_seq_port_subscribe_set_sender(s, &von);
        snd_seq_port_subscribe_set_dest(s, &nach);
        return an ? snd_seq_subscribe_port(seq_, s) : snd_seq_unsubscribe_port(seq_, s);
    }

    void leserStarten()
    {
        // One thread serves all inputs and runs until the destructor.
        if (thread_.joinable())
            return;
        if (::pipe(wake_) != 0) {
            wake_[0] = wake_[1] = -1;
            return;
        }
        thread_ = std::thread([this] { lesen(); });
    }

    // What the thread carries from the locked part to the delivery. For a lost device `nachricht`
    // is 0 and `eingang` tells which map `nr` belongs to.
    struct Ereignis {
        bool verloren;
        bool eingang;
        int nr;
        uint32_t nachricht;
    };

    // Each round takes the descriptors under mutex_, waits without it so that others can send and
    // open meanwhile, gathers the events under it again, and delivers after letting it go.
    void lesen()
    {
        std::vector<pollfd> fds;
        std::vector<Ereignis> ereignisse;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (quit_)
                    return;
                const int n = snd_seq_poll_descriptors_count(seq_, POLLIN);
                // Entry 0 is for the wake pipe, the sequencer's descriptors follow.
                fds.resize(size_t(n) + 1);
                snd_seq_poll_descriptors(seq_, fds.data() + 1, unsigned(n), POLLIN);
            }
            fds[0] = {wake_[0], POLLIN, 0};
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            ereignisse.clear();
            {
                std::lock_guard lock(mutex_);
                // Asked again, as the destructor may be what ended the wait.
                if (quit_)
                    return;
                snd_seq_event_t* ev = nullptr;
                // The handle does not block, so an empty queue returns an error and ends the loop.
                while (snd_seq_event_input(seq_, &ev) >= 0 && ev)
                    auswerten(*ev, ereignisse);
            }
            // Held for the whole batch, so setEmpfaenger() returns only when the old receiver has
            // had its last call.
            std::lock_guard liefer(liefer_);
            MidiEmpfaenger* e = empfaenger_;
            for (const Ereignis& x : ereignisse) {
                if (!e)
                    break;
                if (x.verloren)
                    e->midiVerloren(x.eingang, x.nr);
                else
                    e->midiNachricht(x.nr, x.nachricht);
            }
        }
    }

    void auswerten(const snd_seq_event_t& ev, std::vector<Ereignis>& aus)
    {
        // When a client goes, all its ports go, so the port number is compared only for a single
        // port's exit. The entries stay in the maps until schliesse(), and a device open as input
        // and output is reported once for each.
        if (ev.type == SND_SEQ_EVENT_PORT_EXIT || ev.type == SND_SEQ_EVENT_CLIENT_EXIT) {
            const snd_seq_addr_t& a = ev.data.addr;
            auto weg = [&](bool eingang, const std::map<int, Offen>& m) {
                for (const auto& [nr, o] : m)
                    if (o.geraet.client == a.client && (ev.type == SND_SEQ_EVENT_CLIENT_EXIT || o.geraet.port == a.port))
                        aus.push_back({true, eingang, nr, 0});
            };
            weg(true, eingaenge_);
            weg(false, ausgaenge_);
            return;
        }
        for (const auto& [nr, o] : eingaenge_) {
            // Every input has a port of its own, so the target port alone tells which input the
            // event belongs to.
            if (o.eigenerPort != ev.dest.port)
                continue;
            unsigned char buf[16];
            snd_midi_event_reset_decode(decoder_);
            // Packed as senden() takes it: 90 3C 7F becomes 0x007F3C90. An event without a MIDI
            // form gives an error and is passed over.
            const long n = snd_midi_event_decode(decoder_, buf, sizeof buf, &ev);
            // Short messages only: system exclusive and the like are not for the ports.
            if (n >= 1 && n <= 3)
                aus.push_back({false, true, nr, uint32_t(buf[0]) | (n > 1 ? uint32_t(buf[1]) << 8 : 0) |
                                                    (n > 2 ? uint32_t(buf[2]) << 16 : 0)});
            return;
        }
    }

    std::mutex mutex_;
    snd_seq_t* seq_ = nullptr;
    // 0 until an opening has failed, then ALSA's negative code.
    int oeffnenFehler_ = 0;
    int eigenerClient_ = -1;
    int meldePort_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
    snd_midi_event_t* decoder_ = nullptr;
    std::map<int, Offen> eingaenge_, ausgaenge_;
    // Callbacks run under this lock and may take mutex_, so the order is liefer_ before mutex_;
    // taking liefer_ while holding mutex_ could lock up both threads.
    std::mutex liefer_;
    MidiEmpfaenger* empfaenger_ = nullptr;
    bool quit_ = false;
    // Read end, then write end; -1 while there is no pipe.
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

std::atomic<MidiBackend*> installierteMidi{nullptr};

} // namespace

MidiBackend& midiBackend()
{
    if (MidiBackend* b = installierteMidi.load())
        return *b;
    // Built at the first call that finds no other backend installed; its destructor at the
    // program's end stops the thread.
    static AlsaMidi alsa;
    return alsa;
}

void setMidiBackend(MidiBackend* backend) { installierteMidi.store(backend); }

} // namespace platform
