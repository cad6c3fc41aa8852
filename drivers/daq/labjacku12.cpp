/*
 * Runs a LabJack U12 as simulation ports over two library calls: AOUpdate exchanges outputs,
 * directions, line states and the counter in one go, AISample reads four analog channels at a
 * time. SimStart binds the library and fixes the differential gains; after that MachEsJetzt, at
 * most once per 100 ms, runs digitalAustausch and then analogLesen. LEDStatus links the two, as
 * the digital pass sets it and sample sends it. A failing call goes through Bibliotheksfehler and
 * leaves the input pins it would have filled untouched.
 */
#include "drivers/daq/labjacku12.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/hardwaredienste.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <algorithm>

namespace {

// Indexed by TU12Eintrag, so the names must stand in the enum's order.
const char* const u12Namen[u12EintragAnzahl] = {"AISample", "AOUpdate"};

constexpr long double u12Schwelle = 2.5L;

TLabJack_U12Port& u12Port(TLabJack_U12& t, const char* klasse, const QString& name, TKanalArt art)
{
    auto* p = t.neuerPort(std::make_unique<TLabJack_U12Port>(QString::fromLatin1(klasse)));
    p->Name = name;
    p->KanalArt = art;
    p->Leitungen = art == TKanalArt::Digital; // only the lines' input pins are digital
    return *p;
}

// n pins name + i / kurz + i, 0 .. 5 V; a digital pin reads high while it is not wired.
void u12Pins(TIOPort& port, int n, const QString& name, const QString& kurz, TPinDirection d, bool digital)
{
    for (int i = 0; i < n; ++i) {
        TPin* p = port.neuerPin(name + QString::number(i), kurz + QString::number(i), 0, 5.0L, false);
        p->Direction = d;
        if (digital)
            p->PinType = ptDigital;
    }
}

// Bit i set for every pin i above 2.5 V.
int32_t u12Maske(const TIOPort& port)
{
    // Pins 0 and 3 high give 1 + 8 = 9.
    int32_t m = 0;
    for (size_t i = 0; i < port.PinListe.size(); ++i)
        if (port.PinListe[i]->getBoolStatus())
            m |= int32_t(1u << i);
    return m;
}

// Inverse of u12Maske: a mask of 9 sets pins 0 and 3 high and the others low.
void u12Bits(TIOPort& port, int32_t maske, int64_t zeit)
{
    for (size_t i = 0; i < port.PinListe.size(); ++i) {
        port.PinListe[i]->setBoolStatus((maske >> i) & 1);
        port.PinListe[i]->TimeCount = zeit;
    }
}

} // namespace

platform::VendorLibrary& LabJackU12Bibliothek()
{
    static platform::VendorLibrary lib(LabJackU12LibName, u12Namen);
    return lib;
}

// The position in the list is the gain code kept in Options[2], so the order has to match
// Bereiche: index 4 is 2.5 V in both.
const QStringList& TLabJack_U12::VoltStrings()
{
    static const QStringList items = {
        QStringLiteral("+/- 20 V"), QStringLiteral("+/- 10 V"),   QStringLiteral("+/- 5 V"), QStringLiteral("+/- 4 V"),
        QStringLiteral("+/- 2,5 V"), QStringLiteral("+/- 2 V"), QStringLiteral("+/- 1,25 V"), QStringLiteral("+/- 1 V"),
    };
    return items;
}

