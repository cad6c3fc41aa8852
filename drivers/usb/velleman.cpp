/*
 * Drives the K8055 and K8061 boards through their vendor libraries. Constant tables describe the
 * ports, the board constructors build one port object per row, and each step lets a port make the
 * library call that its function code selects. SimStart loads the library, opens the card and only
 * then marks the driver open; until that mark is set the steps do nothing. Input ports record
 * failed reads in Fehlt, which the driver gathers after the step to report when a card falls
 * silent or answers again. Output ports remember in Alt what they last sent, so that changes can
 * be told from repeats.
 */
#include "drivers/usb/velleman.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/bytelist.h"
#include "platform/inifile.h"

#include <QDebug>

namespace {

// The entry constants such as k8055ReadAllAnalog pick a function from this list, so its order must
// follow them. A list that is too short still compiles and ends in null pointers.
const char* const k8055Namen[k8055EintragAnzahl] = {
    "OpenDevice",      "CloseDevice",    "ReadAllAnalog", "ReadAllDigital",         "OutputAllAnalog",
    "WriteAllDigital", "ReadCounter",    "ResetCounter",  "SetCounterDebounceTime",
};

// Same rule as for the K8055 list: keep the order in step with the k8061 entry constants. The
// closing function is called CloseDevices here, because it closes all cards at once.
const char* const k8061Namen[k8061EintragAnzahl] = {
    "OpenDevice", "CloseDevices", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog", "OutputAllDigital", "OutputPWM",
};

constexpr uint16_t unbekannt = 0xFFFF; // no 8- or 10-bit word equals it: the next step sends

} // namespace

// Selects the branch in TVellemanPort::MachEsJetzt. The values are only compared, so their order
// is free, but a new one needs a branch there and a KanalArt in the constructor.
enum class VellemanFunktion { k55AIn, k55DIn, k55AOut, k55DOut, k55Zaehler, k55ZaehlerReset, k61AIn, k61DIn, k61AOut, k61DOut, k61Pwm };

// The header only names this type, so a port keeps a reference to its row rather than a copy; rows
// must therefore outlive the ports, as the static tables below do.
struct TVellemanPort::Art {
    VellemanFunktion funktion;
    const char* klasse;
    const char* name[3];     // German, English, French
    // MachEsJetzt addresses pins by fixed index, for example pins[0] and pins[1] for the K8055
    // converters, so this number cannot change without changing the branch as well.
    int pins;
    const char* kurz;        // the number follows, unless `nummer` is false
    const char* lang[3];
    long double low, high;
    bool einstellbar;
    bool eingang;
    uint16_t wandlerMax;     // 0: no converter word
    bool nummer = true;
};

namespace {

// The rows become ports in this order. A converter row spreads its pin range over the word range:
// 0 to 5 over 255 steps is about 0.02 per step.
const TVellemanPort::Art k8055Ports[] = {
    {VellemanFunktion::k55AIn, "TK8055_AInPort", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 2, "AI",
     {"Analogeingang ", "Analogue input ", "Entrée analogique "}, 0, 5, true, true, 255},
    {VellemanFunktion::k55DIn, "TK8055_DInPort", {"Digitaleingänge", "Digital inputs", "Entrées digitales"}, 5, "DI",
     {"Digitaleingang ", "Digital input ", "Entrée digitale "}, 0, 5, false, true, 0},
    {VellemanFunktion::k55AOut, "TK8055_AOutPort", {"Analogausgänge", "Analogue outputs", "Sorties analogiques"}, 2, "AO",
     {"Analogausgang ", "Analogue output ", "Sortie analogique "}, 0, 5, true, false, 255},
    {VellemanFunktion::k55DOut, "TK8055_DOutPort", {"Digitalausgänge", "Digital outputs", "Sorties digitales"}, 8, "DO",
     {"Digitalausgang ", "Digital output ", "Sortie digitale "}, 0, 5, false, false, 0},
    {VellemanFunktion::k55Zaehler, "TK8055_CInPort", {"Zähler", "Counter", "Compteur"}, 2, "C", {"Zähler ", "Counter ", "Compteur "},
     0, 65535, true, true, 0},
    {VellemanFunktion::k55ZaehlerReset, "TK8055_CCPort", {"Zähler Reset", "Counter control", "Compteur reset"}, 2, "/RC",
     {"Reset Zähler", "Reset counter ", "Compteur reset "}, 0, 5, false, false, 0},
};

// Inputs and outputs differ in resolution: 0 to 10 takes 1023 steps when read but only 255 when
// written. The PWM row spreads 0 to 100 percent over 1023 steps.
const TVellemanPort::Art k8061Ports[] = {
    {VellemanFunktion::k61AIn, "TK8061_AInPort", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 8, "AI",
     {"Analogeingang ", "Analogue input ", "Entrée analogique "}, 0, 10, true, true, 1023},
    {VellemanFunktion::k61DIn, "TK8061_DInPort", {"Digitaleingänge", "Digital inputs", "Entrées digitales"}, 8, "DI",
     {"Digitaleingang ", "Digital input ", "Entrée digitale "}, 0, 5, false, true, 0},
    {VellemanFunktion::k61AOut, "TK8061_AOutPort", {"Analogausgänge", "Analogue outputs", "Sorties analogiques"}, 8, "AO",
     {"Analogausgang ", "Analogue output ", "Sortie analogique "}, 0, 10, true, false, 255},
    {VellemanFunktion::k61DOut, "TK8061_DOutPort", {"Digitalausgänge", "Digital outputs", "Sorties digitales"}, 8, "DO",
     {"Digitalausgang ", "Digital output ", "Sortie digitale "}, 0, 5, false, false, 0},
    {VellemanFunktion::k61Pwm, "TK8061_PWMPort", {"PWM", "PWM", "PWM"}, 1, "PWM", {"Pulse width [%]", "Pulse width [%]", "Pulse width [%]"},
     0, 100, true, false, 1023, false},
};

QString sprache(const char* const (&t)[3]) { return SprachText(t[0], t[1], t[2]); }

// Both ends belong to the range. The readers preset their variables to -1, so a value the library
// never wrote fails this test as well.
bool inBereich(int32_t v, int32_t max) { return v >= 0 && v <= max; }

} // namespace

