/*
 * Holds the pins of a single port and, one level up, a driver made of several ports. The driver's
 * own pin list contains copies, outputs first and then inputs, and their port and pin indices lead
 * a channel number to the real pin in its port. A run goes from SimStart through repeated
 * MachEsJetzt passes to SimStop; a port may wait inside its step, and the circuit then goes on
 * from within that wait. Failures are counted per driver, so that an outage and its end can be
 * reported. The same objects write and read their records in a fixed order, which also serves to
 * undo a cancelled configuration dialog.
 */
#include "hardware/iointerface.h"

#include "hardware/bytelist.h"
#include "hardware/geraetesuche.h"
#include "hardware/passrahmen.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cmath>

// Chooses how sleepTurn spends a wait: true runs bursts of passes without pausing, false runs one
// pass and then sleeps a millisecond.
bool SimSchnell = true;
// While true, a record with the port's own pin count is read into the existing pins instead of
// replacing them.
bool BiboLesen = false;
// May be null; ShowHerstellerDlg then shows empty links and stores nothing.
platform::IniFile* HardwareLinksIni = nullptr;

namespace {

// Measuring-instrument and MIDI drivers take the name stored in their record; exact class names
// only, a derived class does not count.
bool ioPortTakesStoredName(const QString& className)
{
    static const char* const names[] = {"TDMMInterface", "THygrotecInterface", "THID_DMM",
                                        "TSartoriusInterface", "TMIDIInterface", "TMIDIReceiveInterface",
                                        "TMIDIThruInterface", "TTrumeter", "TPCEInterface", "TIDSPort"};
    for (const char* n : names)
        if (className == QLatin1String(n))
            return true;
    return false;
}

// The caret separates name and version in the record, so one inside the name becomes a space, and
// this changes the caller's string too. With version 3 the name "A^B" becomes "A B" and the record
// gets "A B^3".
QString ioPortNameForRecord(QString& name, int32_t version)
{
    const qsizetype caret = name.indexOf(u'^');
    if (caret >= 0)
        name[caret] = u' ';
    return name + u'^' + QString::number(version);
}

} // namespace

// Pads to at least four digits and does not cut longer values: 888 gives "0378". The cast makes a
// negative value its 32-bit pattern, so -1 gives "FFFFFFFF".
QString HexWord4(int32_t value)
{
    return QString::number(uint32_t(value), 16).toUpper().rightJustified(4, u'0');
}

// ---------------------------------------------------------------------------------------------

TIOPort::TIOPort() = default;

TIOPort::~TIOPort()
{
    // The virtual call would not reach a derived override here; the base one frees the pins.
    TIOPort::loeschePinListe();
}

int TIOPort::Pinanzahl() { return int(PinListe.size()); }

// An index outside the list is ignored here, and the getters below answer it with 0, an empty
// string or nullptr, so callers need not check the range.
void TIOPort::setOutput(int index, long double aStatus)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        PinListe[size_t(index)]->SetStatus(aStatus);
}

void TIOPort::setStringOutput(int index, const QString& aStatus)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        PinListe[size_t(index)]->StringStatus = aStatus;
}

long double TIOPort::OutputState(int index)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        return PinListe[size_t(index)]->GetStatus();
    return 0;
}

long double TIOPort::getInput(int index)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        return PinListe[size_t(index)]->GetStatus();
    return 0;
}

QString TIOPort::getStringInput(int index)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        return PinListe[size_t(index)]->StringStatus;
    return QString();
}

QStringList* TIOPort::getListInput(int index)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        return PinListe[size_t(index)]->DataList;
    return nullptr;
}

int64_t TIOPort::getTimeCount(int index)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        return PinListe[size_t(index)]->TimeCount;
    return 0;
}

void TIOPort::reset()
{
    for (int i = 0, n = int(PinListe.size()); i < n; ++i)
        setOutput(i, 0);
}

void TIOPort::setKonfigData() { getResources(); }

// The order of the fields is the file format: name with version, base address, direction, pin
// count, pins. readFromStream must take them in the same order.
void TIOPort::writeToStream(TWriter& w)
{
    w.WriteString(ioPortNameForRecord(Name, CurrentPortVersion));
    w.WriteInteger(int32_t(BasisAdresse));
    w.WriteBoolean(fIstEingang);
    w.WriteInteger(int32_t(PinListe.size()));
    for (auto& pin : PinListe)
        pin->writeToStream(w);
}

// The pin counts a record may bring to have the list rebuilt from it. By default only the present
// count fits; a port that can live with other counts has to widen the range.
void TIOPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = maxAnzahl = int(PinListe.size());
}

