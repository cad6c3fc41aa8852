/*
 * Binds the FTDI library, puts its status codes into words, finds and opens a module by
 * description and position, and keeps the account of lost modules and missing replies for the
 * drivers. The library, the device count and the description list are shared by all drivers of
 * this kind, so a rescan by one is seen by the others. TFTDIDevice goes from the library through
 * the list to a D2XX index and a handle when a run starts. During the run a driver passes its call
 * results to TFtdiWache, which reports an outage once and stays quiet until wieder ends it.
 */
#include "drivers/usb/ftdi.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/driverhelpers.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/geraetesuche.h"
#include "hardware/hardwaredienste.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QtDebug>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The position in this table is the entry number used with FtdiEntry, so the names must stand in
// the order of the enumeration. A name listed twice fills two slots, which lets one library
// function be called with two parameter forms.
const char* const ftdiNamen[] = {
    "FT_ListDevices", "FT_ListDevices", "FT_Open", "FT_OpenEx", "FT_OpenEx", "FT_Close", "FT_Read", "FT_Write",
    "FT_ResetDevice", "FT_SetBaudRate", "FT_SetDivisor", "FT_SetDataCharacteristics", "FT_SetFlowControl",
    "FT_SetDtr", "FT_ClrDtr", "FT_SetRts", "FT_ClrRts", "FT_GetModemStatus", "FT_SetChars", "FT_Purge",
    "FT_SetTimeouts", "FT_GetQueueStatus", "FT_SetBreakOn", "FT_SetBreakOff", "FT_GetStatus",
    "FT_SetEventNotification", "FT_GetDeviceInfo", "FT_SetResetPipeRetryCount", "FT_StopInTask",
    "FT_RestartInTask", "FT_ResetPort", "FT_CyclePort", "FT_CreateDeviceInfoList", "FT_GetDeviceInfoList",
    "FT_GetDeviceInfoDetail", "FT_GetDriverVersion", "FT_GetLibraryVersion", "FT_EE_Read", "FT_EE_Program",
    "FT_ReadEE", "FT_WriteEE", "FT_EraseEE", "FT_EE_UARead", "FT_EE_UAWrite", "FT_EE_UASize",
    "FT_GetLatencyTimer", "FT_SetLatencyTimer", "FT_GetBitMode", "FT_SetBitMode", "FT_SetUSBParameters",
};
// Checks the number of names, not their order: two swapped names would still compile and bind each
// entry to the wrong function.
static_assert(std::size(ftdiNamen) == ftdiEintragAnzahl);

// D2XX status codes in the user's language: German | English | French.
struct TFtdiStatusText {
    const char* de;
    const char* en;
    const char* fr;
};
// The status code is the index, so rows must not be moved or left out; code 4 picks the general IO
// error. The separator at the start of each text belongs to it, because it is appended directly to
// the entry's name.
const TFtdiStatusText ftdiStatusSuffixe[] = {
    {"", "", ""},
    {" - Ungültiges Handle...", " - Invalid handle...", " - Handle invalide..."},
    {" - Gerät nicht gefunden...", " - Device not found...", " - Périphérique introuvable..."},
    {" - Gerät nicht geöffnet...", " - Device not opened...", " - Périphérique non ouvert..."},
    {" - Allgemeiner Ein-/Ausgabefehler...", " - General IO error...", " - Erreur générale d´entrée/sortie..."},
    {" - Zu wenig Ressourcen...", " - Insufficient resources...", " - Ressources insuffisantes..."},
    {" - Ungültiger Parameter...", " - Invalid parameter...", " - Paramètre invalide..."},
    {" - Ungültige Baudrate...", " - Invalid baud rate...", " - Débit en bauds invalide..."},
    {" Gerät nicht zum Löschen geöffnet...", " Device not opened for erase...",
     " Périphérique non ouvert pour l´effacement..."},
    {" Gerät nicht zum Schreiben geöffnet...", " Device not opened for write...",
     " Périphérique non ouvert pour l´écriture..."},
    {" - Schreiben fehlgeschlagen...", " - Failed to write...", " - Échec de l´écriture..."},
    {" - EEPROM lesen fehlgeschlagen...", " - EEPROM read failed...", " - Échec de la lecture de l´EEPROM..."},
    {" - EEPROM schreiben fehlgeschlagen...", " - EEPROM write failed...", " - Échec de l´écriture de l´EEPROM..."},
    {" - EEPROM löschen fehlgeschlagen...", " - EEPROM erase failed...", " - Échec de l´effacement de l´EEPROM..."},
    {" - EEPROM nicht vorhanden...", " - EEPROM not present...", " - EEPROM absente..."},
    {" - EEPROM nicht programmiert...", " - EEPROM not programmed...", " - EEPROM non programmée..."},
    {" - Ungültige Argumente...", " - Invalid arguments...", " - Arguments invalides..."},
    {" - Anderer Fehler ...", " - Other error ...", " - Autre erreur ..."},
};

} // namespace

