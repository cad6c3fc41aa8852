/*
 * Finds, opens and supervises one HID UART chip for the drivers built on this class. The chip is
 * chosen by its number among those whose product text passes the filter, and GetDeviceIndex turns
 * that number into the library's index. SimStart opens it; when it is missing or lost, a search
 * begins and MachEsJetzt keeps trying to open it. Derived drivers learn of both through
 * GeraetOffen and GeraetWeg. The list of product texts is shared by all instances.
 */
#include "drivers/usb/cp2110.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

const char* const hidUartNamen[hidUartEintragAnzahl] = {
    "HidUart_GetNumDevices", "HidUart_GetString", "HidUart_Open",  "HidUart_Close", "HidUart_FlushBuffers",
    "HidUart_SetUartConfig", "HidUart_SetTimeouts", "HidUart_Write", "HidUart_Read",
};

} // namespace

uint32_t HidUartDeviceCount = 0;
// A text's position is the library's device index. GetDeviceIndex reads the texts only while the
// list is empty, so clearing it is how a fresh reading is requested.
QStringList HidUartDeviceStrings;

platform::VendorLibrary& HidUartBibliothek()
{
    static platform::VendorLibrary lib(HidUartLibName, hidUartNamen);
    return lib;
}

bool LoadHidUartLibrary() { return HidUartBibliothek().load(); }
bool HidUartLoaded() { return HidUartBibliothek().isLoaded(); }
void UnloadHidUartLibrary() { HidUartBibliothek().unload(); }

THIDUARTDevice::THIDUARTDevice()
{
    Name = QStringLiteral("HIDUART");
    getPinListe();
    OutputAnz = 0;
    HidUartDeviceCount = 0;
    HidUartDeviceStrings.clear(); // a new driver sees the chips as they are now
}

void THIDUARTDevice::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, HidUartBibliothek());
    // The HID layer the library loads itself.
    if (!FilesRequired.contains(QStringLiteral("libslabhiddevice.so")))
        FilesRequired << QStringLiteral("libslabhiddevice.so");
}

bool THIDUARTDevice::CheckDLL() { return BibliothekPruefen(HidUartBibliothek(), Name); }

void THIDUARTDevice::CountHidUartDevices()
{
    auto count = HidUartEntry<hiduart::GetNumDevices>(huGetNumDevices);
    // Without the library the old count stays as it is.
    if (!count)
        return;
    uint32_t n = 0;
    // This library reports success as 0; a failed count is treated as no chips.
    if (count(&n, theVID, thePID) != 0)
        n = 0;
    HidUartDeviceCount = std::min(n, hiduart::MaxDevices);
}

bool THIDUARTDevice::DeviceNameFilter(const QString& name) const
{
    return DeviceNameFilterString.isEmpty() || DeviceNameFilterString == name;
}

// The number in BasisAdresse counts from 1 and skips chips the filter rejects. With the texts A,
// B, A, the filter A and the number 2, the result is index 2. Number 0 matches nothing and gives
// -1, as does a number beyond the matching chips.
int32_t THIDUARTDevice::GetDeviceIndex()
{
    if (HidUartDeviceStrings.isEmpty() && HidUartLoaded()) {
        CountHidUartDevices();
        auto text = HidUartEntry<hiduart::GetString>(huGetString);
        for (uint32_t i = 0; i < HidUartDeviceCount; ++i) {
            std::array<char, hiduart::StringSize + 1> puffer{};
            if (text(i, theVID, thePID, puffer.data(), hiduart::ProductString) != 0)
                puffer[0] = 0; // kept as an empty entry, so the indices stay those of the library
            // The buffer is one byte longer than the limit, and strnlen stops there even if the
            // library fills it without an end zero.
            HidUartDeviceStrings << platform::fromAnsi(puffer.data(), qsizetype(strnlen(puffer.data(), hiduart::StringSize)));
        }
    }
    int32_t gezaehlt = 0;
    for (int32_t i = 0; i < HidUartDeviceStrings.size(); ++i)
        if (DeviceNameFilter(HidUartDeviceStrings[i]) && ++gezaehlt == BasisAdresse)
            return i;
    return -1;
}

void THIDUARTDevice::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (dlg) {
        dlg->Caption = BiboName();
        dlg->PinPortListe = &PortListe;
    }
    // Entry 0 stands for no device, so each further entry's position equals the number
    // GetDeviceIndex looks for.
    GeraeteItems = QStringList{Translate(QStringLiteral("Kein"))};
    if (CheckDLL()) {
        // Forces a fresh reading, so the dialog lists the chips connected now.
        HidUartDeviceStrings.clear();
        GetDeviceIndex();
        const int32_t n = int32_t(HidUartDeviceStrings.size());
        int32_t nummer = 0;
        for (int32_t i = 0; i < n; ++i)
            if (DeviceNameFilter(HidUartDeviceStrings[i]))
                GeraeteItems << DeviceNameFilterString + QStringLiteral(" #") + QString::number(++nummer);
    }
    // A number past the chips listed would point outside the combo's entries, so it falls back to
    // no device.
    if (BasisAdresse < 0 || BasisAdresse >= GeraeteItems.size())
        BasisAdresse = 0;
    BasisInt = BasisAdresse;
    if (dlg) {
        dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, GeraeteItems, 285);
        BibliothekZeile.Hinzufuegen(dlg->PropScrollBox(), HidUartBibliothek());
    }
}

