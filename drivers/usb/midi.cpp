/*
 * Sends and receives MIDI messages through ports whose pins come from one table row per message
 * kind. A driver in the out or in role owns one port, while the thru role has none and links an
 * input to an output in the backend. At the start of a run the driver opens its devices through
 * the administrator, which shares an open device between drivers and gives back handles. Outgoing
 * messages are built in a port's pass from its pin levels. Incoming ones arrive through the
 * administrator, are filtered and queued under a lock, and are put on the pins by the port's pass.
 * Filters are handed over before the device opens, and the devices are released when the run
 * stops.
 */
#include "drivers/usb/midi.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cmath>

// A pin of a kind: long name, short name, top of its range.
struct TMidiPinText {
    const char* Name;
    const char* Kurz;
    long double Hoch;
};

// One message kind: its status, its pins before the clock (send and receive names), where
// channel, data 1 and data 2 come from or go to, and which pin filter 2 compares with.
struct TMidiArtZeile {
    const char* SendKlasse;
    const char* EmpfangKlasse;
    uint8_t Status; // channel kinds: high nibble (Note: Note On); system kinds: the whole byte
    const char* SendName;
    const char* EmpfangName;
    // Counts the filled entries of SendPins and EmpfangPins. The clock pin is not included, as the
    // port's constructor appends it behind them.
    uint8_t Anzahl;
    TMidiPinText SendPins[4];
    TMidiPinText EmpfangPins[4];
    // Indices into the port's pin list, which the constructor fills in table order; -1 means the
    // kind has no such pin. Moving an entry in SendPins or EmpfangPins therefore means changing
    // these numbers too.
    int8_t On, Chn, D1, D2;
    bool VierzehnBit; // D1 is a 14-bit value: data 1 its low, data 2 its high 7 bits
    // Index of the pin whose value is compared with data 1, or -1 when the kind has no second
    // filter. Where it is set it equals D1, and ProcessNextMessage relies on that to leave the pin
    // alone while it filters.
    int8_t Filter2;
    long double SendClock, EmpfangClock; // the clock pin's range
};

namespace {

constexpr TMidiPinText chn{"Channel", "CHN", 15};
constexpr TMidiPinText note{"Note", "NOTE", 127};

// A system kind without data: no pins but the clock, and every index -1, so senden goes out on the
// clock alone. The name must be a string literal, since it is joined to "Send " and "Receive " by
// the preprocessor's literal concatenation.
#define SYSTEM(status, name) \
    {"TMidiSendOthersPort", "TMidiReceiveOthersPort", status, "Send " name, "Receive " name, 0, {}, {}, -1, -1, -1, -1, false, -1, 0, 0}

// In kind order (TMidiMessageType).
const TMidiArtZeile midiArten[mmAnzahl] = {
    {"TMidiSendNotePort", "TMidiReceiveNotePort", 0x90, "Send Note ON/OFF", "Receive Note ON/OFF", 4,
     {{"ON/OFF", "ON", 5}, chn, note, {"Velocity", "VEL", 127}}, {{"ON/OFF", "ON", 5}, chn, note, {"Velocity", "VEL", 127}},
     0, 1, 2, 3, false, 2, 5, 5},
    {"TMidiSendPolyAftertouchPort", "TMidiReceivePolyAftertouchPort", 0xA0, "Send Poly Aftertouch",
     "Receive Poly Aftertouch", 3, {chn, note, {"Polyphonic Aftertouch", "PAT", 127}},
     {chn, note, {"PolyAftertouch", "PAT", 127}}, -1, 0, 1, 2, false, 1, 0, 5},
    {"TMidiSendControlChangePort", "TMidiReceiveControlChangePort", 0xB0, "Send Control Change",
     "Receive Control Change", 3, {chn, {"Control", "CTL", 127}, {"Value", "VAL", 127}},
     {chn, {"Control", "CTL", 127}, {"Value", "VAL", 127}}, -1, 0, 1, 2, false, 1, 0, 5},
    {"TMidiSendPrgChangePort", "TMidiReceivePrgChangePort", 0xC0, "Send Program Change", "Receive Program Change", 2,
     {chn, {"Program", "PRG", 127}}, {chn, {"Program", "PRG", 127}}, -1, 0, 1, -1, false, 1, 0, 5},
    {"TMidiSendChannelAftertouchPort", "TMidiReceiveChannelAftertouchPort", 0xD0, "Send Channel Aftertouch",
     "Receive Channel Aftertouch", 2, {chn, {"Channel Aftertouch", "CAT", 127}}, {chn, {"Channel Aftertouch", "CAT", 127}},
     -1, 0, 1, -1, false, -1, 0, 5},
    {"TMidiSendPitchwheelPort", "TMidiReceivePitchwheelPort", 0xE0, "Send Pitchwheel", "Receive Pitchwheel", 2,
     {chn, {"Pitchwheel", "PTCH", 16383}}, {chn, {"Pitchwheel", "PTCH", 16383}}, -1, 0, 1, -1, true, -1, 0, 5},
    SYSTEM(0xF6, "Tune Request"),
    SYSTEM(0xF8, "Timing Clock"),
    SYSTEM(0xFA, "Start"),
    SYSTEM(0xFB, "Continue"),
    SYSTEM(0xFC, "Stop"),
    SYSTEM(0xFE, "Active Sensing"),
    SYSTEM(0xFF, "System Reset"),
    {"TMidiSendOthersPort", "TMidiReceiveOthersPort", 0xF3, "Send Song Select", "Receive Song Select", 1,
     {{"Song", "SONG", 0}}, {{"Song", "SONG", 0}}, -1, -1, 0, -1, false, -1, 0, 0},
    {"TMidiSendOthersPort", "TMidiReceiveOthersPort", 0xF2, "Send Song Position", "Receive Song Position", 1,
     {{"Position", "POS", 0}}, {{"Song Position", "POS", 0}}, -1, -1, 0, -1, true, -1, 0, 0},
};

#undef SYSTEM

uint32_t ToMidiBereich(long double x, uint32_t hoch)
{
    // Written as a negated comparison because a NaN fails every comparison; x < 0 would let it
    // through to the integer conversion.
    if (!(x >= 0)) // below 0 or no number
        return 0;
    if (x > hoch)
        return hoch;
    return uint32_t(std::nearbyint(double(x))); // the default rounding: to nearest, ties to even
}

// Logic level of a pin, with the threshold halfway up a 0 to 5 range; exactly 2.5 still counts as
// low.
bool hoch(const TPin& p) { return p.GetStatus() > 2.5L; }

} // namespace

