/*
 * Drives nine digital outputs of a USB device through a vendor library loaded at run time.
 * SimStart checks the library and opens the device; MachEsJetzt then sends the nine pins as one
 * word when they changed or a rewrite is due. A failed open or write ends in ausfall, after which
 * MachEsJetzt tries to open the device again whenever fModul allows it. BasisAdresse is the device
 * number handed to each library call.
 */
#include "drivers/modules/relvo9.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "hardware/bytelist.h"
#include "platform/inifile.h"

#include <QDebug>
#include <algorithm>

namespace {

// The functions are fetched by their position in this list, so the order must match the relvo9
// indices used with entry.
const char* const relvo9Namen[relvo9EintragAnzahl] = {"CH341OpenDevice", "CH341CloseDevice", "CH341SetOutput"};

// The module's bit of each pin OUT0 .. OUT8 (bit 12 is never used).
constexpr uint32_t relvo9Bits[9] = {0x00400, 0x02000, 0x00200, 0x00800, 0x04000,
                                    0x00100, 0x10000, 0x08000, 0x20000};

// Only the low byte counts: 0x0100 is a failure, 0x0001 a success.
bool relvo9Ok(int32_t r) { return (r & 0xFF) != 0; }

} // namespace

platform::VendorLibrary& Relvo9Bibliothek()
{
    // One instance for all devices of this kind, created at the first call.
    static platform::VendorLibrary lib(Relvo9LibName, relvo9Namen);
    return lib;
}

bool LoadRelvo9Library() { return Relvo9Bibliothek().load(); }

uint32_t Relvo9Datenwort(uint32_t portWort)
{
    // OUT0 and OUT2 high (port word 0x005) give 0x00400 | 0x00200 = 0x00600.
    uint32_t d = 0;
    for (int k = 0; k < 9; ++k)
        if (portWort & (1u << k))
            d |= relvo9Bits[k];
    return d;
}

TRelvo9Port::TRelvo9Port()
{
    Name = QStringLiteral("DIGITAL OUT");
    KanalArt = TKanalArt::Digital;
    const int anschluss[9] = {10, 11, 12, 13, 14, 15, 16, 17, 1};
    for (int k = 0; k < 9; ++k)
        neuerPin(QStringLiteral("OUT %1  - Pin %2").arg(k).arg(anschluss[k]), QStringLiteral("OUT%1").arg(k), 0, 5.0L,
                 false);
    setIstEingang(false);
}

TRelvo9::TRelvo9()
{
    LoadRelvo9Library(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("Relvo9");
    Veraltet = true;
    OutPort = neuerPort(std::make_unique<TRelvo9Port>());
    getPinListe();
    SetBasisAdresse();
}

bool TRelvo9::CheckDLL() { return BibliothekPruefen(Relvo9Bibliothek(), Name); }

int TRelvo9::DoKonfigDlg()
{
    CheckDLL();
    return TIOInterface::DoKonfigDlg();
}

void TRelvo9::getKonfigData()
{
    TIOInterface::getKonfigData();
    CheckDLL(); // reported, yet the dialog opens
    if (TPropSheet* s = GeraetZeile(*this, 32, 60))
        BibliothekZeile.Hinzufuegen(*s, Relvo9Bibliothek());
}

void TRelvo9::setKonfigData()
{
    BasisAdresse = BasisInt;
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(Relvo9Bibliothek(), Name, Simulieren);
    getPinListe();
    SetBasisAdresse();
}

void TRelvo9::SetBasisAdresse()
{
    // The upper limit matches the four hex digits that writeToIni stores.
    BasisAdresse = std::clamp(BasisAdresse, 0, 0xFFFF);
    TIOInterface::SetBasisAdresse();
}

void TRelvo9::GetRequiredExtFiles(QStringList& FilesRequired) { BibliothekVerlangen(FilesRequired, Relvo9Bibliothek()); }

void TRelvo9::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TRelvo9::readFromIni(platform::IniFile& f, const QString& s)
{
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
    SetBasisAdresse();
}

bool TRelvo9::oeffnen()
{
    if (!relvo9Ok(Relvo9Bibliothek().entry<relvo9::Geraet>(relvo9OpenDevice)(uint32_t(BasisAdresse))))
        return false;
    fModul.geoeffnet();
    // What the outputs show after opening is not known, so the next step must write even if the
    // pins equal StatusAlt.
    OutPort->Schreiben = true;
    return true;
}

void TRelvo9::ausfall()
{
    ++Fehler;
    // Also reached when opening failed, and then there is nothing to close.
    if (fModul.offen())
        Relvo9Bibliothek().entry<relvo9::Geraet>(relvo9CloseDevice)(uint32_t(BasisAdresse));
    fModul.ausfall(Name, BasisAdresse);
}

void TRelvo9::SimStart()
{
    // Cleared first, so that the early return for a missing library leaves MachEsJetzt idle.
    fLaeuft = false;
    fModul.start();
    Fehler = 0;
    if (!CheckDLL())
        return; // nothing else in this run, not even the base start
    OutPort->Schreiben = true;
    // A device that does not open is no reason to stop the start; MachEsJetzt keeps trying.
    if (!oeffnen())
        ausfall();
    TIOInterface::SimStart();
    fLaeuft = true;
}

void TRelvo9::SimStop()
{
    TIOInterface::SimStop();
    if (fModul.offen() && Relvo9Bibliothek().isLoaded())
        Relvo9Bibliothek().entry<relvo9::Geraet>(relvo9CloseDevice)(uint32_t(BasisAdresse));
    fModul.ende();
    fLaeuft = false;
}

void TRelvo9::MachEsJetzt()
{
    if (!fLaeuft || !SimGestartet) [[unlikely]]
        return;
    if (!fModul.offen()) {
        if (!fModul.wiederDran())
            return;
        if (!oeffnen()) {
            ausfall();
            return;
        }
    }
    const uint32_t w = OutPort->getPortDWord() & 0x1FF;
    // A refresh that is due forces a write even though no pin has changed.
    if (fModul.auffrischen())
        OutPort->Schreiben = true;
    if (OutPort->Schreiben || w != OutPort->StatusAlt) {
        if (relvo9Ok(Relvo9Bibliothek().entry<relvo9::SetOutput>(relvo9SetOutput)(uint32_t(BasisAdresse), 0xFFFFFFFFu,
                                                                                   0xFFFFFFFFu, Relvo9Datenwort(w)))) {
            // Updated only after a successful write, so a word that failed is never taken for the
            // one the device holds.
            OutPort->StatusAlt = w;
            OutPort->Schreiben = false;
            fModul.bedient(Name, BasisAdresse);
        } else {
            ausfall(); // written anew once the module is back
            return;
        }
    }
    mySleep(1);
}

void TRelvo9::getResources()
{
    TIOInterface::getResources();
    if (Fehler > 0)
        Resources << FehlgeschlageneAufrufe(Name, Fehler);
}
