/*
 * Shows texts on a character LCD by breaking each line into single steps on the data, RS, R/W and
 * E lines and queueing them. The device picks a screen by its select pins and hands it to the
 * control port, which queues just the lines that differ from those queued before. A pass takes at
 * most one step from the queue, and a new screen is built only once the queue is empty. The start
 * of the simulation binds the texts to the input pins and queues the initialisation; the stop
 * sends the rest and unbinds them. Settings are edited in a draft that setKonfigData takes over.
 */
#include "drivers/serial/ports/lcd.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/portio.h"
#include "drivers/serial/ports/lptinterface.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

// Indexed by TLCDType, so the rows must keep the order of that enum. The last column holds the
// display address at which each line starts; "8+8" is one line of 16 whose second half starts at
// 64.
constexpr TLCDGeometrie lcdGeometrien[LCDTypeAnzahl] = {
    {"1x8", 1, 8, {0, 0, 0, 0}},       {"1x16", 1, 16, {0, 0, 0, 0}},      {"8+8", 1, 16, {0, 64, 0, 64}},
    {"1x20", 1, 20, {0, 0, 0, 0}},     {"1x40", 1, 40, {0, 0, 0, 0}},      {"2x8", 2, 8, {0, 64, 0, 64}},
    {"2x12", 2, 12, {0, 64, 0, 64}},   {"2x16", 2, 16, {0, 64, 0, 64}},    {"2x20", 2, 20, {0, 64, 0, 64}},
    {"2x24", 2, 24, {0, 64, 0, 64}},   {"2x40", 2, 40, {0, 64, 0, 64}},    {"4x16", 4, 16, {0, 64, 16, 80}},
    {"4x20", 4, 20, {0, 64, 20, 84}},
};
constexpr TLCDGeometrie lcdOhneGeometrie = {"", 1, 1, {0, 0, 0, 0}};

constexpr uint16_t lcdSteuerVersatz = 2;
constexpr uint8_t lcdBitE = 0x01, lcdBitRW = 0x02, lcdBitRS = 0x04, lcdBitLicht = 0x08;
// Positions in PinListe: the constructor must add eight data pins first, then RS, R/W and E.
constexpr int lcdPinRS = 8, lcdPinRW = 9, lcdPinE = 10;

TLCDEditor* lcdEditor = nullptr;

} // namespace

// A type outside the table gets a 1x1 geometry at address 0, so callers need no range check of
// their own.
const TLCDGeometrie& LCDGeometrie(int typ)
{
    return typ >= 0 && typ < LCDTypeAnzahl ? lcdGeometrien[typ] : lcdOhneGeometrie;
}

int LCDLineCount(int typ) { return LCDGeometrie(typ).Zeilen; }
int LCDColumnCount(int typ) { return LCDGeometrie(typ).Spalten; }

uint8_t getDDRAMAdress(int typ, int zeile)
{
    return zeile >= 1 && zeile <= 4 ? LCDGeometrie(typ).Adresse[size_t(zeile - 1)] : 0;
}

TLCDEditor* LCDDlg() { return lcdEditor; }
void SetLCDDlg(TLCDEditor* editor) { lcdEditor = editor; }

// Returns what was last queued for the line, which can be ahead of what the display already shows.
QString TLCDZeilen::Zeile(int n) const
{
    if (n < 1 || n > TLCDScreen::Zeilen)
        return QString();
    return platform::fromAnsi(Text[size_t(n - 1)].data(), Laenge[size_t(n - 1)]);
}

// ---------------------------------------------------------------------------------------------