// Reads what writeToStream wrote. The pins are then filled in place, rebuilt from the record or
// kept as far as they fit, but in each case n pin records are consumed, because the next port's
// record follows directly.
void TIOPort::readFromStream(TReader& r)
{
    QString name;
    SplitRecordName(r.ReadString(), name, FilePortVersion);
    if (ioPortTakesStoredName(ClassName()))
        Name = name;
    BasisAdresse = r.ReadInteger();
    // Gives the present pins the port's direction before their own records are read.
    setIstEingang(r.ReadBoolean());

    // A negative count cannot come from writeToStream and would leave the position in the stream
    // unknown, so reading stops with an exception.
    const int32_t n = r.ReadInteger();
    if (n < 0)
        throw EReadError(QStringLiteral("%1: Port \"%2\", Pinanzahl %3")
                             .arg(QString::fromUtf8(SInvalidPropertyValue), Name)
                             .arg(n));
    const int present = int(PinListe.size());
    int minAnzahl = 0;
    int maxAnzahl = 0;
    PinAnzahlBereich(minAnzahl, maxAnzahl);

    if (n == present && BiboLesen) {
        for (int i = 0; i < n; ++i) {
            PinListe[size_t(i)]->PinIndex = i;
            PinListe[size_t(i)]->readFromStream(r, false);
        }
    } else if (n >= minAnzahl && n <= maxAnzahl) {
        // The old pins are destroyed here; pointers obtained earlier from neuerPin or
        // neuerDigitalPin are invalid afterwards.
        loeschePinListe();
        for (int i = 0; i < n; ++i) {
            auto pin = std::make_unique<TPin>();
            pin->readFromStream(r, true);
            pin->PinIndex = i;
            PinListe.push_back(std::move(pin));
        }
    } else {
        // A record that does not fit: the port keeps its own pins (its code relies on them).
        for (int i = 0; i < n; ++i) {
            if (i < present) {
                PinListe[size_t(i)]->readFromStream(r, !BiboLesen);
                PinListe[size_t(i)]->PinIndex = i;
            } else {
                // Surplus pins are read into a throwaway object just to move the stream on. A port
                // fixed at 8 pins that meets a record of 10 fills pins 0 to 7 and drops two; with
                // a record of 6, pins 6 and 7 stay as they were.
                TPin skipped;
                skipped.readFromStream(r, true);
            }
        }
    }

    // For records below version 1 the port's direction decides, whatever the pin records left in
    // the pins, so this has to come after the reading.
    if (FilePortVersion < 1)
        for (auto& pin : PinListe)
            pin->Direction = fIstEingang ? pdInput : pdOutput;
}

void TIOPort::loeschePinListe() { PinListe.clear(); }

// Finds the section of KanalFolge that covers the index; past the last section the port's own
// KanalArt holds. With sections of 4 and 2 channels, index 5 is not below 4 but is below 4 + 2, so
// the second section applies, while index 6 falls back to KanalArt.
TKanalArt TIOPort::KanalArtVon(int index) const
{
    TKanalArt art = KanalArt;
    int ab = 0;
    for (const TKanalAbschnitt& a : KanalFolge) {
        if (index < ab + a.anzahl) {
            art = a.art;
            break;
        }
        ab += a.anzahl;
    }
    // Only NachPin asks the pin itself. A pin that is neither digital nor a temperature leaves the
    // answer at NachPin, so callers must be ready for that value.
    if (art != TKanalArt::NachPin || index < 0 || index >= int(PinListe.size()))
        return art;
    switch (PinListe[size_t(index)]->PinType) {
    case ptDigital:
        return TKanalArt::Digital;
    case ptTemperature:
        return TKanalArt::Analog;
    default:
        return TKanalArt::NachPin;
    }
}

void TIOPort::SimStart()
{
    // Has to run before SimGestartet is set: during a run it merely returns the stored count.
    NumPinsAngeschlossen();
    SimGestartet = true;
    // Called for its side effect: it moves the reference time up to now, so the first interval of
    // the run does not include the time before the start.
    ZeitVergangen(0);
}

void TIOPort::SimStop() { SimGestartet = false; }

void TIOPort::getResources()
{
    Resources.clear();
    // Addresses up to 254 are listed as none ("keine"); from 255 on the hexadecimal address is
    // shown.
    if (BasisAdresse > 254)
        Resources << Name + QStringLiteral(": ") + HexWord4(BasisAdresse);
    else
        Resources << Name + QStringLiteral(": keine");
}

