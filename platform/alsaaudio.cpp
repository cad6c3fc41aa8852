/*
 * Plays WAV files and records sound through ALSA, each on a thread of its own. For playing, the
 * caller leaves a file name under a mutex and wakes the player's thread, which reads the file, has
 * parseWav check it and feeds the device until the data ends or a cancel flag is set. For
 * recording, the caller opens a device, queues its own buffers and starts a thread that fills them
 * in order and marks them done. Both devices are opened non-blocking and waited on briefly, so
 * that stopping takes effect soon.
 */
#include "platform/alsaaudio.h"

#include "platform/library.h"
#include "platform/systemgrund.h"

#include <QFile>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

uint32_t wavLe32(const char* p)
{
    // Through a signed char a byte such as 0xD0 would extend to 0xFFFFFFD0 and spoil the upper
    // bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

uint16_t wavLe16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | u[1] << 8);
}

snd_pcm_format_t alsaFormat(const WavFormat& f)
{
    // Relies on parseWav having let through only 32 or 64 bits for tag 3 and 8, 16, 24 or 32 for
    // tag 1, so the default below means 32 bits.
    if (f.formatTag == 3)
        return f.bitsPerSample == 32 ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_FLOAT64_LE;
    switch (f.bitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    default: return SND_PCM_FORMAT_S32_LE;
    }
}

// ALSA's reasons are the C library's for an errno and its own English words above them: the first
// are said from the reason table, the others by number, in the program's language either way.
QString alsaText(int err) { return systemGrund(-err, "Das Tongerät meldet den Fehler %1."); }

} // namespace

// Walks the chunks until the sample data and returns an empty string on success, otherwise the
// reason. The caller's format is written only on success.
QString parseWav(const QByteArray& file, WavFormat& format)
{
    const qsizetype n = file.size();
    const char* d = file.constData();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return QStringLiteral("not a RIFF/WAVE file");
    WavFormat f;
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= n) {
        const uint32_t size = wavLe32(d + pos + 4);
        const qsizetype body = pos + 8;
        const qsizetype avail = n - body;
        if (std::memcmp(d + pos, "fmt ", 4) == 0) {
            // The fields read below reach 16 bytes into the chunk, so it must be that long and lie
            // wholly within the file.
            if (size < 16 || qsizetype(size) > avail)
                return QStringLiteral("broken format chunk");
            f.formatTag = wavLe16(d + body);
            f.channels = wavLe16(d + body + 2);
            // Keeps a huge rate from turning negative as an int; the range check at the data chunk
            // then refuses it.
            f.sampleRate = int(std::min<uint32_t>(wavLe32(d + body + 4), 0x7fffffff));
            f.bitsPerSample = wavLe16(d + body + 14);
            // The extensible form names its sample kind in its sub-format.
            if (f.formatTag == 0xFFFE) {
                if (size < 40)
                    return QStringLiteral("broken format chunk");
                f.formatTag = wavLe16(d + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            // The frame size that trims the data comes from the format, so the format chunk has to
            // come first.
            if (!haveFormat)
                return QStringLiteral("data before format");
            const bool pcm = f.formatTag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16
                                                  || f.bitsPerSample == 24 || f.bitsPerSample == 32);
            const bool flt = f.formatTag == 3 && (f.bitsPerSample == 32 || f.bitsPerSample == 64);
            if (!pcm && !flt)
                return QStringLiteral("not PCM");
            if (f.channels < 1 || f.channels > 8 || f.sampleRate < 1000 || f.sampleRate > 384000)
                return QStringLiteral("unsupported channels or rate");
            const qsizetype frame = qsizetype(f.channels) * (f.bitsPerSample / 8);
            // A length beyond the file's end (streams written without a final size) plays what is there.
            const qsizetype bytes = std::min<qsizetype>(qsizetype(size), avail);
            f.dataOffset = body;
            // Drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame, leave
            // 8.
            f.dataBytes = bytes - bytes % frame;
            format = f;
            return {};
        }
        // Chunks are padded to an even length that their size field does not count: a size of 5
        // moves on by 6.
        pos = body + qsizetype(size) + (size & 1);
    }
    return QStringLiteral("no data chunk");
}

// --- SoundPlayer ---

SoundPlayer::SoundPlayer(const QString& device) : device_(device), thread_([this] { run(); }) {}