uint8_t ToMidiChannel(long double x) { return uint8_t(ToMidiBereich(x, 15)); }
uint8_t ToMidiByte(long double x) { return uint8_t(ToMidiBereich(x, 127)); }
// Spreads a 14-bit value over two bytes of seven bits each: the low seven bits in the low byte,
// the high seven in the high byte. 300 gives 44 low and 2 high, so 2 * 256 + 44 = 556. senden
// takes the two bytes apart again as data 1 and data 2.
uint16_t ToMidi14Bit(long double x)
{
    const uint32_t v = ToMidiBereich(x, 16383);
    return uint16_t((v & 0x7F) + ((v >> 7) & 0x7F) * 256);
}

// ---- the receive queue --------------------------------------------------------------------------

TMidiEmpfang::TMidiEmpfang(uint8_t status, bool notePaar, bool hatFilter2)
    : fStatus(status), fNotePaar(notePaar), fHatFilter2(hatFilter2)
{
}

// Decides from the status and the packed filter word whether a message belongs in this queue. It
// runs before the lock is taken, so the filter is read as one atomic word and the two switches and
// their values always belong together.
bool TMidiEmpfang::Passt(uint32_t Msg) const
{
    const uint32_t status = Msg & 0xFF;
    // System messages have no channel in the low nibble, so the whole byte must match and the
    // filters do not apply.
    if (fStatus >= 0xF0)
        return status == fStatus;
    const uint32_t art = status & 0xF0;
    // A note port takes Note Off (0x80) as well as its own 0x90, otherwise its ON pin would miss
    // those releases.
    if (art != fStatus && !(fNotePaar && art == 0x80))
        return false;
    const uint32_t f = fFilter.load(std::memory_order_relaxed);
    if ((f & 1) && (status & 0x0F) != ((f >> 1) & 0x0F))
        return false;
    // Bit 5 is the switch of filter 2 and bits 8 to 14 its value, as SetFilter packs them. Kinds
    // without a second filter skip this even if the switch is set.
    if (fHatFilter2 && (f & 0x20) && ((Msg >> 8) & 0x7F) != ((f >> 8) & 0x7F))
        return false;
    return true;
}

// Appends a message to the ring if it passes the filter. Rejected messages cost no lock, so dense
// traffic for other channels does not hold up the pass that is reading.
void TMidiEmpfang::Anbieten(uint32_t Msg)
{
    if (!Passt(Msg))
        return;
    std::lock_guard lock(fMutex);
    size_t n = fAnzahl.load(std::memory_order_relaxed);
    if (n == Groesse) {
        // A pass that does not keep up loses the oldest, never memory.
        fKopf = (fKopf + 1) % Groesse;
        // With the head moved on and the count one lower, the write position (fKopf + n) % Groesse
        // is the slot the oldest message just left. The count then returns to Groesse.
        --n;
        fVerworfen.fetch_add(1, std::memory_order_relaxed);
    }
    fRing[(fKopf + n) % Groesse] = Msg;
    fAnzahl.store(n + 1, std::memory_order_release);
}

// Takes the oldest message out, or returns false and leaves Msg untouched when there is none.
bool TMidiEmpfang::Holen(uint32_t& Msg)
{
    if (Leer())
        return false;
    std::lock_guard lock(fMutex);
    // The count is read again under the lock, because it can change between the first test and
    // taking the lock.
    const size_t n = fAnzahl.load(std::memory_order_relaxed);
    if (n == 0)
        return false;
    Msg = fRing[fKopf];
    fKopf = (fKopf + 1) % Groesse;
    fAnzahl.store(n - 1, std::memory_order_release);
    return true;
}

void TMidiEmpfang::Leeren()
{
    std::lock_guard lock(fMutex);
    fKopf = 0;
    fAnzahl.store(0, std::memory_order_release);
    fVerworfen.store(0, std::memory_order_relaxed);
}