void TIOPort::setOutputAngeschlossen(int index, bool aBoolean)
{
    if (index < 0 || size_t(index) >= PinListe.size())
        return;
    TPin& pin = *PinListe[size_t(index)];
    if (pin.angeschlossen != aBoolean)
        pin.aenderungMelden(); // an open digital output reads high
    pin.angeschlossen = aBoolean;
}

void TIOPort::setInputAngeschlossen(int index, bool aBoolean)
{
    if (index >= 0 && size_t(index) < PinListe.size())
        PinListe[size_t(index)]->angeschlossen = aBoolean;
}

// Keeps the address of the first failure; later ones do not overwrite it. The flag stays set until
// the driver's next SimStart.
void TIOPort::PortIOAusfall(uint16_t adresse)
{
    if (!PortIOGestoert)
        PortIOAdresse = adresse;
    PortIOGestoert = true;
}

// The list owns the pin. The returned pointer survives further additions, since the list holds
// pointers, but not loeschePinListe. The direction is not set here; a port that needs a certain
// one sets it afterwards, for example with setIstEingang.
TPin* TIOPort::neuerPin(const QString& aName, const QString& aKurzName, long double LowVal, long double HighVal,
                        bool einstellbar)
{
    auto pin = std::make_unique<TPin>();
    pin->Name = aName;
    pin->KurzName = aKurzName;
    pin->LowValue = LowVal;
    pin->HighValue = HighVal;
    pin->Einstellbar = einstellbar;
    pin->SetStatus(0);
    pin->ADLowValue = 0;
    pin->ADHighValue = 255;
    PinListe.push_back(std::move(pin));
    return PinListe.back().get();
}

TPin* TIOPort::neuerDigitalPin(const QString& aName, const QString& aKurzName, TPinDirection Direction)
{
    std::unique_ptr<TPin> pin(TPin::CreateDigital());
    pin->Name = aName;
    pin->KurzName = aKurzName;
    pin->setBoolStatus(false);
    pin->Direction = Direction;
    PinListe.push_back(std::move(pin));
    return PinListe.back().get();
}

// Overwrites the direction of all present pins, so a port with mixed directions has to set its
// exceptions after this call. Pins added later are not affected.
void TIOPort::setIstEingang(bool Eingang)
{
    fIstEingang = Eingang;
    for (auto& pin : PinListe)
        pin->Direction = Eingang ? pdInput : pdOutput;
}

// Counts afresh only outside a run and sets unconnected inputs to 0 on the way. During a run the
// count from the start stays valid, even if a connection flag changes.
int TIOPort::NumPinsAngeschlossen()
{
    if (SimGestartet)
        return fNumPinsAngeschlossen;
    int n = 0;
    for (auto& pin : PinListe) {
        if (pin->angeschlossen)
            ++n;
        else if (pin->Direction == pdInput)
            pin->SetStatus(0);
    }
    fNumPinsAngeschlossen = n;
    return n;
}

// One turn of a wait: lets the circuit run through OnSleeping, then handles the application's
// events. Ende is a perfCounter value; 0 means no known end, and the fast branch then stops after
// its first pass.
void TIOPort::sleepTurn(int64_t Ende)
{
    if (OnSleeping) {
        // A copy: what it calls may clear it (a stop).
        const TSleepEvent wake = OnSleeping;
        const TPassRahmen::TAusDemWarten ausDemWarten;
        if (SimSchnell) {
            // In fast mode the circuit keeps its pace: passes until the wait ends or for a
            // millisecond, whichever comes first, then the events. The clock, which may cost as
            // much as a small circuit's pass, is read after 1, 2, 4 ... passes, at most 64 apart.
            // However slow the clock (a test's), the turn ends.
            const int64_t frequenz = platform::perfFrequency();
            const int64_t bis = std::min(Ende, platform::perfCounter() + frequenz / 1000);
            int block = 1;
            // The step i += block still uses the old block size, then the size doubles: i runs 0,
            // 1, 3, 7, 15 with blocks of 1, 2, 4, 8, 16. i therefore counts the passes made, and
            // kHoechstWeckrufe bounds them.
            for (int i = 0; i < kHoechstWeckrufe; i += block, block = std::min(2 * block, 64)) {
                for (int k = 0; k < block && SimGestartet; ++k)
                    wake();
                // A pass may have ended the run, so the flag is checked again before the clock is
                // read.
                if (!SimGestartet || platform::perfCounter() >= bis)
                    break;
            }
        } else {
            wake();
        }
    }
    if (!DisableProcessMessages && QCoreApplication::instance()) {
        // The user's input waits for the end of the pass: a dialog opened from here would hold
        // this driver's step, and with it the driver, until it closed.
        const TPassRahmen::TTreiberDienst dienst;
        QCoreApplication::processEvents();
        TPassRahmen::Gedient();
    }
    // Gives up the processor in slow mode; without it the wait would spin at full load.
    if (!SimSchnell)
        QThread::msleep(1);
}

