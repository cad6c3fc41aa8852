#pragma once
// Sound through ALSA: wave files played on a worker (one at a time, a new one stops the old),
// capture devices listed and read into buffers the caller queues. ALSA's "default" reaches the
// desktop's sound server; "null" and "file" devices work without sound hardware.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

// The PCM format of a RIFF/WAVE file and where its samples lie.
struct WavFormat {
    int formatTag = 0; // 1 integer PCM, 3 float
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qsizetype dataOffset = 0;
    qsizetype dataBytes = 0; // whole frames only
};
// Checks the header against the file's size; empty on success, else why the file is refused.
QString parseWav(const QByteArray& file, WavFormat& format);

// Plays wave files on its own thread.
class SoundPlayer {
public:
    explicit SoundPlayer(const QString& device = QStringLiteral("default"));
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Stops what is playing and starts the file; returns at once.
    void play(const QString& fileName);
    void stop();
    // True when nothing is playing or waiting within ms milliseconds.
    bool waitIdle(int ms);
    // Frames of the last sound handed to the device, and why it could not play (empty: it did).
    int64_t framesPlayed() const { return played_; }
    QString lastError() const;

private:
    void run();
    void playFile(const QString& fileName);

    QString device_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    QString pending_;
    bool hasPending_ = false;
    bool busy_ = false;
    bool quit_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<int64_t> played_{0};
    QString error_;
    std::thread thread_;
};

// The player the sound components share; its device is "default" unless set before first use.
SoundPlayer& soundPlayer();
void setSoundDevice(const QString& device);

// A capture device: its ALSA name and the text to show.
struct AudioDevice {
    QString name;
    QString description;
};
QList<AudioDevice> captureDevices();

// Reads interleaved 16-bit frames from one capture device into buffers the owner queues; each
// buffer goes from queued to done when full. While none is queued the device is not read (it
// overruns, and what it heard meanwhile is lost).
class AudioCapture {
public:
    enum : int { Free = 0, Queued = 1, Done = 2 };
    struct Buffer {
        int16_t* data = nullptr;
        int frames = 0;
        std::atomic<int> state{Free};
    };

    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Empty on success, else ALSA's reason.
    QString open(const QString& device, int channels, int rate);
    bool isOpen() const { return pcm_ != nullptr; }
    const QString& deviceName() const { return name_; }
    void start();
    void stop();
    // Stops, hands every queued buffer back as done, and closes.
    void close();
    void queue(Buffer& b);

private:
    void run();

    void* pcm_ = nullptr;
    QString name_;
    int channels_ = 2;
    std::mutex mutex_;
    std::deque<Buffer*> queue_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace platform
