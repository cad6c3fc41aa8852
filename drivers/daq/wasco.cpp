/*
 * Moves single register values between simulated pins and cards, several drivers being able to
 * share one card. A driver's start opens its board, or joins it if another driver already holds
 * it, and leaves the handle in a table indexed by board number. On each pass the port looks the
 * handle up there by its own board number, so it touches no hardware before that start or after
 * the last user's stop. Operation and register are kept as numbers into an enum and a name table;
 * the dialog's rows and the saved stream use the same numbers, so their order must not change.
 */
#include "drivers/daq/wasco.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "platform/ansicodepage.h"
#include "platform/inifile.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

// The order must match TWascoEintrag, because a slot number selects the name: wascoOutportB is 9,
// and the tenth name is "wasco_outportB". A name out of place would call a function through the
// wrong signature.
const char* const wascoNamen[wascoEintragAnzahl] = {
    "wasco_getBoardInfo", "wasco_openBoard", "wasco_readAnalogInp", "wasco_setChannelProperties",
    "wasco_writeAnalogOut", "wasco_writeAnalogOutEx", "wasco_inportB", "wasco_inportW",
    "wasco_inportD", "wasco_outportB", "wasco_outportW", "wasco_outportD",
};

// The library may close a card; one without that entry keeps its cards open until it is freed.
constexpr const char* wascoCloseName = "wasco_closeBoard";

// A port stores the row number, not the offset, and that number goes into saved streams. Rows
// therefore may not be moved or removed. Many names share an offset, so an offset could not lead
// back to its name. The default po_OPTO_IN_A is 15 and picks the sixteenth row, whose offset is 0.
const TWascoRegister wascoRegisterTabelle[] = {
    {"AD_CON_1", 0},
    {"AD_CON_2", 1},
    {"AD_CON_3", 2},
    {"AD_CON_4", 3},
    {"AD_CON_5", 14},
    {"PIO_PORT_A", 4},
    {"PIO_PORT_B", 5},
    {"PIO_PORT_C", 6},
    {"PIO_CTRL", 7},
    {"TIMER_0", 8},
    {"TIMER_1", 9},
    {"TIMER_2", 10},
    {"TIMER_CTRL", 11},
    {"DA_LOW", 12},
    {"DA_HIGH", 13},
    {"OPTO_IN_A", 0},
    {"OPTO_IN_B", 1},
    {"OPTO_OUT_A", 2},
    {"OPTO_OUT_B", 3},
    {"OPTO_INPUT", 14},
    {"OPTO_INT_CTRL", 33},
    {"OPT0_INT_RESET", 32},
    {"OPT1_INT_RESET", 33},
    {"OPT2_INT_RESET", 34},
    {"OPT3_INT_RESET", 35},
    {"OPT4_INT_RESET", 36},
    {"OPT5_INT_RESET", 37},
    {"OPT6_INT_RESET", 38},
    {"OPT7_INT_RESET", 39},
    {"TIMER_INT_CTRL", 34},
    {"TIMER_INT_RESET", 40},
    {"PIO1_PORT_A", 0},
    {"PIO1_PORT_B", 1},
    {"PIO1_PORT_C", 2},
    {"PIO1_CTRL", 3},
    {"PIO2_PORT_A", 4},
    {"PIO2_PORT_B", 5},
    {"PIO2_PORT_C", 6},
    {"PIO2_CTRL", 7},
    {"PIO3_PORT_A", 12},
    {"PIO3_PORT_B", 13},
    {"PIO3_PORT_C", 14},
    {"PIO3_CTRL", 15},
    {"PIO4_PORT_A", 16},
    {"PIO4_PORT_B", 17},
    {"PIO4_PORT_C", 18},
    {"PIO4_CTRL", 19},
    {"PIO5_PORT_A", 20},
    {"PIO5_PORT_B", 21},
    {"PIO5_PORT_C", 22},
    {"PIO5_CTRL", 23},
    {"PIO6_PORT_A", 24},
    {"PIO6_PORT_B", 25},
    {"PIO6_PORT_C", 26},
    {"PIO6_CTRL", 27},
    {"PIO7_PORT_A", 28},
    {"PIO7_PORT_B", 29},
    {"PIO7_PORT_C", 30},
    {"PIO7_CTRL", 31},
    {"PIO_RESET", 47},
    {"AD_SWTRIG", 0},
    {"AD_ADDAT", 0},
    {"AD_ADRANGE", 2},
    {"AD_ADCONT", 4},
    {"AD_ADSTAT", 6},
    {"AD_STARTCH", 6},
    {"AD_STOPCH", 8},
    {"INTCONT", 10},
    {"RESETINT", 12},
    {"RESETFIFO", 14},
    {"RESETERRORFLAG", 16},
    {"DAOUT1", 32},
    {"DAOUT2", 34},
    {"DAOUT3", 36},
    {"DAOUT4", 38},
    {"DAOUT1_16", 0},
    {"DAOUT2_16", 2},
    {"DAOUT3_16", 4},
    {"DAOUT4_16", 6},
    {"DAOUT5_16", 8},
    {"DAOUT6_16", 10},
    {"DAOUT7_16", 12},
    {"DAOUT8_16", 14},
    {"DAOUT9_16", 16},
    {"DAOUT10_16", 18},
    {"DAOUT11_16", 20},
    {"DAOUT12_16", 22},
    {"DAOUT13_16", 24},
    {"DAOUT14_16", 26},
    {"DAOUT15_16", 28},
    {"DAOUT16_16", 30},
    {"OPTO_IN_A_16", 0},
    {"OPTO_IN_B_16", 2},
    {"OPTO_IN_C_16", 4},
    {"OPTO_IN_D_16", 6},
    {"OPTO_OUT_A_16", 32},
    {"OPTO_OUT_B_16", 34},
    {"OPTO_OUT_C_16", 36},
    {"OPTO_OUT_D_16", 38},
    {"TTL_IN_16", 64},
    {"TTL_OUT_16", 96},
    {"TIMER_0_16", 128},
    {"TIMER_1_16", 130},
    {"TIMER_2_16", 132},
    {"TIMER_CTRL_16", 134},
    {"INT_CTRL_16", 160},
    {"TIMER_INT_RESET_16", 190},
    {"OPTOIN_MASK_16", 162},
    {"OPTOIN_INPUT_16", 176},
    {"OPTOIN_RESET_16", 192},
    {"TTL_IN_A_32", 64},
    {"TTL_IN_B_32", 68},
    {"TTL_IN_C_32", 72},
    {"TTL_IN_D_32", 76},
    {"TTL_IN_E_32", 80},
    {"TTL_OUT_A_32", 96},
    {"TTL_OUT_B_32", 100},
    {"TTL_OUT_C_32", 104},
    {"TTL_OUT_D_32", 108},
    {"TTL_OUT_E_32", 112},
    {"TIMER_0_32", 128},
    {"TIMER_1_32", 132},
    {"TIMER_2_32", 136},
    {"TIMER_CTRL_32", 140},
    {"INT_CTRL_32", 160},
    {"TIMER_INT_RESET_32", 188},
    {"DIGIN_MASK_32", 164},
    {"DIGIN_INPUT_32", 176},
    {"DIGIN_RESET_32", 192},
};
// Catches an added or lost row, but not two swapped ones. The constant po_OPTO_IN_A also depends
// on the order.
static_assert(std::size(wascoRegisterTabelle) == 129);

