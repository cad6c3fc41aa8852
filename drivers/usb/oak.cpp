/*
 * Drives a family of USB HID sensor and I/O modules from one table. The product number picks a
 * row, and THID_OAK builds its ports from that row: measuring channels, relays or three digital
 * I/O ports. In each simulation step the measuring ports read and scale incoming reports and the
 * relay port writes its outputs, both by themselves. The digital I/O ports share one report in
 * each direction, so the interface handles all three together in dioSchritt. Settings such as the
 * LED, pin directions and output modes go out as feature reports through FeatureSetzen.
 */
#include "drivers/usb/oak.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "hardware/iopin.h"
#include "platform/clock.h"

#include <array>
#include <cstring>
#include <utility>

// How a row's reports are read and which ports it gets: Woerter are 16-bit words with scaling,
// Bits one byte with a bit per pin, Relais an output-only port, DIO three ports of eight pins,
// Keine no port at all.
enum class TOakArt_ : uint8_t { Keine, Woerter, Bits, Relais, DIO };

// Scaling example: a humidity word of 4567 with Mal 1 and Durch 10000 gives 0.4567, a pressure
// word of 10132 with Mal 10 and Durch 1 gives 101320.
struct TOakPin {
    const char* Name;
    const char* Kurz;
    long double Hoch; // range top
    int Mal, Durch;   // the value is the word times Mal divided by Durch
    // Not used by Bits rows, whose channels are made digital whatever stands here.
    TKanalArt Kanal = TKanalArt::Analog;
};

struct TOakZeile {
    uint16_t PID;
    const char* Name;
    TOakArt_ Art;
    uint32_t IntervallMs; // 0: every step
    bool Vorzeichen;      // the words are signed
    // At most 8, the size of Pins. It also sets the shortest report that is accepted, so it must
    // match the number of words the module sends.
    int PinAnz;
    std::array<TOakPin, 8> Pins;
};