// Packs both filters into one word: bit 0 switch 1, bits 1 to 4 the channel, bit 5 switch 2, bits
// 8 to 14 data 1. Channel 9 and note 60 with both switches on give 1 + 18 + 32 + 60 * 256 =
// 0x3C33. A port calls this on every receiving pass, so the shared word is stored only when it
// differs from the last one, kept in fFilterPass.
void TMidiEmpfang::SetFilter(bool f1, uint8_t kanal, bool f2, uint8_t d1)
{
    const uint32_t f = (f1 ? 1u : 0u) | (uint32_t(kanal & 0x0F) << 1) | (f2 ? 0x20u : 0u) | (uint32_t(d1 & 0x7F) << 8);
    if (f != fFilterPass) {
        fFilterPass = f;
        fFilter.store(f, std::memory_order_relaxed);
    }
}

// ---- the ports ----------------------------------------------------------------------------------

TMidiPort::TMidiPort(TMidiMessageType Art, bool Empfang) : fArt(Art), fZeile(&midiArten[Art])
{
    const TMidiArtZeile& z = *fZeile;
    Name = QString::fromLatin1(Empfang ? z.EmpfangName : z.SendName);
    KanalArt = TKanalArt::Kein; // messages, no channels
    // For system kinds the low nibble of the status, for example 8 for 0xF8; channel kinds get 0.
    fOtherFkt = z.Status >= 0xF0 ? z.Status & 0x0F : 0;
    if (Empfang)
        setIstEingang(true);
    for (int i = 0; i < z.Anzahl; ++i) {
        const TMidiPinText& t = Empfang ? z.EmpfangPins[i] : z.SendPins[i];
        TPin* p = neuerPin(QString::fromLatin1(t.Name), QString::fromLatin1(t.Kurz), 0, t.Hoch, false);
        p->Direction = pdInput;
    }
    // The clock must stay the last pin: MachEsJetzt finds it with PinListe.back(), and the table's
    // indices count from the front.
    neuerPin(QStringLiteral("Clock"), QStringLiteral("|CLK"), 0, Empfang ? z.EmpfangClock : z.SendClock, false)->Direction =
        pdInput;
    if (Empfang) {
        // The existence of this queue is what marks a receive port from here on; ClassName, the
        // filter setters and MachEsJetzt all test fEmpfang instead of keeping the constructor's
        // flag.
        fEmpfang = std::make_unique<TMidiEmpfang>(z.Status, z.On >= 0, z.Filter2 >= 0);
        // The filter pins follow the switches from the start: off, so they deliver.
        setFilter1(false);
        setFilter2(false);
    } else {
        setIstEingang(false);
    }
}

TMidiPort::~TMidiPort() = default;

QString TMidiPort::ClassName() const
{
    return QString::fromLatin1(fEmpfang ? fZeile->EmpfangKlasse : fZeile->SendKlasse);
}

// Switching the filter on turns the channel pin round: it then supplies the channel to compare
// with and no longer shows the received one. A send port keeps the flag but its pin directions
// stay as they are.
void TMidiPort::setFilter1(bool aktiv)
{
    fFilter1 = aktiv;
    if (fEmpfang && fZeile->Chn >= 0)
        pin(fZeile->Chn)->Direction = aktiv ? pdOutput : pdInput;
}

void TMidiPort::setFilter2(bool aktiv)
{
    fFilter2 = aktiv;
    if (fEmpfang && fZeile->Filter2 >= 0)
        pin(fZeile->Filter2)->Direction = aktiv ? pdOutput : pdInput;
}

void TMidiPort::SimStart()
{
    // Taking the clock as high before the first pass means that a clock pin already low at the
    // start counts as a falling edge and sends once.
    SndAlt = true;
    ReceivedCount = 0;
    SendeFehler = false;
    if (fEmpfang)
        fEmpfang->Leeren();
    TIOPort::SimStart();
}

// Reads the filter pins and passes their values to the queue. A switched-off filter, or one the
// kind has no pin for, hands over 0, so changes on a delivering pin do not alter the filter word.
// Send ports have no queue and return at once.
void TMidiPort::FilterUebergeben()
{
    if (!fEmpfang)
        return;
    const TMidiArtZeile& z = *fZeile;
    const uint8_t kanal = fFilter1 && z.Chn >= 0 ? ToMidiChannel(pin(z.Chn)->GetStatus()) : 0;
    const uint8_t d1 = fFilter2 && z.Filter2 >= 0 ? ToMidiByte(pin(z.Filter2)->GetStatus()) : 0;
    fEmpfang->SetFilter(fFilter1, kanal, fFilter2, d1);
}

void TMidiPort::MachEsJetzt()
{
    TPin& clk = *PinListe.back();
    CLKSend = false;
    if (!fEmpfang) {
        const bool level = hoch(clk);
        if (level != SndAlt) {
            SndAlt = level;
            // True for the one pass in which the clock falls; a rising edge is just remembered.
            CLKSend = !level;
        }
        // Called on every pass and not just on an edge, because a changed value or ON pin sends
        // without the clock.
        senden();
        return;
    }
    FilterUebergeben();
    // The delivery handshake: data with the falling clock, low for 6 steps, high for 6 more.
    if (hoch(clk)) {
        uint32_t msg;
        if (ReceivedCount > 0) {
            --ReceivedCount;
        } else if (fEmpfang->Holen(msg)) {
            ProcessNextMessage(msg);
            clk.setBoolStatus(false);
            // Counts the passes still to wait in the present clock phase. Setting 5 gives five
            // passes that count down and a sixth that acts, so a message takes at least 12 passes
            // before the next is fetched. Until then messages wait in the queue, which drops its
            // oldest when full.
            ReceivedCount = 5;
        }
    } else if (ReceivedCount > 0) {
        --ReceivedCount;
    } else {
        clk.setBoolStatus(true);
        ReceivedCount = 5;
    }
}

