/*
 * Drives Velleman K8000 cards on a parallel port through the K8D library. Two drivers share
 * TK8000Basis and its four ports and differ in how they store the port address and the card
 * number. SimStart checks access to the ports, loads the library, starts it and selects the port;
 * only then does fAktiv let MachEsJetzt through. The ports call the library without checking it
 * themselves, so they rely on that order. Outputs are sent when they change, inputs are read at
 * every poll.
 */
#include "drivers/serial/ports/k8000.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/driverhelpers.h"
#include "hardware/bytelist.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/portaccess.h"
#include "platform/vendorlib.h"

namespace {

// The names stand in the order of TK8dEintrag, whose values pick the entry. A name left out would
// leave a null pointer at the end without a compile error.
const char* const k8dNamen[k8dEintragAnzahl] = {
    "ReadADchannel",     "OutputDACchannel", "OutputDAchannel", "ReadIOchip",
    "IOoutput",          "ConfigAllIOasOutput", "Start_K8000",   "Stop_K8000",
    "SelectI2CprinterPort", "SetI2CprinterPortAddress", "ClearIOchannel", "SetIOchannel",
};

// Marks an output not yet sent in this run. It lies above the analogue full scales 63 and 255, so
// their first comparison differs.
constexpr uint16_t unbekannt = 0xFFFF;
constexpr uint64_t abstandMs = 500; // the card is polled at most every 500 ms

// The three standard parallel ports by index, and the code K8D selects each with.
constexpr int32_t lptAdressen[3] = {0x378, 0x278, 0x3BC};
constexpr int32_t lptCodes[3] = {1, 2, 0};

} // namespace

enum class K8000Funktion { DOut, DIn, AIn, AOut };

// Describes one port for both drivers. Texts come in three languages for SprachText, `pins` leaves
// out the extra DA1 output, and a wandlerMax of 0 means the pins get no converter range.
struct TK8000Port::Art {
    K8000Funktion funktion;
    const char* klasse[2]; // TK8000, TK8000N
    const char* name[3];
    int pins;
    const char* kurz;
    const char* lang[3];
    long double high;
    bool einstellbar;
    bool eingang;
    uint16_t wandlerMax;
};

namespace {

// The constructor creates the ports in this order, and TK8000N finds its digital inputs by index
// in PortListe, so rows must not be moved alone.
const TK8000Port::Art k8000Ports[] = {
    {K8000Funktion::DOut, {"TK8000_DOutPort", "TK8000N_DOutPort"}, {"Digitalausgänge", "Digital outputs", "Sorties digitales"}, 16,
     "IO", {"Digitalausgang ", "Digital output ", "Sortie digitale "}, 5, false, false, 0},
    {K8000Funktion::DIn, {"TK8000_DInPort", "TK8000N_DInPort"}, {"Digitaleingänge", "Digital inputs", "Entrées digitales"}, 16,
     "IO", {"Digitaleingang ", "Digital input ", "Entrée digitale "}, 5, false, true, 0},
    {K8000Funktion::AIn, {"TK8000_AInPort", "TK8000N_AInPort"}, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 4,
     "AD", {"AD ", "AD ", "AD "}, 5, true, true, 255},
    {K8000Funktion::AOut, {"TK8000_AOutPort", "TK8000N_AOutPort"}, {"Analogausgänge", "Analogue outputs", "Sorties analogiques"},
     8, "DAC", {"DAC ", "DAC ", "DAC "}, 10, true, false, 63},
};

// The caller names the function type; nothing checks that it fits the entry. Called only once the
// library is loaded.
template <typename Fn>
Fn k8dEntry(TK8dEintrag e)
{
    return K8dBibliothek().entry<Fn>(e);
}

} // namespace

// One library object for both drivers and all their instances, created at the first call.
platform::VendorLibrary& K8dBibliothek()
{
    static platform::VendorLibrary lib(K8dLibName, k8dNamen);
    return lib;
}

bool LoadK8dLibrary() { return K8dBibliothek().load(); }

// --- ports -------------------------------------------------------------------------------------