// One card as all drivers share it: while nutzer is above 0, handle is the open card's and not 0.
struct WascoKarte {
    uint16_t handle = 0;
    int32_t nutzer = 0; // drivers that opened it in their run
};
// Indexed by board number. Element 0 stays empty because board 0 means that none is chosen.
std::array<WascoKarte, wasco::BoardAnzahl> wascoKarten{};

template <typename Fn>
Fn wascoEntry(TWascoEintrag e)
{
    return WascoBibliothek().entry<Fn>(e);
}

// The board's name from the start of its information record.
QString wascoBoardName(const std::array<char, wasco::InfoLaenge + 1>& info)
{
    // The record is one byte longer than InfoLaenge and the search stops at that length, so a name
    // that fills it without a closing zero still ends.
    return platform::fromAnsi(info.data(), qsizetype(strnlen(info.data(), wasco::InfoLaenge)));
}

// The row number is cast straight to TWascoFunction, so the rows follow its first six values. The
// four operations after them have no row.
const QStringList& wascoFunktionen()
{
    static const QStringList items = {
        QStringLiteral("Read Port (BYTE)"),  QStringLiteral("Read Port (WORD)"),  QStringLiteral("Read Port (DWORD)"),
        QStringLiteral("Write Port (BYTE)"), QStringLiteral("Write Port (WORD)"), QStringLiteral("Write Port (DWORD)"),
    };
    return items;
}

// Built from the table on the first call, so row k of the dialog is register k.
const QStringList& wascoRegisterNamen()
{
    static const QStringList items = [] {
        QStringList r;
        for (const TWascoRegister& reg : wascoRegisterTabelle)
            r << QString::fromLatin1(reg.name);
        return r;
    }();
    return items;
}