namespace {

constexpr int kOakLesen = 32;
constexpr int kOakFeature = 33;
constexpr int kOakOptionModus = 5;
// Reports a step takes at most when several have arrived: the newest counts.
constexpr int kOakBerichteJeSchritt = 16;
// A sensor silent for this many intervals (at least 2 s) shows so in the resource view.
constexpr uint64_t kOakStillMs = 2000;

// n and k must be string literals, because the channel number is joined on by literal
// concatenation: "Voltage" becomes "Voltage 0" to "Voltage 7".
#define OAK_ACHT(n, k, h, m, d)                                                                               \
    {{{n " 0", k "0", h, m, d}, {n " 1", k "1", h, m, d}, {n " 2", k "2", h, m, d}, {n " 3", k "3", h, m, d},         \
      {n " 4", k "4", h, m, d}, {n " 5", k "5", h, m, d}, {n " 6", k "6", h, m, d}, {n " 7", k "7", h, m, d}}}

// The first row must stay first: oakZeile returns it for any unknown product number. The \r in the
// names is a line break, which getResources flattens with simplified().
const TOakZeile oakTabelle[] = {
    {0, "Toradex Oak", TOakArt_::Keine, 0, false, 0, {}},
    {1, "Oak\rHumidity", TOakArt_::Woerter, 1000, false, 2,
     {{{"Humidity", "RH", 1.0L, 1, 10000}, {"Temperature [K]", "T", 5.0L, 1, 100}}}},
    {2, "Oak\rPressure", TOakArt_::Woerter, 1000, false, 2,
     {{{"Pressure [Pa]", "P", 5.0L, 10, 1}, {"Temperature [K]", "T", 5.0L, 1, 10}}}},
    {3, "Oak\rLux", TOakArt_::Woerter, 1000, false, 1, {{{"Lux", "Lux", 1.0L, 1, 1}}}},
    {4, "Oak\rInclination", TOakArt_::Woerter, 100, false, 3,
     {{{"Accelleration [m/s²]", "ACC", 1.0L, 1, 1000}, {"Zenith [rad]", "ZEN", 1.0L, 1, 10000}, {"Azimuth [rad]", "AZI", 1.0L, 1, 10000}}}},
    {5, "Oak\rDistance", TOakArt_::Woerter, 500, false, 1, {{{"Distance [m]", "D", 1.0L, 1, 10000}}}},
    {6, "Oak\rMotion", TOakArt_::Woerter, 500, false, 1, {{{"Motion", "M", 1.0L, 1, 1, TKanalArt::Digital}}}},
    {9, "Oak\r4-20mA", TOakArt_::Woerter, 500, false, 1, {{{"Current [mA]", "mA", 1.0L, 1, 1000}}}},
    {10, "Oak\rInclination", TOakArt_::Woerter, 100, false, 3,
     {{{"Accelleration [m/s²]", "ACC", 1.0L, 1, 1000}, {"Zenith [rad]", "ZEN", 1.0L, 1, 10000}, {"Azimuth [rad]", "AZI", 1.0L, 1, 10000}}}},
    {11, "Oak\rRotation Enc", TOakArt_::Woerter, 500, false, 3,
     {{{"Angle [rad]", "RAD", 1.0L, 1, 10000}, {"Magnitude", "MAG", 1.0L, 1, 1}, {"Status", "STA", 5.0L, 1, 1, TKanalArt::Kein}}}},
    {13, "Oak\r4 Rel", TOakArt_::Relais, 0, false, 0, {}},
    {14, "Oak\r+/-10V ADC", TOakArt_::Woerter, 0, true, 8, OAK_ACHT("Voltage", "CH", 1.0L, 1, 1000)},
    {15, "Oak\r8 Opto In", TOakArt_::Bits, 0, false, 8, OAK_ACHT("Opto IN", "CH", 5.0L, 1, 1)},
    {16, "Oak\rDigital IO", TOakArt_::DIO, 0, false, 0, {}},
    {0x100A, "Oak\rAcceleration", TOakArt_::Woerter, 100, true, 3,
     {{{"Acceleration X [m/s²]", "AX", 1.0L, 1, 1000}, {"Acceleration Y [m/s²]", "AY", 1.0L, 1, 1000},
       {"Acceleration Z [m/s²]", "AZ", 1.0L, 1, 1000}}}},
};

#undef OAK_ACHT

// Returns a reference into the static table, so callers may keep its address for the whole run. A
// number without a row, such as 7, gives the Keine row and thus an interface without ports.
const TOakZeile& oakZeile(uint16_t pid)
{
    for (const TOakZeile& z : oakTabelle)
        if (z.PID == pid)
            return z;
    return oakTabelle[0];
}

// Low byte first. The bytes FF FF give 65535 unsigned and -1 signed; the step through int16_t does
// the sign extension.
int oakWort(const uint8_t* r, int k, bool vorzeichen)
{
    const uint16_t u = uint16_t(r[k] | r[k + 1] << 8);
    return vorzeichen ? int(int16_t(u)) : int(u);
}

} // namespace

// ---------------------------------------------------------------------------------------------

THID_OAK_Port::THID_OAK_Port(const TOakZeile& zeile)
    : fZeile(zeile)
{
    loeschePinListe();
    Name = Translate(QStringLiteral("Kanäle"));
    for (int i = 0; i < zeile.PinAnz; ++i) {
        const TOakPin& p = zeile.Pins[size_t(i)];
        neuerPin(QString::fromUtf8(p.Name), QString::fromUtf8(p.Kurz), 0, p.Hoch, false);
        KanalFolge.push_back({1, zeile.Art == TOakArt_::Bits ? TKanalArt::Digital : p.Kanal});
    }
    setIstEingang(true);
}

// A LetzterBericht of 0 stands for "no report yet in this run", which getResources relies on.
void THID_OAK_Port::SimStart()
{
    THIDPort::SimStart();
    LetzterBericht = 0;
    Verworfen = 0;
}

