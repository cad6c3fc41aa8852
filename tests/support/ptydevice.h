#pragma once
// A serial device for tests: a pseudo-terminal pair whose slave the code under test opens
// through a symbolic link, and a scripted device that answers on the master. See serialkit.h.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace serialkit {

// One pty pair. The code under test opens `link()` (a symlink to the slave); the test speaks
// for the device on the master. A pty carries data both ways at any rate, but keeps 8 data bits
// without parity and has no modem lines (SimulatedLines adds them).
class PtyDevice {
public:
    // Creates the pair and the link (replacing what is there).
    explicit PtyDevice(const QString& linkPath);
    ~PtyDevice(); // closes the master, removes the link
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    QString link() const { return link_; }
    QString slave() const; // /dev/pts/N of the current pair
    int master() const;    // non-blocking; -1 while unplugged (for poll only: read and write here)
    bool plugged() const { return master() >= 0; }

    // Device side: writes everything (waiting while the slave's queue is full); the bytes
    // written (fewer when unplugged meanwhile).
    qsizetype write(const QByteArray& bytes);
    // Device side: exactly `count` bytes, or what came within `timeoutMs`.
    QByteArray read(int count, int timeoutMs = 5000);
    // Device side: what has arrived so far, without waiting.
    QByteArray readAvailable();

    // The adapter goes: the master closes (an open slave sees hang-up, reads fail with EIO)
    // and the link disappears.
    void unplug();
    // The adapter comes back on a new pair; the link points at its slave.
    void plug();
    void replug()
    {
        unplug();
        plug();
    }

private:
    mutable std::mutex lock_; // the master may go while the device thread reads it
    QString link_;
    QString slave_;
    int master_ = -1;
    int slaveHold_ = -1; // keeps the slave from hanging up before the code under test opens it
};

// A device on a PtyDevice: a thread that reads the master and answers by rules. Requests are
// matched in the order the rules were added, as a prefix of what has arrived; bytes that start
// no request are dropped. Everything received is kept for the test to look at.
class FakeDevice {
public:
    struct Reply {
        enum Kind { Whole, Partial, Split, HangUp, Silent, Delayed };
        Kind kind = Whole;
        QByteArray bytes;
        int partialBytes = 0;    // Partial: only the first n bytes go out
        std::vector<int> pieces; // Split: sizes of the pieces (the rest in the last one)
        int pauseMs = 5;         // Split: between pieces; Delayed: before the reply

        static Reply whole(const QByteArray& b) { return Reply{Whole, b, 0, {}, 5}; }
        // A frame that fails its check is just other bytes: pass them to whole().
        static Reply partial(const QByteArray& b, int n) { return Reply{Partial, b, n, {}, 5}; }
        static Reply split(const QByteArray& b, std::vector<int> sizes, int pauseMs = 5)
        {
            return Reply{Split, b, 0, std::move(sizes), pauseMs};
        }
        static Reply hangUp() { return Reply{HangUp, {}, 0, {}, 5}; } // unplugs the PtyDevice
        static Reply silent() { return Reply{Silent, {}, 0, {}, 5}; } // takes the request, says nothing
        // The whole reply after `ms` (a slow device; the device reads nothing meanwhile).
        static Reply delayed(const QByteArray& b, int ms) { return Reply{Delayed, b, 0, {}, ms}; }
        // `n` bytes of line noise, the same for the same seed.
        static Reply garbage(int n, uint32_t seed = 1) { return whole(noise(n, seed)); }
        static QByteArray noise(int n, uint32_t seed);
    };

    explicit FakeDevice(PtyDevice& pty);
    ~FakeDevice(); // stops the thread

    // Answers every `request` with `reply` (the rule stays).
    void on(const QByteArray& request, const Reply& reply);
    // A device that parses its requests itself (commands followed by data bytes, framed
    // requests), asked after the fixed rules: `parse` sees what has arrived and is not taken yet
    // and returns how many bytes make its next request, setting the reply (Reply::silent() for
    // none); 0 while that request is still incomplete; -1 when the first byte starts none (it is
    // dropped). Runs on the device's thread.
    using Parser = std::function<int(const QByteArray& pending, Reply& reply)>;
    void onParse(Parser parse);
    // Sends bytes of the device's own accord (spontaneous frames).
    void send(const QByteArray& bytes);
    // Everything received so far, in order.
    QByteArray received() const;
    // Waits until at least `count` bytes were received; false after `timeoutMs`.
    bool waitReceived(int count, int timeoutMs = 30000) const;
    // Requests that matched a rule.
    int answered() const { return answered_.load(); }
    // Waits until at least `count` bytes were received and the device is through with all it
    // received: every reply to them written, the last piece of a split one too; false after
    // `timeoutMs`. What the device sent is then all counted in sent().
    bool waitAnswered(int count, int timeoutMs = 30000) const;
    // Bytes the device has written to the pty (replies and send()), in all: the code under test
    // has them all once it took as many (SimulatedLines::taken()).
    int64_t sent() const { return sent_.load(); }

private:
    struct Rule {
        QByteArray request;
        Reply reply;
    };
    void run();
    void serve(QByteArray& pending);
    void act(const Reply& r);
    void write(const QByteArray& bytes);

    PtyDevice& pty_;
    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::vector<Rule> rules_;
    Parser parser_;
    QByteArray received_;
    qsizetype served_ = 0; // of received_: the bytes whose replies are all out
    std::atomic<int> answered_{0};
    std::atomic<int64_t> sent_{0};
    std::atomic<bool> stop_{false};
    int wake_ = -1;
    std::thread thread_;
};

} // namespace serialkit
