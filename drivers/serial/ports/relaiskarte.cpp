/*
 * Switches eight relays by writing one byte to a printer device file rather than to I/O registers.
 * BasisAdresse therefore holds an LPT number from 1 to 3, with 0 for none. SimStart turns that
 * number into a path, the pins raise a shared change flag, and the port's step writes the byte
 * when it differs from the last one accepted. TRelaiskarte adds the dialog, the INI entries and
 * the restart on reset, and hands its name to the port for warnings.
 */
#include "drivers/serial/ports/relaiskarte.h"

#include "base/dateifehler.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MaxLpt = 3;

} // namespace

QString LptPfad(int lpt)
{
    // An empty path stands for "no port"; the step of the output port then does nothing.
    if (lpt < 1 || lpt > MaxLpt)
        return QString();
    const QString ini = ComPorts().IniDatei();
    if (!ini.isEmpty()) {
        const platform::IniFile f(ini);
        // An entry LPT1 to LPT3 in the section LPT overrides the search below; a blank one counts
        // as missing.
        const QString pfad = f.readString(QStringLiteral("LPT"), QStringLiteral("LPT%1").arg(lpt), QString()).trimmed();
        if (!pfad.isEmpty())
            return pfad;
    }
    const QString dev = ComPorts().GetWurzeln().Dev;
    const QString lp = dev + QStringLiteral("/lp%1").arg(lpt - 1);
    const QString usb = dev + QStringLiteral("/usb/lp%1").arg(lpt - 1);
    // Device numbers start at 0, so LPT 2 is lp1. The usb path is taken only if it exists and the
    // plain one does not; with neither present the plain path is returned and opening it fails
    // later with a message.
    return !QFileInfo::exists(lp) && QFileInfo::exists(usb) ? usb : lp;
}

TRelaiskarteOutPort::TRelaiskarteOutPort()
{
    loeschePinListe();
    Name = SprachText("Relais der Relaiskarte", "Relay outputs", "Sorties relais");
    KanalArt = TKanalArt::Relais;
    const QString text = SprachText("Relais an D", "Relay at D", "Relais en D");
    for (int i = 0; i < 8; ++i)
        neuerPin(text + QString::number(i), QStringLiteral("RL%1").arg(i + 1), 0, 5.0L, false);
    setIstEingang(false);
}

void TRelaiskarteOutPort::SimStart()
{
    TDOutPort::SimStart();
    // The path is looked up once per run, never in the pass.
    pfad_ = LptPfad(BasisAdresse);
    // The path is converted once here as well, since open() needs the 8-bit form at each write.
    pfadLokal_ = pfad_.toLocal8Bit();
    gemeldet_ = false;
    // An idle step looks at this flag only, not at the eight pins.
    for (auto& pin : PinListe)
        pin->Aenderungsmeldung = &geaendert_;
    // Set by hand so that the first step looks at the pins even if none of them changes.
    geaendert_ = true;
}

void TRelaiskarteOutPort::reset()
{
    TDOutPort::reset();
    // No byte from 0 to 255 equals -1, so the next step writes whatever the pins show, even 0.
    PortStatusAlt = -1;
    geaendert_ = true;
}

void TRelaiskarteOutPort::MachEsJetzt()
{
    if (!geaendert_ || BasisAdresse == 0 || pfadLokal_.isEmpty())
        return;
    // Cleared before the pins are read, so a change that comes after the read sets it again and is
    // not lost.
    geaendert_ = false;
    const int32_t byte = getPortWord() & 0xFF;
    // Pins that changed and went back give the same byte, and the device is not opened for it.
    if (byte == PortStatusAlt)
        return;
    // Only a byte the device took counts as set: a refused one is written again next step.
    if (schreiben(uint8_t(byte)))
        PortStatusAlt = byte;
    else
        geaendert_ = true;
}

