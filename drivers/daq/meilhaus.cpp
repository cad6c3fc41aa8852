/*
 * Binds the Meilhaus card libraries by entry name, hands out entry addresses by slot number, and
 * holds the failure handling and settings steps the card drivers share. A library has to be loaded
 * before one of its entries is fetched and called. The status of a call goes through TMeLauf,
 * which counts a failure and decides whether it is also reported. Card numbers run from 0 to 31 in
 * the code and from 1 to 32 in texts.
 */
#include "drivers/daq/meilhaus.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/hardwaredienste.h"
#include "platform/inifile.h"
#include "platform/vendorlib.h"

#include <array>

namespace {

// A slot is an index into this table, so the order must match TMe4000Eintrag: slot 3,
// me4000AOSingle, is the fourth name. A name inserted in one place alone would make MeEintrag cast
// a different function to the caller's type.
const char* const me4000Namen[] = {"me4000AISingle",  "me4000AIDigitToVolt", "me4000AOVoltToDigit", "me4000AOSingle",
                                   "me4000DIOConfig", "me4000DIOGetByte",    "me4000DIOSetByte"};
const char* const me630Namen[] = {"_me630DIGetTTLByte", "_me630DIGetOptoByte", "_me630DOSetRelayWord",
                                  "_me630DIGetRelayWord"};
const char* const me9xNamen[] = {"me94DisableInt", "me96DisableInt", "me94DIGetByte",
                                 "me96DIGetByte",  "me95DOSetByte",  "me96DOSetByte"};
const char* const me1400Namen[] = {"me1400EnableInt", "me1400DisableInt", "me1400DIOSetPortDirection",
                                   "me1400DIGetByte", "me1400DOSetByte"};
const char* const me8100Namen[] = {"me8100EnableInt",         "me8100DisableInt",      "me8100DIGetWord",
                                   "me8100DOSetWord",         "me8100SetSinkSourceMode", "me8100DIOSetTristateON",
                                   "me8100DIOSetTristateOFF"};
const char* const me1000Namen[] = {"me1000DIGetLong", "me1000DOSetLong", "me1000DIOSetPortDirection"};

// Slot 2, meCntInitSrc, exists in this table alone; the ME-4000 and ME-8100 tables end at slot 1.
const char* const meZaehler1400[] = {"me1400CntWrite", "me1400CntRead", "me1400CntInitSrc"};
const char* const meZaehler4000[] = {"me4000CntWrite", "me4000CntRead"};
const char* const meZaehler8100[] = {"me8100CntWrite", "me8100CntRead"};

platform::VendorLibrary* meKartenBindung(const char* datei, std::span<const char* const> namen, bool bisEnde)
{
    auto* lib = new platform::VendorLibrary(datei, namen);
    lib->setKeptToExit(bisEnde);
    return lib;
}

} // namespace

platform::VendorLibrary& MeBibliothek(TMeBibliothek b)
{
    // Never destroyed: the vendor registry frees them at the program's end.
    static const std::array<platform::VendorLibrary*, meBibliothekAnzahl> libs = {
        meKartenBindung("libme4000.so", me4000Namen, false), meKartenBindung("libme630.so", me630Namen, false),
        meKartenBindung("libme9x_32.so", me9xNamen, false),  meKartenBindung("libme1400.so", me1400Namen, false),
        meKartenBindung("libme8100.so", me8100Namen, false), meKartenBindung("libme1000.so", me1000Namen, true),
    };
    // The index is not checked: b must be one of the six libraries, not meBibliothekAnzahl.
    return *libs[size_t(b)];
}

bool LoadMeLibrary(TMeBibliothek b) { return MeBibliothek(b).load(); }
bool MeGeladen(TMeBibliothek b) { return MeBibliothek(b).isLoaded(); }

void UnloadMeLibraries()
{
    // The flag given at binding decides what is skipped, here the ME-1000. The counter bindings
    // are separate objects that this loop does not reach.
    for (int b = 0; b < meBibliothekAnzahl; ++b)
        if (!MeBibliothek(TMeBibliothek(b)).keptToExit())
            MeBibliothek(TMeBibliothek(b)).unload();
}

void* MeEintragAdresse(TMeBibliothek b, int slot) { return MeBibliothek(b).entry(slot); }