TK8000Port::TK8000Port(TK8000Basis& treiber, const Art& art, bool neu) : fTreiber(treiber), fArt(art), fNeu(neu)
{
    Name = SprachText(art.name[0], art.name[1], art.name[2]);
    KanalArt = art.funktion == K8000Funktion::DOut || art.funktion == K8000Funktion::DIn ? TKanalArt::Digital
                                                                                         : TKanalArt::Analog;
    const QString lang = SprachText(art.lang[0], art.lang[1], art.lang[2]);
    auto pin = [&](const QString& n, const QString& k, long double high, uint16_t wandlerMax) {
        TPin* p = neuerPin(n, k, 0, high, art.einstellbar);
        p->Direction = art.eingang ? pdInput : pdOutput;
        if (wandlerMax) {
            p->ADLowValue = 0;
            p->ADHighValue = wandlerMax;
        }
    };
    for (int i = 1; i <= art.pins; ++i)
        pin(lang + QString::number(i), QString::fromLatin1(art.kurz) + QString::number(i), art.high, art.wandlerMax);
    // The ninth output, at index 8 behind the eight DAC pins, has its own range: 255 steps up to
    // 2.55 V, 10 mV each. MachEsJetzt recognises it by that index.
    if (art.funktion == K8000Funktion::AOut)
        pin(QStringLiteral("DA1"), QStringLiteral("DA1"), 2.55L, 255);
    setIstEingang(art.eingang);
}

QString TK8000Port::ClassName() const { return QString::fromLatin1(fArt.klasse[fNeu ? 1 : 0]); }

void TK8000Port::SimStart()
{
    TIOPort::SimStart();
    Alt.fill(unbekannt); // every output is sent in the first poll of a run
}

// Exchanges one port's values with the card. The card number shifts every channel: card 2 has the
// digital chips 4 and 5, AD channels 9..12, DAC channels 17..24 and DA channel 3.
void TK8000Port::MachEsJetzt()
{
    const int c = fTreiber.Karte();
    switch (fArt.funktion) {
    case K8000Funktion::DOut: {
        const uint16_t w = getPortWord();
        auto out = k8dEntry<k8d::IOoutput>(k8dIOoutput);
        // Each byte goes to its own chip, and only if it changed. On card 1 a change from 0x0102
        // to 0x0302 sends just the 3 to chip 3.
        if ((w & 0xFF) != (Alt[0] & 0xFF))
            out(2 * c, w & 0xFF);
        if ((w >> 8) != (Alt[0] >> 8))
            out(2 * c + 1, w >> 8);
        Alt[0] = w;
        break;
    }
    case K8000Funktion::DIn: {
        auto lesen = k8dEntry<k8d::ReadIOchip>(k8dReadIOchip);
        const int32_t lo = lesen(2 * c);
        const int32_t hi = lesen(2 * c + 1);
        // A negative result is a failed read. One failed half discards both, so the word never
        // mixes new and old inputs.
        if (lo < 0 || hi < 0)
            fTreiber.Lesefehler();
        else
            SetPortWord(uint16_t((lo & 0xFF) | (hi & 0xFF) << 8));
        break;
    }
    case K8000Funktion::AIn: {
        auto lesen = k8dEntry<k8d::ReadADchannel>(k8dReadADchannel);
        for (int i = 0; i < 4; ++i) {
            const int32_t r = lesen(4 * c + i + 1);
            // Checked per channel: a failed one keeps its value while the others are still
            // updated.
            if (r >= 0 && r <= 255)
                PinListe[size_t(i)]->setWandlerWert(uint16_t(r));
            else
                fTreiber.Lesefehler();
        }
        break;
    }
    case K8000Funktion::AOut:
        for (size_t i = 0; i < 9 && i < PinListe.size(); ++i) {
            const uint16_t w = PinListe[i]->getWandlerWert();
            // Unchanged values are skipped, which saves a library call per pin and poll.
            if (w == Alt[i])
                continue;
            Alt[i] = w;
            if (i == 8)
                k8dEntry<k8d::OutputDAchannel>(k8dOutputDAchannel)(c + 1, w);
            else
                k8dEntry<k8d::OutputDACchannel>(k8dOutputDACchannel)(8 * c + int(i) + 1, w);
        }
        break;
    }
}

// --- both drivers ------------------------------------------------------------------------------