// The number of mySleep calls in progress over all ports. Waits can nest, because a pass run from
// one wait may lead another driver into its own.
std::atomic<int> TIOPort::sWartend{0};

// Waits |T| milliseconds. A positive T keeps circuit and events going through sleepTurn; a
// negative one spins on the counter without serving anything, for short waits that must not be
// interrupted by a pass. Outside a run SimGestartet is false and the call returns without waiting.
void TIOPort::mySleep(double T)
{
    // While this is set, TIOInterface::MachEsJetzt returns early, so a pass run from the wait does
    // not enter the same driver again.
    isSleeping = true;
    ++sWartend;
    const long double wait = std::fabs((long double)T);
    const int64_t freq = platform::perfFrequency();
    if (freq > 0) {
        const int64_t start = platform::perfCounter();
        // Milliseconds to counter ticks: at 10,000,000 ticks per second a wait of 2 ms ends 20,000
        // ticks after the start.
        const int64_t ende = start + int64_t(wait * freq / 1000.0L);
        while (SimGestartet && (long double)(platform::perfCounter() - start) * 1000.0L / freq < wait)
            if (T > 0)
                sleepTurn(ende);
    } else {
        // Without a usable performance counter the coarser tick count measures the wait, and
        // sleepTurn runs here whatever the sign of T.
        const uint64_t start = platform::tickCount64();
        while (SimGestartet && (long double)(platform::tickCount64() - start) < wait)
            sleepTurn(0);
    }
    isSleeping = false;
    // Only the last wait to end reports it; an inner one leaves the outer still waiting.
    if (--sWartend == 0)
        TPassRahmen::WarteEnde();
    // The pass goes on later than it began: what follows in it sees the time after the wait.
    platform::PassTime::refresh();
}

void TIOPort::SetPortWord(uint16_t W) { SetPortDWord(W); }

// Sets pin i from bit i, 5.0 for one and 0.0 for zero: W = 5 raises pins 0 and 2 and lowers the
// others. From pin 32 on the bits repeat. A word given through SetPortWord is widened with zeros,
// so pins 16 to 31 go low.
void TIOPort::SetPortDWord(uint32_t W)
{
    const int64_t now = platform::passCounter();
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& pin = *PinListe[i];
        // Writes the field directly instead of using SetStatus, hence the time stamp and the
        // change report by hand. Both happen for unchanged pins too, and all pins share one time.
        pin.fStatus = (W >> (i % 32)) & 1u ? 5.0L : 0.0L;
        pin.TimeCount = now;
        pin.aenderungMelden();
    }
}

uint16_t TIOPort::getPortWord() const
{
    uint16_t w = 0;
    for (size_t i = 0; i < PinListe.size() && i < 16; ++i)
        if (PinListe[i]->getBoolStatus())
            w |= uint16_t(1u << i);
    return w;
}

// Pin i becomes bit i, and pins from 32 on are left out. The level must be above 2.5, so exactly
// 2.5 counts as low; getPortWord asks getBoolStatus instead.
uint32_t TIOPort::getPortDWord() const
{
    uint32_t w = 0;
    for (size_t i = 0; i < PinListe.size() && i < 32; ++i)
        if (PinListe[i]->GetStatus() > 2.5L)
            w |= 1u << i;
    return w;
}

// Uses the bit positions of getPortWord, so the result can serve as a mask for that word.
uint16_t TIOPort::getPortChangesWord()
{
    uint16_t w = 0;
    for (size_t i = 0; i < PinListe.size() && i < 16; ++i)
        if (PinListe[i]->getStatusChanged())
            w |= uint16_t(1u << i);
    return w;
}

uint32_t TIOPort::getPortChangesDWord()
{
    uint32_t w = 0;
    for (size_t i = 0; i < PinListe.size() && i < 32; ++i)
        if (PinListe[i]->getStatusChanged())
            w |= 1u << i;
    return w;
}