TLCDControlPort::TLCDControlPort()
{
    loeschePinListe();
    Name = QStringLiteral("LCD control");
    KanalArt = TKanalArt::Kein; // what the display shows, no channels
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("LCD data %1").arg(i), QStringLiteral("D%1").arg(i), 0, 5.0L, false);
    neuerPin(QStringLiteral("LCD register select"), QStringLiteral("RS"), 0, 5.0L, false);
    neuerPin(QStringLiteral("LCD read/write"), QStringLiteral("R/W"), 0, 5.0L, false);
    neuerPin(QStringLiteral("LCD enable/clk"), QStringLiteral("E"), 0, 5.0L, false);
    setIstEingang(true);
}

// Appends to a ring buffer behind the last waiting step. Zeile is the text line the step belongs
// to, 0 for none; Anfang marks a step before which pending text may be cut off.
void TLCDControlPort::AddCommand(lcd::TCommand c, uint8_t param, int delay, uint8_t zeile, bool anfang)
{
    // Never reached: a screen is queued only on an empty queue. Dropping keeps memory bounded.
    if (fAnzahl >= QueueKapazitaet)
        return;
    TOutputCommand& s = fQueue[size_t((fKopf + fAnzahl) % QueueKapazitaet)];
    s.Command = c;
    s.Param = param;
    s.Delay = uint8_t(std::clamp(delay, 0, 255));
    s.Zeile = zeile;
    s.Anfang = anfang;
    ++fAnzahl;
}

void TLCDControlPort::LCDClock(uint8_t zeile)
{
    AddCommand(ccSetEN, 1, 1, zeile);
    AddCommand(ccSetEN, 0, 1, zeile);
}

// One byte takes three steps: data, E high, E low. The delay runs once the data is set, before E
// rises.
void TLCDControlPort::LCDDoDisplayCommand(uint8_t c, int delay, uint8_t zeile)
{
    AddCommand(ccSetData, c, delay, zeile, true);
    LCDClock(zeile);
}

// RS low makes the byte a command. Bit 7 marks it as an address, the low seven bits carry it:
// address 64 goes out as 0xC0.
void TLCDControlPort::LCDSetDDRamPosition(uint8_t b, uint8_t zeile)
{
    AddCommand(ccSetRS, 0, 0, zeile, true);
    LCDDoDisplayCommand(uint8_t((b & 0x7F) | 0x80), 1, zeile);
}

// RS high makes the bytes characters. With the four steps of the positioning, a line of 16 takes 4
// + 1 + 16 * 3 = 53 steps, so at least as many passes.
void TLCDControlPort::LCDTextOut(const char* s, int n, uint8_t zeile)
{
    AddCommand(ccSetRS, 1, 1, zeile, true);
    for (int i = 0; i < n; ++i)
        LCDDoDisplayCommand(uint8_t(s[i]), 0, zeile);
}

void TLCDControlPort::LCDInit()
{
    AddCommand(ccSetRW, 0, 0, 0, true);
    AddCommand(ccSetRS, 0, 0, 0, true);
    LCDDoDisplayCommand(0x3C, 10);
    for (int i = 0; i < 4; ++i)
        LCDDoDisplayCommand(0x3C, 1);
    for (uint8_t c : {uint8_t(0x08), uint8_t(0x01), uint8_t(0x06), uint8_t(0x0C)})
        LCDDoDisplayCommand(c, 1);
}

bool TLCDControlPort::GetCommand(TOutputCommand& c)
{
    if (fAnzahl == 0)
        return false;
    c = kopf();
    fKopf = (fKopf + 1) % QueueKapazitaet;
    --fAnzahl;
    return true;
}

bool TLCDControlPort::TextVerwerfen()
{
    if (fAnzahl == 0 || kopf().Zeile == 0 || !kopf().Anfang)
        return false;
    while (fAnzahl > 0 && kopf().Zeile != 0) {
        const int n = kopf().Zeile;
        // The line may be only partly on the display now. Length 0 makes SetScreen send it again
        // in full.
        if (n >= 1 && n <= TLCDScreen::Zeilen)
            CurrentScreen.Laenge[size_t(n - 1)] = 0;
        fKopf = (fKopf + 1) % QueueKapazitaet;
        --fAnzahl;
    }
    return true;
}