void THID_OAK_Port::MachEsJetzt()
{
    if (!fHUSB)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    // If the clock lies before the last reading, the unsigned difference below would wrap to a
    // huge number. Restarting from now makes the port wait one full interval instead.
    if (jetzt < TAlt)
        TAlt = jetzt;
    if (fZeile.IntervallMs > 0 && jetzt - TAlt < fZeile.IntervallMs)
        return;
    // Set before reading, so the interval starts again even when no report turns up.
    TAlt = jetzt;
    // What has arrived, without waiting: a silent module never holds up the pass.
    uint8_t r[kOakLesen + 1];
    uint8_t neu[kOakLesen + 1];
    int n = 0;
    // Data begins at byte 3: one byte of bits, or two bytes per word. Eight voltage channels
    // therefore need 3 + 16 = 19 bytes. A shorter report is dropped and counted, since decoding it
    // would pick up bytes it did not bring.
    const int noetig = fZeile.Art == TOakArt_::Bits ? 4 : 3 + 2 * fZeile.PinAnz;
    for (int i = 0; i < kOakBerichteJeSchritt; ++i) {
        const int m = fHUSB->Lesen(r, kOakLesen, 0);
        if (m <= 0)
            break;
        if (m < noetig) {
            ++Verworfen;
            continue;
        }
        // Kept apart from the read buffer, so that a short report arriving later cannot overwrite
        // the last good one.
        std::memcpy(neu, r, size_t(m));
        n = m;
    }
    if (n == 0)
        return; // nothing new: the values stay, the optical inputs too
    if (fZeile.Art == TOakArt_::Bits) {
        for (int i = 0; i < fZeile.PinAnz; ++i)
            PinListe[size_t(i)]->setBoolStatus((neu[3] >> i) & 1);
    } else {
        for (int i = 0; i < fZeile.PinAnz; ++i)
        {
            const TOakPin& p = fZeile.Pins[size_t(i)];
            // The conversion to long double comes before the division, otherwise the fraction
            // would be lost.
            PinListe[size_t(i)]->SetStatus((long double)(oakWort(neu, 3 + 2 * i, fZeile.Vorzeichen)) * p.Mal / p.Durch);
        }
    }
    LetzterBericht = jetzt;
}

TOAK_RelaisPort::TOAK_RelaisPort()
{
    loeschePinListe();
    Name = Translate(QStringLiteral("Kanäle"));
    KanalArt = TKanalArt::Relais;
    for (int i = 0; i < 4; ++i)
        neuerPin(Translate(QStringLiteral("Relais")) + QStringLiteral(" %1").arg(i), QStringLiteral("RL%1").arg(i), 0, 5.0L, false);
    setIstEingang(false);
}

void TOAK_RelaisPort::SimStart()
{
    THIDPort::SimStart();
    fAuffrischung.start();
}

void TOAK_RelaisPort::MachEsJetzt()
{
    if (!fHUSB)
        return;
    uint8_t bericht[5] = {0};
    // The single | is deliberate in effect: both sides are evaluated, so the refresh timer is also
    // polled while a full send is pending. With || it would be skipped.
    bool geaendert = std::exchange(AllesSenden, false) | fAuffrischung.faellig();
    for (size_t i = 0; i < 4; ++i) {
        TPin& p = *PinListe[i];
        const bool an = p.getBoolStatus();
        if (an != p.AltBoolStatus) {
            p.AltBoolStatus = an;
            geaendert = true;
        }
        // The report carries all four levels, not just the changed one; byte 0 stays 0. Relays 0
        // and 2 on gives 0, 1, 0, 1, 0.
        bericht[i + 1] = an ? 1 : 0;
    }
    if (geaendert)
        fHUSB->Schreiben(bericht, int(sizeof bericht));
}

TOAK_DIOPort::TOAK_DIOPort()
{
    loeschePinListe();
    Name = Translate(QStringLiteral("Kanäle"));
    KanalArt = TKanalArt::Digital;
}

// Builds the pins anew with their default directions: A has inputs 0 to 3 and outputs 4 to 7, B
// only inputs, C only outputs. The letter must be A, B or C, because the feature numbers are
// computed from it.
void TOAK_DIOPort::SetPortChar(QChar c)
{
    PortChar = c;
    Name = QStringLiteral("Port ") + c;
    loeschePinListe();
    for (int i = 0; i < 8; ++i) {
        const bool aus = c == QLatin1Char('C') || (c == QLatin1Char('A') && i >= 4);
        TPin* p = neuerDigitalPin(c + QString::number(i), c + QString::number(i), aus ? pdOutput : pdInput);
        p->Einstellbar = true;
        p->HighValue = 5.0L;
    }
    fIstEingang = false;
}

void TOAK_DIOPort::ZustandSenden()
{
    SetPinDirections();
    SetPinOutputModes();
}

// One bit per pin, 1 for output. Ports A, B and C use feature numbers 2, 3 and 4, so port A with
// its default directions sends F0 under number 2.
void TOAK_DIOPort::SetPinDirections()
{
    uint8_t bits = 0;
    for (size_t i = 0; i < PinListe.size() && i < 8; ++i)
        if (PinListe[i]->Direction == pdOutput)
            bits |= uint8_t(1u << i);
    THID_OAK::FeatureSetzen(fHUSB, uint8_t(2 + (PortChar.unicode() - 'A')), bits);
}

