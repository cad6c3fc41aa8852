// A HID device for the real programs, for acceptance runs without a USB device: preloaded
// (LD_PRELOAD) in place of hidapi, it lists one scripted device and answers its requests. Built
// with the tests only; the programs themselves know nothing of it.
//
//   TESSEL_HID_SKRIPT=<file> LD_PRELOAD=build/tests/support/libtessel_hidpreload.so build/bin/gaugette
//
// The script is read at the first call of hidapi, so a test may set the variable before that.
// One entry a line ('#' starts a comment):
//   device <path> <vendor hex> <product hex> <product name>
//   reply <request hex> <report hex> [<report hex> ...]   answers to an output report that
//                                                          begins so; several lines of one
//                                                          request take turns
//   send <report hex> [...]        reports the device sends by itself, one set per read cycle
//   unplugged <file>               while this file exists the device is gone
// With TESSEL_HID_PROTOKOLL=<file> every open, close and report the program gives the device is
// appended to that file as a line "<seconds>.<nanoseconds> <what> [<report hex>]" (CLOCK_REALTIME):
// what is open, close, write or feature; a report the gone device refused is marked "refused".
// Reports are written with their report number first (0 for none), as the kit's stand-in takes
// them; hidapi hands a device without numbered reports over without it.

#include <hidapi/hidapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Reply {
    Bytes request;
    std::vector<Bytes> reports;
};

struct Skript {
    std::string path, product;
    uint16_t vendor = 0, product_id = 0;
    std::vector<Reply> replies;
    std::vector<Bytes> send;
    std::string unplugged;
    std::vector<size_t> turn; // per reply line: how often it answered
    bool loaded = false;
};

std::mutex lock_;
Skript skript_;
std::deque<Bytes> pending_;
int generation_ = 0;

Bytes hexBytes(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(uint8_t(std::strtoul(h.substr(i, 2).c_str(), nullptr, 16)));
    return b;
}

Skript& skript()
{
    if (skript_.loaded)
        return skript_;
    skript_.loaded = true;
    const char* datei = std::getenv("TESSEL_HID_SKRIPT");
    std::ifstream f(datei ? datei : "");
    std::string zeile;
    while (std::getline(f, zeile)) {
        if (zeile.empty() || zeile[0] == '#')
            continue;
        std::istringstream s(zeile);
        std::string art;
        s >> art;
        if (art == "device") {
            std::string v, p;
            s >> skript_.path >> v >> p;
            skript_.vendor = uint16_t(std::strtoul(v.c_str(), nullptr, 16));
            skript_.product_id = uint16_t(std::strtoul(p.c_str(), nullptr, 16));
            std::getline(s >> std::ws, skript_.product);
        } else if (art == "reply") {
            Reply r;
            std::string h;
            s >> h;
            r.request = hexBytes(h);
            while (s >> h)
                r.reports.push_back(hexBytes(h));
            skript_.replies.push_back(r);
            skript_.turn.push_back(0);
        } else if (art == "send") {
            std::string h;
            while (s >> h)
                skript_.send.push_back(hexBytes(h));
        } else if (art == "unplugged") {
            s >> skript_.unplugged;
        }
    }
    return skript_;
}

bool present(const Skript& k)
{
    struct stat st;
    return !k.path.empty() && (k.unplugged.empty() || ::stat(k.unplugged.c_str(), &st) != 0);
}

wchar_t* breit(const std::string& s)
{
    auto* w = static_cast<wchar_t*>(std::calloc(s.size() + 1, sizeof(wchar_t)));
    for (size_t i = 0; i < s.size(); ++i)
        w[i] = wchar_t(uint8_t(s[i]));
    return w;
}