void TLCDControlPort::SetScreen(TLCDScreen& sc)
{
    fScreen = &sc;
    sc.BuildScreen();
    const int spalten = LCDColumnCount(LCDType);
    for (int n = 1; n <= LCDLineCount(LCDType); ++n) {
        const auto& t = sc.TextZeile[size_t(n - 1)];
        auto& jetzt = CurrentScreen.Text[size_t(n - 1)];
        uint8_t& laenge = CurrentScreen.Laenge[size_t(n - 1)];
        // Length 0, after a start or a discarded text, never equals the column count and so forces
        // the line out.
        if (laenge == spalten && std::equal(t.begin(), t.begin() + spalten, jetzt.begin()))
            continue;
        const uint8_t zeile = uint8_t(n);
        if (LCDType == LCD88) {
            LCDSetDDRamPosition(getDDRAMAdress(LCDType, n), zeile);
            LCDTextOut(t.data(), 8, zeile);
            LCDSetDDRamPosition(getDDRAMAdress(LCDType, n + 1), zeile);
            LCDTextOut(t.data() + 8, 8, zeile);
        } else {
            LCDSetDDRamPosition(getDDRAMAdress(LCDType, n), zeile);
            LCDTextOut(t.data(), spalten, zeile);
        }
        // Noted when queued, not when sent; TextVerwerfen has to undo this for lines it drops.
        std::copy(t.begin(), t.begin() + spalten, jetzt.begin());
        laenge = uint8_t(spalten);
    }
}

// Reads the register back and changes only the masked bit, because E, R/W, RS and the backlight
// share it. A failed read or write is reported as an outage and gives false.
bool TLCDControlPort::steuerBit(uint8_t maske, bool setzen)
{
    const uint16_t adresse = uint16_t(BasisAdresse + lcdSteuerVersatz);
    const auto alt = ReadPortByte(adresse);
    if (!alt || !WritePortByte(adresse, setzen ? uint8_t(*alt | maske) : uint8_t(*alt & ~maske))) {
        PortIOAusfall(adresse);
        return false;
    }
    return true;
}

void TLCDControlPort::MachEsJetzt()
{
    if (isSleeping)
        return;
    // Without a port address above 255 the steps still run and move the pins, but nothing is
    // written to hardware.
    const bool io = BasisAdresse > 255;
    // The backlight line is written when it changes, not in every pass.
    if (io && fBacklightGeschrieben != int(Backlight)) {
        // Set bit means light off. After a failure the noted state stays old, so the write is not
        // taken as done.
        if (!steuerBit(lcdBitLicht, !Backlight))
            return;
        fBacklightGeschrieben = int(Backlight);
    }
    TOutputCommand c;
    if (!GetCommand(c))
        return;
    const bool an = c.Param != 0;
    // E and R/W are written inverted and RS is not, matching the parallel port, which inverts
    // control bits 0, 1 and 3 in hardware but not bit 2.
    switch (c.Command) {
    case ccSetEN:
        PinListe[lcdPinE]->setBoolStatus(an);
        if (io && !steuerBit(lcdBitE, !an))
            return;
        break;
    case ccSetRS:
        PinListe[lcdPinRS]->setBoolStatus(an);
        if (io && !steuerBit(lcdBitRS, an))
            return;
        break;
    case ccSetRW:
        PinListe[lcdPinRW]->setBoolStatus(an);
        if (io && !steuerBit(lcdBitRW, !an))
            return;
        break;
    case ccSetData:
        // Bit i goes to pin Di: 0x3C raises D2 to D5.
        for (int i = 0; i < 8; ++i)
            PinListe[size_t(i)]->setBoolStatus((c.Param >> i) & 1);
        if (io && !WritePortByte(uint16_t(BasisAdresse), c.Param)) {
            PortIOAusfall(uint16_t(BasisAdresse));
            return;
        }
        break;
    }
    if (c.Delay > 0)
        mySleep(c.Delay);
}

