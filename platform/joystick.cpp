/*
 * Finds joysticks among the event nodes and turns their event streams into the state the drivers
 * ask for. joystickQuelle() gives the source in use; its liste() probes the nodes, and oeffnen()
 * probes one again and hands the descriptor to an EvdevJoystick. The device reads its whole state
 * once when built, then abfragen() applies the waiting events to that copy and fills the caller's
 * structure from it. Events tell changes only, so the copy is the one place where the current
 * state is complete.
 */
#include "platform/joystick.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// Rounds up to whole bytes: 9 bits need (9 + 7) / 8 = 2.
constexpr size_t bitsLaenge(int bits) { return size_t(bits + 7) / 8; }

// Bit 10 is bit 2 of byte 1. The caller keeps `bit` within the array.
bool bitGesetzt(const uint8_t* feld, int bit) { return (feld[bit / 8] >> (bit % 8)) & 1; }

// Joystick and game-pad buttons: BTN_JOYSTICK (0x120) .. BTN_THUMBR (0x13e).
constexpr int ersterKnopf = BTN_JOYSTICK, letzterKnopf = BTN_THUMBR;

struct Faehigkeiten {
    uint8_t abs[bitsLaenge(ABS_CNT)] = {};
    uint8_t key[bitsLaenge(KEY_CNT)] = {};
};

bool faehigkeiten(int fd, Faehigkeiten& f)
{
    return ::ioctl(fd, EVIOCGBIT(EV_ABS, sizeof f.abs), f.abs) >= 0 &&
           ::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof f.key), f.key) >= 0;
}

// X and Y alone are not enough, as other absolute pointing devices have them too; a button of the
// joystick or game-pad range must be there as well.
bool istJoystick(const Faehigkeiten& f)
{
    if (!bitGesetzt(f.abs, ABS_X) || !bitGesetzt(f.abs, ABS_Y))
        return false;
    for (int k = ersterKnopf; k <= letzterKnopf; ++k)
        if (bitGesetzt(f.key, k))
            return true;
    return false;
}

// O_NONBLOCK is what lets abfragen() drain the queue until EAGAIN instead of waiting; O_CLOEXEC
// keeps the descriptor out of programs started from this one.
int oeffneKnoten(const QString& pfad) { return ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// Owns the descriptor it is given and closes it at its end. Expects capabilities that passed
// istJoystick(), as X and Y are taken without another test.
class EvdevJoystick final : public JoystickGeraet {
public:
    EvdevJoystick(int fd, const Faehigkeiten& f)
        : fd_(fd)
    {
        // The first code the device has, `a` before `b`; -1 when it has neither, which later
        // leaves that axis empty.
        const auto eineVon = [&f](int a, int b) { return bitGesetzt(f.abs, a) ? a : b >= 0 && bitGesetzt(f.abs, b) ? b : -1; };
        const int codes[6] = {ABS_X, ABS_Y, eineVon(ABS_Z, ABS_THROTTLE), eineVon(ABS_RX, -1),
                              eineVon(ABS_RY, -1), eineVon(ABS_RZ, ABS_RUDDER)};
        for (size_t i = 0; i < achsen_.size(); ++i)
            achsen_[i].code = codes[i];
        // A hat counts only with both axes; otherwise both codes stay -1 and Pov stays empty.
        if (bitGesetzt(f.abs, ABS_HAT0X) && bitGesetzt(f.abs, ABS_HAT0Y)) {
            hut_[0].code = ABS_HAT0X;
            hut_[1].code = ABS_HAT0Y;
        }
        // Buttons are numbered without gaps in the order of their codes: a device with 0x120,
        // 0x121 and 0x130 gets bits 0, 1 and 2. The range holds 31 codes, so the bits fit into 32.
        for (int k = ersterKnopf; k <= letzterKnopf && knopfAnz_ < int(knoepfe_.size()); ++k)
            if (bitGesetzt(f.key, k))
                knoepfe_[size_t(knopfAnz_++)] = k;
        // Without this a lever that has not moved since opening would have neither range nor
        // value.
        abgleichen();
    }
    ~EvdevJoystick() override { ::close(fd_); }

    // `stand` is written only after the queue has been emptied, so it keeps its old contents when
    // the result is false.
    bool abfragen(JoystickStand& stand) override
    {
        input_event ev[32];
        for (;;) {
            const ssize_t n = ::read(fd_, ev, sizeof ev);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN)
                    break;
                return false; // ENODEV: unplugged
            }
            if (n == 0)
                return false;
            for (size_t i = 0; i < size_t(n) / sizeof(input_event); ++i)
                ereignis(ev[i]);
        }
        for (size_t i = 0; i < achsen_.size(); ++i)
            stand.Achsen[i] = achsen_[i].code < 0 ? std::nullopt : std::optional<uint16_t>(achsen_[i].skaliert());
        stand.Knoepfe = gedrueckt_;
        stand.Pov = hut_[0].code < 0 ? std::nullopt : std::optional<uint16_t>(hutWinkel());
        return true;
    }