// True once more than ms milliseconds have passed since it last said so. The new interval counts
// from now, not from the due time, so delays add up rather than being caught up. Callers on the
// same port share the one reference time.
bool TIOPort::ZeitVergangen(uint32_t ms)
{
    const int64_t now = platform::perfCounter();
    // A counter that went back restarts the interval; otherwise the port would stay idle until the
    // old value was reached again.
    if (now < QPCAltZeit)
        QPCAltZeit = now;
    const int64_t freq = platform::perfFrequency();
    if (freq <= 0)
        return false;
    // Multiplied out to avoid a division: for 50 ms at 10,000,000 ticks per second the difference
    // must exceed 500,000 ticks.
    if ((long double)(now - QPCAltZeit) * 1000.0L > (long double)ms * (long double)freq) {
        QPCAltZeit = now;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

TIOInterface::TIOInterface() = default;

// Tells whether the rest after a failed call is over. A remainder longer than WiederholMs can only
// come from a clock set back and does not block.
bool TAufrufTakt::frei()
{
    // A clock set back (a test's) makes the rest no longer.
    const uint64_t jetzt = platform::passTickCount64();
    if (jetzt < fNaechster && fNaechster - jetzt <= WiederholMs)
        return false;
    fNaechster = 0;
    return true;
}

// The real time: the call may have taken long, and the rest counts from its end.
void TAufrufTakt::Fehlgeschlagen()
{
    // At least 1, because 0 in fNaechster means that no rest is running.
    fNaechster = std::max<uint64_t>(platform::tickCount64() + WiederholMs, 1);
    if (fGezaehlt)
        return;
    // Counts this failure once, however often the call is repeated, and remembers in which
    // counter, so that gesund takes it out of the same one. Without a counter from start, that of
    // the current step is used.
    fGezaehlt = fZaehler ? fZaehler : TIOInterface::SchrittZaehler();
    if (fGezaehlt)
        ++*fGezaehlt;
}

// Expects fGezaehlt to be set, that is, an earlier counted failure. The check for > 0 keeps the
// counter from going negative when a new start has zeroed it meanwhile.
void TAufrufTakt::gesund()
{
    if (*fGezaehlt > 0)
        --*fGezaehlt;
    fGezaehlt = nullptr;
}

// The pass is asked first; if it refuses, the rest of the step is not looked at.
bool TIOInterface::TSchritt::frei(TIOInterface& T) { return TPassRahmen::Darf(&T) && T.fSchrittTakt.Frei(); }

// Closes a step by comparing the tallies of succeeded and failed calls with their values at its
// beginning. One failure outweighs any number of successes: the whole step then rests.
void TIOInterface::TSchritt::ende()
{
    const bool durch = sGelungen != fGelungenVorher;
    if (sFehlAufrufe != fFehlerVorher) [[unlikely]]
        fT.fSchrittTakt.Fehlgeschlagen();
    else if (durch)
        fT.fSchrittTakt.Gelungen();
    // Comes after the update above, since a failure there raises fFehlende. The driver counts as
    // back only when something succeeded in this step and no call is still counted as failing.
    if (fT.fAusfall && durch && fT.fFehlende == 0) [[unlikely]]
        fT.wiederDa();
    // Puts back the driver that was current before, as steps can nest when one of them waits.
    sTreiber = fTreiberVorher;
    --sSchritte;
    TPassRahmen::Ende();
    fT.fImSchritt = false;
}

void TIOInterface::Ausfall(const QString& geraet, const QString& text)
{
    if (!AusfallNeu())
        return;
    fAusfall = true;
    fAusfallGeraet = geraet;
    qWarning().noquote() << GeraetAusfallZeile(Name, geraet);
    IOZustand(Name, geraet, text);
}

// The outputs are forgotten before the return is reported, so that a device which lost its state
// does not keep missing values the driver believes it has sent.
void TIOInterface::wiederDa()
{
    fAusfall = false;
    AusgabenVergessen();
    qInfo().noquote() << GeraetWiederZeile(Name, fAusfallGeraet);
    IOZustand(Name, fAusfallGeraet, GeraetAntwortetWieder(fAusfallGeraet));
}

TIOInterface::~TIOInterface() { TIOInterface::loeschePortListe(); }

// Leads an index of the driver's list to the port and pin behind it. On false, port and pinIndex
// stay unset, so callers must check the result before using them.
bool TIOInterface::pinZiel(int index, TIOPort*& port, int& pinIndex) const
{
    if (index < 0 || size_t(index) >= PinListe.size())
        return false;
    const TPin& copy = *PinListe[size_t(index)];
    if (copy.PortIndex < 0 || size_t(copy.PortIndex) >= PortListe.size())
        return false;
    port = PortListe[size_t(copy.PortIndex)].get();
    pinIndex = copy.PinIndex;
    return true;
}

int TIOInterface::Pinanzahl()
{
    int n = 0;
    for (auto& port : PortListe)
        n += port->Pinanzahl();
    return n;
}

// Gives the ports their steps in order. The sleeping check is repeated before each port and ends
// the whole pass, so a port is not served while another one of this driver is still in the middle
// of its step.
void TIOInterface::MachEsJetzt()
{
    if (PortIOGestoert)
        return;
    for (auto& port : PortListe) {
        for (auto& p : PortListe)
            if (p->isSleeping)
                return;
        PortSchritt(*port);
        // One failed port address stops the driver as a whole; the check at the top then holds
        // until SimStart clears the flag.
        if (port->PortIOGestoert) {
            PortIOAusfall(port->PortIOAdresse);
            return;
        }
    }
}

void TIOInterface::setOutput(int index, long double aStatus)
{
    TIOPort* port;
    int pin;
    if (pinZiel(index, port, pin))
        port->setOutput(pin, aStatus);
}

void TIOInterface::setStringOutput(int index, const QString& aStatus)
{
    TIOPort* port;
    int pin;
    if (pinZiel(index, port, pin))
        port->setStringOutput(pin, aStatus);
}

long double TIOInterface::OutputState(int index)
{
    TIOPort* port;
    int pin;
    return pinZiel(index, port, pin) ? port->OutputState(pin) : 0;
}

// Inputs are numbered from 0 by the caller but stand behind the outputs in the list, hence the
// shift by EingangsBasis() here and in the other input methods.
long double TIOInterface::getInput(int index)
{
    TIOPort* port;
    int pin;
    return pinZiel(index + EingangsBasis(), port, pin) ? port->getInput(pin) : 0;
}

QString TIOInterface::getStringInput(int index)
{
    TIOPort* port;
    int pin;
    return pinZiel(index + EingangsBasis(), port, pin) ? port->getStringInput(pin) : QString();
}

QStringList* TIOInterface::getListInput(int index)
{
    TIOPort* port;
    int pin;
    return pinZiel(index + EingangsBasis(), port, pin) ? port->getListInput(pin) : nullptr;
}

int64_t TIOInterface::getTimeCount(int index)
{
    TIOPort* port;
    int pin;
    return pinZiel(index + EingangsBasis(), port, pin) ? port->getTimeCount(pin) : 0;
}

void TIOInterface::setOutputAngeschlossen(int index, bool aBoolean)
{
    TIOPort* port;
    int pin;
    if (pinZiel(index, port, pin))
        port->setOutputAngeschlossen(pin, aBoolean);
}

void TIOInterface::setInputAngeschlossen(int index, bool aBoolean)
{
    TIOPort* port;
    int pin;
    if (pinZiel(index + EingangsBasis(), port, pin))
        port->setInputAngeschlossen(pin, aBoolean);
}

void TIOInterface::reset()
{
    for (auto& port : PortListe)
        port->reset();
}

// Takes a snapshot of the complete driver record, from which RestorePinNamen can undo the changes
// made in a dialog.
void TIOInterface::getKonfigData()
{
    KonfigStream.emplace();
    {
        QBuffer buffer(&*KonfigStream);
        buffer.open(QIODevice::WriteOnly);
        TWriter w(buffer, 2000);
        writeToStream(w);
        // The writer buffers up to 2000 bytes; the rest has to reach the array before buffer and
        // writer go out of scope.
        w.FlushBuffer();
    }
    BasisInt = BasisAdresse;
    BasisStr = HexWord4(BasisAdresse);
}

// Accepts the changes by dropping the snapshot; a later RestorePinNamen then only rebuilds the pin
// list.
void TIOInterface::setKonfigData() { KonfigStream.reset(); }

void TIOInterface::RestorePinNamen()
{
    if (KonfigStream) {
        // Taken out of the member first, so the snapshot is used once and is gone even if reading
        // throws.
        QByteArray data = std::move(*KonfigStream);
        KonfigStream.reset();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TReader r(buffer, 2000);
        readFromStream(r);
    }
    getPinListe();
}

// The driver's own record, with its pin copies, comes first, then the ports in list order.
void TIOInterface::writeToStream(TWriter& w)
{
    TIOPort::writeToStream(w);
    for (auto& port : PortListe)
        port->writeToStream(w);
}

// The ports are not created here: they must already exist in the number and order in which they
// were written. The copies read with the first record are replaced by getPinListe at the end.
void TIOInterface::readFromStream(TReader& r)
{
    TIOPort::readFromStream(r);
    for (auto& port : PortListe)
        port->readFromStream(r);
    getPinListe();
}

void TIOInterface::SimStart()
{
    if (TDirektPortZugang* zugang = HardwareDienste().PortZugang) {
        zugang->Oeffnen();
        const bool granted = enable_NT_Ports() == 0;
        const bool active = zugang->Aktivieren() == 0;
        // Direct access is switched on only if both the permission and the activation succeeded.
        zugang->DirektSetzen(granted && active);
    }
    PortIOGestoert = false;
    // Zeroed before the call timers of the step and the ports receive its address; they count
    // their failures into it during the run.
    fFehlende = 0;
    fSchrittTakt.start(&fFehlende);
    SimGestartet = true;
    for (auto& port : PortListe) {
        port->PortIOGestoert = false;
        port->AufrufTakt.start(&fFehlende);
        port->SimStart();
    }
}

// Clearing the ports' SimGestartet also ends a wait in progress, whose loop tests it. This may be
// called from within such a wait, so OnSleeping can vanish while its copy is still running.
void TIOInterface::SimStop()
{
    SimGestartet = false;
    fAusfall = false;
    if (TDirektPortZugang* zugang = HardwareDienste().PortZugang)
        zugang->Schliessen();
    OnSleeping = nullptr;
    for (auto& port : PortListe) {
        port->SimStop();
        port->OnSleeping = nullptr;
        port->isSleeping = false;
    }
}

void TIOInterface::getResources()
{
    Resources.clear();
    for (auto& port : PortListe) {
        port->getResources();
        Resources << port->Resources;
    }
}

void TIOInterface::Clock()
{
    for (auto& port : PortListe)
        port->Clock();
}

void TIOInterface::AusgabenVergessen()
{
    for (auto& port : PortListe)
        port->AusgabenVergessen();
}

// Warns once per run: further failures return before the message.
void TIOInterface::PortIOAusfall(uint16_t adresse)
{
    if (PortIOGestoert)
        return;
    TIOPort::PortIOAusfall(adresse);
    const QString port = HexWord4(adresse) + u'h';
    IOWarnung(Name, SprachText("Kein Zugriff auf den I/O-Port %1. Der Treiber bleibt bis zum Ende des Laufs inaktiv.",
                                       "No access to I/O port %1. The driver stays inactive until the run ends.",
                                       "Pas d'accès au port E/S %1. Le pilote reste inactif jusqu'à la fin de l'exécution.")
                        .arg(port));
}

QString TIOInterface::InPinName(int Index)
{
    const int i = Index + EingangsBasis();
    if (i < 0 || size_t(i) >= PinListe.size())
        return QStringLiteral("Pin nicht vorhanden!");
    return PinListe[size_t(i)]->Name;
}

QString TIOInterface::OutPinName(int Index)
{
    if (Index < 0 || size_t(Index) >= PinListe.size())
        return QStringLiteral("Pin nicht vorhanden!");
    return PinListe[size_t(Index)]->Name;
}

QString TIOInterface::InKurzName(int Index)
{
    const int i = Index + EingangsBasis();
    if (i < 0 || size_t(i) >= PinListe.size())
        return QStringLiteral("!!!");
    return PinListe[size_t(i)]->KurzName;
}

QString TIOInterface::OutKurzName(int Index)
{
    if (Index < 0 || size_t(Index) >= PinListe.size())
        return QStringLiteral("!!!");
    return PinListe[size_t(Index)]->KurzName;
}

// Rebuilds the driver's list as copies, outputs of all ports first, then inputs. Port 0 with 8
// inputs and port 1 with 8 outputs give entries 0 to 7 from port 1 and 8 to 15 from port 0, with
// OutputAnz 8. Later changes to port pins show up only after another call.
void TIOInterface::getPinListe()
{
    loeschePinListe();
    OutputAnz = 0;
    for (size_t p = 0; p < PortListe.size(); ++p) {
        auto& pins = PortListe[p]->PinListe;
        for (size_t i = 0; i < pins.size(); ++i) {
            // Written into the port's pin before the copy is made, because the copy carries these
            // indices and pinZiel depends on them.
            pins[i]->PortIndex = int32_t(p);
            pins[i]->PinIndex = int32_t(i);
            if (pins[i]->Direction == pdOutput) {
                auto copy = std::make_unique<TPin>();
                copy->assign(*pins[i]);
                PinListe.push_back(std::move(copy));
                ++OutputAnz;
            }
        }
    }
    for (auto& port : PortListe) {
        for (auto& pin : port->PinListe) {
            if (pin->Direction == pdInput) {
                auto copy = std::make_unique<TPin>();
                copy->assign(*pin);
                PinListe.push_back(std::move(copy));
            }
        }
    }
}

// Any result but 1 restores the snapshot. Without a dialog the result is 2, so that case counts as
// cancelled.
int TIOInterface::DoKonfigDlg()
{
    const int result = KonfigDlg ? KonfigDlg->ShowModal() : 2;
    if (result != 1)
        RestorePinNamen();
    return result;
}

std::unique_ptr<TKonfigDialog> TIOInterface::CreateKonfigDlg()
{
    if (HardwareDienste().CreateKonfigDlg)
        return HardwareDienste().CreateKonfigDlg(*this);
    return nullptr;
}

// Gives the ports the driver's address unchanged; a driver whose ports lie at different addresses
// needs its own version.
void TIOInterface::SetBasisAdresse()
{
    for (auto& port : PortListe)
        port->BasisAdresse = BasisAdresse;
}

void TIOInterface::loeschePortListe()
{
    TIOPort::loeschePinListe();
    // Removes the ports from the back, so they are destroyed in the reverse order of the list.
    while (!PortListe.empty())
        PortListe.pop_back();
}

void TIOInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Basisadresse"), HexWord4(BasisAdresse));
}

// Only the address is read back, not the name. A missing entry reads as "0000", which sets driver
// and ports to address 0.
void TIOInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Basisadresse"), QStringLiteral("0000")));
    SetBasisAdresse();
}

