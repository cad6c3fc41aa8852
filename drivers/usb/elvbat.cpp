/*
 * Drives a USB unit with beeper, text display, two buttons and a wheel, each shown as a port with
 * pins. Output goes straight from the pass: the ports compare their pins with the last state and
 * write a report when something changed. Input takes a detour, since reading blocks: a reader
 * thread puts reports into a small locked mailbox, and MachEsJetzt of the driver empties it and
 * sets the pins. The reader uses both the driver and the open device, so it is joined before
 * either is given up.
 */
#include "drivers/usb/elvbat.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "hardware/iopin.h"
#include "platform/clock.h"

#include <QDebug>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace {

constexpr int kBatBerichtLaenge = 64;
// Shortest time between two of the 0xF5 reports that the beeper port repeats.
constexpr uint64_t kBatPiepsMs = 100;
// Option slot of the Button A pin in which the action at the stop is kept.
constexpr int kBatStopOption = 7;
// After a read that brought nothing, or while the mailbox is full, the reader pauses this long
// (cut short by the stop), so a backend that returns early does not make it spin.
constexpr int kBatLeerPauseMs = 10;

// Pin indexes of the beeper, display and wheel ports; they follow the order of the neuerPin calls
// in the constructors. BatL1 is the first of four text lines.
enum : int { BatBP, BatBPD };
enum : int { BatBL, BatL1 };
enum : int { BatOK, BatCNT, BatUP, BatDN, BatRC };

// The rows have to stay in the order of the Stop values, because the dialog ties the row to the
// stored action.
QStringList batStopTexte()
{
    return {QStringLiteral("---"), QStringLiteral("Clear Display"), QStringLiteral("Backlight Off"),
            QStringLiteral("Clear Display & Backlight Off"), QStringLiteral("Reset Device")};
}

} // namespace

// Builds a report of fixed size: byte 0 is the report number 1, byte 1 the count, then the
// command, and zeros up to 64 bytes. {0xF3, 50} with count 2 goes out as 01 02 F3 32 00 and so on.
// Command bytes beyond the 62 that fit are left out. False means no device or an incomplete write.
bool ElvBatSenden(THIDHandle h, std::initializer_list<uint8_t> befehl, uint8_t laenge)
{
    if (!h)
        return false;
    uint8_t bericht[kBatBerichtLaenge] = {1, laenge};
    size_t i = 2;
    for (uint8_t b : befehl)
        if (i < sizeof bericht)
            bericht[i++] = b;
    // hidapi writes return once the report is out: nothing of it is used afterwards.
    return h->Schreiben(bericht, kBatBerichtLaenge) == kBatBerichtLaenge;
}

// The usual form, with the count taken from the command itself; the other one serves a report
// whose count differs from its length.
bool ElvBatSenden(THIDHandle h, std::initializer_list<uint8_t> befehl)
{
    return ElvBatSenden(h, befehl, uint8_t(befehl.size()));
}

// ---------------------------------------------------------------------------------------------

TELV_BAT_Port::TELV_BAT_Port()
{
    loeschePinListe();
    Name = Translate(QStringLiteral("Kanäle"));
}