bool TRelaiskarteOutPort::schreiben(uint8_t byte)
{
    // Not blocking: a printer port that is busy or offline must not hold the pass.
    const int fd = ::open(pfadLokal_.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int fehler = 0;
    if (fd < 0) {
        fehler = errno;
    } else {
        // A write broken off by a signal is repeated. One that takes 0 bytes sets no errno, so
        // EAGAIN stands in for it; errno is saved before close() can overwrite it.
        ssize_t n;
        do
            n = ::write(fd, &byte, 1);
        while (n < 0 && errno == EINTR);
        if (n != 1)
            fehler = n < 0 ? errno : EAGAIN;
        ::close(fd);
    }
    if (fehler == 0)
        return true;
    // A refused byte is tried again each step, so without this flag the same warning would come
    // each time; SimStart clears it for the next run.
    if (!gemeldet_) {
        gemeldet_ = true;
        IOWarnung(TreiberName, SprachText("Die Relaiskarte an %1 nimmt keine Daten an: %2",
                                          "The relay card on %1 takes no data: %2",
                                          "La carte relais sur %1 n'accepte pas de données : %2")
                                   .arg(pfad_, SystemFehlerGrund(fehler)));
    }
    return false;
}

TRelaiskarte::TRelaiskarte()
{
    Veraltet = true;
    Name = SprachText("LPT-Relaiskarte", "Relay card (LPT)", "Carte relais (LPT)");
    neuerPort(std::make_unique<TRelaiskarteOutPort>());
    getPinListe();
    OutputAnz = 8;
    BasisAdresse = 0;
    // This needs the port and Name to be in place already, because it copies Name into the port.
    SetBasisAdresse();
    SetHelpContext(37000);
}

QString TRelaiskarte::BiboName()
{
    return SprachText("Relaiskarte\ran LPT", "Relay card\r(parallel)", "Carte relais\r(parallèle)");
}

QString TRelaiskarte::Beschriftung()
{
    return SprachText("Relaiskarte an LPT", "Relay card (LPT)", "Carte relais (LPT)");
}

void TRelaiskarte::SetBasisAdresse()
{
    TIOInterface::SetBasisAdresse();
    // The port shows TreiberName in its warning, so a changed name reaches it with this call.
    for (auto& port : PortListe)
        if (auto* p = dynamic_cast<TRelaiskarteOutPort*>(port.get()))
            p->TreiberName = Name;
}

void TRelaiskarte::reset()
{
    // A restart writes the pattern again: the card may have lost it.
    if (SimGestartet) {
        // SimStart looks up the path anew and marks the pins as changed. In a stopped driver
        // SimStop comes last instead, so that the reset does not leave it running.
        SimStop();
        SimStart();
        TIOInterface::reset();
    } else {
        TIOInterface::reset();
        SimStop();
    }
}

void TRelaiskarte::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    // "Kein" takes position 0, so the chosen position is the LPT number itself. The list is filled
    // only while empty, so the paths shown are those found at that time.
    if (LPTStrings.isEmpty()) {
        LPTStrings << Translate(QStringLiteral("Kein"));
        for (int n = 1; n <= MaxLpt; ++n)
            LPTStrings << QStringLiteral("LPT %1 (%2)").arg(n).arg(LptPfad(n));
    }
    dlg->PropScrollBox().AddComboProp(QStringLiteral("LPT"), &BasisInt, LPTStrings, 200);
}

void TRelaiskarte::setKonfigData()
{
    // A position outside 0 to 3, such as -1 for no choice, becomes 0 and leaves the card without a
    // port.
    BasisAdresse = BasisInt >= 0 && BasisInt <= MaxLpt ? BasisInt : 0;
    TIOInterface::setKonfigData();
    SetBasisAdresse();
}

void TRelaiskarte::getResources()
{
    Resources.clear();
    if (BasisAdresse >= 1 && BasisAdresse <= MaxLpt)
        Resources << Name + QStringLiteral(": LPT %1").arg(BasisAdresse);
    else
        Resources << Name + QStringLiteral(": keine");
}

void TRelaiskarte::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    // The number is stored, not the device path, so the path is found afresh on the machine that
    // reads the entry.
    f.writeInteger(s, QStringLiteral("LPT"), BasisAdresse);
}

void TRelaiskarte::readFromIni(platform::IniFile& f, const QString& s)
{
    const int lpt = f.readInteger(s, QStringLiteral("LPT"), 0);
    // A missing entry gives 0, and so does a number out of range such as 4.
    BasisAdresse = lpt >= 0 && lpt <= MaxLpt ? lpt : 0;
    SetBasisAdresse();
}