TK8000Basis::TK8000Basis(bool neu)
{
    Name = QStringLiteral("Velleman K8000");
    // The ports receive the driver while it is still being built. Their constructor stores it and
    // calls nothing on it, and that must stay so.
    for (const auto& a : k8000Ports)
        neuerPort(std::make_unique<TK8000Port>(*this, a, neu));
    getPinListe();
}

void TK8000Basis::GetRequiredExtFiles(QStringList& FilesRequired)
{
    // The list may already hold the name from another K8000 driver, so it is added only once.
    const QString name = QString::fromLatin1(K8dLibName);
    if (!FilesRequired.contains(name))
        FilesRequired << name;
}

void TK8000Basis::KartenListe()
{
    if (!CardStrings.isEmpty())
        return;
    for (int i = 0; i < 4; ++i)
        CardStrings << Translate(QStringLiteral("Karte")) + QStringLiteral(" #") + QString::number(i);
}

// Shared by both dialogs. The row writes into KarteInt, which each driver's setKonfigData then
// stores in its own way.
void TK8000Basis::KartenZeilen(TPropDialog& dlg)
{
    TPropSheet& s = dlg.PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Karte")), &KarteInt, CardStrings, 140);
    BibliothekZeile.Hinzufuegen(s, K8dBibliothek());
}

void TK8000Basis::BibliothekUebernehmen() { BibliothekZeile.Uebernehmen(K8dBibliothek(), Name, SimGestartet); }

void TK8000Basis::SimStart()
{
    // Cleared first, so every early return below leaves the driver idle and SimStop makes no
    // library call.
    fAktiv = false;
    fLesefehlerGemeldet = false;
    // The card's range first: no K8D call before the process may reach the ports.
    TTVicInterface::SimStart();
    const int32_t basis = PortBasis();
    // PortBasis gives 0 when no port is chosen. The upper limit keeps the last address within 16
    // bits, which the cast below depends on.
    if (PortIOGestoert || basis <= 0 || basis + PortAnzahl() - 1 > 0xFFFF)
        return;
    // K8D does its own port I/O: a port-I/O library that reaches the ports does not serve it.
    if (!platform::portBackend().allowed(uint16_t(basis), PortAnzahl())) {
        PortZugriffFehlt();
        return;
    }
    if (!LoadK8dLibrary()) {
        ShowDriverRequiredMessage(Name, K8dBibliothek());
        return;
    }
    SetBasisAdresse();
    // The library is started before the port is selected, and the chips are set to output on the
    // port just selected.
    k8dEntry<k8d::Aufruf>(k8dStart_K8000)();
    PortWaehlen();
    k8dEntry<k8d::Aufruf>(k8dConfigAllIOasOutput)();
    TT = platform::tickCount64();
    // Set last: from here on MachEsJetzt polls and SimStop has to stop the library.
    fAktiv = true;
}

void TK8000Basis::SimStop()
{
    // Remembered before it is cleared, so that Stop_K8000 is called only after a matching start.
    // The library must still be loaded, or there would be no entry to call.
    const bool warAktiv = fAktiv;
    fAktiv = false;
    TTVicInterface::SimStop();
    if (warAktiv && K8dBibliothek().isLoaded())
        k8dEntry<k8d::Aufruf>(k8dStop_K8000)();
}

void TK8000Basis::MachEsJetzt()
{
    if (!fAktiv)
        return;
    // 64-bit milliseconds: they do not wrap, so the difference needs no absolute value.
    const uint64_t jetzt = platform::passTickCount64();
    // With the last poll at 1000, a call at 1499 returns and one at 1500 polls. A tick earlier
    // than TT also lets the poll through.
    if (jetzt >= TT && jetzt - TT < abstandMs)
        return;
    TT = jetzt;
    TIOInterface::MachEsJetzt();
}

// Every failed read is passed on to the base class, but the warning appears once per run, as a
// silent card would otherwise repeat it at each poll.
void TK8000Basis::Lesefehler()
{
    TIOInterface::AufrufFehlgeschlagen();
    if (fLesefehlerGemeldet)
        return;
    fLesefehlerGemeldet = true;
    IOWarnung(Name, SprachText("Die Karte %1 antwortet nicht; die Eingänge behalten ihre Werte.",
                               "Card %1 does not answer; the inputs keep their values.",
                               "La carte %1 ne répond pas ; les entrées gardent leurs valeurs.")
                        .arg(Karte()));
}