// Builds and sends at most one message per pass from the pin levels. The reasons to send are a
// falling clock, a changed ON pin for notes, or a changed value for the other channel kinds. The
// remembered state is updated even when nothing can be sent, so a change made without an open
// device is not sent later.
void TMidiPort::senden()
{
    const TMidiArtZeile& z = *fZeile;
    bool jetzt = CLKSend;
    if (z.On >= 0) {
        const bool an = hoch(*pin(z.On));
        // Either edge of the ON pin sends: rising gives Note On, falling gives Note Off. A falling
        // clock repeats whichever state holds now.
        if (an != NoteIsOn) {
            NoteIsOn = an;
            jetzt = true;
        }
    } else if (z.Chn >= 0) {
        // The value ports send when their value changes; the system ports on the clock alone.
        const uint32_t wert = z.VierzehnBit ? ToMidi14Bit(pin(z.D1)->GetStatus())
                                            : ToMidiByte(pin(z.D2 >= 0 ? z.D2 : z.D1)->GetStatus());
        // The compared value is data 2 where the kind has it, otherwise data 1. For Control Change
        // a new value sends at once, while a new control number or channel waits for the next
        // value change or clock.
        if (wert != CurrentValue) {
            CurrentValue = wert;
            jetzt = true;
        }
    }
    // After one failed send the port stays silent until SimStart clears SendeFehler, so a lost
    // device is not called again on each pass.
    if (!jetzt || MidiHandle == 0 || SendeFehler)
        return;
    uint32_t d1 = 0;
    uint32_t d2 = 0;
    if (z.VierzehnBit) {
        const uint16_t v = ToMidi14Bit(pin(z.D1)->GetStatus());
        d1 = v & 0x7F;
        d2 = v >> 8;
    } else {
        if (z.D1 >= 0)
            d1 = ToMidiByte(pin(z.D1)->GetStatus());
        if (z.D2 >= 0)
            d2 = ToMidiByte(pin(z.D2)->GetStatus());
    }
    uint32_t status = z.Status;
    // The table holds Note On for this kind; with the ON pin low the message becomes Note Off,
    // still carrying the velocity pin's value.
    if (z.On >= 0 && !NoteIsOn)
        status = 0x80;
    if (z.Chn >= 0)
        status += ToMidiChannel(pin(z.Chn)->GetStatus());
    if (!MidiAdministrator().Senden(MidiHandle, MakeMidiMessage(status, d1, d2)))
        SendeFehler = true;
}

// Puts one received message on the pins. Pins in use as filters are left out, because they carry
// the comparison value that the circuit supplies.
void TMidiPort::ProcessNextMessage(uint32_t Msg)
{
    const TMidiArtZeile& z = *fZeile;
    const uint32_t d1 = (Msg >> 8) & 0x7F;
    const uint32_t d2 = (Msg >> 16) & 0x7F;
    // A Note On with velocity 0 is a release by MIDI convention, so ON goes high only for 0x90
    // with a velocity above 0.
    if (z.On >= 0)
        pin(z.On)->setBoolStatus((Msg & 0xF0) == 0x90 && d2 > 0);
    if (z.Chn >= 0 && !fFilter1)
        pin(z.Chn)->SetStatus(Msg & 0x0F);
    if (z.VierzehnBit) {
        // Data 1 holds the low seven bits: d1 = 0 and d2 = 64 give 64 * 128 = 8192, the wheel's
        // centre. The return keeps the line for seven-bit data below from overwriting the pin with
        // d1.
        pin(z.D1)->SetStatus(d2 * 128 + d1);
        return;
    }
    if (z.D1 >= 0 && !(z.D1 == z.Filter2 && fFilter2))
        pin(z.D1)->SetStatus(d1);
    if (z.D2 >= 0)
        pin(z.D2)->SetStatus(d2);
}

// ---- the drivers --------------------------------------------------------------------------------

namespace {

// These four tables are indexed by int(TRolle), so their order must match that enumeration.
const char* const rollenKlasse[] = {"TMIDIInterface", "TMIDIReceiveInterface", "TMIDIThruInterface"};
const char* const rollenName[] = {"MIDI OUT message", "MIDI IN message", "MIDI THRU"};
const char* const rollenBibo[] = {"MIDI OUT", "MIDI IN", "MIDI THRU"};
constexpr int rollenHilfe[] = {35992, 35993, 35994};

} // namespace

TMIDIInterface::TMIDIInterface() : TMIDIInterface(TRolle::Aus) {}

TMIDIInterface::TMIDIInterface(TRolle Rolle) : fRolle(Rolle)
{
    const int r = int(Rolle);
    SetKlassenName(QString::fromLatin1(rollenKlasse[r]));
    Name = QString::fromLatin1(rollenName[r]);
    SetHelpContext(rollenHilfe[r]);
    loeschePortListe();
    // SetMidiMessageType ignores a kind that is already set. Starting from a different one makes
    // the next line really build the note port.
    fMidiMessageType = mmPolyAftertouch;
    SetMidiMessageType(mmNote);
}

// SimGestartet is tested as well as the handles because the administrator lists a driver even when
// its device did not open. Without the release, that list would keep a pointer to a freed driver.
TMIDIInterface::~TMIDIInterface()
{
    // A driver freed during a run lets go of its devices first: the input thread must not reach
    // its queue afterwards.
    if (MidiHandle || MidiThruHandle || SimGestartet)
        CloseMidi();
}