// Rebuilds the list first so that the counts match the current pin directions; pointers to the
// driver's old pin copies are invalid afterwards.
int TIOInterface::InputAnz()
{
    getPinListe();
    return Pinanzahl() - EingangsBasis();
}

int TIOInterface::GetHelpContext() const
{
    if (Veraltet && fTesselHelpContext == 35500)
        return 221;
    return fTesselHelpContext;
}

// The links are kept under the class name as Link1 to Link3, so all drivers of one class share
// them.
void TIOInterface::ShowHerstellerDlg()
{
    const QString section = ClassName();
    std::array<QString, 3> links;
    if (HardwareLinksIni)
        for (int k = 0; k < 3; ++k)
            links[size_t(k)] = HardwareLinksIni->readString(section, QStringLiteral("Link%1").arg(k + 1), QString());
    if (!HardwareDienste().HerstellerDlg)
        return;
    const int result = HardwareDienste().HerstellerDlg(Name, links);
    // Result 2 discards the links; any other stores them before one is opened.
    if (result != 2 && HardwareLinksIni) {
        for (int k = 0; k < 3; ++k)
            HardwareLinksIni->writeString(section, QStringLiteral("Link%1").arg(k + 1), links[size_t(k)]);
        HardwareLinksIni->updateFile(); // a links file that cannot be written is no reason to stop
    }
    // Results 6, 5 and 4 open the first, second and third link: 5 gives index 1, the entry stored
    // as Link2. An empty link is not opened.
    int open = -1;
    if (result == 6)
        open = 0;
    else if (result == 5)
        open = 1;
    else if (result == 4)
        open = 2;
    if (open >= 0 && !links[size_t(open)].isEmpty() && HardwareDienste().OpenLink)
        HardwareDienste().OpenLink(links[size_t(open)]);
}