private:
    struct Achse {
        int code = -1;
        int32_t min = 0, max = 0, wert = 0;
        uint16_t skaliert() const
        {
            // No usable range, as when the query for it failed: report the middle rather than
            // divide by zero.
            if (max <= min)
                return 32767;
            // 64 bits, since the span times 65535 overflows 32. With -128 .. 127 a value of 0
            // gives 128 * 65535 / 255 = 32896.
            const int64_t w = std::clamp<int64_t>(wert, min, max);
            return uint16_t((w - min) * 65535 / (int64_t(max) - min));
        }
        // -1, 0 or 1: which side of the middle a hat axis stands on.
        int seite() const
        {
            // Compares twice the value with min + max, which avoids halving an odd sum. For -1 ..
            // 1 the value -1 gives -2, hence side -1; for 0 .. 2 the value 1 gives 0, the middle.
            const int64_t doppelt = 2 * int64_t(wert) - min - max;
            return doppelt < 0 ? -1 : doppelt > 0 ? 1 : 0;
        }
    };

    uint16_t hutWinkel() const { return JoystickPovWinkel(hut_[0].seite(), hut_[1].seite()); }

    // Codes that were not mapped fall through without effect; an axis with code -1 never matches,
    // as event codes are unsigned.
    void ereignis(const input_event& e)
    {
        if (e.type == EV_ABS) {
            for (Achse& a : achsen_)
                if (a.code == e.code)
                    a.wert = e.value;
            for (Achse& a : hut_)
                if (a.code == e.code)
                    a.wert = e.value;
        } else if (e.type == EV_KEY) {
            // Any value but 0 counts as pressed, so a key repeat (2) keeps the bit set.
            for (int i = 0; i < knopfAnz_; ++i)
                if (knoepfe_[size_t(i)] == e.code)
                    gedrueckt_ = e.value ? gedrueckt_ | (1u << i) : gedrueckt_ & ~(1u << i);
        } else if (e.type == EV_SYN && e.code == SYN_DROPPED) {
            abgleichen(); // the kernel's queue overflowed: take the state afresh
        }
    }

    void abgleichen()
    {
        for (Achse& a : achsen_)
            abgleichen(a);
        for (Achse& a : hut_)
            abgleichen(a);
        uint8_t key[bitsLaenge(KEY_CNT)] = {};
        // The bits are rebuilt from nothing, so a release that was missed is dropped too; if the
        // query fails the old bits stay.
        if (::ioctl(fd_, EVIOCGKEY(sizeof key), key) >= 0) {
            gedrueckt_ = 0;
            for (int i = 0; i < knopfAnz_; ++i)
                if (bitGesetzt(key, knoepfe_[size_t(i)]))
                    gedrueckt_ |= 1u << i;
        }
    }

    // Leaves the axis as it was when the device lacks it or the query fails.
    void abgleichen(Achse& a)
    {
        input_absinfo info{};
        if (a.code >= 0 && ::ioctl(fd_, EVIOCGABS(a.code), &info) >= 0) {
            a.min = info.minimum;
            a.max = info.maximum;
            a.wert = info.value;
        }
    }

    int fd_;
    std::array<Achse, 6> achsen_;
    std::array<Achse, 2> hut_; // X (left -, right +), Y (up -, down +)
    // Event code of each button; the index is its bit in gedrueckt_. Only the first knopfAnz_
    // entries count.
    std::array<int, 32> knoepfe_{};
    int knopfAnz_ = 0;
    uint32_t gedrueckt_ = 0;
};

