/*
 * Lists the kernel's parallel ports from a proc directory and drives one through ppdev ioctls.
 * ParportFuerBasis searches that list for a base address and gives the port number; PpdevOeffnen
 * takes a device path, claims the port and hands the descriptor to a Ppdev, which keeps both until
 * it is destroyed. Failures come back as an empty result, a null pointer or false.
 */
#include "platform/parport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

std::vector<ParportEintrag> ParportListe(const QString& procRoot)
{
    static const QRegularExpression name(QStringLiteral("^parport(\\d+)$"));
    std::vector<ParportEintrag> liste;
    // Text order puts parport10 before parport2; if two ports report the same base,
    // ParportFuerBasis returns the first in this order.
    const QStringList eintraege = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : eintraege) {
        const auto m = name.match(e);
        if (!m.hasMatch())
            continue;
        QFile f(procRoot + QLatin1Char('/') + e + QStringLiteral("/base-addr"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // "888\t1912": the base address, then the extended registers' address.
        const QList<QByteArray> felder = f.read(256).simplified().split(' ');
        bool ok = false;
        const uint wert = felder.first().toUInt(&ok);
        // The cap keeps base + 3 within 16 bits: 0xFFFC + 3 is 0xFFFF. A base of 0 or text that is
        // no number drops the port.
        if (ok && wert > 0 && wert <= 0xFFFC)
            liste.push_back({m.captured(1).toInt(), uint16_t(wert)});
    }
    return liste;
}

std::optional<int> ParportFuerBasis(const QString& procRoot, uint16_t base)
{
    for (const ParportEintrag& e : ParportListe(procRoot))
        if (e.Basis == base)
            return e.Nummer;
    return std::nullopt;
}

namespace {

class Ppdev final : public ParportGeraet {
public:
    explicit Ppdev(int fd)
        : fd_(fd)
    {
    }
    ~Ppdev() override
    {
        ::ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
    std::optional<uint8_t> lesen(int reg) override
    {
        static constexpr unsigned long befehle[] = {PPRDATA, PPRSTATUS, PPRCONTROL};
        if (reg < 0 || reg > 2)
            return std::nullopt;
        unsigned char v = 0;
        if (::ioctl(fd_, befehle[reg], &v) != 0)
            return std::nullopt;
        return v;
    }
    bool schreiben(int reg, uint8_t value) override
    {
        unsigned char v = value;
        if (reg == 0)
            return ::ioctl(fd_, PPWDATA, &v) == 0;
        if (reg == 2) {
            // Only the low four bits are passed on: 0xEC goes out as 0x0C.
            v &= 0x0F;
            return ::ioctl(fd_, PPWCONTROL, &v) == 0;
        }
        return reg == 1;
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<ParportGeraet> PpdevOeffnen(const QString& device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // No Ppdev owns the descriptor yet, so a refused claim has to close it here.
    if (::ioctl(fd, PPCLAIM) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<Ppdev>(fd);
}

} // namespace platform