platform::VendorLibrary& K8055Bibliothek()
{
    // Made on the first call and shared by all K8055 drivers. Making it does not depend on the
    // library being present; callers go through load() before they use an entry.
    static platform::VendorLibrary lib(K8055LibName, k8055Namen);
    return lib;
}

bool LoadK8055Library() { return K8055Bibliothek().load(); }

platform::VendorLibrary& K8061Bibliothek()
{
    static platform::VendorLibrary lib(K8061LibName, k8061Namen);
    return lib;
}

bool LoadK8061Library() { return K8061Bibliothek().load(); }
void UnloadK8061Library() { K8061Bibliothek().unload(); }

// --- ports -----------------------------------------------------------------------------------

TVellemanPort::TVellemanPort(TVellemanUsb& treiber, const Art& art) : fTreiber(treiber), fArt(art)
{
    Name = sprache(art.name);
    switch (art.funktion) {
    case VellemanFunktion::k55DIn:
    case VellemanFunktion::k55DOut:
    case VellemanFunktion::k61DIn:
    case VellemanFunktion::k61DOut: KanalArt = TKanalArt::Digital; break;
    case VellemanFunktion::k55Zaehler: KanalArt = TKanalArt::Zaehler; break;
    case VellemanFunktion::k55ZaehlerReset: KanalArt = TKanalArt::Kein; break;
    default: KanalArt = TKanalArt::Analog; break; // the converters and the K8061's PWM output
    }
    const QString lang = sprache(art.lang);
    // Pins count from 1 in their names and from 0 in the list: i = 0 in the K8055 analogue input
    // row gives the short name "AI1". The PWM row has no number and stays "PWM".
    for (int i = 0; i < art.pins; ++i) {
        const QString nr = art.nummer ? QString::number(i + 1) : QString();
        TPin* p = neuerPin(lang + nr, QString::fromLatin1(art.kurz) + nr, art.low, art.high, art.einstellbar);
        p->Direction = art.eingang ? pdInput : pdOutput;
        if (art.wandlerMax) {
            p->ADLowValue = 0;
            p->ADHighValue = art.wandlerMax;
        }
    }
    setIstEingang(art.eingang);
}

QString TVellemanPort::ClassName() const { return QString::fromLatin1(fArt.klasse); }

void TVellemanPort::SimStart()
{
    TIOPort::SimStart();
    Fehlt = false;
    // Outputs unknown: the first step of every run sends them. Reset pins count as high, so a pin
    // held low resets its counter once.
    Alt.fill(fArt.funktion == VellemanFunktion::k55ZaehlerReset ? 0 : unbekannt);
}

// Makes the next step send the outputs even if they have not changed. Reset ports are left out
// because their Alt holds pin levels: with an unknown level, a pin that is still low would look
// like a new falling edge and clear its counter again.
void TVellemanPort::AusgabenVergessen()
{
    if (!fArt.eingang && fArt.funktion != VellemanFunktion::k55ZaehlerReset)
        Alt.fill(unbekannt);
}