void TLCDControlPort::SimStart()
{
    TDInPort::SimStart();
    fAnzahl = 0;
    // Matches neither on nor off, so the first pass writes the backlight.
    fBacklightGeschrieben = -1;
    LCDInit();
    CurrentScreen.Leeren();
}

// ---------------------------------------------------------------------------------------------

TLCDSelectScreenPort::TLCDSelectScreenPort()
{
    loeschePinListe();
    Name = QStringLiteral("Screen select");
    KanalArt = TKanalArt::Kein; // what the display shows, no channels
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("Screen select %1").arg(i), QStringLiteral("SC%1").arg(i), 0, 5.0L, false);
    setIstEingang(false);
}

TLCDAnalogPort::TLCDAnalogPort()
{
    loeschePinListe();
    Name = QStringLiteral("Analogue channels");
    KanalArt = TKanalArt::Kein; // what the display shows, no channels
    // The index is the channel number by which SimStart binds the texts; the backlight follows as
    // the ninth pin.
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("Input %1").arg(i), QStringLiteral("$IN%1").arg(i), 0, 5.0L, false);
    neuerPin(QStringLiteral("Backlight"), QStringLiteral("BL"), 0, 5.0L, false);
    setIstEingang(false);
}

void TLCDAnalogPort::setStringOutput(int index, const QString& aStatus)
{
    if (index < 0 || size_t(index) >= PinListe.size())
        return;
    TPin& pin = *PinListe[size_t(index)];
    // The circuit hands the same shared text pass after pass: comparing its data is rarely needed.
    if (pin.StringStatus.constData() == aStatus.constData() && pin.StringStatus.size() == aStatus.size())
        return;
    if (pin.StringStatus != aStatus)
        pin.aenderungMelden();
    // Stored even when the text is equal, so that the next pass shares its data and the pointer
    // comparison above succeeds.
    pin.StringStatus = aStatus;
}

// ---------------------------------------------------------------------------------------------

TLCD::TLCD()
{
    Name = QStringLiteral("LCD");
    ControlPort = neuerPort(std::make_unique<TLCDControlPort>());
    ScreenSelectPort = neuerPort(std::make_unique<TLCDSelectScreenPort>());
    AnalogPort = neuerPort(std::make_unique<TLCDAnalogPort>());
    getPinListe();
    for (int i = 0; i < ScreenAnzahl; ++i)
        Screen[size_t(i)].Inserts.front()->TextString = QStringLiteral("[#%1]").arg(i);
    BasisAdresse = 0;
    SetBasisAdresse();
    SetHelpContext(18835);
}

TLCD::~TLCD() = default;

QString TLCD::BiboName() { return SprachText("LCD-Display", "LCD display", "LCD"); }

// The mask keeps the number within 0 to 255; MachEsJetzt uses it directly as an index into Screen.
int TLCD::gewaehlterScreen() const { return PinsHoch(*ScreenSelectPort) & 0xFF; }

// A rebuild is due for another screen, a changed input or, if the screen shows the time, a new
// quarter second. Ticks 750 to 999 all give 3, so only the first look among them rebuilds.
bool TLCD::neuAufbauen(int nr)
{
    if (nr != fScreenNr || fEingangGeaendert)
        return true;
    if (!fMitUhr)
        return false;
    // Time and date texts: looked at four times a second.
    const uint64_t takt = platform::passTickCount64() / 250;
    if (takt == fUhrTakt)
        return false;
    fUhrTakt = takt;
    return true;
}