TMIDIReceiveInterface::TMIDIReceiveInterface() : TMIDIInterface(TRolle::Ein) {}
TMIDIThruInterface::TMIDIThruInterface() : TMIDIInterface(TRolle::Thru) {}

QString TMIDIInterface::BiboName() { return QString::fromLatin1(rollenBibo[int(fRolle)]); }

// The combo's index is used directly as the message kind, so the order must match midiArten.
const QStringList& TMIDIInterface::MessageTypeStrings()
{
    static const QStringList namen{
        QStringLiteral("Note On/Off"),   QStringLiteral("Poly Aftertouch"), QStringLiteral("Control Change"),
        QStringLiteral("Program Change"), QStringLiteral("Channel Aftertouch"), QStringLiteral("Pitchwheel"),
        QStringLiteral("Tune Request"),  QStringLiteral("Timing Clock"),    QStringLiteral("Start"),
        QStringLiteral("Continue"),      QStringLiteral("Stop"),            QStringLiteral("Active Sensing"),
        QStringLiteral("System Reset"),  QStringLiteral("Song Select"),     QStringLiteral("Song Position")};
    return namen;
}

// Replaces the port by one of the new kind; out-of-range values and the present kind change
// nothing. A new port starts with both filters off, so callers set the filters after this call.
void TMIDIInterface::SetMidiMessageType(int32_t Value)
{
    if (Value == fMidiMessageType || Value < 0 || Value >= mmAnzahl)
        return;
    fMidiMessageType = TMidiMessageType(Value);
    loeschePortListe();
    // Cleared because the old port list is gone; in the thru role it stays null, which the other
    // methods test for.
    MidiPort = nullptr;
    if (fRolle != TRolle::Thru)
        MidiPort = neuerPort(std::make_unique<TMidiPort>(fMidiMessageType, fRolle == TRolle::Ein));
    getPinListe();
}

void TMIDIInterface::geraetMelden(const QString& Text, int32_t Nr, bool Eingang)
{
    const QStringList& liste = Eingang ? MidiInDeviceNames() : MidiOutDeviceNames();
    const QString geraet = (Eingang ? SprachText("Eingang %1", "input %1", "entrée %1")
                                    : SprachText("Ausgang %1", "output %1", "sortie %1"))
                               .arg(Nr) +
                           (Nr > 0 && Nr < liste.size() ? QStringLiteral(" (%1)").arg(liste[Nr]) : QString());
    // Passing both texts to a single arg call replaces the markers together, so a "%2" inside a
    // device name is not taken for a marker.
    IOWarnung(Name, SprachText("MIDI-Gerät %1: %2\nDer Treiber sendet und empfängt darüber nichts bis zum nächsten Start, "
                               "dann wird das Gerät wieder gesucht.",
                               "MIDI device %1: %2\nThe driver sends and receives nothing through it until the next "
                               "start, when the device is looked for again.",
                               "Périphérique MIDI %1 : %2\nLe pilote n'envoie et ne reçoit rien par lui jusqu'au prochain "
                               "démarrage, où le périphérique sera recherché à nouveau.")
                        .arg(geraet, Text));
}

void TMIDIInterface::oeffnenMelden(const QString& Grund, int32_t Nr, bool Eingang)
{
    FillMidiDeviceLists();
    // Less one for the "Kein" entry at index 0. Numbers here count from 1, so with two devices
    // present number 3 is missing, while number 2 is there but would not open.
    const qsizetype vorhanden = (Eingang ? MidiInDeviceNames() : MidiOutDeviceNames()).size() - 1;
    const QString system = Nr > vorhanden ? platform::midiBackend().systemFehler() : QString();
    if (!system.isEmpty())
        geraetMelden(SprachText("Es ist hier nicht vorhanden: der ALSA-Sequenzer fehlt (%1). Er kommt mit dem "
                                "Kernelmodul snd-seq.",
                                "It is not present here: the ALSA sequencer is missing (%1). It comes with the "
                                "kernel module snd-seq.",
                                "Il n'est pas présent ici : le séquenceur ALSA manque (%1). Il vient avec le module "
                                "noyau snd-seq.")
                         .arg(system),
                     Nr, Eingang);
    else if (Nr > vorhanden)
        geraetMelden(SprachText("Es ist hier nicht vorhanden (%1 vorhanden).", "It is not present here (%1 present).",
                                "Il n'est pas présent ici (%1 présents).")
                         .arg(vorhanden),
                     Nr, Eingang);
    else
        geraetMelden(SprachText("Es lässt sich nicht öffnen (%1).", "It cannot be opened (%1).",
                                "Il ne peut pas être ouvert (%1).")
                         .arg(Grund),
                     Nr, Eingang);
}