// ---------------------------------------------------------------------------------------------

TDOutPort::TDOutPort()
{
    KanalArt = TKanalArt::Digital;
    Name = SprachText("Digitalausgänge", "Digital outputs", "Sorties digitales");
    for (int i = 0; i < 8; ++i)
        neuerDigitalPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DO%1").arg(i), pdOutput);
}

TDInPort::TDInPort()
{
    KanalArt = TKanalArt::Digital;
    Name = SprachText("Digitaleingänge", "Digital inputs", "Entrées digitales");
    for (int i = 0; i < 8; ++i)
        neuerDigitalPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DI%1").arg(i), pdInput);
    // Set directly, since the pins were already created as inputs.
    fIstEingang = true;
}

// Creates no pins; a port built on this one adds its own channels. The same goes for TAInPort.
TAOutPort::TAOutPort()
{
    KanalArt = TKanalArt::Analog;
    Name = SprachText("Analogausgänge", "Analogue outputs", "Sorties analogiques");
}

TAInPort::TAInPort()
{
    KanalArt = TKanalArt::Analog;
    Name = SprachText("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    fIstEingang = true;
}

// For address 888 the line reads "Port 0378h ( 888 )".
QString TIOInterface::AdressZeile() const
{
    return QStringLiteral("Port ") + HexWord4(BasisAdresse) + QStringLiteral("h ( ") + QString::number(BasisAdresse) +
           QStringLiteral(" )");
}