// --- TK8000 ------------------------------------------------------------------------------------

TK8000::TK8000() : TK8000Basis(false) {}

QString TK8000::BiboName()
{
    return QStringLiteral("Velleman K8000\r") + SprachText("LPT 1 bis 3", "LPT 1 to 3", "LPT 1 à 3");
}

// The low four bits of BasisAdresse are the LPT index, not an address. Index 1 gives 0x278; 3 and
// above give 0, and SimStart then stops.
int32_t TK8000::PortBasis() const
{
    const int index = BasisAdresse & 0xF;
    return index < 3 ? lptAdressen[index] : 0;
}

void TK8000::PortWaehlen()
{
    const int index = BasisAdresse & 0xF;
    if (index < 3)
        k8dEntry<k8d::SelectI2CprinterPort>(k8dSelectI2CprinterPort)(lptCodes[index]);
}

void TK8000::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (LPTStrings.isEmpty())
        LPTStrings = {QStringLiteral("LPT 1 ($378)"), QStringLiteral("LPT 2 ($278)"), QStringLiteral("LPT 3 ($3BC)")};
    KartenListe();
    BasisInt = BasisAdresse & 0xF;
    // BasisAdresse packs both choices: 0x21 is card 2 on index 1, LPT 2.
    KarteInt = (BasisAdresse >> 4) & 0xF;
    if (!dlg)
        return;
    dlg->PropScrollBox().AddComboProp(QStringLiteral("Port [LPT]"), &BasisInt, LPTStrings, 140);
    KartenZeilen(*dlg);
}

void TK8000::setKonfigData()
{
    TK8000Basis::setKonfigData();
    // The reverse of getKonfigData. The mask keeps the row out of the card's bits; a row of -1
    // becomes 15, for which PortBasis returns 0.
    BasisAdresse = (KarteInt << 4) + (BasisInt & 0xF);
    SetBasisAdresse();
    BibliothekUebernehmen();
}

void TK8000::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    // Two hex digits hold card and port, so card 2 on LPT 2 is stored as "21".
    f.writeString(s, QStringLiteral("Device"), QStringLiteral("%1").arg(BasisAdresse & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
}

void TK8000::readFromIni(platform::IniFile& f, const QString& s)
{
    // A missing entry reads as "00", card 0 on LPT 1.
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("00")));
    SetBasisAdresse();
}

// --- TK8000N -----------------------------------------------------------------------------------

QString TK8000N::BiboName()
{
    return QStringLiteral("Velleman K8000\r") + SprachText("jede Portadresse", "any port address", "toute adresse de port");
}

TK8000N::TK8000N() : TK8000Basis(true) { BasisAdresse = 0x378; }

// BasisAdresse is a full port address in this driver and has no room for the card. The number is
// kept in Options[9] of the first digital input pin; without pins it is card 0.
int TK8000N::Karte() const
{
    const auto& pins = PortListe[DIn]->PinListe;
    return pins.empty() ? 0 : pins[0]->Options[9] & 0xF;
}

void TK8000N::SetKarte(int karte)
{
    if (!PortListe[DIn]->PinListe.empty())
        PortListe[DIn]->PinListe[0]->Options[9] = karte;
}

// Passes the address itself, where TK8000 passes a code for one of three fixed ports.
void TK8000N::PortWaehlen() { k8dEntry<k8d::SetI2CprinterPortAddress>(k8dSetI2CprinterPortAddress)(BasisAdresse); }

void TK8000N::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    KartenListe();
    KarteInt = Karte();
    if (!dlg)
        return;
    dlg->PropScrollBox().AddEditProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [hex]"), &BasisStr, 4, 50);
    KartenZeilen(*dlg);
}

void TK8000N::setKonfigData()
{
    TK8000Basis::setKonfigData();
    BasisAdresse = HexTextToInt(BasisStr);
    // The mask limits the number to the four cards 0..3 offered in the list.
    SetKarte(KarteInt & 0x3);
    SetBasisAdresse();
    BibliothekUebernehmen();
}