TLabJack_U12::TLabJack_U12()
{
    LabJackU12Bibliothek().load(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("LabJack U12");
    SetHelpContext(18820);
    const QString ain = SprachText("Analog IN", "Analogue IN", "Analogique IN");
    // The ports must be created in the order of the enum AIn .. Counter, because port(i) is a
    // plain index into PortListe. A port inserted in between would shift those behind it.
    auto& a = u12Port(*this, "TLabJack_U12_AInPort", ain, TKanalArt::Analog);
    a.setIstEingang(true);
    // Even channels are adjustable, as the settings of a differential pair sit on its first pin.
    // Gain code 1 is +/- 10 V and so agrees with the limits given here.
    for (int i = 0; i < 8; ++i)
        a.neuerPin(ain + QString::number(i), QStringLiteral("AI%1").arg(i), -10.0L, 10.0L, i % 2 == 0)->Options[2] = 1;
    const QString aout = SprachText("Analog OUT", "Analogue OUT", "Analogique OUT");
    u12Pins(u12Port(*this, "TLabJack_U12_AOutPort", aout, TKanalArt::Analog), 2, aout, QStringLiteral("AO"), pdOutput,
            false);
    u12Pins(u12Port(*this, "TLabJack_U12_IO_IN0bis3", QStringLiteral("Digital IN IO0..IO3"), TKanalArt::Digital), 4,
            QStringLiteral("Digital IN IO"), QStringLiteral("IO"), pdInput, false);
    u12Pins(u12Port(*this, "TLabJack_U12_IO_OUT0bis3", QStringLiteral("Digital OUT IO0..IO3"), TKanalArt::Kein), 4,
            QStringLiteral("Digital OUT IO"), QStringLiteral("IO"), pdOutput, false);
    // Direction pins are digital so that an unwired one reads high, which makes its line an input:
    // a line drives nothing until the circuit pulls its direction pin low.
    u12Pins(u12Port(*this, "TLabJack_U12_DIR0bis3",
                    SprachText("Richtung DIO0..DIO3 (Low=Ausgang)", "Direction DIO0..DIO3 (Low=Output)",
                               "Direction DIO0..DIO3 (Low=Output)"), TKanalArt::Kein),
            4, SprachText("Richtung IO", "Direction IO", "Direction IO"), QStringLiteral("DIO"), pdOutput, true);
    u12Pins(u12Port(*this, "TLabJack_U12_DIN0bis15", QStringLiteral("Digital IN D0..D15"), TKanalArt::Digital), 16,
            QStringLiteral("Digital IN D"), QStringLiteral("DI"), pdInput, false);
    u12Pins(u12Port(*this, "TLabJack_U12_DOUT0bis15", QStringLiteral("Digital OUT D0..D15"), TKanalArt::Kein), 16,
            QStringLiteral("Digital OUT D"), QStringLiteral("DO"), pdOutput, false);
    u12Pins(u12Port(*this, "TLabJack_U12_DIR0bis15",
                    SprachText("Richtung DD0..DD15 (Low=Ausgang)", "Direction DD0..DD15 (Low=Output)",
                               "Direction DD0..DD15 (Low=Output)"), TKanalArt::Kein),
            16, SprachText("Richtung D", "Direction D", "Direction D"), QStringLiteral("DD"), pdOutput, true);
    auto& c = u12Port(*this, "TLabJack_U12_Control", SprachText("Steuerung", "Control", "Commande"), TKanalArt::Kein);
    // digitalAustausch picks these pins by position, 0 for the reset and 1 for the LED. Being
    // digital, an unwired LED pin reads high and the LED is on.
    for (const char* n : {"Reset counter", "LED"}) {
        TPin* p = c.neuerPin(QString::fromLatin1(n), QString::fromLatin1(n[0] == 'R' ? "/RES" : "LED"), 0, 5.0L, false);
        p->Direction = pdOutput;
        p->PinType = ptDigital;
    }
    auto& z = u12Port(*this, "TLabJack_U12_Counter", SprachText("Zähler", "Counter", "Compteur"), TKanalArt::Zaehler);
    z.setIstEingang(true);
    z.neuerPin(SprachText("Zählerstand", "Count", "Compteur"), QStringLiteral("CNT"), 0, 0, false);
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

// Flag and counter change on each failure; the message goes out only when the simulation has
// started and AusfallNeu agrees.
void TLabJack_U12::Bibliotheksfehler(int32_t code, const char* eintrag)
{
    TIOInterface::AufrufFehlgeschlagen();
    LibFehler = true;
    ++LibFehlerAnzahl;
    if (!SimGestartet || !AusfallNeu())
        return;
    Ausfall(QStringLiteral("#%1").arg(BasisAdresse), SprachText("Die U12-Bibliothek meldet bei %1 für die Local ID %2 den Fehler %3. Die Eingänge "
                               "behalten ihre Werte.",
                               "The U12 library reports error %3 in %1 for local ID %2. The inputs keep their values.",
                               "La bibliothèque U12 signale l'erreur %3 dans %1 pour l'ID local %2. Les entrées "
                               "gardent leurs valeurs.")
                        .arg(QString::fromLatin1(eintrag))
                        .arg(BasisAdresse)
                        .arg(code));
}

// Clears the error state and the pacing before the library is tried. A failed load is reported
// here and leaves fAktiv false, so MachEsJetzt does nothing until the next start.
void TLabJack_U12::SimStart()
{
    SetBasisAdresse();
    StartZeit = platform::passTickCount64();
    LibFehler = false;
    LibFehlerAnzahl = 0;
    fAustauschTakt.start();
    fAnalogTakt.start();
    TIOInterface::SimStart();
    fAktiv = LabJackU12Bibliothek().load();
    if (!fAktiv)
        ShowDriverRequiredMessage(Name, LabJackU12Bibliothek());
    // Pair k takes its gain from pin 2k, pair 3 from AI6. The clamp keeps a stored value outside
    // 0..7 away from the library. As the gains are copied here, a range changed during a run takes
    // effect at the next start.
    auto& ai = port(AIn).PinListe;
    for (size_t k = 0; k < 4; ++k)
        DIFF_Gains[k] = std::clamp(ai[2 * k]->Options[2], 0, 7);
}

// Reads four channels in one call. v may be used only when the result is true; on failure the
// error is already recorded and the caller leaves its pins alone.
bool TLabJack_U12::sample(const std::array<int32_t, 4>& kanaele, const std::array<int32_t, 4>& gains,
                          std::array<float, 4>& v)
{
    // The library takes the ID by pointer, so it gets a copy and BasisAdresse stays as configured.
    int32_t idnum = BasisAdresse;
    int32_t stateIO = 0;
    int32_t overVoltage = 0;
    v = {};
    // updateIO is 0, so a sample does not set the IO lines; digitalAustausch does that. The LED
    // state does travel with the samples.
    const int32_t f = LabJackU12Bibliothek().entry<u12::AISample>(u12AISample)(
        &idnum, 0, &stateIO, 0, LEDStatus, 4, kanaele.data(), gains.data(), 0, &overVoltage, v.data());
    if (f == u12::NoError) {
        AufrufGelungen();
        return true;
    }
    Bibliotheksfehler(f, "AISample");
    return false;
}

// Lets an exchange through when more than AbstandMs have passed since the last one began: at 100
// ms it still waits, at 101 it runs. The stamp is taken before the calls, so their duration does
// not lengthen the interval.
void TLabJack_U12::MachEsJetzt()
{
    const uint64_t jetzt = platform::passTickCount64();
    if (!fAktiv || jetzt - StartZeit <= AbstandMs)
        return;
    StartZeit = jetzt;
    austausch();
}

void TLabJack_U12::austausch()
{
    // Declared in the condition, f lives until the call below has ended, so the success or failure
    // reported inside falls within its lifetime.
    if (const TFunktion f{fAustauschTakt})
        digitalAustausch();
    if (const TFunktion f{fAnalogTakt})
        analogLesen();
}

void TLabJack_U12::digitalAustausch()
{
    // The reset is active low; a pin that is not wired resets nothing.
    const TPin& res = *port(Control).PinListe[0];
    // A wired pin at 4 V gives 0, at 1 V it gives 1. While it stays low, the counter is reset
    // again with each exchange.
    ResetCounter = (!res.angeschlossen || res.GetStatus() >= u12Schwelle) ? 0 : 1;
    LEDStatus = port(Control).PinListe[1]->getBoolStatus() ? 1 : 0;
    // A high direction pin (or one not wired) makes its line an input.
    TriIO = 0xF & ~u12Maske(port(DirIO));
    // A set bit means output. With D0 and D1 high and the other direction pins low, the mask is
    // 0x0003 and TriD becomes 0xFFFC.
    TriD = 0xFFFF & ~u12Maske(port(DirD));
    OutIO = u12Maske(port(IOOut));
    OutD = u12Maske(port(DOut));

    std::array<float, 2> ao{};
    for (size_t k = 0; k < 2; ++k) {
        const TPin& p = *port(AOut).PinListe[k];
        ao[k] = float(std::clamp(p.GetStatus(), p.LowValue, p.HighValue));
    }
    int32_t idnum = BasisAdresse;
    // These two go both ways, wanted levels in and line levels out; the copies keep OutD and OutIO
    // as the record of what was sent.
    int32_t stateD = OutD;
    int32_t stateIO = OutIO;
    uint32_t count = CounterCount;
    const int32_t f = LabJackU12Bibliothek().entry<u12::AOUpdate>(u12AOUpdate)(
        &idnum, 0, TriD, TriIO, &stateD, &stateIO, 1, ResetCounter, &count, ao[0], ao[1]);
    if (f == u12::NoError) {
        AufrufGelungen();
        InD = stateD & 0xFFFF;
        InIO = stateIO & 0xF;
        CounterCount = count;
        const int64_t zeit = platform::passCounter();
        TPin& cnt = *port(Counter).PinListe[0];
        cnt.SetStatus(CounterCount);
        cnt.TimeCount = zeit;
        u12Bits(port(IOIn), InIO, zeit);
        u12Bits(port(DIn), InD, zeit);
    } else {
        Bibliotheksfehler(f, "AOUpdate");
    }
}

// Samples the eight channels single-ended, then the four pairs. The order matters: the pair value
// must come last to replace the single-ended readings of a differential pair.
void TLabJack_U12::analogLesen()
{
    auto& ai = port(AIn).PinListe;
    std::array<float, 4> v{};
    const std::array<int32_t, 4> ohneGain{};
    for (size_t s = 0; s < 2; ++s) {
        const int64_t zeit = platform::passCounter();
        if (!sample(s == 0 ? SE_Channels0To3 : SE_Channels4To7, ohneGain, v))
            continue;
        for (size_t k = 0; k < 4; ++k) {
            ai[4 * s + k]->SetStatus(v[k]);
            ai[4 * s + k]->TimeCount = zeit;
        }
    }
    const int64_t zeit = platform::passCounter();
    if (!sample(DIFF_Channels, DIFF_Gains, v))
        return;
    for (size_t k = 0; k < 4; ++k) {
        // The even pin's mode decides for the pair and is read on each pass, unlike the gain. Pair
        // 1 writes v[1] to pins 2 and 3.
        if (ai[2 * k]->InputMode != imDifferential)
            continue;
        for (size_t i = 2 * k; i < 2 * k + 2; ++i) {
            ai[i]->SetStatus(v[k]);
            ai[i]->TimeCount = zeit;
        }
    }
}

int TLabJack_U12::DoKonfigDlg()
{
    // The dialog opens without the library too: its row is where the path is set.
    if (!LabJackU12Bibliothek().load())
        ShowDriverRequiredMessage(Name, LabJackU12Bibliothek());
    return TIOInterface::DoKonfigDlg();
}

void TLabJack_U12::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    BasisStr = QString::number(BasisAdresse);
    TPropSheet& s = dlg->PropScrollBox();
    s.AddEditProp(QStringLiteral("Local ID (LJControlPanel)"), &BasisStr, 4, 50);
    BibliothekZeile.Hinzufuegen(s, LabJackU12Bibliothek());
    dlg->OnPinConfigClick = [this](TPin* pin) { PinConfigClick(pin); };
}

// The ID is read as a decimal number from 0 up. Empty text, letters or -1 keep the old ID and
// raise a warning.
void TLabJack_U12::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(LabJackU12Bibliothek(), Name, Simulieren);
    bool ok = false;
    const int wert = BasisStr.trimmed().toInt(&ok);
    if (ok && wert >= 0)
        BasisAdresse = wert;
    else
        IOWarnung(Name, SprachText("\"%1\" ist keine gültige Local ID; die bisherige (%2) bleibt.",
                                   "\"%1\" is not a valid local ID; the previous one (%2) stays.",
                                   "\"%1\" n'est pas un ID local valide ; l'ancien (%2) reste.")
                            .arg(BasisStr)
                            .arg(BasisAdresse));
    SetBasisAdresse();
    getPinListe();
}