void TVellemanPort::MachEsJetzt()
{
    if (!fTreiber.Offen())
        return;
    const platform::VendorLibrary& lib = fTreiber.Bibliothek();
    // Only the K8061 functions take a card address; the K8055 functions used here work on the card
    // that OpenDevice selected.
    const int32_t karte = BasisAdresse;
    auto& pins = PinListe;
    switch (fArt.funktion) {
    case VellemanFunktion::k55AIn: {
        // The call's result is not used, so a failure shows only in the values: -1 left in place
        // lies outside 0 to 255. One bad value rejects both, and the pins keep their last reading.
        int32_t a = -1, b = -1;
        lib.entry<k8055::ReadAllAnalog>(k8055ReadAllAnalog)(&a, &b);
        Fehlt = !inBereich(a, 255) || !inBereich(b, 255);
        if (!Fehlt) {
            pins[0]->setWandlerWert(uint16_t(a));
            pins[1]->setWandlerWert(uint16_t(b));
        } else {
            fTreiber.Lesefehler();
        }
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k55DIn: {
        const int32_t r = lib.entry<k8055::ReadAllDigital>(k8055ReadAllDigital)();
        Fehlt = r < 0;
        if (!Fehlt)
            SetPortWord(uint16_t(r));
        else
            fTreiber.Lesefehler();
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k55AOut: {
        // One call sends both outputs, so a change in either sends the pair. Alt takes the words
        // that were sent, not the pins read again after the pause, since circuit passes run during
        // the pause and may move them.
        const uint16_t w1 = pins[0]->getWandlerWert(), w2 = pins[1]->getWandlerWert();
        if (w1 == Alt[0] && w2 == Alt[1])
            break;
        lib.entry<k8055::OutputAllAnalog>(k8055OutputAllAnalog)(w1, w2);
        Alt[0] = w1;
        Alt[1] = w2;
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k55DOut: {
        const uint16_t w = getPortWord();
        if (w == Alt[0])
            break;
        lib.entry<k8055::WriteAllDigital>(k8055WriteAllDigital)(w);
        Alt[0] = w;
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k55Zaehler:
        // The loop only ever sets the flag, so it has to be cleared first. Each counter stands
        // alone: if counter 1 fails and counter 2 reads 7, pin 2 shows 7 and pin 1 keeps its
        // value.
        Fehlt = false;
        for (int i = 0; i < 2; ++i) {
            const int32_t r = lib.entry<k8055::ReadCounter>(k8055ReadCounter)(i + 1);
            if (r >= 0)
                pins[size_t(i)]->SetStatus(r);
            else
                Fehlt = true;
        }
        if (Fehlt)
            fTreiber.Lesefehler();
        fTreiber.pause();
        break;
    case VellemanFunktion::k55ZaehlerReset:
        // Reset once on each falling edge; a pin that stays low leaves its counter alone.
        for (int i = 0; i < 2; ++i) {
            // The threshold is the middle of the 0 to 5 range; 2.5 itself counts as high. Pin
            // levels 5, 0, 0, 5, 0 give 0, 1, 1, 0, 1 and so two resets, at the second and the
            // fifth step.
            const uint16_t tief = pins[size_t(i)]->GetStatus() < 2.5L ? 1 : 0;
            if (tief == Alt[size_t(i)])
                continue;
            if (tief)
                lib.entry<k8055::ResetCounter>(k8055ResetCounter)(i + 1);
            Alt[size_t(i)] = tief;
            fTreiber.pause();
        }
        break;
    case VellemanFunktion::k61AIn: {
        std::array<int32_t, 8> v;
        v.fill(-1);
        lib.entry<k8061::ReadAllAnalog>(k8061ReadAllAnalog)(karte, v.data());
        Fehlt = false;
        // All eight values must lie in 0 to 1023, otherwise no pin is changed, so the pins never
        // mix two readings.
        for (int32_t x : v)
            Fehlt = Fehlt || !inBereich(x, 1023);
        if (!Fehlt)
            for (size_t k = 0; k < 8; ++k)
                pins[k]->setWandlerWert(uint16_t(v[k]));
        else
            fTreiber.Lesefehler();
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k61DIn: {
        // A negative result is a failed read and must be tested before the mask, which would turn
        // -1 into 0xFF, eight inputs that are all high.
        const int32_t r = lib.entry<k8061::ReadAllDigital>(k8061ReadAllDigital)(karte);
        Fehlt = r < 0;
        if (!Fehlt)
            SetPortWord(uint16_t(r & 0xFF));
        else
            fTreiber.Lesefehler();
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k61AOut: {
        // One changed output sends all eight.
        std::array<int32_t, 8> v;
        // The loop does not stop at the first change, because the call needs all eight words and
        // Alt has to match them afterwards.
        bool geaendert = false;
        for (size_t k = 0; k < 8; ++k) {
            const uint16_t w = pins[k]->getWandlerWert();
            geaendert = geaendert || w != Alt[k];
            Alt[k] = w;
            v[k] = w;
        }
        if (geaendert)
            lib.entry<k8061::OutputAllAnalog>(k8061OutputAllAnalog)(karte, v.data());
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k61DOut: {
        // The mask keeps the word at 0xFF or below, so it can never equal the unknown mark 0xFFFF
        // and the first step of a run always sends.
        const uint16_t w = getPortWord() & 0xFF;
        if (w == Alt[0])
            break;
        lib.entry<k8061::OutputAllDigital>(k8061OutputAllDigital)(karte, w);
        Alt[0] = w;
        fTreiber.pause();
        break;
    }
    case VellemanFunktion::k61Pwm: {
        const uint16_t w = pins[0]->getWandlerWert();
        if (w == Alt[0])
            break;
        lib.entry<k8061::OutputPWM>(k8061OutputPWM)(karte, w);
        Alt[0] = w;
        fTreiber.pause();
        break;
    }
    }
}

// --- both boards -------------------------------------------------------------------------------

namespace {

// Called by the board constructors. The ports keep a reference to the driver, which also owns them
// through its port list; getPinListe comes last, when every port exists.
template <size_t N>
void portsBauen(TVellemanUsb& t, const TVellemanPort::Art (&arten)[N])
{
    for (const TVellemanPort::Art& a : arten)
        t.neuerPort(std::make_unique<TVellemanPort>(t, a));
    t.getPinListe();
}

} // namespace

// The highest address limits only the field in the dialog. The pause in milliseconds is a property
// of the board: 10 for the K8055, 2 for the K8061.
TVellemanUsb::TVellemanUsb(const char* name, int hoechsteAdresse, double pauseMs)
    : fHoechsteAdresse(hoechsteAdresse), fPause(pauseMs)
{
    Name = QString::fromLatin1(name);
}

void TVellemanUsb::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    // A missing library is said when the driver is configured, not only at the next run start;
    // the dialog opens all the same.
    if (!Bibliothek().load())
        ShowDriverRequiredMessage(Name, Bibliothek());
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddSpinProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [0..%1]").arg(fHoechsteAdresse), &BasisInt, 0,
                  fHoechsteAdresse, 50);
    BibliothekZeile.Hinzufuegen(s, Bibliothek());
}

// The dialog edits BasisInt, so the address is copied over here, and SetBasisAdresse has to follow
// the copy to bring it into range.
void TVellemanUsb::setKonfigData()
{
    TIOInterface::setKonfigData();
    BasisAdresse = BasisInt;
    BibliothekZeile.Uebernehmen(Bibliothek(), Name, SimGestartet);
    SetBasisAdresse();
}

// For example, 0x10003 becomes 3. The mask comes before the base class call, so that the base
// class works with the reduced address.
void TVellemanUsb::SetBasisAdresse()
{
    // An address from an ini file is not corrected: its low 16 bits go to the library.
    BasisAdresse &= 0xFFFF;
    TIOInterface::SetBasisAdresse();
}

void TVellemanUsb::MachEsJetzt()
{
    // A port's pause runs passes of the circuit, which reach this driver again: those skip it.
    if (!fOffen || fImSchritt)
        return;
    // Set around the port steps only. The check afterwards then sees the Fehlt flags of a
    // completed step, not those of one still in a pause.
    fImSchritt = true;
    TIOInterface::MachEsJetzt();
    fImSchritt = false;
    ZustandPruefen();
}

// Reports changes, not states: a card that stays silent for a thousand steps gives one message,
// and one more when it answers. A single failed input port is enough to count the card as silent.
void TVellemanUsb::ZustandPruefen()
{
    bool fehlt = false;
    // The cast needs every port in the list to be a TVellemanPort, which holds because portsBauen
    // adds no other kind.
    for (const auto& port : PortListe)
        fehlt = fehlt || static_cast<const TVellemanPort&>(*port).Fehlt;
    if (fehlt == fAntwortetNicht) [[likely]]
        return;
    fAntwortetNicht = fehlt;
    const QString karte = QStringLiteral("#%1").arg(BasisAdresse);
    const QString wer = Name + QLatin1Char(' ') + karte;
    if (fehlt) {
        qWarning().noquote() << AntwortLogZeile(wer, TAntwortLog::Keine);
        IOZustand(Name, karte,
                  SprachText("Die Karte mit der Adresse %1 antwortet nicht; die Eingänge behalten ihre Werte.",
                             "The board at card address %1 does not answer; the inputs keep their values.",
                             "La carte à l´adresse %1 ne répond pas ; les entrées gardent leurs valeurs.")
                      .arg(BasisAdresse));
        return;
    }
    qInfo().noquote() << AntwortLogZeile(wer, TAntwortLog::Wieder);
    // The card may have lost its outputs while it was away, so they are sent again even if the
    // circuit has not changed them.
    AusgabenVergessen();
    IOZustand(Name, karte,
              SprachText("Die Karte mit der Adresse %1 antwortet wieder.", "The board at card address %1 answers again.",
                         "La carte à l´adresse %1 répond de nouveau.")
                  .arg(BasisAdresse));
}

void TVellemanUsb::SimStop()
{
    TIOInterface::SimStop();
    fOffen = false;
}

void TVellemanUsb::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

// A missing entry reads as address 0.
void TVellemanUsb::readFromIni(platform::IniFile& f, const QString& s)
{
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
    SetBasisAdresse();
}

// Several drivers may share one library, so its file name is added only if the list does not hold
// it yet.
void TVellemanUsb::GetRequiredExtFiles(QStringList& FilesRequired)
{
    const QString name = Bibliothek().fileName();
    if (!FilesRequired.contains(name))
        FilesRequired << name;
}

// First step of every run. Both flags are cleared before loading, so a run that fails here stays
// closed and carries no silent state over from the run before.
bool TVellemanUsb::Binden()
{
    fOffen = false;
    fAntwortetNicht = false;
    if (Bibliothek().load())
        return true;
    ShowDriverRequiredMessage(Name, Bibliothek());
    return false;
}

void TVellemanUsb::NichtGefunden()
{
    IOWarnung(Name, SprachText("Die Karte mit der Adresse %1 wurde nicht gefunden.", "No board found at card address %1.",
                               "Aucune carte trouvée à l´adresse %1.")
                        .arg(BasisAdresse));
}

void TVellemanUsb::Lesefehler() { TIOInterface::AufrufFehlgeschlagen(); }

// --- K8055 -------------------------------------------------------------------------------------

TK8055::TK8055() : TVellemanUsb("Velleman K8055", 3, 10) { portsBauen(*this, k8055Ports); }

// Opening comes before the base class start, but fOffen is set last, after a negative result has
// been ruled out. A card that was not found leaves the driver started but idle.
void TK8055::SimStart()
{
    if (!Binden())
        return; // inactive for the run: the steps do nothing, the pins keep their values
    const int32_t r = K8055Bibliothek().entry<k8055::OpenDevice>(k8055OpenDevice)(BasisAdresse);
    SetBasisAdresse();
    TVellemanUsb::SimStart();
    if (r < 0) {
        NichtGefunden();
        return;
    }
    fOffen = true;
}

void TK8055::SimStop()
{
    // The base class stop clears fOffen, so it is saved first. Without it a driver that never
    // opened its card would call CloseDevice.
    const bool warOffen = fOffen;
    TVellemanUsb::SimStop();
    if (warOffen && K8055Bibliothek().isLoaded())
        K8055Bibliothek().entry<k8055::CloseDevice>(k8055CloseDevice)();
}

// --- K8061 -------------------------------------------------------------------------------------

TK8061::TK8061() : TVellemanUsb("Velleman K8061", 7, 2) { portsBauen(*this, k8061Ports); }

void TK8061::SimStart()
{
    if (!Binden())
        return;
    // The library opens the cards one by one, up to eight.
    auto open = K8061Bibliothek().entry<k8061::OpenDevice>(k8061OpenDevice);
    bool gefunden = false;
    // The call stands left of the || so that it runs in all eight rounds. The other way round, the
    // loop would stop opening cards after the first match.
    for (int i = 0; i < 8; ++i)
        gefunden = open() == BasisAdresse || gefunden;
    SetBasisAdresse();
    TVellemanUsb::SimStart();
    if (!gefunden) {
        NichtGefunden();
        return;
    }
    fOffen = true;
}

// Closes the cards even if the wanted address was not among them, because SimStart opened every
// card it could. If the library is already unloaded, there is nothing left to close.
void TK8061::SimStop()
{
    TVellemanUsb::SimStop();
    if (!K8061Bibliothek().isLoaded())
        return;
    K8061Bibliothek().entry<k8061::CloseDevices>(k8061CloseDevices)();
    UnloadK8061Library();
}
