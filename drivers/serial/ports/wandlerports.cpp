/*
 * Runs converter boards on a serial port by writing the UART's registers directly, with one table
 * row supplying the names, register count and timing of each board. TWandlerPort decides at
 * SimStart whether the registers may be touched: the address must be at least 255 and no tty open
 * in this process may sit on it. Only then does the base class check port access. The input port
 * prepares the lines once in its own SimStart, and each MachEsJetzt then hands the board's
 * sequence one step, with the channel and start time kept in the port between steps.
 */
#include "drivers/serial/ports/wandlerports.h"

#include "base/propdialog.h"
#include "base/translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A BiboName of {} holds null pointers, which BiboName() takes as the sign to use the base's text.
// Register sets the range checked for access: 7 from 0x3F8 covers 0x3F8 to 0x3FE.
const TWandlerPortArt WandlerPortArten[5] = {
    {"TSerai18", "TSerai18AInPort", TWandlerBoard::Serai18,
     {"SERAI 1-8 (obsolete)", "SERAI 1-8 (obsolete)", "SERAI 1-8 (obsolete)"}, "SE-", {}, "",
     {"Analog-Eingänge", "Analogue inputs", "Entrées analogiques"}, 7, "SERAI 1-8", {.Verzoegerungen = 2}},
    {"TSerai610", "TSerai610AInPort", TWandlerBoard::Serai610,
     {"SERAI 6-10 (obsolete)", "SERAI 6-10 (obsolete)", "SERAI 6-10 (obsolete)"}, "S610-", {}, "SERAI 6-10",
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 7, "SERAI 6-10", {.Abstand = 3}},
    {"TSerai812", "TSerai812AInPort", TWandlerBoard::Serai812,
     {"SERAI 8-12 (obsolete)", "SERAI 8-12 (obsolete)", "SERAI 8-12 (obsolete)"}, "S812-", {}, "SERAI 8-12",
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 7, "SERAI 8-12", {.Verzoegerungen = 2}},
    {"T8KanalInterface", "T8KanalInterfaceAInPort", TWandlerBoard::Conrad8,
     {"Conrad 8-Kanal-Interface (obsolete)", "Conrad 8-Channel-Interface (obsolete)",
      "Interface Conrad 8 Canaux (obsolete)"},
     "C8K", {}, "Conrad-8", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 7, "Conrad 8-Kanal",
     {.Schreibungen = 10, .Abstand = 3}},
    {"TADS12", "TADS12AInPort", TWandlerBoard::ADS12,
     {"ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12"}, "ADS",
     {"ELV - ADS12 (obsolete)", "ELV - ADS12 (obsolete)", "ELV - ADS12 (obsolete)"}, "ELV - ADS12",
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 9, "ELV - ADS12",
     {.TaktHoch = -0.001, .TaktTief = -0.001, .Wandlung = 2}},
};

QString UartSysfsWurzel = QStringLiteral("/sys/class/tty");

// Walks this process's own descriptors, so a tty held open only by another program is not found.
QString UartGeraetOffen(uint16_t basis)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString ziel = QFileInfo(fds.filePath(fd)).symLinkTarget();
        // Sockets, pipes and ordinary files have other targets and drop out here.
        if (!ziel.startsWith(QLatin1String("/dev/")))
            continue;
        // /dev/ttyS0 leads to <root>/ttyS0/port; a tty without that file has no I/O base to
        // compare and is passed over.
        QFile port(UartSysfsWurzel + u'/' + QFileInfo(ziel).fileName() + QStringLiteral("/port"));
        if (!port.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        // Base 0 lets the prefix choose the number system, so "0x3F8" reads as 1016.
        const uint wert = QString::fromLatin1(port.readAll()).trimmed().toUInt(&ok, 0);
        if (ok && wert == basis)
            return ziel;
    }
    return {};
}

// The row is kept by reference and must outlive the port; the rows of WandlerPortArten do.
TWandlerPortAInPort::TWandlerPortAInPort(const TWandlerPortArt& art)
    : fArt(art)
{
    Name = SprachText(art.PortName[0], art.PortName[1], art.PortName[2]);
    WandlerPinsAnlegen(*this, art.Board, false);
    setIstEingang(true);
}