TELV_BAT_BEEP_Port::TELV_BAT_BEEP_Port()
{
    Name = QStringLiteral("BEEPER");
    KanalFolge = {{1, TKanalArt::Digital}}; // the beep; its duration is a setting
    KanalArt = TKanalArt::Kein;
    neuerPin(QStringLiteral("Beep"), QStringLiteral("BP"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Beep Duration [0...255]"), QStringLiteral("BPD"), 0, 5.0L, false);
    setIstEingang(false);
}

void TELV_BAT_BEEP_Port::MachEsJetzt()
{
    if (!fHUSB)
        return;
    TPin& bp = *PinListe[BatBP];
    const bool an = bp.getBoolStatus();
    // Only a change of level sends something, so the duration is read at the rising edge and a
    // later change waits for the next beep.
    if (an != bp.AltBoolStatus) {
        bp.AltBoolStatus = an;
        if (an) {
            // The duration is one byte: longer ones are the longest, not their remainder.
            const long double d = std::round(PinListe[BatBPD]->GetStatus());
            // 49.6 gives 50, -3 gives 0 and 300 gives 255. NaN is tested first because it fails
            // both comparisons and would reach the conversion, which is undefined for it.
            const uint8_t dauer = std::isnan(d) || d <= 0 ? 0 : d >= 255 ? 255 : uint8_t(d);
            ElvBatSenden(fHUSB, {0xF3, dauer});
        } else {
            ElvBatSenden(fHUSB, {0xF4});
        }
    }
    const uint64_t jetzt = platform::passTickCount64();
    // Should the clock read less than the stored mark, the mark follows it; the unsigned
    // difference would otherwise wrap to a huge number and send the report at once.
    if (jetzt < TAlt)
        TAlt = jetzt;
    if (jetzt - TAlt >= kBatPiepsMs) {
        // The new interval starts at this pass, not at the exact 100 ms: with a pass every 30 ms
        // the report goes out every 120 ms.
        TAlt = jetzt;
        ElvBatSenden(fHUSB, {0xF5});
    }
}

TELV_BAT_LCD_Port::TELV_BAT_LCD_Port()
{
    Name = QStringLiteral("LCD");
    KanalFolge = {{1, TKanalArt::Digital}}; // the backlight; the lines are text
    KanalArt = TKanalArt::Kein;
    neuerPin(QStringLiteral("Backlight"), QStringLiteral("BL"), 0, 5.0L, false);
    for (int k = 1; k <= 4; ++k)
        neuerPin(QStringLiteral("Line %1").arg(k), QStringLiteral("$L%1").arg(k), 0, 5.0L, false);
    setIstEingang(false);
}

void TELV_BAT_LCD_Port::MachEsJetzt()
{
    if (!fHUSB)
        return;
    TPin& bl = *PinListe[BatBL];
    const bool licht = bl.getBoolStatus();
    // InitLCD forces backlight and all lines out once, even if no pin has changed, so that the
    // display matches the pins.
    if (licht != bl.AltBoolStatus || InitLCD) {
        bl.AltBoolStatus = licht;
        ElvBatSenden(fHUSB, {uint8_t(licht ? 0xF1 : 0xF2), 0});
    }
    for (int k = 0; k < 4; ++k) {
        TPin& zeile = *PinListe[size_t(BatL1 + k)];
        if (zeile.StringStatus == zeile.AltStringStatus && !InitLCD)
            continue;
        zeile.AltStringStatus = zeile.StringStatus;
        // The unit has always been sent 0 as the count of this report.
        ElvBatSenden(fHUSB, {0xDB, uint8_t(k)}, 0);
        // Padding and cutting give exactly 20 characters, and Latin-1 makes one byte of each,
        // which the copy below relies on. "Hi" is sent with 18 spaces behind it, so the rest of a
        // longer old text is overwritten.
        const QByteArray text = (zeile.StringStatus + QString(20, QLatin1Char(' '))).left(20).toLatin1();
        // The fourth byte selects the line in steps of 16: 0, 16, 32, 48. The text fills bytes 5
        // to 24, and the rest stays zero.
        uint8_t bericht[kBatBerichtLaenge] = {1, 24, 0xD8, uint8_t(k * 16), 0};
        std::memcpy(bericht + 5, text.constData(), 20);
        fHUSB->Schreiben(bericht, kBatBerichtLaenge);
    }
    // Reached only with a device present, so a refresh asked for without one stays pending.
    InitLCD = false;
}

TELV_BAT_BTN_Port::TELV_BAT_BTN_Port()
{
    Name = QStringLiteral("BUTTONS");
    KanalArt = TKanalArt::Digital;
    neuerPin(QStringLiteral("Button A"), QStringLiteral("A"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Button B"), QStringLiteral("B"), 0, 5.0L, false);
    setIstEingang(true);
}

TELV_BAT_WHEEL_Port::TELV_BAT_WHEEL_Port()
{
    Name = QStringLiteral("WHEEL");
    KanalFolge = {{1, TKanalArt::Digital}, {1, TKanalArt::Zaehler}, {2, TKanalArt::Digital}};
    KanalArt = TKanalArt::Kein; // the count's reset
    neuerPin(QStringLiteral("Wheel OK"), QStringLiteral("OK"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Wheel Count"), QStringLiteral("CNT"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Wheel Up"), QStringLiteral("UP"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Wheel Down"), QStringLiteral("DN"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Wheel Reset "), QStringLiteral("|RC"), 0, 5.0L, false);
    setIstEingang(true);
    // The one pin of this input port that carries a signal towards the unit.
    PinListe[BatRC]->Direction = pdOutput;
}

void TELV_BAT_WHEEL_Port::MachEsJetzt()
{
    if (!fHUSB)
        return;
    TPin& rc = *PinListe[BatRC];
    const bool pegel = rc.getBoolStatus();
    if (pegel == rc.AltBoolStatus)
        return;
    // Both edges are remembered, but only the falling one sends the reset.
    rc.AltBoolStatus = pegel;
    if (!pegel)
        ElvBatSenden(fHUSB, {0xF6});
}

// ---------------------------------------------------------------------------------------------

// Reads the input reports of one open device until stopped or the device is gone.
class TELV_BAT::TRecThread {
public:
    TRecThread(TELV_BAT& treiber, THIDHandle h)
        : fTreiber(treiber), fGeraet(h), fThread([this] { Execute(); })
    {
    }
    ~TRecThread()
    {
        {
            // The flag changes under the lock that pause() waits with; otherwise the wake-up could
            // fall between its test of fHalt and its sleep and be missed.
            const std::lock_guard lock(fSperre);
            fHalt = true;
        }
        fWecker.notify_all();
        fThread.join(); // the current read ends within its time-out
    }
    // True once Execute has ended, whether it was stopped or the device went away.
    bool beendet() const { return fBeendet.load(std::memory_order_acquire); }

private:
    void Execute()
    {
        uint8_t puffer[16];
        while (!halt()) {
            const int n = fGeraet->Lesen(puffer, int(sizeof puffer), LeseWarteMs);
            if (n < 0)
                break; // gone: the pass lets the device go and looks for it
            if (n == 0) {
                pause();
                continue;
            }
            // The bytes that anwenden looks at must have arrived, so a report of fewer than 8
            // bytes, or with another value than 5 in byte 1, is dropped and handed to verwerfen.
            if (n < 8 || puffer[1] != 5) {
                fTreiber.verwerfen();
                continue;
            }
            TBericht b;
            std::memcpy(b.data(), puffer, b.size());
            // A full mailbox: the pass is behind (or held); the report waits for room.
            while (!fTreiber.ablegen(b) && pause()) {
            }
        }
        fBeendet.store(true, std::memory_order_release);
    }
    // False once stopped.
    bool pause()
    {
        std::unique_lock lock(fSperre);
        // wait_for returns the predicate, so a stop gives false at once and an elapsed pause gives
        // true.
        return !fWecker.wait_for(lock, std::chrono::milliseconds(kBatLeerPauseMs), [this] { return fHalt; });
    }
    bool halt()
    {
        const std::lock_guard lock(fSperre);
        return fHalt;
    }

    TELV_BAT& fTreiber;
    THIDHandle fGeraet;
    std::mutex fSperre;
    std::condition_variable fWecker;
    bool fHalt = false;
    std::atomic<bool> fBeendet{false};
    std::thread fThread; // last: it starts once the rest exists
};

TELV_BAT::TELV_BAT()
{
    Name = QStringLiteral("ELV USB-BAT");
    WantedDevice.VendorID = TheVID;
    WantedDevice.ProductID = ThePID;
    FillInList(DeviceList, TheVID, ThePID);
    BeepPort = neuerPort(std::make_unique<TELV_BAT_BEEP_Port>());
    LCDPort = neuerPort(std::make_unique<TELV_BAT_LCD_Port>());
    BTNPort = neuerPort(std::make_unique<TELV_BAT_BTN_Port>());
    WheelPort = neuerPort(std::make_unique<TELV_BAT_WHEEL_Port>());
    Overlapped = true;
    getPinListe();
    SetBasisAdresse();
    Veraltet = true;
}

TELV_BAT::~TELV_BAT() { leserStoppen(); }

// Returned as a reference, so the dialog can edit the stored option in place.
int32_t& TELV_BAT::StopAktion() { return BTNPort->PinListe[0]->Options[kBatStopOption]; }

void TELV_BAT::leserStarten()
{
    // Ends a previous reader first, so there is one at a time. Without a device, or with one
    // already gone, none is started.
    leserStoppen();
    if (HUSB() && !HUSB()->Getrennt())
        fLeser = std::make_unique<TRecThread>(*this, HUSB());
}

// Blocks until the current read returns. Calling it without a reader does nothing.
void TELV_BAT::leserStoppen() { fLeser.reset(); }

// Called on the reader thread. A full mailbox refuses the report instead of overwriting an older
// one, and the reader keeps it and tries again.
bool TELV_BAT::ablegen(const TBericht& b)
{
    const std::lock_guard lock(fFachSperre);
    if (fFachAnz == kFach)
        return false;
    fFach[fFachAnz++] = b;
    fNeu.store(true, std::memory_order_release);
    return true;
}

void TELV_BAT::anwenden(const TBericht& b)
{
    auto& knopf = BTNPort->PinListe;
    auto& rad = WheelPort->PinListe;
    // A byte 6 other than zero gives the full state with inverted bits: 5 (binary 101) sets Button
    // A and clears Button B and Wheel OK. If it is zero, byte 3 can only set pins: 2 sets Button A
    // and leaves the other two as they were.
    if (b[6] != 0) {
        knopf[0]->setBoolStatus(!(b[6] & 2));
        knopf[1]->setBoolStatus(!(b[6] & 4));
        rad[BatOK]->setBoolStatus(!(b[6] & 1));
    } else {
        if (b[3] & 2)
            knopf[0]->setBoolStatus(true);
        if (b[3] & 4)
            knopf[1]->setBoolStatus(true);
        if (b[3] & 1)
            rad[BatOK]->setBoolStatus(true);
    }
    rad[BatCNT]->SetStatus(b[4]);
    // Byte 5 is the direction of the wheel: 1 to 127 is up, 128 to 255 is down, and 0 is no
    // movement. Each direction has its own counter, so after a quick reversal both pins can be
    // high for a few passes.
    if (b[5] >= 1 && b[5] <= 127) {
        rad[BatUP]->setBoolStatus(true);
        UpCount = 10;
    } else if (b[5] >= 128) {
        rad[BatDN]->setBoolStatus(true);
        DownCount = 10;
    }
}

void TELV_BAT::MachEsJetzt()
{
    // A wheel movement shows for 10 passes, counted from the pass that took it.
    auto& rad = WheelPort->PinListe;
    // Set to 10 in pass n, the counter reaches 0 and lowers the pin in pass n + 10. Counting down
    // after the mailbox was emptied would cost a new movement one pass.
    if (UpCount > 0 && --UpCount == 0)
        rad[BatUP]->setBoolStatus(false);
    if (DownCount > 0 && --DownCount == 0)
        rad[BatDN]->setBoolStatus(false);
    // The flag spares the lock in passes without a new report.
    if (fNeu.load(std::memory_order_acquire)) [[unlikely]] {
        std::array<TBericht, kFach> neu;
        size_t anz;
        {
            // The reports are copied under the lock and applied outside it, so the reader never
            // waits for the pins. Clearing the flag under the same lock means that a report filed
            // afterwards raises it again.
            const std::lock_guard lock(fFachSperre);
            anz = fFachAnz;
            std::copy_n(fFach.begin(), anz, neu.begin());
            fFachAnz = 0;
            fNeu.store(false, std::memory_order_relaxed);
        }
        // Oldest first, so the pins end up at the state of the newest report.
        for (size_t i = 0; i < anz; ++i)
            anwenden(neu[i]);
    }
    // The reader is joined before the base lets a gone device go.
    if (HUSB() && HUSB()->Getrennt()) [[unlikely]]
        leserStoppen();
    THIDInterface::MachEsJetzt();
}

void TELV_BAT::SimStart()
{
    fVerworfen.store(0);
    UpCount = DownCount = 0;
    THIDInterface::SimStart();
    // Comes after the start of the base, since it asks for the device handle.
    anfangen();
}

void TELV_BAT::anfangen()
{
    if (THIDHandle h = HUSB()) {
        // Done before the reader runs, so it does not begin with input from before the start.
        h->EingangLeeren();
        ElvBatSenden(h, {0xDC});
    }
    leserStarten();
}

void TELV_BAT::SimStop()
{
    // The reader goes first; the closing commands then follow while the handle is still there,
    // before the base stops.
    leserStoppen();
    if (THIDHandle h = HUSB()) {
        const int32_t aktion = StopAktion();
        // The combined action matches this test and the next, so it sends both commands.
        if (aktion == StopLoeschen || aktion == StopLoeschenLichtAus)
            ElvBatSenden(h, {0xD9});
        if (aktion == StopLichtAus || aktion == StopLoeschenLichtAus)
            ElvBatSenden(h, {0xF2, 1});
        if (aktion == StopReset)
            ElvBatSenden(h, {0xF8});
    }
    THIDInterface::SimStop();
    // The reader is joined, so nothing can be added any more. Emptying the mailbox keeps reports
    // of this run out of the next one.
    const std::lock_guard lock(fFachSperre);
    fFachAnz = 0;
    fNeu.store(false);
}

void TELV_BAT::getKonfigData()
{
    THIDInterface::getKonfigData();
    GeraeteZeilen(TheVID, ThePID, TreiberStrings, TreiberInt);
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinBtnVisible = true;
    dlg->PinPortListe = &PortListe;
    int32_t& aktion = StopAktion();
    // A stored number outside the known actions becomes "no action", so that the dialog row
    // exists.
    if (aktion < StopNichts || aktion > StopReset)
        aktion = StopNichts;
    dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &TreiberInt, TreiberStrings, 250);
    dlg->PropScrollBox().AddComboProp(QStringLiteral("@Stop"), &aktion, batStopTexte(), 250);
}

void TELV_BAT::setKonfigData()
{
    WunschAusZeile(TreiberInt);
    getPinListe();
    THIDInterface::setKonfigData();
}

void TELV_BAT::writeToStream(TWriter& w)
{
    GeraeteSatzSchreiben(w);
}

void TELV_BAT::readFromStream(TReader& r)
{
    GeraeteSatzLesen(r);
}

void TELV_BAT::getResources()
{
    THIDInterface::getResources();
    // The count starts at zero with each run, and nothing is listed while it is zero.
    if (const int n = Verworfen(); n > 0)
        Resources << Name + QStringLiteral(": %1 ").arg(n) +
                         SprachText("Berichte verworfen", "reports dropped", "rapports rejetés");
}