JoystickQuelle* installierteQuelle = nullptr;

} // namespace

uint16_t JoystickPovWinkel(int x, int y)
{
    // Up 0, right 9000, down 18000, left 27000, the diagonals between them; 65535 centred.
    static constexpr uint16_t winkel[3][3] = {{31500, 27000, 22500}, {0, 65535, 18000}, {4500, 9000, 13500}};
    // First index x, second y, each moved from -1 .. 1 to 0 .. 2: x = 1, y = -1 reads winkel[2][0]
    // = 4500, up and right.
    return winkel[size_t(std::clamp(x, -1, 1) + 1)][size_t(std::clamp(y, -1, 1) + 1)];
}

EvdevJoystickQuelle::EvdevJoystickQuelle(QString wurzel)
    : wurzel_(std::move(wurzel))
{
}

std::vector<JoystickEintrag> EvdevJoystickQuelle::liste()
{
    // by-id links first (their names survive replugging), then the nodes without one.
    QStringList kandidaten;
    const QDir byId(wurzel_ + QStringLiteral("/by-id"));
    // QDir::System is needed because device nodes are not regular files.
    for (const QString& n : byId.entryList({QStringLiteral("*-event-joystick")}, QDir::System | QDir::Files, QDir::Name))
        kandidaten << byId.filePath(n);
    // The links resolved to their nodes, so that the search below does not list the same device
    // twice.
    QStringList knotenMitLink;
    for (const QString& k : kandidaten)
        knotenMitLink << QFileInfo(k).canonicalFilePath();
    const QDir input(wurzel_);
    QStringList knoten = input.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    // By number, not by text: "event2" comes before "event10".
    std::sort(knoten.begin(), knoten.end(), [](const QString& a, const QString& b) { return a.mid(5).toInt() < b.mid(5).toInt(); });
    for (const QString& n : knoten)
        if (!knotenMitLink.contains(input.filePath(n)))
            kandidaten << input.filePath(n);

    std::vector<JoystickEintrag> liste;
    for (const QString& pfad : kandidaten) {
        const int fd = oeffneKnoten(pfad);
        if (fd < 0)
            continue; // not readable for this user (the input group)
        Faehigkeiten f;
        if (faehigkeiten(fd, f) && istJoystick(f)) {
            // One byte less is offered to the kernel, so the name stays terminated even when it is
            // cut.
            char name[256] = {};
            if (::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0)
                name[0] = 0;
            liste.push_back({pfad, QString::fromUtf8(name)});
        }
        ::close(fd);
    }
    return liste;
}

std::unique_ptr<JoystickGeraet> EvdevJoystickQuelle::oeffnen(const QString& id)
{
    const int fd = oeffneKnoten(id);
    if (fd < 0)
        return nullptr;
    // Tested again because `id` may come from an earlier listing or from settings and need not
    // name a joystick now. From the return below the device owns `fd`; until then this method
    // closes it.
    Faehigkeiten f;
    if (!faehigkeiten(fd, f) || !istJoystick(f)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<EvdevJoystick>(fd, f);
}

void setJoystickQuelle(JoystickQuelle* quelle) { installierteQuelle = quelle; }

JoystickQuelle& joystickQuelle()
{
    static EvdevJoystickQuelle evdev;
    return installierteQuelle ? *installierteQuelle : evdev;
}

} // namespace platform