// The number from the last count, left unchanged when the library is not bound. The code that
// loops over it clamps it first.
int32_t FtdiDeviceCount = 0;
// The position of a description is the D2XX index of its device. An empty list means it is to be
// read again, which is why clearing it is enough to force a rescan.
QStringList FtdiDeviceList;

platform::VendorLibrary& FtdiBibliothek()
{
    // Created at the first call and shared from then on; creating it does not load the library,
    // which is left to LoadFtdiLibrary.
    static platform::VendorLibrary lib(FtdiLibName, ftdiNamen);
    return lib;
}

bool LoadFtdiLibrary() { return FtdiBibliothek().load(); }
bool FtdiLoaded() { return FtdiBibliothek().isLoaded(); }
void UnloadFtdiLibrary() { FtdiBibliothek().unload(); }

QString FtdiStatusMeldung(const QString& context, uint32_t status)
{
    if (status == 0)
        return QString();
    // The entry's name stays as the library calls it; what went wrong is said in the user's language.
    if (status < std::size(ftdiStatusSuffixe)) {
        const TFtdiStatusText& t = ftdiStatusSuffixe[status];
        return context + SprachText(t.de, t.en, t.fr);
    }
    // Codes of newer libraries: say which, rather than show nothing.
    return context + SprachText(" - Unbekannter Fehler (Status %1)...", " - Unknown error (status %1)...",
                                " - Erreur inconnue (statut %1)...")
                         .arg(status);
}

void FtdiStatusText(const QString& context, uint32_t status)
{
    if (status != 0)
        IOWarnung(QStringLiteral("FTDI"), FtdiStatusMeldung(context, status));
}

uint32_t GetFTDeviceCount()
{
    auto list = FtdiEntry<ftdi::ListDevices>(ftListDevices);
    // Returns the same number as the status "Device not found", but without a message, and
    // FtdiDeviceCount keeps its old value.
    if (!list)
        return 2; // not bound: no device to be found
    // Starts from the old count, so a call that fails without writing a number leaves
    // FtdiDeviceCount as it was.
    uint32_t n = uint32_t(FtdiDeviceCount);
    const uint32_t status = list(&n, nullptr, ftdi::ListNumberOnly);
    FtdiDeviceCount = int32_t(n);
    if (status != 0)
        FtdiStatusText(QStringLiteral("GetFTDeviceCount"), status);
    return status;
}

TFTDIDevice::TFTDIDevice()
{
    Name = QStringLiteral("FTDI");
    getPinListe();
    OutputAnz = 0;
    BasisAdresse = 0;
    SetBasisAdresse();
    FtdiDeviceList.clear(); // a new driver sees the devices as they are now
}

// Tries to load at each call and shows the message at each failure. Code that must stay quiet,
// such as SimStart, asks FtdiLoaded instead.
bool TFTDIDevice::CheckDLL()
{
    if (LoadFtdiLibrary())
        return true;
    ShowDriverRequiredMessage(Name, FtdiBibliothek());
    return false;
}