// One line of the call file (TESSEL_HID_PROTOKOLL), written in one write.
void protokoll(const char* was, const unsigned char* data = nullptr, size_t length = 0, bool refused = false)
{
    const char* datei = std::getenv("TESSEL_HID_PROTOKOLL");
    if (!datei || !*datei)
        return;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    char kopf[64];
    std::snprintf(kopf, sizeof kopf, "%lld.%09ld %s", (long long)t.tv_sec, t.tv_nsec, was);
    std::string zeile = kopf;
    if (data) {
        static const char ziffern[] = "0123456789abcdef";
        zeile += ' ';
        for (size_t i = 0; i < length; ++i) {
            zeile += ziffern[data[i] >> 4];
            zeile += ziffern[data[i] & 15];
        }
    }
    if (refused)
        zeile += " refused";
    zeile += '\n';
    const int fd = ::open(datei, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, zeile.data(), zeile.size());
    ::close(fd);
}

} // namespace

struct hid_device_ {
    int generation;
};

extern "C" {

// Tests find out by this name whether the device is preloaded.
int tessel_hidpreload_aktiv(void) { return 1; }

int hid_init(void) { return 0; }
int hid_exit(void) { return 0; }

hid_device_info* hid_enumerate(unsigned short, unsigned short)
{
    std::lock_guard<std::mutex> g(lock_);
    const Skript& k = skript();
    if (!present(k))
        return nullptr;
    auto* d = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    d->path = strdup(k.path.c_str());
    d->vendor_id = k.vendor;
    d->product_id = k.product_id;
    d->product_string = breit(k.product);
    d->manufacturer_string = breit("Tessel test kit");
    d->serial_number = breit("");
    return d;
}

void hid_free_enumeration(hid_device_info* d)
{
    while (d) {
        hid_device_info* n = d->next;
        std::free(d->path);
        std::free(d->product_string);
        std::free(d->manufacturer_string);
        std::free(d->serial_number);
        std::free(d);
        d = n;
    }
}

hid_device* hid_open_path(const char* path)
{
    std::lock_guard<std::mutex> g(lock_);
    const Skript& k = skript();
    if (!present(k) || k.path != path)
        return nullptr;
    pending_.clear();
    protokoll("open");
    return new hid_device{++generation_};
}

void hid_close(hid_device* d)
{
    protokoll("close");
    delete d;
}

const wchar_t* hid_error(hid_device*) { return L"no such device in the script"; }

int hid_write(hid_device* d, const unsigned char* data, size_t length)
{
    std::lock_guard<std::mutex> g(lock_);
    Skript& k = skript();
    if (!present(k) || d->generation != generation_) {
        protokoll("write", data, length, true);
        return -1;
    }
    protokoll("write", data, length);
    // The answer of the line whose turn it is among those of this request.
    std::vector<size_t> passend;
    for (size_t i = 0; i < k.replies.size(); ++i) {
        const Bytes& r = k.replies[i].request;
        if (r.size() <= length && std::memcmp(r.data(), data, r.size()) == 0)
            passend.push_back(i);
    }
    if (!passend.empty()) {
        size_t& n = k.turn[passend.front()];
        for (const Bytes& b : k.replies[passend[n % passend.size()]].reports)
            pending_.push_back(b);
        ++n;
    }
    return int(length);
}

int hid_send_feature_report(hid_device* d, const unsigned char* data, size_t length)
{
    std::lock_guard<std::mutex> g(lock_);
    const bool da = present(skript()) && d->generation == generation_;
    protokoll("feature", data, length, !da);
    return da ? int(length) : -1;
}

int hid_read_timeout(hid_device* d, unsigned char* data, size_t length, int)
{
    std::lock_guard<std::mutex> g(lock_);
    const Skript& k = skript();
    if (!present(k) || d->generation != generation_)
        return -1;
    if (pending_.empty()) {
        // A meter that sends by itself: its next set, once the last one was taken.
        for (const Bytes& b : k.send)
            pending_.push_back(b);
        if (pending_.empty())
            return 0;
        pending_.push_back(Bytes{}); // one empty read between sets
    }
    Bytes b = pending_.front();
    pending_.pop_front();
    if (b.empty())
        return 0;
    // Without numbered reports hidapi leaves the number out.
    const size_t n = std::min(length, b.size() - 1);
    std::memcpy(data, b.data() + 1, n);
    return int(n);
}

int hid_read(hid_device* d, unsigned char* data, size_t length) { return hid_read_timeout(d, data, length, 0); }

} // extern "C"
