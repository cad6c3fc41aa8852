/*
 * Checks at the start of a run whether the ports a driver needs can be reached, and takes the
 * driver out of the run when they cannot. SimStart gets the range from PortBasis and PortAnzahl,
 * opens the fallback library first when DirektPortIO is off, and ends in PortZugriffFehlt on
 * failure. The flag PortWarnungAktiv is shared between drivers, so one message serves them until a
 * SimStop clears it.
 */
#include "drivers/serial/ports/tvicinterface.h"

#include "base/propdialog.h"
#include "drivers/serial/portio.h"
#include "platform/inifile.h"

bool PortWarnungAktiv = false;

uint16_t HexTextToInt(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? uint16_t(value) : 0;
}

uint16_t PinsHoch(const TIOPort& port)
{
    // Pins 0 and 3 above 2.5 give 0x0009; a port with fewer than 16 pins leaves the upper bits 0.
    uint16_t w = 0;
    for (size_t i = 0; i < port.PinListe.size() && i < 16; ++i)
        if (port.PinListe[i]->GetStatus() > 2.5L)
            w |= uint16_t(1u << i);
    return w;
}

TTVicInterface::TTVicInterface() { Veraltet = true; }

int TTVicInterface::enable_NT_Ports()
{
    const int32_t basis = PortBasis();
    const uint32_t last = uint32_t(basis) + uint32_t(PortAnzahl()) - 1;
    if (basis <= 0 || last > 0xFFFF)
        return 0;
    return int(NT40.LIOPM_Set_Ports(uint16_t(basis), uint16_t(last), true));
}

void TTVicInterface::SimStart()
{
    TIOInterface::SimStart();
    if (!DirektPortIO && LoadTVicPort())
        pOpenTVicPort();
    const int32_t basis = PortBasis();
    if (basis <= 0)
        return;
    // The end is inclusive: base 0x3F8 with 7 ports ends at 0x3FE. The 32-bit sum keeps an end
    // past 0xFFFF visible, which the cast to uint16_t would wrap.
    const uint32_t last = uint32_t(basis) + uint32_t(PortAnzahl()) - 1;
    if (last <= 0xFFFF && PortBereichErreichbar(uint16_t(basis), uint16_t(last)))
        return;
    PortZugriffFehlt();
}

void TTVicInterface::PortZugriffFehlt()
{
    // Inactive for the run, marked without the per-driver message: the one below says it.
    TIOPort::PortIOAusfall(uint16_t(PortBasis()));
    // The driver is already marked inactive at this point; only the repeated message is skipped.
    if (PortWarnungAktiv)
        return;
    PortWarnungAktiv = true;
    IOWarnung(Name, QStringLiteral("Port access failed!"));
    PortWarnungGezeigt();
}

TPropDialog* TTVicInterface::KonfigDialog()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (dlg)
        dlg->PinPortListe = &PortListe;
    return dlg;
}

void TTVicInterface::SimStop()
{
    TIOInterface::SimStop();
    if (TVicPortGeladen)
        pCloseTVicPort();
    PortWarnungAktiv = false;
}

void TKolterPortInterface::PortWarnungGezeigt()
{
    if (!HardwareLinksIni || !HardwareDienste().OpenLink)
        return;
    const QString link = HardwareLinksIni->readString(ClassName(), QStringLiteral("Link1"), QString()).trimmed();
    // Only web addresses: the file is text anyone may have edited.
    if (link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        HardwareDienste().OpenLink(link);
}