// The cancel flag gets the thread out of a running sound, the quit flag out of its loop. The join
// comes after the lock is released, because the thread needs the mutex to finish.
SoundPlayer::~SoundPlayer()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Returns at once. The new name replaces one still waiting and cuts off the current sound, so of
// several quick calls only the last is sure to be heard.
void SoundPlayer::play(const QString& fileName)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = fileName;
        hasPending_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
}

void SoundPlayer::stop()
{
    std::lock_guard lock(mutex_);
    hasPending_ = false;
    cancel_ = true;
}

bool SoundPlayer::waitIdle(int ms)
{
    std::unique_lock lock(mutex_);
    // A waiting name counts as busy too, since between play() and the thread's waking busy_ is
    // still false. The result is false when the time runs out first.
    return idle_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !busy_ && !hasPending_; });
}

QString SoundPlayer::lastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void SoundPlayer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || hasPending_; });
        if (quit_)
            return;
        const QString file = pending_;
        // These three change under one lock, so waitIdle never sees a gap between waiting and
        // busy, and a play() or stop() that comes later sets the cancel flag anew for this sound.
        hasPending_ = false;
        busy_ = true;
        cancel_ = false;
        // Playing runs without the mutex, so that play() and stop() can get in and playFile can
        // take it to record an error.
        lock.unlock();
        playFile(file);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

void SoundPlayer::playFile(const QString& fileName)
{
    played_ = 0;
    const auto fail = [this](const QString& why) {
        std::lock_guard lock(mutex_);
        error_ = why;
    };
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(systemGrund(f.errorString(), "Lesefehler"));
    const QByteArray bytes = f.readAll();
    WavFormat w;
    if (const QString why = parseWav(bytes, w); !why.isEmpty())
        return fail(why);
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, device_.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0)
        return fail(alsaText(err));
    // The 1 allows ALSA to resample for devices that lack the file's rate; the last value is a
    // latency of 0.2 seconds in microseconds.
    err = snd_pcm_set_params(pcm, alsaFormat(w), SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(w.channels),
                             unsigned(w.sampleRate), 1, 200000);
    if (err < 0) {
        snd_pcm_close(pcm);
        return fail(alsaText(err));
    }
    const qsizetype frameBytes = qsizetype(w.channels) * (w.bitsPerSample / 8);
    const char* p = bytes.constData() + w.dataOffset;
    snd_pcm_uframes_t left = snd_pcm_uframes_t(w.dataBytes / frameBytes);
    // Non-blocking with short waits, so a new sound or the end of the program stops this one.
    while (left > 0 && !cancel_) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, p, left);
        // The device buffer is full; waiting at most 50 ms lets the loop look at the cancel flag
        // again.
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm, 50);
            continue;
        }
        if (n < 0) {
            // After an underrun or suspend that could be recovered, p and left are unchanged, so
            // the same frames are offered again.
            if (snd_pcm_recover(pcm, int(n), 1) < 0) {
                fail(alsaText(int(n)));
                break;
            }
            continue;
        }
        p += n * frameBytes;
        left -= snd_pcm_uframes_t(n);
        played_ += n;
    }
    if (cancel_) {
        snd_pcm_drop(pcm);
    } else {
        // Let the last period sound out, still stoppable.
        while (!cancel_) {
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0 || snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING)
                break;
            snd_pcm_wait(pcm, 50);
        }
        snd_pcm_drop(pcm);
    }
    snd_pcm_close(pcm);
    // A failed write leaves frames over, so its message survives; an older one is cleared only
    // once the whole sound was handed to the device.
    if (left == 0) {
        std::lock_guard lock(mutex_);
        error_.clear();
    }
}

namespace {
QString& alsaPlayerDevice()
{
    static QString d = QStringLiteral("default");
    return d;
}
} // namespace

void setSoundDevice(const QString& device) { alsaPlayerDevice() = device; }

SoundPlayer& soundPlayer()
{
    // Built on the first call with the device name set by then, so setSoundDevice has to come
    // earlier.
    static SoundPlayer player(alsaPlayerDevice());
    return player;
}

// --- capture ---