// An empty filter accepts every device; otherwise the whole description must match, including
// upper and lower case.
bool TFTDIDevice::DeviceNameFilter(const QString& description) const
{
    return DeviceNameFilterString.isEmpty() || DeviceNameFilterString == description;
}

// Turns the 1-based number among the matching modules into the D2XX index over all devices. With
// descriptions X, Y, X, the filter X and BasisAdresse 2 the result is index 2. BasisAdresse 0
// yields -1, since the count is already 1 at the first match.
int32_t TFTDIDevice::GetDeviceIndex()
{
    if (FtdiDeviceList.isEmpty() && FtdiLoaded()) {
        GetFTDeviceCount();
        auto list = FtdiEntry<ftdi::ListDevices>(ftListDevicesByIndex);
        const int32_t n = std::clamp(FtdiDeviceCount, 0, ftdi::MaxDevices);
        for (int32_t i = 0; i < n; ++i) {
            // Zeroed and one byte longer than a description, so the text stays terminated. A call
            // that writes nothing still adds an entry, which keeps list positions equal to device
            // indexes.
            std::array<char, ftdi::DescriptionSize + 1> text{};
            // This form of the call expects the index itself in the pointer argument, not the
            // address of a variable.
            list(reinterpret_cast<void*>(uintptr_t(i)), text.data(), ftdi::ListByIndexDescription);
            FtdiDeviceList << platform::fromAnsi(text.data(), qsizetype(strnlen(text.data(), ftdi::DescriptionSize)));
        }
    }
    int32_t gezaehlt = 0;
    for (int32_t i = 0; i < FtdiDeviceList.size(); ++i)
        if (DeviceNameFilter(FtdiDeviceList[i]) && ++gezaehlt == BasisAdresse)
            return i;
    return -1;
}

void TFTDIDevice::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (dlg) {
        dlg->Caption = DeviceNameFilterString;
        dlg->PinPortListe = &PortListe;
    }
    GeraeteItems = QStringList{Translate(QStringLiteral("Kein"))};
    if (CheckDLL()) {
        // Forces a fresh scan, so the dialog shows what is plugged in now and not the list of an
        // earlier start.
        FtdiDeviceList.clear();
        GetDeviceIndex();
        GetFTDeviceCount();
        // The count was taken again after the list was read, and a module may have come or gone in
        // between; the smaller number keeps the loop inside the list.
        const int32_t n = std::min<int32_t>(std::clamp(FtdiDeviceCount, 0, ftdi::MaxDevices), int32_t(FtdiDeviceList.size()));
        int32_t nummer = 0;
        for (int32_t i = 0; i < n; ++i)
            if (DeviceNameFilter(FtdiDeviceList[i]))
                GeraeteItems << DeviceNameFilterString + QStringLiteral(" #") + QString::number(++nummer);
    }
    // A stored number beyond the modules found now falls back to 0, "Kein", and this already
    // happens when the dialog opens.
    if (BasisAdresse < 0 || BasisAdresse >= GeraeteItems.size())
        BasisAdresse = 0;
    BasisInt = BasisAdresse;
    if (dlg) {
        dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, GeraeteItems, 220);
        BibliothekZeile.Hinzufuegen(dlg->PropScrollBox(), FtdiBibliothek());
    }
}

void TFTDIDevice::setKonfigData()
{
    BasisAdresse = BasisInt;
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(FtdiBibliothek(), Name, Simulieren);
}

// True means that the chosen module is in the list, not that it is open: if FT_Open fails the
// result is still true, with DeviceHandle null. False means that the library is not loaded or the
// module was not found.
bool TFTDIDevice::GeraetOeffnen()
{
    DeviceHandle = nullptr;
    if (!FtdiLoaded())
        return false;
    GetFTDeviceCount();
    // The list is read again only when the number of devices has changed, which spares one call
    // per device at an ordinary start.
    if (FtdiDeviceList.size() != FtdiDeviceCount) {
        FtdiDeviceList.clear();
        GetDeviceIndex();
    }
    const int32_t index = GetDeviceIndex();
    if (index < 0)
        return false;
    if (FtdiEntry<ftdi::Open>(ftOpen)(index, &DeviceHandle) != 0)
        DeviceHandle = nullptr; // not openable: the drivers skip their set-up
    return true;
}