// The width in bits is also the number of data pins. The analog and channel operations get 0,
// which leaves such a port with its clock pin alone.
int wascoDatenBreite(TWascoFunction f)
{
    switch (f) {
    case fkt_wasco_inportB:
    case fkt_wasco_outportB:
        return 8;
    case fkt_wasco_inportW:
    case fkt_wasco_outportW:
        return 16;
    case fkt_wasco_inportD:
    case fkt_wasco_outportD:
        return 32;
    default:
        return 0;
    }
}

// Relies on the three write operations standing next to each other in the enum.
bool wascoSchreibt(TWascoFunction f) { return f >= fkt_wasco_outportB && f <= fkt_wasco_outportD; }

} // namespace

platform::VendorLibrary& WascoBibliothek()
{
    static platform::VendorLibrary lib(WascoLibName, wascoNamen);
    return lib;
}

bool LoadWascoLibrary() { return WascoBibliothek().load(); }

void UnloadWascoLibrary() { WascoBibliothek().unload(); }

// Answers 0 for a number outside the table as well as for a closed card, so a caller needs only
// the one test.
uint16_t WascoBoardHandle(int board)
{
    return board >= 0 && board < wasco::BoardAnzahl ? wascoKarten[size_t(board)].handle : 0;
}

std::span<const TWascoRegister> WascoRegister() { return wascoRegisterTabelle; }

// --- port ----------------------------------------------------------------------------------

TWascoFunctionPort::TWascoFunctionPort()
{
    Name = QStringLiteral("WASCO Port");
    SetWascoFunction(fkt_wasco_inportB);
}

uint16_t TWascoFunctionPort::GetWascoOffset(int reg)
{
    return reg >= 0 && size_t(reg) < std::size(wascoRegisterTabelle) ? wascoRegisterTabelle[size_t(reg)].offset : 0;
}

// The clock must be added last: ClockPin() takes the last pin and DatenPins() counts all the
// others. A WORD write gives WB0 to WB15 at indexes 0 to 15 and the clock at 16. The old pins are
// dropped, so the driver calls getPinListe() after each change of the operation.
void TWascoFunctionPort::SetWascoFunction(TWascoFunction f)
{
    fWascoFunction = f;
    loeschePinListe();
    const bool schreiben = wascoSchreibt(f);
    const int n = wascoDatenBreite(f);
    for (int i = 0; i < n; ++i) {
        TPin* p = schreiben ? neuerPin(QStringLiteral("Write Bit%1").arg(i), QStringLiteral("WB%1").arg(i), 0, 5.0L, false)
                            : neuerPin(QStringLiteral("Read Bit%1").arg(i), QStringLiteral("RB%1").arg(i), 0, 5.0L, false);
        // Direction is seen from the circuit's side of the card access: pins whose level the port
        // samples are pdOutput, like the clock, and pins it sets are pdInput.
        p->Direction = schreiben ? pdOutput : pdInput;
    }
    fIstEingang = !schreiben;
    neuerPin(QStringLiteral("Clock"), QStringLiteral("|CLK"), 0, 5.0L, false)->Direction = pdOutput;
    KanalFolge = {{n, TKanalArt::Digital}}; // the register's bits; the clock that moves them is none
    KanalArt = TKanalArt::Kein;
}

void TWascoFunctionPort::SimStart()
{
    // The remembered level starts as the opposite of the present one, so the first pass sees a
    // change. A clock that is low at the start thus counts as a falling edge and causes one
    // access; a high one is only noted.
    CLK_Alt = !(ClockPin()->GetStatus() > 2.5L);
    Fehler = false;
    TIOPort::SimStart();
}