void THIDUARTDevice::setKonfigData()
{
    BasisAdresse = BasisInt;
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(HidUartBibliothek(), Name, Simulieren);
}

bool THIDUARTDevice::oeffnen()
{
    // Counted anew on each attempt; a count that differs from the cached list means the texts and
    // their indices are out of date.
    CountHidUartDevices();
    if (uint32_t(HidUartDeviceStrings.size()) != HidUartDeviceCount || HidUartDeviceCount == 0)
        HidUartDeviceStrings.clear();
    const int32_t index = GetDeviceIndex();
    if (index < 0)
        return false;
    DeviceHandle = nullptr;
    if (HidUartEntry<hiduart::Open>(huOpen)(&DeviceHandle, uint32_t(index), theVID, thePID) != 0) {
        // A failed open may have written to the handle, and SimStop closes whatever is not null.
        DeviceHandle = nullptr;
        return false;
    }
    isOpen = true;
    // Drops bytes left in the chip's buffers from before this opening.
    HidUartEntry<hiduart::FlushBuffers>(huFlushBuffers)(DeviceHandle, 1, 1);
    return true;
}

void THIDUARTDevice::SimStart()
{
    isOpen = false;
    fSuche.start();
    fAusfall = false;
    DeviceHandle = nullptr;
    if (!CheckDLL())
        return; // stays stopped: the steps do nothing
    // Opened before the base class starts, but derived drivers are told only afterwards, when the
    // base start is done.
    const bool offen = oeffnen();
    TIOInterface::SimStart();
    if (offen) {
        GeraetOffen();
        return;
    }
    GeraetWeg();
    // Chosen but not there: said once, and looked for while the run goes on.
    if (BasisAdresse > 0 && fSuche.verloren()) {
        // Marks the outage as already reported, so a later GeraetVerloren stays quiet until
        // wiederDa clears it.
        fAusfall = true;
        IOZustand(Name, geraet(), GewaehltesGeraetFehlt(geraet()));
    }
}

// Ends the use of a chip that no longer answers and starts the search. The handle is closed first,
// since oeffnen overwrites it with a new one.
void THIDUARTDevice::GeraetVerloren()
{
    if (DeviceHandle)
        HidUartEntry<hiduart::Close>(huClose)(DeviceHandle);
    DeviceHandle = nullptr;
    isOpen = false;
    GeraetWeg();
    fSuche.verloren();
    // The exchange returns the old value while setting the flag, so an outage is reported once
    // however often the chip opens and fails again.
    if (std::exchange(fAusfall, true))
        return; // the reopened chip failed again: the same outage
    qWarning().noquote() << GeraetAusfallZeile(Name, geraet());
    IOZustand(Name, geraet(), GeraetAntwortetNicht(geraet()));
}

void THIDUARTDevice::wiederDa()
{
    // Cleared so that the next loss counts as a new outage and is reported.
    fAusfall = false;
    AusgabenVergessen(); // it may have been off: every output goes out again
    qWarning().noquote() << GeraetWiederOffenZeile(Name, geraet());
    IOZustand(Name, geraet(), GeraetAntwortetWieder(geraet()));
}

void THIDUARTDevice::MachEsJetzt()
{
    if (!fSuche.sucht() || !SimGestartet) [[likely]]
        return;
    // Open again, it is back once a call on it goes through (GeraetAntwortet).
    if (!fSuche.faellig() || !oeffnen())
        return;
    // Reached only after a successful opening; a failed attempt leaves the search running for the
    // next due time. The outage flag stays set here.
    fSuche.beenden();
    GeraetOffen();
}

void THIDUARTDevice::SimStop()
{
    TIOInterface::SimStop();
    isOpen = false;
    // Ends a running search, so that no later step opens the chip again after the stop.
    fSuche.beenden();
    if (DeviceHandle) {
        // The library may already be unbound at this point; the entry is then null and only the
        // handle is dropped.
        if (auto close = HidUartEntry<hiduart::Close>(huClose))
            close(DeviceHandle);
        DeviceHandle = nullptr;
    }
}

void THIDUARTDevice::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(theVID));
    w.WriteInteger(int32_t(thePID));
}

void THIDUARTDevice::readFromStream(TReader& r)
{
    // The order mirrors writeToStream: the base record, then the vendor and the product number.
    TIOInterface::readFromStream(r);
    theVID = uint16_t(r.ReadInteger());
    thePID = uint16_t(r.ReadInteger());
    getPinListe();
}