void TLCD::MachEsJetzt()
{
    if (PortIOGestoert)
        return;
    for (auto& p : PortListe)
        if (p->isSleeping)
            return;
    // Set before the ports run, so the control port can write a change in this same pass.
    ControlPort->Backlight = AnalogPort->PinListe[TLCDAnalogPort::BacklightPin]->getBoolStatus();
    // A newly selected screen replaces the pending text of the old one.
    if (ControlPort->Anzahl() > 0 && ControlPort->fScreen && gewaehlterScreen() != fScreenNr)
        ControlPort->TextVerwerfen();
    for (auto& p : PortListe) {
        p->MachEsJetzt();
        if (p->PortIOGestoert) {
            PortIOAusfall(p->PortIOAdresse);
            return;
        }
    }
    if (ControlPort->Anzahl() > 0)
        return;
    const int nr = gewaehlterScreen();
    if (!neuAufbauen(nr))
        return;
    // Cleared only when a rebuild follows: a change that arrives while the queue is still busy
    // stays noted until then.
    fEingangGeaendert = false;
    fScreenNr = nr;
    TLCDScreen& sc = Screen[size_t(nr)];
    fMitUhr = std::any_of(sc.Inserts.begin(), sc.Inserts.end(), [](const auto& e) { return e->Uhrzeit(); });
    ControlPort->SetScreen(sc);
}

// The texts read the pins through these pointers, so the pins must stay in place until SimStop
// calls Loesen. Changes on the select and input pins set fEingangGeaendert; screen number -1
// matches no selection and forces the first build.
void TLCD::SimStart()
{
    const long double* werte[TInsert::MaxKanal + 1];
    const QString* texte[TInsert::MaxKanal + 1];
    const int anzahl = std::min(int(AnalogPort->PinListe.size()), TInsert::MaxKanal + 1);
    for (int i = 0; i < anzahl; ++i) {
        werte[i] = &AnalogPort->PinListe[size_t(i)]->fStatus;
        texte[i] = &AnalogPort->PinListe[size_t(i)]->StringStatus;
    }
    for (auto& sc : Screen)
        sc.Binden(werte, texte, anzahl);
    for (TIOPort* p : {static_cast<TIOPort*>(ScreenSelectPort), static_cast<TIOPort*>(AnalogPort)})
        for (auto& pin : p->PinListe)
            pin->Aenderungsmeldung = &fEingangGeaendert;
    fEingangGeaendert = true;
    fScreenNr = -1;
    fMitUhr = false;
    ControlPort->fScreen = nullptr;
    TTVicInterface::SimStart();
}

// Without ClearOnStop the pending text is still sent to its end, so the display keeps a complete
// screen.
void TLCD::SimStop()
{
    if (SimGestartet) {
        TLCDControlPort& c = *ControlPort;
        if (ClearOnStop) {
            c.TextVerwerfen(); // the initialisation clears the display anyway
            c.LCDInit();
            c.Backlight = false;
        }
        if (PortIOGestoert) {
            c.LeereQueue(); // nothing reaches the port: nothing to wait for
        } else {
            // The rest of the queue, one step every 5 ms; the circuit is stopping, so the waits
            // run no passes of it.
            const TSleepEvent wecken = c.OnSleeping;
            c.OnSleeping = nullptr;
            while (c.Anzahl() > 0 && !c.PortIOGestoert) {
                // MachEsJetzt returns at once while this is set; without the reset the queue would
                // never empty.
                c.isSleeping = false;
                c.mySleep(5);
                c.MachEsJetzt();
            }
            // An outage can end the loop early and leave steps behind.
            c.LeereQueue();
            c.OnSleeping = wecken;
        }
    }
    TTVicInterface::SimStop();
    for (auto& sc : Screen)
        sc.Loesen();
    for (TIOPort* p : {static_cast<TIOPort*>(ScreenSelectPort), static_cast<TIOPort*>(AnalogPort)})
        for (auto& pin : p->PinListe)
            pin->Aenderungsmeldung = nullptr;
}