// One bit per pin, 1 for open drain, under feature numbers 5 to 7 for A to C. The bit follows the
// option alone, even when the pin is an input.
void TOAK_DIOPort::SetPinOutputModes()
{
    uint8_t bits = 0;
    for (size_t i = 0; i < PinListe.size() && i < 8; ++i)
        if (PinListe[i]->Options[kOakOptionModus] == 1)
            bits |= uint8_t(1u << i);
    THID_OAK::FeatureSetzen(fHUSB, uint8_t(5 + (PortChar.unicode() - 'A')), bits);
}

// ---------------------------------------------------------------------------------------------

THID_OAK::THID_OAK(uint16_t Produkt)
    : ThePID(Produkt), fZeile(&oakZeile(Produkt))
{
    Veraltet = true;
    Name = QString::fromUtf8(fZeile->Name);
    FillInList(DeviceList, TheVID, ThePID);
    switch (fZeile->Art) {
    case TOakArt_::Woerter:
    case TOakArt_::Bits:
        neuerPort(std::make_unique<THID_OAK_Port>(*fZeile));
        break;
    case TOakArt_::Relais:
        neuerPort(std::make_unique<TOAK_RelaisPort>());
        SetHelpContext(37000);
        break;
    case TOakArt_::DIO:
        for (const char c : {'A', 'B', 'C'})
            neuerPort(std::make_unique<TOAK_DIOPort>())->SetPortChar(QLatin1Char(c));
        break;
    case TOakArt_::Keine:
        break;
    }
    // The acceleration row shares its devices with the inclination sensor.
    ThePID &= 0x0FFF;
    WantedDevice.VendorID = TheVID;
    WantedDevice.ProductID = ThePID;
    OutputAnz = 0;
    getPinListe();
    SetBasisAdresse();
}

// Does nothing without an open device, so callers need not check the handle. The result of the
// transfer is not passed on.
void THID_OAK::FeatureSetzen(THIDHandle h, uint8_t Nummer, uint8_t Wert)
{
    if (!h)
        return;
    // Set, volatile memory, one parameter byte; the bytes after it carry nothing and stay 0.
    uint8_t bericht[kOakFeature] = {0, 0, 0, 1, Nummer, 0, Wert};
    h->FeatureSenden(bericht, kOakFeature);
}

void THID_OAK::setLEDBlink(uint8_t Modus) { FeatureSetzen(HUSB(), 1, Modus); }

void THID_OAK::MachEsJetzt()
{
    if (fZeile->Art == TOakArt_::DIO) {
        THIDInterface::MachEsJetzt(); // looks for a gone device; the DIO ports have no step
        dioSchritt();
        return;
    }
    THIDInterface::MachEsJetzt();
}

// Takes the newest complete report, sets the input pins from it and sends the output levels if one
// has changed. All three ports are done in one pass because a single report holds them all.
void THID_OAK::dioSchritt()
{
    THIDHandle h = HUSB();
    if (!h || isSleeping)
        return;
    uint8_t r[kOakLesen + 1];
    int n = 0;
    for (int i = 0; i < kOakBerichteJeSchritt; ++i) {
        uint8_t b[kOakLesen + 1];
        const int m = h->Lesen(b, kOakLesen, 0);
        if (m <= 0)
            break;
        // Three leading bytes plus one byte for each port.
        if (m < 6)
            continue;
        std::memcpy(r, b, size_t(m));
        n = m;
    }
    // Without a report the outputs are not looked at either. AltBoolStatus and fDIOAllesSenden
    // keep their state, so a level that still differs, or a pending full send, goes out with the
    // next report.
    if (n == 0)
        return;
    uint8_t aus[3] = {};
    bool geaendert = std::exchange(fDIOAllesSenden, false);
    for (size_t p = 0; p < 3 && p < PortListe.size(); ++p) {
        for (size_t i = 0; i < 8 && i < PortListe[p]->PinListe.size(); ++i) {
            TPin& pin = *PortListe[p]->PinListe[i];
            if (pin.Direction == pdInput) {
                // Byte 3 is port A, 4 is B, 5 is C. A value of 05 in byte 4 sets B0 and B2 and
                // clears the other inputs of B.
                pin.setBoolStatus((r[3 + p] >> i) & 1);
                continue;
            }
            const bool pegel = pin.getBoolStatus();
            if (pegel)
                aus[p] |= uint8_t(1u << i);
            if (pegel != pin.AltBoolStatus) {
                pin.AltBoolStatus = pegel;
                geaendert = true;
            }
        }
    }
    if (geaendert) {
        // Port levels sit in bytes 1, 3 and 5. Bits of input pins are 0, since only outputs were
        // gathered.
        const uint8_t bericht[7] = {0, aus[0], 0, aus[1], 0, aus[2], 0};
        h->Schreiben(bericht, int(sizeof bericht));
    }
}