// Sets mode and range of a pair through its even pin; other pins are not adjustable and return at
// once. The combos write into local variables, which must outlive the modal dialog and do, as
// ShowModal returns before they go.
void TLabJack_U12::PinConfigClick(TPin* pin)
{
    if (!pin || !pin->Einstellbar)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    int32_t modus = pin->InputMode == imDifferential ? 1 : 0;
    int32_t bereich = std::clamp(pin->Options[2], 0, 7);
    TPropSheet& s = dlg.PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Modus")), &modus,
                   {QStringLiteral("Single ended"), QStringLiteral("Differential")}, 150);
    s.AddComboProp(Translate(QStringLiteral("Bereich")), &bereich, VoltStrings(), 150);
    if (dlg.ShowModal() != 1)
        return;
    pin->InputMode = modus == 1 ? imDifferential : imSingleEnded;
    bereich = std::clamp(bereich, 0, 7);
    pin->Options[2] = bereich;
    // The range code also sets the pin limits: code 4 gives -2.5 to 2.5 V.
    pin->HighValue = Bereiche[size_t(bereich)];
    pin->LowValue = -pin->HighValue;
}

// Lower limits and adjustability are derived again after loading, whatever the stream held, so
// they cannot disagree with the upper limit and the pair layout.
void TLabJack_U12::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    auto& ai = port(AIn).PinListe;
    for (size_t i = 0; i < ai.size(); ++i) {
        ai[i]->LowValue = -ai[i]->HighValue;
        ai[i]->Einstellbar = i % 2 == 0;
    }
    SetBasisAdresse();
    getPinListe();
}

void TLabJack_U12::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

// The ID is stored in hexadecimal, 31 as 001F. Text that does not parse gives ID 0, and bits above
// the lower 16 are dropped.
void TLabJack_U12::readFromIni(platform::IniFile& f, const QString& s)
{
    bool ok = false;
    const qulonglong wert =
        f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")).trimmed().toULongLong(&ok, 16);
    BasisAdresse = ok ? int32_t(wert & 0xFFFF) : 0;
    SetBasisAdresse();
}