// Opens what the role needs and reports each failure with its number. BasisAdresse and ThruIndex
// count from 1 with 0 for no device, while the administrator and backend count from 0, hence the -
// 1.
void TMIDIInterface::OpenMidi()
{
    TMidiAdministrator& a = MidiAdministrator();
    QString fehler;
    if (fRolle == TRolle::Aus) {
        MidiHandle = a.GetMidiOutHandle(this, BasisAdresse - 1, fehler);
        // Number 0 also gives no handle, but that is the user's choice of no device and is not
        // reported.
        if (!MidiHandle && BasisAdresse > 0)
            oeffnenMelden(fehler, BasisAdresse, false);
        return;
    }
    if (BasisAdresse <= 0)
        return;
    // The thru role has no port and so passes no queue; midiNachricht then skips it.
    MidiHandle = a.GetMidiInHandle(this, BasisAdresse - 1, MidiPort ? MidiPort->Empfang() : nullptr, fehler);
    if (!MidiHandle)
        oeffnenMelden(fehler, BasisAdresse, true);
    if (fRolle != TRolle::Thru)
        return;
    MidiThruHandle = a.GetMidiOutHandle(this, ThruIndex - 1, fehler);
    if (!MidiThruHandle && ThruIndex > 0)
        oeffnenMelden(fehler, ThruIndex, false);
    if (MidiHandle && MidiThruHandle) {
        fVerbunden = platform::midiBackend().verbinden(MidiHandle - 1, MidiThruHandle - 1);
        if (!fVerbunden)
            geraetMelden(SprachText("Die Verbindung zum Ausgang %1 ist misslungen.", "The connection to output %1 failed.",
                                    "La connexion à la sortie %1 a échoué.")
                             .arg(ThruIndex),
                         BasisAdresse, true);
    }
}

void TMIDIInterface::CloseMidi()
{
    TMidiAdministrator& a = MidiAdministrator();
    // The connection is undone while both handles are still set and both devices are open, since
    // its device numbers come from the handles.
    if (fVerbunden)
        platform::midiBackend().trennen(MidiHandle - 1, MidiThruHandle - 1);
    fVerbunden = false;
    // Released even with handle 0, because a failed opening is listed too; a driver that is not in
    // the list is ignored.
    if (fRolle != TRolle::Aus)
        a.ReleaseMidiInHandle(this);
    if (fRolle != TRolle::Ein)
        a.ReleaseMidiOutHandle(this);
    MidiHandle = 0;
    MidiThruHandle = 0;
}

void TMIDIInterface::SimStart()
{
    SetBasisAdresse();
    // Cleared before OpenMidi: once the driver is listed, midiVerloren may set the flag, and
    // clearing it later would lose that news.
    GeraetWeg.store(false);
    fWegGemeldet = false;
    fSendeFehlerGemeldet = false;
    if (MidiPort)
        MidiPort->FilterUebergeben(); // the filters hold from the first message on
    OpenMidi();
    if (MidiPort)
        MidiPort->MidiHandle = MidiHandle;
    TIOInterface::SimStart();
}

void TMIDIInterface::SimStop()
{
    TIOInterface::SimStop();
    CloseMidi();
    if (MidiPort)
        MidiPort->MidiHandle = 0;
}

void TMIDIInterface::MachEsJetzt()
{
    // midiVerloren merely sets the flag; the message is shown here, in the driver's own pass, and
    // once per run.
    if (GeraetWeg.load(std::memory_order_relaxed) && !fWegGemeldet) {
        fWegGemeldet = true;
        fSendeFehlerGemeldet = true; // the sends that fail now say nothing new
        geraetMelden(SprachText("Das Gerät ist nicht mehr vorhanden.", "The device is no longer present.",
                                "Le périphérique n'est plus présent."),
                     BasisAdresse, fRolle != TRolle::Aus);
    }
    TIOInterface::MachEsJetzt();
    if (MidiPort && MidiPort->SendeFehler && !fSendeFehlerGemeldet) {
        fSendeFehlerGemeldet = true;
        geraetMelden(SprachText("Senden misslungen.", "Sending failed.", "L'envoi a échoué."), BasisAdresse, false);
    }
}

void TMIDIInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    FillMidiDeviceLists();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    fKindCombo = nullptr;
    fFilterCaption = fFilter1Prop = fFilter2Prop = nullptr;
    if (fRolle == TRolle::Thru) {
        dlg->PinBtnVisible = false;
        // MsgInt serves two purposes: the output number in the thru role, the message kind in the
        // others. setKonfigData reads it back by the same rule.
        MsgInt = ThruIndex; // the thru row edits a copy: a device missing here keeps its number
        s.AddCaptionProp(QStringLiteral("MIDI"));
        s.AddComboProp(Translate(QStringLiteral("Eingang")), &BasisInt, MidiInDeviceNames(), 200);
        s.AddComboProp(QStringLiteral("Thru to"), &MsgInt, MidiOutDeviceNames(), 200);
        return;
    }
    dlg->PinBtnVisible = true;
    dlg->PinPortListe = &PortListe;
    const bool ein = fRolle == TRolle::Ein;
    s.AddEditProp(Translate(QStringLiteral("Name")), &Name, 0, 200);
    s.AddCaptionProp(QStringLiteral("MIDI"));
    if (ein)
        s.AddComboProp(Translate(QStringLiteral("Eingang")), &BasisInt, MidiInDeviceNames(), 200);
    else
        s.AddComboProp(Translate(QStringLiteral("Ausgang")), &BasisInt, MidiOutDeviceNames(), 200);
    // During a run or in the compiler the kind cannot be changed. fKindCombo stays null, and
    // setKonfigData then leaves kind and filters as they are.
    if (Simulieren || BisteCompiler)
        return;
    MsgInt = fMidiMessageType;
    fKindCombo = s.AddComboProp(QStringLiteral("MSG"), &MsgInt, MessageTypeStrings(), 200);
    if (!ein)
        return;
    FilterBool1 = MidiPort && MidiPort->fFilter1;
    FilterBool2 = MidiPort && MidiPort->fFilter2;
    fFilterCaption = s.AddCaptionProp(Translate(QStringLiteral("Filter")));
    fFilter1Prop = s.AddCheckProp(QStringLiteral("Channel"), &FilterBool1);
    fFilter2Prop = s.AddCheckProp(QStringLiteral("Note"), &FilterBool2);
    fKindCombo->OnChange = [this](TProp&) { OnMessageTypeChange(); };
    OnMessageTypeChange();
}