void THID_OAK::SimStart()
{
    THIDInterface::SimStart();
    anfangen();
}

void THID_OAK::anfangen()
{
    // Reports still queued from before the start are thrown away, so the first step does not show
    // old readings.
    if (THIDHandle h = HUSB())
        h->EingangLeeren();
    setLEDBlink(1);
    // The module may have kept other levels since the last run (or been plugged in anew): every
    // output goes out in the first step, whatever the levels were when the run started.
    fDIOAllesSenden = true;
}

void THID_OAK::SimStop()
{
    // Comes before the base class ends the run, as FeatureSetzen has no effect once the handle is
    // gone.
    setLEDBlink(0);
    THIDInterface::SimStop();
}

void THID_OAK::getKonfigData()
{
    THIDInterface::getKonfigData();
    GeraeteZeilen(TheVID, ThePID, TreiberStrings, TreiberInt);
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinBtnVisible = true;
    dlg->PinPortListe = &PortListe;
    // The dialog holds a pointer to PortListe and a callback into this object, so this object must
    // outlive their use.
    dlg->OnPinConfigClick = [this](TPin* pin) { ConfigClick(pin); };
    // The combo edits TreiberInt in place; setKonfigData later turns that row into the wanted
    // device.
    dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &TreiberInt, TreiberStrings, 250);
}

void THID_OAK::setKonfigData()
{
    WunschAusZeile(TreiberInt);
    getPinListe();
    THIDInterface::setKonfigData();
}

// The dialog works on local copies, which reach the pin only if it closes with 1. Nothing is sent
// to the module here: SetPinDirections and SetPinOutputModes read the new values when they next
// run.
void THID_OAK::ConfigClick(TPin* pin)
{
    // Only the digital I/O pins have a direction and an output mode to choose.
    if (!pin || !Default_Dlg || fZeile->Art != TOakArt_::DIO)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    int32_t richtung = pin->Direction == pdOutput ? 1 : 0;
    int32_t modus = pin->Options[kOakOptionModus] == 1 ? 1 : 0;
    TPropSheet& s = dlg.PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Richtung")), &richtung,
                   {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}, 150);
    s.AddComboProp(QStringLiteral("Output mode"), &modus, {QStringLiteral("CMOS"), QStringLiteral("OPEN DRAIN")}, 150);
    if (dlg.ShowModal() == 1) {
        pin->Direction = richtung == 1 ? pdOutput : pdInput;
        pin->Options[kOakOptionModus] = modus == 1 ? 1 : 0;
    }
}

void THID_OAK::writeToStream(TWriter& w)
{
    GeraeteSatzSchreiben(w);
}

void THID_OAK::readFromStream(TReader& r)
{
    GeraeteSatzLesen(r);
}

void THID_OAK::getResources()
{
    THIDInterface::getResources();
    const uint64_t jetzt = platform::tickCount64();
    for (const auto& port : PortListe) {
        const auto* p = dynamic_cast<const THID_OAK_Port*>(port.get());
        if (!p || !HUSB())
            continue;
        // The limit is five intervals but never under 2 s: 5 s for a 1000 ms sensor, 2.5 s for 500
        // ms, and 2 s for 100 ms or for modules read in every step.
        const uint64_t still = std::max<uint64_t>(kOakStillMs, 5ull * fZeile->IntervallMs);
        if (p->LetzterBericht == 0 || jetzt - p->LetzterBericht > still)
            Resources << Name.simplified() + QStringLiteral(": ") +
                             SprachText("keine neuen Messwerte", "no new readings", "pas de nouvelles mesures");
        if (p->Verworfen > 0)
            Resources << Name.simplified() + QStringLiteral(": %1 ").arg(p->Verworfen) +
                             SprachText("Berichte verworfen", "reports dropped", "rapports rejetés");
    }
}