// Fills a draft, even without a dialog. The screens themselves stay unchanged until setKonfigData,
// so a cancelled edit costs nothing.
void TLCD::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    fEntwurf = std::make_unique<TLCDEntwurf>();
    for (int i = 0; i < ScreenAnzahl; ++i)
        fEntwurf->Screen[size_t(i)].Assign(Screen[size_t(i)]);
    fEntwurf->LCDType = ControlPort->LCDType;
    fEntwurf->ScreenIndex = ScreenIndex;
    fEntwurf->ClearOnStop = ClearOnStop;
    if (!dlg)
        return;
    LptAdressZeilen(*dlg, BasisStr);
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("LCD"));
    TLCDEditor* e = LCDDlg();
    // Any value but 1 counts as not confirmed, so the draft stays as it is unless the editor
    // closes with OK.
    LCDDlgResult = 2;
    TDialogProp* row = s.AddDialogProp(Translate(QStringLiteral("Konfiguration")), &LCDDlgResult,
                                       e ? e->Dialog() : nullptr);
    row->OnDialogShow = [this, e](TDialogProp&) {
        if (e && fEntwurf)
            e->Setzen(*fEntwurf);
    };
    // The editor's copies come back only after its OK.
    row->OnDialogClose = [this, e](TDialogProp& d) {
        if (e && fEntwurf && *d.PVar == 1)
            e->Holen(*fEntwurf);
    };
}

void TLCD::setKonfigData()
{
    TIOInterface::setKonfigData();
    BasisAdresse = HexTextToInt(BasisStr);
    if (fEntwurf) {
        for (int i = 0; i < ScreenAnzahl; ++i)
            Screen[size_t(i)].Assign(fEntwurf->Screen[size_t(i)]);
        if (fEntwurf->LCDType >= 0 && fEntwurf->LCDType < LCDTypeAnzahl)
            ControlPort->LCDType = TLCDType(fEntwurf->LCDType);
        ScreenIndex = std::clamp(fEntwurf->ScreenIndex, 0, ScreenAnzahl - 1);
        ClearOnStop = fEntwurf->ClearOnStop;
        // Without a draft a further call leaves screens and type alone.
        fEntwurf.reset();
    }
    fEingangGeaendert = true;
    SetBasisAdresse();
}

// Names four addresses, for base 0x378 those up to 0x37B; a base up to 255 means no port is used.
void TLCD::getResources()
{
    Resources.clear();
    if (BasisAdresse > 255)
        Resources << Name + QStringLiteral(": ") + HexWord4(BasisAdresse) + u'-' + HexWord4(BasisAdresse + 3);
    else
        Resources << Name + QStringLiteral(": keine");
}

// readFromStream must read the same fields in the same order.
void TLCD::writeToStream(TWriter& w)
{
    TTVicInterface::writeToStream(w);
    w.WriteInteger(int32_t(ControlPort->LCDType));
    for (const auto& sc : Screen)
        sc.writeToStream(w);
    w.WriteBoolean(ClearOnStop);
    w.WriteInteger(Options);
}

void TLCD::readFromStream(TReader& r)
{
    TTVicInterface::readFromStream(r);
    const int32_t typ = r.ReadInteger();
    if (typ < 0 || typ >= LCDTypeAnzahl)
        throw EReadError(QStringLiteral("LCD: LCDType %1").arg(typ));
    // Screens are read into a temporary array and swapped in after the last read, so an error
    // halfway leaves the present screens, type and options untouched.
    auto neu = std::make_unique<std::array<TLCDScreen, ScreenAnzahl>>();
    for (auto& sc : *neu)
        sc.readFromStream(r);
    const bool clearOnStop = r.ReadBoolean();
    const int32_t options = r.ReadInteger();
    for (int i = 0; i < ScreenAnzahl; ++i)
        std::swap(Screen[size_t(i)].Inserts, (*neu)[size_t(i)].Inserts);
    ControlPort->LCDType = TLCDType(typ);
    ClearOnStop = clearOnStop;
    Options = options;
    fEingangGeaendert = true;
}