// Applies the chosen kind while the dialog is still open, so the port and its pins follow the
// selection. An empty selection (-1) is refused by SetMidiMessageType and hides the filter rows.
void TMIDIInterface::OnMessageTypeChange()
{
    if (Simulieren || BisteCompiler || !fKindCombo)
        return;
    const int32_t art = fKindCombo->ItemIndex();
    SetMidiMessageType(art);
    filterZeilen();
}

// Shows the rows that fit the kind. Kinds 0 to 5 have a channel and kinds 0 to 3 a second filter,
// matching the Chn and Filter2 columns of midiArten; a change there has to be repeated here.
void TMIDIInterface::filterZeilen()
{
    const int32_t art = fKindCombo->ItemIndex();
    static const char* const filter2Namen[] = {"Note", "Note", "Control", "Program"};
    fFilterCaption->Visible = art >= 0 && art < 6;
    fFilter1Prop->Visible = fFilterCaption->Visible;
    fFilter1Prop->Name = QStringLiteral("Channel");
    fFilter2Prop->Visible = art >= 0 && art < 4;
    if (fFilter2Prop->Visible)
        fFilter2Prop->Name = QString::fromLatin1(filter2Namen[art]);
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PropScrollBox().OptimizeHeight();
}

void TMIDIInterface::setKonfigData()
{
    // An empty combo (the stored device is not present here) keeps the stored number.
    if (BasisInt >= 0)
        BasisAdresse = BasisInt;
    if (fRolle == TRolle::Thru) {
        if (MsgInt >= 0)
            ThruIndex = MsgInt;
    } else if (!Simulieren && !BisteCompiler && fKindCombo) {
        // Must come before the filters: a changed kind brings a new port with both switched off.
        SetMidiMessageType(MsgInt);
        if (MidiPort) {
            MidiPort->setFilter1(FilterBool1);
            MidiPort->setFilter2(FilterBool2);
        }
    }
    // With the pointer null, a late OnMessageTypeChange returns before it touches the dialog's
    // rows.
    fKindCombo = nullptr;
    fFilterCaption = fFilter1Prop = fFilter2Prop = nullptr;
    TIOInterface::setKonfigData();
    SetBasisAdresse();
    getPinListe();
}

// Order and count must match readFromStream: kind, thru number, then two switches if the role has
// a port. The thru role writes none.
void TMIDIInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fMidiMessageType));
    w.WriteInteger(ThruIndex);
    if (MidiPort) {
        w.WriteBoolean(MidiPort->fFilter1);
        w.WriteBoolean(MidiPort->fFilter2);
    }
}

void TMIDIInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    const int32_t art = r.ReadInteger();
    if (art < 0 || art >= mmAnzahl)
        throw EReadError(QStringLiteral("%1: MIDI, Nachrichtenart %2").arg(QString::fromUtf8(SInvalidPropertyValue)).arg(art));
    // Sets the kind before the switches are read, since they belong to the port that this call may
    // replace.
    SetMidiMessageType(art);
    ThruIndex = std::max(r.ReadInteger(), 0);
    if (MidiPort) {
        const bool f1 = r.ReadBoolean();
        const bool f2 = r.ReadBoolean();
        MidiPort->setFilter1(f1);
        MidiPort->setFilter2(f2);
    }
    getPinListe();
}

void TMIDIInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    if (fRolle == TRolle::Aus) {
        f.writeInteger(s, QStringLiteral("MIDIOUT"), BasisAdresse);
        return;
    }
    f.writeInteger(s, QStringLiteral("MIDIIN"), BasisAdresse);
    if (fRolle == TRolle::Thru)
        f.writeInteger(s, QStringLiteral("MIDIOUT"), ThruIndex);
}

void TMIDIInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    // The out role keeps its device under MIDIOUT, the others under MIDIIN; a thru driver uses
    // MIDIOUT for its second device. Negative numbers become 0, no device.
    BasisAdresse = std::max(0, f.readInteger(s, fRolle == TRolle::Aus ? QStringLiteral("MIDIOUT") : QStringLiteral("MIDIIN"), 0));
    if (fRolle == TRolle::Thru)
        ThruIndex = std::max(0, f.readInteger(s, QStringLiteral("MIDIOUT"), 0));
    SetBasisAdresse();
}

// ---- the administrator --------------------------------------------------------------------------

TMidiAdministrator::TMidiAdministrator() = default;

TMidiAdministrator::~TMidiAdministrator() = default;

TMidiAdministrator& MidiAdministrator()
{
    // Never freed: the backend's input thread may deliver until the backend itself ends at the
    // program's exit, whichever of the two statics would go first.
    static TMidiAdministrator* a = new TMidiAdministrator;
    return *a;
}