void TWascoFunctionPort::MachEsJetzt()
{
    const uint16_t handle = WascoBoardHandle(BasisAdresse);
    // Leaves before CLK_Alt is touched, so a change of level seen without an open card is still
    // pending when the card opens.
    if (!WascoBibliothek().isLoaded() || handle == 0)
        return;
    const bool clock = ClockPin()->GetStatus() > 2.5L;
    if (clock == CLK_Alt)
        return;
    // Stored on the rising edge too; otherwise the next fall would look like no change.
    CLK_Alt = clock;
    if (clock)
        return;
    // Despite its name, WascoPortOffset holds a row of the register table; only here does it
    // become the offset the library gets.
    const uint32_t offset = GetWascoOffset(WascoPortOffset);
    const size_t n = DatenPins();
    uint32_t wert = 0;
    switch (fWascoFunction) {
    case fkt_wasco_inportB:
        wert = wascoEntry<wasco::Inport>(wascoInportB)(handle, offset) & 0xFFu;
        break;
    case fkt_wasco_inportW:
        wert = wascoEntry<wasco::Inport>(wascoInportW)(handle, offset) & 0xFFFFu;
        break;
    case fkt_wasco_inportD:
        wert = wascoEntry<wasco::Inport>(wascoInportD)(handle, offset);
        break;
    case fkt_wasco_outportB:
    case fkt_wasco_outportW:
    case fkt_wasco_outportD: {
        // Pin i gives bit i. With BYTE and only pins 0 and 7 above 2.5 V the value is 0x81. At
        // most 32 data pins exist, so the shift stays within the word.
        for (size_t i = 0; i < n; ++i)
            if (PinListe[i]->GetStatus() > 2.5L)
                wert |= 1u << i;
        const TWascoEintrag e = fWascoFunction == fkt_wasco_outportB   ? wascoOutportB
                                : fWascoFunction == fkt_wasco_outportW ? wascoOutportW
                                                                       : wascoOutportD;
        wascoEntry<wasco::Outport>(e)(handle, offset, wert);
        // A write ends here, since the loop below would set the pins it has just sampled.
        return;
    }
    default:
        return;
    }
    // Only the data pins: the clock stays as the circuit set it.
    for (size_t i = 0; i < n; ++i)
        PinListe[i]->setBoolStatus((wert >> i) & 1u);
}

// --- driver --------------------------------------------------------------------------------

TWasco::TWasco()
{
    LoadWascoLibrary(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("WASCO PCI PORT");
    WascoFunctionPort = neuerPort(std::make_unique<TWascoFunctionPort>());
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

// A driver freed during a run gives its share of the card back. After a normal stop fOffenesBoard
// is -1 and the card is left alone.
TWasco::~TWasco() { TWasco::SimStop(); }

void TWasco::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, WascoBibliothek());
}

bool TWasco::CheckDLL() { return BibliothekPruefen(WascoBibliothek(), QStringLiteral("Wasco")); }

QStringList TWasco::BoardListe()
{
    QStringList r{Translate(QStringLiteral("Kein"))};
    auto info = wascoEntry<wasco::GetBoardInfo>(wascoGetBoardInfo);
    if (!info)
        return r;
    // Ends at the first board the library refuses instead of skipping it, because a gap would
    // shift the later names and row k would no longer be board k. The rows reach board 63 at most.
    for (int b = 1; b < wasco::MaxBoards; ++b) {
        std::array<char, wasco::InfoLaenge + 1> record{};
        if (info(uint32_t(b), record.data()) != 0)
            break;
        r << wascoBoardName(record);
    }
    return r;
}

int TWasco::DoKonfigDlg()
{
    CheckDLL(); // said once; the dialog opens all the same
    const int r = TIOInterface::DoKonfigDlg();
    // The combos change only FunktionInt and RegisterInt; the port takes them here, once the
    // dialog was accepted. A port with an operation that has no row fails the range test and keeps
    // both its operation and its register.
    if (r == 1 && FunktionInt >= 0 && FunktionInt < wascoFunktionen().size()) {
        WascoFunctionPort->SetWascoFunction(TWascoFunction(FunktionInt));
        if (RegisterInt >= 0 && RegisterInt < wascoRegisterNamen().size())
            WascoFunctionPort->WascoPortOffset = RegisterInt;
        getPinListe();
    }
    BoardItems.clear();
    return r;
}

void TWasco::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    BoardItems = BoardListe();
    // The combos work on these members by address, so they must hold the port's present state
    // before the rows are added.
    FunktionInt = WascoFunctionPort->fWascoFunction;
    RegisterInt = WascoFunctionPort->WascoPortOffset;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(QStringLiteral("Board"), &BasisInt, BoardItems, 200);
    s.AddComboProp(Translate(QStringLiteral("Funktion")), &FunktionInt, wascoFunktionen(), 200);
    s.AddComboProp(QStringLiteral("Port"), &RegisterInt, wascoRegisterNamen(), 200);
    BibliothekZeile.Hinzufuegen(s, WascoBibliothek());
}

void TWasco::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(WascoBibliothek(), Name, Simulieren);
    // An index outside the card table, such as -1 for no selection, leaves the board as it was.
    if (BasisInt >= 0 && BasisInt < wasco::BoardAnzahl)
        BasisAdresse = BasisInt;
    getPinListe();
    SetBasisAdresse();
}