void TFTDIDevice::SimStart()
{
    if (!FtdiLoaded())
        return; // the drivers' CheckDLL said so
    // The base class also starts when the module was found but could not be opened, so drivers
    // must check DeviceHandle before they use it.
    if (GeraetOeffnen())
        TIOInterface::SimStart();
}

uint64_t ftdi::frist(uint64_t ms) { return platform::passTickCount64() + ms; }
// The deadline itself counts as expired: frist(500) taken at 1000 gives 1500, and at 1500 this is
// true. Both functions use the pass clock, so their values must not be mixed with times from
// tickCount64.
bool ftdi::abgelaufen(uint64_t frist) { return platform::passTickCount64() >= frist; }

// Clears the figures of a single run; Verluste, RahmenFehler and Zeitueberschreitungen are left
// alone and go on counting across starts. The driver is kept as a plain pointer and must outlive
// its use here.
void TFtdiWache::start(TIOInterface& treiber, const QString& name, const QString& geraet)
{
    fTreiber = &treiber;
    fAntworten.Neustart();
    VerworfenImLauf = 0;
    VerloreneAntworten = 0;
    fVerloren = false;
    fSuchZeit = platform::tickCount64();
    fName = name;
    fGeraet = geraet.isEmpty() ? QStringLiteral("FTDI") : geraet;
}

void TFtdiWache::zustand(const QString& driver, const QString& text) const { IOZustand(wer(driver), fGeraet, text); }

bool TFtdiWache::ok(uint32_t status, const QString& driver, const char* entry)
{
    if (status == 0) [[likely]]
        return true;
    // The first failure of an outage is counted and reported, the ones after it just return false.
    // A status of 0 in between does not end the outage; that takes wieder.
    if (fVerloren)
        return false; // the same outage
    fVerloren = true;
    ++Verluste;
    // Taken at the moment of the loss, so the interval in suchen is measured from here.
    fSuchZeit = platform::tickCount64();
    qWarning().noquote() << GeraetAusfallZeile(wer(driver), fGeraet);
    zustand(driver, FtdiStatusMeldung(QString::fromLatin1(entry), status) + QLatin1Char('\n') +
                        SprachText("Das Modul antwortet nicht mehr; die Eingänge behalten ihre Werte. Es wird "
                                   "alle 2 s wieder gesucht.",
                                   "The module no longer answers; the inputs keep their values. It is looked "
                                   "for again every 2 s.",
                                   "Le module ne répond plus ; les entrées gardent leurs valeurs. Il est "
                                   "recherché toutes les 2 s."));
    return false;
}

void TFtdiWache::fehlt(const QString& driver)
{
    // Sets the same flag as a failure in ok, so calls that fail afterwards raise no second
    // message. Verluste is not increased, because no open module was lost.
    fVerloren = true;
    fSuchZeit = platform::tickCount64();
    zustand(driver, SprachText("Das gewählte Modul wurde nicht gefunden oder lässt sich nicht öffnen.",
                               "The chosen module was not found or cannot be opened.",
                               "Le module choisi est introuvable ou ne peut pas être ouvert."));
}

void TFtdiWache::angenommen(const QString& driver, bool spaet)
{
    // Must be read before Angenommen is told of the reply, since that call may end the silent
    // state. The outputs are sent again only if there had been silence, not after each late reply.
    const bool warStumm = fAntworten.Stumm();
    if (!fAntworten.Angenommen(spaet))
        return;
    qInfo().noquote() << AntwortLogZeile(wer(driver), spaet ? TAntwortLog::Spaet : TAntwortLog::Wieder);
    if (warStumm)
        zurueck();
}

void TFtdiWache::zurueck()
{
    // Makes the driver forget what it last sent. TUIO88, for one, sets its remembered byte to -1,
    // so outputs that did not change go out again. Before the first start there may be no driver
    // yet.
    if (fTreiber)
        fTreiber->AusgabenVergessen();
}