// Gives a driver the handle of a device, opening it only if no listed client has it open. The
// handle is the device number plus 1, so 0 can mean not open. The client is listed even then, and
// release removes it without closing anything.
int32_t TMidiAdministrator::get(std::vector<TMidiClient>& Liste, bool Eingang, TMIDIInterface* Komponente, int32_t DevNo,
                                TMidiEmpfang* Empfang, QString& Fehler)
{
    std::lock_guard lock(fMutex);
    int32_t handle = 0;
    for (const TMidiClient& c : Liste)
        if (c.UsedDeviceNo == DevNo && c.MidiHandle) {
            handle = c.MidiHandle;
            break;
        }
    if (!handle) {
        platform::MidiBackend& b = platform::midiBackend();
        if (Eingang ? b.oeffneEingang(DevNo, Fehler) : b.oeffneAusgang(DevNo, Fehler))
            handle = DevNo + 1;
    }
    Liste.push_back({Komponente, DevNo, handle, Empfang});
    return handle;
}

// Removes a driver's entry and closes the device when no other client holds it open. With two
// drivers on input 0, the first release leaves it open and the second closes it.
void TMidiAdministrator::release(std::vector<TMidiClient>& Liste, bool Eingang, TMIDIInterface* Komponente)
{
    // Under the lock: once it is let go, the input thread no longer finds the client or its queue.
    std::lock_guard lock(fMutex);
    auto it = std::find_if(Liste.begin(), Liste.end(), [&](const TMidiClient& c) { return c.MidiKomponente == Komponente; });
    if (it == Liste.end())
        return;
    // Copied first, because erase makes the iterator invalid and the device number is still needed
    // below.
    const TMidiClient c = *it;
    Liste.erase(it);
    if (!c.MidiHandle)
        return;
    for (const TMidiClient& x : Liste)
        if (x.UsedDeviceNo == c.UsedDeviceNo && x.MidiHandle)
            return;
    platform::MidiBackend& b = platform::midiBackend();
    if (Eingang)
        b.schliesseEingang(c.UsedDeviceNo);
    else
        b.schliesseAusgang(c.UsedDeviceNo);
}

int32_t TMidiAdministrator::GetMidiInHandle(TMIDIInterface* Komponente, int32_t DevNo, TMidiEmpfang* Empfang,
                                            QString& Fehler)
{
    // The backend in use now delivers to us; outside our lock, as a delivery holds the backend's
    // delivery lock while it waits for ours.
    platform::midiBackend().setEmpfaenger(this);
    return get(MidiInClients, true, Komponente, DevNo, Empfang, Fehler);
}

void TMidiAdministrator::ReleaseMidiInHandle(TMIDIInterface* Komponente) { release(MidiInClients, true, Komponente); }

int32_t TMidiAdministrator::GetMidiOutHandle(TMIDIInterface* Komponente, int32_t DevNo, QString& Fehler)
{
    // "No device" is turned away before the list, so such a driver leaves no entry behind.
    if (DevNo < 0)
        return 0;
    return get(MidiOutClients, false, Komponente, DevNo, nullptr, Fehler);
}

void TMidiAdministrator::ReleaseMidiOutHandle(TMIDIInterface* Komponente) { release(MidiOutClients, false, Komponente); }

bool TMidiAdministrator::Senden(int32_t Handle, uint32_t Msg)
{
    return Handle > 0 && platform::midiBackend().senden(Handle - 1, Msg);
}

size_t TMidiAdministrator::InClients() const
{
    std::lock_guard lock(fMutex);
    return MidiInClients.size();
}

size_t TMidiAdministrator::OutClients() const
{
    std::lock_guard lock(fMutex);
    return MidiOutClients.size();
}

// Offers an incoming message to every open client of that input. Several drivers on one device
// each get their own copy and filter it themselves; the lock keeps a queue from being released in
// the middle.
void TMidiAdministrator::midiNachricht(int eingang, uint32_t nachricht)
{
    std::lock_guard lock(fMutex);
    for (const TMidiClient& c : MidiInClients)
        if (c.UsedDeviceNo == eingang && c.MidiHandle && c.Empfang)
            c.Empfang->Anbieten(nachricht);
}

// Marks the drivers that use the lost device and leaves their handles and list entries in place,
// so the normal CloseMidi still releases them.
void TMidiAdministrator::midiVerloren(bool eingang, int nr)
{
    std::lock_guard lock(fMutex);
    for (const TMidiClient& c : eingang ? MidiInClients : MidiOutClients)
        if (c.UsedDeviceNo == nr && c.MidiHandle)
            c.MidiKomponente->GeraetWeg.store(true);
}

// ---- the device lists ---------------------------------------------------------------------------

namespace {

QStringList& inListe()
{
    // A static inside the function, so Translate runs at the first use and not while the program's
    // globals are being set up.
    static QStringList l{Translate(QStringLiteral("Kein"))};
    return l;
}

QStringList& outListe()
{
    static QStringList l{Translate(QStringLiteral("Kein"))};
    return l;
}

} // namespace

// Rebuilds both lists from the backend. "Kein" at index 0 shifts the devices by one, so a list
// index is the same number as BasisAdresse or ThruIndex. The lists are replaced in place, and
// references from MidiInDeviceNames and MidiOutDeviceNames show the new content.
void FillMidiDeviceLists()
{
    platform::MidiBackend& b = platform::midiBackend();
    outListe() = QStringList{Translate(QStringLiteral("Kein"))} + b.ausgaenge();
    inListe() = QStringList{Translate(QStringLiteral("Kein"))} + b.eingaenge();
}

const QStringList& MidiInDeviceNames() { return inListe(); }
const QStringList& MidiOutDeviceNames() { return outListe(); }