QList<AudioDevice> captureDevices()
{
    QList<AudioDevice> list;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return list;
    for (void** h = hints; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        char* io = snd_device_name_get_hint(*h, "IOID");
        // Devices without an IOID do both directions.
        if (name && (!io || std::strcmp(io, "Input") == 0)) {
            // A description can have several lines; the first is shown, or the name if there is
            // none.
            QString d = QString::fromLocal8Bit(desc ? desc : name).section(QLatin1Char('\n'), 0, 0);
            list.append({QString::fromLocal8Bit(name), d});
        }
        // ALSA allocates these strings for the caller, and free accepts the null ones.
        free(name);
        free(desc);
        free(io);
    }
    snd_device_name_free_hint(hints);
    return list;
}

AudioCapture::~AudioCapture() { close(); }

// Gives up any device opened before, so after a failure none is open. Returns an empty string on
// success.
QString AudioCapture::open(const QString& device, int channels, int rate)
{
    close();
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, device.toLocal8Bit().constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0)
        return alsaText(err);
    err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(channels),
                             unsigned(rate), 1, 100000);
    if (err < 0) {
        snd_pcm_close(pcm);
        return alsaText(err);
    }
    pcm_ = pcm;
    name_ = device;
    channels_ = channels;
    return {};
}

void AudioCapture::start()
{
    if (!pcm_ || running_)
        return;
    // Dropping the stream in stop() leaves it unprepared, so a restart has to prepare it first.
    snd_pcm_prepare(static_cast<snd_pcm_t*>(pcm_));
    snd_pcm_start(static_cast<snd_pcm_t*>(pcm_));
    // Set before the thread exists, because its loop ends as soon as it finds this false.
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void AudioCapture::stop()
{
    running_ = false;
    // The thread must have ended before the stream is dropped or closed, as it reads from it
    // without a lock. Without a thread this does nothing, so close() can call it at any time.
    if (thread_.joinable())
        thread_.join();
    if (pcm_)
        snd_pcm_drop(static_cast<snd_pcm_t*>(pcm_));
}

void AudioCapture::close()
{
    stop();
    {
        std::lock_guard lock(mutex_);
        // The buffers belong to the caller and are only let go here, marked Done even if nothing
        // was recorded into them.
        for (Buffer* b : queue_)
            b->state = Done;
        queue_.clear();
    }
    if (pcm_)
        snd_pcm_close(static_cast<snd_pcm_t*>(pcm_));
    pcm_ = nullptr;
}

// Keeps only the address, so the buffer must stay alive until it is Done, with room for frames
// times channels samples.
void AudioCapture::queue(Buffer& b)
{
    std::lock_guard lock(mutex_);
    b.state = Queued;
    queue_.push_back(&b);
}

void AudioCapture::run()
{
    auto* pcm = static_cast<snd_pcm_t*>(pcm_);
    Buffer* current = nullptr;
    int filled = 0;
    while (running_) {
        if (!current) {
            std::lock_guard lock(mutex_);
            if (!queue_.empty()) {
                current = queue_.front();
                queue_.pop_front();
                filled = 0;
            }
        }
        // Without a queued buffer nothing is read: the device overruns and what it heard meanwhile
        // is lost, as with any capture that is not given buffers in time.
        if (!current) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Counts in samples, not frames: 1000 stereo frames already read put the target at sample
        // 2000.
        int16_t* target = current->data + qsizetype(filled) * channels_;
        // In pieces smaller than the device's buffer, which some devices require.
        const int want = std::min(current->frames - filled, 1024);
        const snd_pcm_sframes_t n = snd_pcm_readi(pcm, target, snd_pcm_uframes_t(want));
        if (n == -EAGAIN || n == 0) {
            snd_pcm_wait(pcm, 20);
            continue;
        }
        if (n < 0) {
            if (snd_pcm_recover(pcm, int(n), 1) < 0)
                break;
            // Recovery only prepares the stream again, so capture must be started anew; the buffer
            // goes on filling from where it was.
            snd_pcm_start(pcm);
            continue;
        }
        filled += int(n);
        if (filled >= current->frames) {
            current->state = Done;
            current = nullptr;
        }
    }
    if (current) {
        std::lock_guard lock(mutex_);
        // An unfinished buffer returns to the front to keep the order. A later start fills it from
        // the beginning, and close() marks it Done.
        queue_.push_front(current);
    }
}

} // namespace platform