void TWandlerPortAInPort::SimStart()
{
    TIOPort::SimStart();
    if (BasisAdresse < 255)
        return;
    TUartLeitungen l(uint16_t(BasisAdresse), *this, fArt.Takt);
    using U = TUartLeitungen;
    switch (fArt.Board) {
    // 0x40 is the break bit of the line control register: it holds the transmit line in the break
    // state.
    case TWandlerBoard::Serai18: l.Schreibe(U::Lcr, 0x40); break;
    case TWandlerBoard::Serai610:
        // Bit 0x80 turns the first two registers into the divisor latch, so 12 and 0 are its low
        // and high byte. Writing 3 to Lcr ends that and selects 8 data bits, no parity, 1 stop
        // bit; only then does the second write to Ier reach the interrupt enables. Break comes
        // last, since the write of 3 would clear it.
        l.Schreibe(U::Lcr, 0x80); // divisor 12: 9600 baud
        l.Schreibe(U::Daten, 12);
        l.Schreibe(U::Ier, 0);
        l.Schreibe(U::Lcr, 3);
        l.Schreibe(U::Ier, 0);
        l.Schreibe(U::Mcr, 0);
        l.Verzoegere(3);
        l.Setze(TLinie::Rts, false);
        l.Setze(TLinie::Dtr, false);
        l.Setze(TLinie::Break, true);
        break;
    case TWandlerBoard::Serai812:
        l.Schreibe(U::Mcr, 0);
        l.Schreibe(U::Lcr, 0x40);
        break;
    // These boards get no preparation at the start; their lines are first driven in MachEsJetzt.
    case TWandlerBoard::Conrad8:
    case TWandlerBoard::ADS12:
    case TWandlerBoard::LTC2400: break;
    }
}

void TWandlerPortAInPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    // The line object lasts for one step only, so whatever must survive until the next belongs in
    // the port's members.
    TUartLeitungen l(uint16_t(BasisAdresse), *this, fArt.Takt);
    WandlerSchritt(l, fArt.Takt, fArt.Board, *this, aktKanal, WandlerStartZeit, 10);
}

TWandlerPort::TWandlerPort(const TWandlerPortArt& art)
    : fArt(art)
{
    Veraltet = true;
    Name = SprachText(art.Name[0], art.Name[1], art.Name[2]);
    BasisAdresse = 0x3F8;
    // Ownership passes to neuerPort; fPort is just a typed pointer to the same port.
    // SetBasisAdresse follows further down because the port must exist before it can be given the
    // address.
    fPort = neuerPort(std::make_unique<TWandlerPortAInPort>(art));
    getPinListe();
    OutputAnz = 0;
    SetBasisAdresse();
}

QString TWandlerPort::BiboName() { return fArt.BiboName[0] ? SprachText(fArt.BiboName[0], fArt.BiboName[1], fArt.BiboName[2]) : TTVicInterface::BiboName(); }

void TWandlerPort::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (!dlg)
        return;
    auto& rows = dlg->PropScrollBox();
    rows.AddCaptionProp(QStringLiteral("COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8"));
    rows.AddEditProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [COM]"), &BasisStr, 4, 50);
    rows.AddCaptionProp(SprachText("Eine Schnittstelle des Systems: Treiber „%1“ am COM-Port",
                                   "A port the system serves: driver \"%1\" on the COM port",
                                   "Port géré par le système : pilote « %1 » sur le port COM")
                            .arg(QString::fromLatin1(fArt.ComVariante)));
}

void TWandlerPort::setKonfigData()
{
    TTVicInterface::setKonfigData();
    // "03F8" becomes 0x3F8. Text that is no hexadecimal number becomes 0, which SimStart then
    // refuses as no serial port address.
    BasisAdresse = HexTextToInt(BasisStr);
    SetBasisAdresse();
}

void TWandlerPort::SimStart()
{
    // Cleared first, so a reason from an earlier run does not outlast a start that succeeds.
    Abgelehnt.clear();
    const QString geraet = BasisAdresse >= 255 ? UartGeraetOffen(uint16_t(BasisAdresse)) : QString();
    if (BasisAdresse >= 255 && geraet.isEmpty()) {
        TTVicInterface::SimStart();
        return;
    }
    // Not a port of a serial interface, or one the system's serial driver serves here: no
    // register is touched for the whole run.
    SimGestartet = true;
    // The base SimStart is skipped on this path, so both flags are set by hand: the run counts as
    // started while port I/O stays off.
    PortIOGestoert = true;
    // An empty device can only mean an address below 255 here, as a free UART has already returned
    // above. This case records its reason without a warning.
    if (geraet.isEmpty()) {
        Abgelehnt = SprachText("Keine Schnittstellenadresse", "No serial port address", "Pas d'adresse de port série");
        return;
    }
    Abgelehnt = SprachText("Die Schnittstelle bei %1h ist %2 und hier geöffnet. Dafür gibt es den Treiber „%3“ am COM-Port.",
                           "The serial port at %1h is %2, open in this program. Use the driver \"%3\" on the COM port.",
                           "Le port série à %1h est %2, ouvert dans ce programme. Utilisez le pilote « %3 » sur le port COM.")
                    .arg(QString::number(BasisAdresse, 16).toUpper(), geraet, QString::fromLatin1(fArt.ComVariante));
    IOWarnung(Name, Abgelehnt);
}