void TFtdiWache::angenommen(const QString& driver, TNachfrage::TArt art)
{
    // Replies that settle a question go to the other overload, which also notes whether they were
    // late. An open question takes the path below, where any reply that ends a silence is logged
    // and brings the outputs back.
    if (art != TNachfrage::TArt::Offen) {
        angenommen(driver, art == TNachfrage::TArt::Spaet);
        return;
    }
    if (fAntworten.Da()) {
        qInfo().noquote() << AntwortLogZeile(wer(driver), TAntwortLog::Wieder);
        zurueck();
    }
}

void TFtdiWache::zwilling(const QString& driver, TNachfrage& frage)
{
    // Counts as discarded in this run but not as a frame error, since the frame itself was sound.
    // If it shows that the module merely answers late, it is passed on as a late reply.
    ++VerworfenImLauf;
    if (frage.SpaetGezeigt())
        angenommen(driver, true);
}

void TFtdiWache::abgelaufen(const QString& driver, TNachfrage& frage, QByteArray& teil, uint64_t jetzt)
{
    if (!frage.Abgelaufen(jetzt))
        return;
    // Reported before the leftover bytes are dealt with. The last argument is true while the
    // question has been given up no more than once.
    ausgeblieben(driver, frage.Stand(jetzt) == TNachfrage::TStand::Nochmal, frage.Aufgaben() <= 1);
    // Part of a reply had arrived: it is counted as a broken frame in addition to the timeout, so
    // one expiry can raise both counters. The driver's buffer is emptied, or the next reply would
    // be appended to the old fragment.
    if (!teil.isEmpty()) {
        verworfen(driver);
        frage.Verworfen(jetzt, false);
        teil.clear();
    }
}

void TFtdiWache::frageEnde(const QString& driver, TNachfrage& frage)
{
    if (const int n = frage.Verloren(); n > 0) {
        // The log line gives the total of the run, not the replies of this question: 2 lost now
        // and 1 later are logged as 2 and then 3.
        VerloreneAntworten += n;
        qWarning().noquote() << AntwortLogZeile(wer(driver), TAntwortLog::Verloren, VerloreneAntworten);
    }
}

void TFtdiWache::verworfen(const QString& driver)
{
    ++RahmenFehler;
    ++VerworfenImLauf;
    // The counters rise with each bad frame, while fAntworten decides from the time whether a log
    // line is due.
    if (fAntworten.Abgelehnt(platform::passTickCount64()))
        qWarning().noquote() << AntwortLogZeile(wer(driver), TAntwortLog::Keine, VerworfenImLauf);
}

void TFtdiWache::ausgeblieben(const QString& driver, bool nochmal, bool erstes)
{
    ++Zeitueberschreitungen;
    if (fAntworten.Aufgegeben(nochmal, erstes))
        qWarning().noquote() << AntwortLogZeile(wer(driver), TAntwortLog::Keine);
}

QString TFtdiWache::zusatz() const { return AntwortZusatz(fAntworten.Zustand(), VerworfenImLauf); }

bool TFtdiWache::suchen() { return platform::passDue(fSuchZeit, SuchMs); }

// Opens nothing itself: the driver calls it after it has reopened the module. Clearing the flag
// lets ok report the next failure as a new outage.
void TFtdiWache::wieder(const QString& driver)
{
    fVerloren = false;
    qInfo().noquote() << GeraetWiederOffenZeile(wer(driver), fGeraet);
    zustand(driver, SprachText("Das Modul ist wieder geöffnet und antwortet.", "The module is open again and answers.",
                               "Le module est de nouveau ouvert et répond."));
}

void TFTDIDevice::SimStop()
{
    TIOInterface::SimStop();
    // The entry is empty when the library is not bound; then there is nothing to call and the
    // handle is just dropped.
    if (auto close = FtdiEntry<ftdi::Close>(ftClose))
        close(DeviceHandle);
    // The value is void once closed, so it is cleared for code that tests the handle;
    // GeraetOeffnen sets a new one at the next start.
    DeviceHandle = nullptr;
}