platform::VendorLibrary& MeZaehlerBibliothek(TMEBoardType t)
{
    // The counter entries live in the card's own library, bound apart so a library that lacks
    // them still serves the port drivers; nothing frees these before the process ends.
    static const std::array<platform::VendorLibrary*, 3> libs = {
        meKartenBindung("libme1400.so", meZaehler1400, true),
        meKartenBindung("libme4000.so", meZaehler4000, true),
        meKartenBindung("libme8100.so", meZaehler8100, true),
    };
    // A type outside 0 to 2 gets the ME-1400 binding; -1 turns into a huge size_t and so also
    // lands on index 0.
    return *libs[size_t(t) < libs.size() ? size_t(t) : 0];
}

bool LoadCounterLibrary(TMEBoardType t) { return MeZaehlerBibliothek(t).load(); }
bool MeZaehlerGeladen(TMEBoardType t) { return MeZaehlerBibliothek(t).isLoaded(); }
void* MeZaehlerEintragAdresse(TMEBoardType t, int slot) { return MeZaehlerBibliothek(t).entry(slot); }

const QStringList& MeKartenTexte()
{
    static QStringList texte;
    static uint8_t sprache = 255;
    // The list is rebuilt when the language has changed since the last call. Callers get a
    // reference to this one list, so its texts change under a reference kept across a language
    // switch.
    if (texte.isEmpty() || sprache != SprachIndex) {
        texte.clear();
        sprache = SprachIndex;
        const QString karte = Translate(QStringLiteral("Karte"));
        for (int i = 1; i <= mekarte::KartenAnzahl; ++i)
            texte << karte + QStringLiteral(" #") + QString::number(i);
    }
    return texte;
}

QStringList MeRichtungTexte()
{
    return {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
}

void MeKarteGueltig(const QString& klasse, int32_t karte)
{
    // 31 passes, 32 and -1 throw. A record is refused this way, while TMeTreiber::readFromIni
    // falls back to board 0.
    if (karte < 0 || karte >= mekarte::KartenAnzahl)
        throw EReadError(QStringLiteral("%1: %2 (Karte %3)")
                             .arg(klasse, QString::fromUtf8(SInvalidPropertyValue))
                             .arg(karte));
}

void TMeLauf::fehlgeschlagen(int32_t status, const char* eintrag)
{
    // Counted before the early return below, so a failure that is not reported still shows in
    // Fehler, Anzahl and Code.
    Fehler = true;
    ++Anzahl;
    Code = status;
    TIOInterface::AufrufFehlgeschlagen();
    // AusfallNeu is not asked while the simulation is stopped, because the first condition already
    // returns.
    if (!fTreiber.SimGestartet || !fTreiber.AusfallNeu())
        return;
    // The numbered markers let each language order entry, card and status freely; the arg calls
    // must stay in the order %1, %2, %3.
    fTreiber.Ausfall(QStringLiteral("#%1").arg(fTreiber.BasisAdresse + 1),
              SprachText("Die Meilhaus-Bibliothek meldet bei %1 für Karte #%2 den Fehler %3. Die Eingänge behalten "
                         "ihre Werte.",
                         "The Meilhaus library reports error %3 in %1 for card #%2. The inputs keep their values.",
                         "La bibliothèque Meilhaus signale l'erreur %3 dans %1 pour la carte #%2. Les entrées "
                         "gardent leurs valeurs.")
                  .arg(QString::fromLatin1(eintrag))
                  .arg(fTreiber.BasisAdresse + 1)
                  .arg(status));
}

void TMeTreiber::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    MeKarteGueltig(ClassName(), BasisAdresse);
    SetBasisAdresse();
}

void TMeTreiber::readFromIni(platform::IniFile& f, const QString& s)
{
    TIOInterface::readFromIni(f, s);
    if (BasisAdresse < 0 || BasisAdresse >= mekarte::KartenAnzahl)
        BasisAdresse = 0; // a damaged entry never addresses a card the dialog cannot show
    SetBasisAdresse();
}

void TMeTreiber::BibliothekZeigen(TPropSheet& s, platform::VendorLibrary& lib)
{
    // Remembered so that setKonfigData applies the row to the library it was shown for.
    fZeilenBibliothek = &lib;
    BibliothekZeile.Hinzufuegen(s, lib);
}

void TMeTreiber::setKonfigData()
{
    if (fZeilenBibliothek)
        BibliothekZeile.Uebernehmen(*fZeilenBibliothek, Name, Simulieren);
    // Cleared so that a later call without a newly shown row does not apply the old one again.
    fZeilenBibliothek = nullptr;
    TIOInterface::setKonfigData();
    // A choice outside 0 to 31 leaves BasisAdresse as it was. SetBasisAdresse has to follow, since
    // it passes the number on to the ports.
    KarteUebernehmen();
    SetBasisAdresse();
}