void TWasco::SimStart()
{
    TIOInterface::SimStart();
    SetBasisAdresse();
    if (!CheckDLL())
        return;
    if (BasisAdresse <= 0 || BasisAdresse >= wasco::BoardAnzahl)
        return; // no board chosen
    std::array<char, wasco::InfoLaenge + 1> record{};
    WascoKarte& karte = wascoKarten[size_t(BasisAdresse)];
    // The record filled here is also what the open call needs, so the query must come first.
    if (wascoEntry<wasco::GetBoardInfo>(wascoGetBoardInfo)(uint32_t(BasisAdresse), record.data()) == 0) {
        if (karte.nutzer == 0) // a card another driver holds open stays as it is
            wascoEntry<wasco::OpenBoard>(wascoOpenBoard)(&karte.handle, record.data());
        // The handle decides whether the card is open. It was 0 before the first user's open,
        // since the last stop clears it.
        if (karte.handle != 0) {
            // Count and fOffenesBoard change together, so a stop gives back exactly what this
            // start took. With two drivers on board 3 the count goes 1, 2; the first stop leaves 1
            // and the card open, the second reaches 0 and closes it.
            ++karte.nutzer;
            fOffenesBoard = BasisAdresse;
            return;
        }
    }
    // Reached when the board gave no record or no handle. The run goes on; Fehler is reset by the
    // next start, while FehlerAnzahl keeps counting across runs.
    WascoFunctionPort->Fehler = true;
    ++WascoFunctionPort->FehlerAnzahl;
    IOWarnung(Name, SprachText("Die WASCO-Karte #%1 wurde nicht gefunden oder lässt sich nicht öffnen. Die Pins behalten "
                               "ihre Werte.",
                               "WASCO board #%1 was not found or cannot be opened. The pins keep their values.",
                               "La carte WASCO #%1 est introuvable ou ne peut pas être ouverte. Les broches gardent "
                               "leurs valeurs.")
                        .arg(BasisAdresse));
}

void TWasco::SimStop()
{
    TIOInterface::SimStop();
    if (fOffenesBoard < 0)
        return;
    // Uses the board noted at the start, not BasisAdresse, which the dialog may have changed
    // since. Setting the note to -1 makes a repeated stop harmless to the other users' count.
    WascoKarte& karte = wascoKarten[size_t(fOffenesBoard)];
    fOffenesBoard = -1;
    if (--karte.nutzer > 0)
        return;
    karte.nutzer = 0;
    if (auto close = WascoBibliothek().optionalEntry<wasco::CloseBoard>(wascoCloseName); close && karte.handle)
        close(karte.handle);
    // Cleared even if the library has no close call, so ports on this board stop their accesses
    // and the next start opens it anew.
    karte.handle = 0;
}

void TWasco::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    // The operation comes before the register row, after the base's data; readFromStream depends
    // on this order.
    w.WriteInteger(int32_t(WascoFunctionPort->fWascoFunction));
    w.WriteInteger(WascoFunctionPort->WascoPortOffset);
}

void TWasco::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    const int32_t funktion = r.ReadInteger();
    const int32_t reg = r.ReadInteger();
    // Both numbers are checked before the port changes, as they are used as enum value and table
    // row. Valid are operations 0 to 9, including those without data pins, and registers 0 to 128.
    if (funktion < 0 || funktion > fkt_wasco_setChannelProperties || reg < 0 || reg >= int32_t(std::size(wascoRegisterTabelle)))
        throw EReadError(QStringLiteral("TWasco: operation %1 or register %2 out of range").arg(funktion).arg(reg));
    WascoFunctionPort->SetWascoFunction(TWascoFunction(funktion));
    WascoFunctionPort->WascoPortOffset = reg;
    getPinListe();
}

void TWasco::readFromIni(platform::IniFile& f, const QString& s)
{
    const QString text = f.readString(s, QStringLiteral("Basisadresse"), QStringLiteral("0000"));
    const int32_t board = HexTextToWord(text);
    // The number will index the card table, so one above 255 is refused and the previous board
    // stays.
    if (board >= wasco::BoardAnzahl) {
        IOWarnung(Name, SprachText("Die Kartennummer %1 in den Hardware-Einstellungen ist ungültig (0 bis 255); sie wird "
                                   "nicht übernommen.",
                                   "Board number %1 in the hardware settings is invalid (0 to 255); it is not taken.",
                                   "Le numéro de carte %1 des réglages matériels est invalide (0 à 255) ; il n'est pas "
                                   "repris.")
                            .arg(board));
        return;
    }
    BasisAdresse = board;
    SetBasisAdresse();
}
