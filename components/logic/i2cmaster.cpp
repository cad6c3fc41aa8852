/*
 * Plays a stored I2C program onto two bus lines, one small step at a time. A falling edge at the
 * trigger input makes Ausloesen walk the program twice through Erweitere, first to count the steps
 * and then to append them to CommandList. Takten later carries out the step at the head of the
 * queue, and Entnehmen removes it and frees the shared I2CBusy flag once the queue is empty.
 * Received bytes collect in ReadData and reach their output only after the last step.
 */
#include "components/logic/i2cmaster.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbits.h"
#include "platform/clock.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

bool I2CBusy = false;

namespace {

// Pins: inputs from the top; outputs as list indices (the top one is the last).
enum : int32_t { i2cEinSDA = 0, i2cEinADR = 2, i2cEinWR = 3, i2cEinCLK = 4, i2cEinNOW = 5 };
enum : int32_t { i2cAusERR = 0, i2cAusBSY = 1, i2cAusRD = 2, i2cAusSCL = 3, i2cAusSDA = 4 };

// A function-local static is built on first use, so a dialog can be set during static
// initialisation of another source file.
TI2CDialog& i2cDialog()
{
    static TI2CDialog d;
    return d;
}

// Counts the steps a walk gives, so the queue is reserved once.
struct TI2CZaehler {
    uint64_t Anzahl = 0;
    void operator()(uint8_t) { ++Anzahl; }
};

// Anzahl starts at 0 for each walk, so the step limit applies to what one trigger adds and not to
// steps already waiting in Liste.
struct TI2CAnhaenger {
    std::vector<uint8_t>& Liste;
    uint64_t Anzahl = 0;
    void operator()(uint8_t s)
    {
        Liste.push_back(s);
        ++Anzahl;
    }
};

} // namespace

// The table is indexed by the word, so its order must follow TI2CWort. A word outside the range
// gives an empty text.
const char* I2CWortText(int32_t Wort)
{
    static const char* const texte[I2CWortAnzahl] = {
        "START",
        "  SEND READ ADDRESS",
        "  SEND WRITE ADDRESS",
        "  SEND DATA BYTE",
        "  RECEIVE DATA BYTE",
        "STOP",
        "  ACKNOWLEDE",
        "  WAIT ACKNOWLEDGE",
        "  NO ACKNOWLEDE",
        "----- LOOP START -----",
        "-----  LOOP END  -----",
    };
    return Wort >= 0 && Wort < I2CWortAnzahl ? texte[Wort] : "";
}

void SetI2CDialog(TI2CDialog Dialog) { i2cDialog() = std::move(Dialog); }

TBT_I2C_Master::TBT_I2C_Master()
{
    SetKlassenName(QStringLiteral("TBT_I2C_Master"));
    SetEingangsAnz(6);
    SetAusgangsAnz(5);
    FrontplattenTyp.clear();
    Praefix = QStringLiteral("I2CM");
    HasteDialog = true;
    WillsteTakt = false;
    HelpContext = 18757;
}

QString TBT_I2C_Master::BiboName() const { return QStringLiteral("I²C Master"); }

void TBT_I2C_Master::ErsetzeEingangsnamen()
{
    static const char* const namen[] = {"SDA", "SCL", "ADR", "$WR", "CLK", "|NOW"};
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBT_I2C_Master::ErsetzeAusgangsnamen()
{
    static const char* const namen[] = {"ERR", "BSY", "$RD", "/SCL", "/SDA"};
    for (size_t i = 0; i < A_Pin.size() && i < std::size(namen); ++i)
        A_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBT_I2C_Master::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, BiboName(), istMarkiert() ? QColor(Qt::red) : FunctionColor);
}

int32_t TBT_I2C_Master::ShowDlg()
{
    const TI2CDialog& d = i2cDialog();
    return d ? d(*this) : 2;
}

void TBT_I2C_Master::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteBoolean(CLK_Internal);
    w.WriteInteger(int32_t(LoopValue));
    w.WriteInteger(int32_t(ProgrammList.size()));
    for (const int32_t wort : ProgrammList)
        w.WriteInteger(wort);
}

void TBT_I2C_Master::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBT_I2C_Master", 6, 5);
    const bool intern = r.ReadBoolean();
    const int32_t loops = r.ReadInteger();
    // The test for less than 1 comes first, so a negative count never reaches the cast to
    // unsigned.
    if (loops < 1 || uint32_t(loops) > MaxLoopValue)
        throw EReadError(QStringLiteral("TBT_I2C_Master: %1 Schleifen statt 1 bis %2").arg(loops).arg(MaxLoopValue));
    const int32_t n = r.ReadInteger();
    if (n < 0 || n > MaxProgrammWorte)
        throw EReadError(QStringLiteral("TBT_I2C_Master: ungültige Programmlänge %1").arg(n));
    r.CheckCount(n);
    // The program is read into a local list and the three fields are assigned only after every
    // check has passed, so a bad record that throws here leaves the previous program in place.
    std::vector<int32_t> programm;
    programm.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t wort = r.ReadInteger();
        if (wort < 0 || wort >= I2CWortAnzahl)
            throw EReadError(QStringLiteral("TBT_I2C_Master: ungültiges Programmwort %1").arg(wort));
        programm.push_back(wort);
    }
    // The dialog never makes a second loop word; two LOOP STARTs could loop for ever.
    for (const int32_t schleife : {int32_t(I2CSchleifeAnfang), int32_t(I2CSchleifeEnde)})
        if (std::count(programm.begin(), programm.end(), schleife) > 1)
            throw EReadError(QStringLiteral("TBT_I2C_Master: Schleifenwort %1 mehrfach").arg(schleife));
    CLK_Internal = intern;
    LoopValue = uint32_t(loops);
    ProgrammList = std::move(programm);
}

// Ziel is called once per bus step and must count its calls in Anzahl, which the limit is tested
// against. The walk changes WR_Counter and LOOPCOUNT, so a caller that walks twice must restore
// both in between to get the same steps.
template <class TZiel>
bool TBT_I2C_Master::Erweitere(TZiel& Ziel, uint8_t Adresse)
{
    const auto anfang = std::find(ProgrammList.begin(), ProgrammList.end(), int32_t(I2CSchleifeAnfang));
    const bool hatAnfang = anfang != ProgrammList.end();
    const size_t nachAnfang = size_t(anfang - ProgrammList.begin()) + 1;
    // Sends the highest bit first. SDA is set while SCL is low and held during the clock pulse, as
    // I2C requires for data, which makes three steps per bit and 24 per byte.
    auto sende = [&Ziel](uint8_t b) {
        for (int k = 7; k >= 0; --k) {
            Ziel((b >> k) & 1u ? SdaFrei : SdaTief);
            Ziel(SclFrei);
            Ziel(SclTief);
        }
    };
    auto folge = [&Ziel](std::initializer_list<uint8_t> Schritte) {
        for (const uint8_t s : Schritte)
            Ziel(s);
    };
    // Word visits are limited as well as steps, because a loop body may produce no steps and would
    // then never reach the step limit. The test runs before each word, so the last word can still
    // overshoot; the return value covers that case.
    uint64_t besuche = 0;
    for (size_t i = 0; i < ProgrammList.size(); ++i) {
        if (++besuche > MaxSchritte || Ziel.Anzahl > MaxSchritte)
            return false;
        switch (ProgrammList[i]) {
        case I2CStart:
            // A start is SDA falling while SCL is high. Both lines are released first, so the same
            // steps also work as a repeated start. START also rewinds the data to its first
            // character.
            folge({SdaFrei, SclFrei, SdaTief, SclTief});
            WR_Counter = 1;
            break;
        case I2CSendeLeseAdresse:
            // The seven address bits move up by one and the lowest bit selects reading: address 80
            // is sent as 161 here and as 160 for writing.
            sende(uint8_t(Adresse * 2 + 1));
            break;
        case I2CSendeSchreibAdresse:
            sende(uint8_t(Adresse * 2));
            break;
        case I2CSendeDaten:
            if (!WriteData.isEmpty()) {
                // WR_Counter is 1-based and stops at the last character, which is then repeated:
                // with "AB", three data words send A, B, B. Only the low 8 bits of a character are
                // sent, and empty data gives no steps at all.
                WR_Counter = std::clamp<int32_t>(WR_Counter, 1, int32_t(WriteData.size()));
                sende(uint8_t(WriteData.at(WR_Counter - 1).unicode() & 0xFF));
                if (WR_Counter < WriteData.size())
                    ++WR_Counter;
            }
            break;
        case I2CEmpfange:
            // SDA is released once, so the other side can drive it for all eight bits; each bit is
            // sampled while SCL is high.
            Ziel(SdaFrei);
            for (int k = 7; k >= 0; --k) {
                Ziel(SclFrei);
                Ziel(uint8_t(LiesBit0 + k));
                Ziel(SclTief);
            }
            break;
        case I2CStop:
            // A stop is SDA rising while SCL is high, so SDA has to be pulled low beforehand.
            folge({SdaTief, SclFrei, SdaFrei});
            break;
        case I2CQuittiere:
            folge({SdaTief, SclFrei, SclTief});
            break;
        case I2CWarteQuittung:
            folge({SdaFrei, SclFrei, WarteQuittung, SclTief});
            break;
        case I2CKeineQuittung:
            folge({SdaFrei, SclFrei, SclTief});
            break;
        case I2CSchleifeAnfang:
            LOOPCOUNT = int32_t(LoopValue);
            break;
        case I2CSchleifeEnde:
            // With LoopValue 3 the counter goes to 2 and 1, jumping back each time, then to 0 and
            // on, so the body runs three times. Without a LOOP START there is no place to jump to
            // and the walk simply continues.
            if (LOOPCOUNT > 0 && --LOOPCOUNT > 0 && hatAnfang)
                i = nachAnfang - 1; // the loop's ++i goes on after LOOP START
            break;
        default:
            break;
        }
    }
    return Ziel.Anzahl <= MaxSchritte;
}

void TBT_I2C_Master::Ausloesen()
{
    // Nothing to run: no transaction is opened, so other masters stay free.
    if (ProgrammList.empty())
        return;
    I2CBusy = true;
    long double a = GetExtended(i2cEinADR);
    a = a >= 0.0L ? std::min(a, 127.0L) : 0.0L; // NaN reads as 0
    const auto adresse = uint8_t(std::nearbyint(a));
    ReadData.clear();
    // Marked as changed although empty, so a program that receives nothing still clears the old
    // text at the output when its queue has run out.
    fRDNeu = true;
    WriteData = GetString(i2cEinWR);
    WR_Counter = 1;

    // Counted on a copy of the counters first, so the queue grows once however long it gets.
    const int32_t wr = WR_Counter;
    const int32_t loops = LOOPCOUNT;
    TI2CZaehler zaehler;
    if (!Erweitere(zaehler, adresse)) {
        // The flag is given back before the throw; otherwise no master could start until a Reset.
        I2CBusy = false;
        throw std::runtime_error(SprachText("I²C Master: Das Programm ergibt zu viele Busschritte.",
                                            "I²C master: the program gives too many bus steps.",
                                            "Maître I²C : le programme donne trop de pas de bus.")
                                     .toStdString());
    }
    WR_Counter = wr;
    LOOPCOUNT = loops;
    // Steps may still be waiting here, such as the two Reset queues. Those already taken are cut
    // off, and the new ones go behind the rest.
    if (fKopf > 0) {
        CommandList.erase(CommandList.begin(), CommandList.begin() + std::ptrdiff_t(fKopf));
        fKopf = 0;
    }
    CommandList.reserve(CommandList.size() + size_t(zaehler.Anzahl));
    TI2CAnhaenger anhaenger{CommandList};
    Erweitere(anhaenger, adresse);
    // A program without bus steps would hold every master until the next Reset.
    if (Wartend() == 0)
        I2CBusy = false;
}

// Advancing an index instead of erasing at the front keeps each step cheap even in a very long
// queue. The list is cleared when the last step is gone.
void TBT_I2C_Master::Entnehmen()
{
    if (++fKopf < CommandList.size())
        return;
    CommandList.clear();
    fKopf = 0;
    I2CBusy = false;
}

void TBT_I2C_Master::Takten()
{
    if (Wartend() == 0) {
        if (fRDNeu) {
            SetString(i2cAusRD, ReadData);
            fRDNeu = false;
        }
        SetBoolean(i2cAusBSY, false);
        // This master's queue is empty, so a flag still set belongs to another master's
        // transaction, and both lines are released for it.
        if (I2CBusy) {
            SetBoolean(i2cAusSCL, false);
            SetBoolean(i2cAusSDA, false);
        }
        return;
    }
    SetBoolean(i2cAusBSY, true);
    const uint8_t s = CommandList[fKopf];
    switch (s) {
    // The outputs are inverted: true pulls the line low and false releases it.
    case SclTief:
        SetBoolean(i2cAusSCL, true);
        break;
    case SclFrei:
        SetBoolean(i2cAusSCL, false);
        break;
    case SdaTief:
        SetBoolean(i2cAusSDA, true);
        break;
    case SdaFrei:
        SetBoolean(i2cAusSDA, false);
        break;
    case WarteQuittung:
        // A low SDA is the acknowledge. Until it comes, the step stays at the head of the queue
        // and is tried again at the next clock, which is why this case returns without reaching
        // the common Entnehmen below.
        if (!GetBoolean(i2cEinSDA)) {
            fZeitLaeuft = false;
            TimeOutTime = 0;
            SetBoolean(i2cAusERR, false);
            Entnehmen();
            return;
        }
        {
            const uint64_t jetzt = platform::tickCount64();
            if (!fZeitLaeuft) {
                TimeOutTime = jetzt;
                fZeitLaeuft = true;
            }
            // Left set after a time-out, so the next wait that sees no acknowledge ends at once.
            if (jetzt - TimeOutTime > QuittungsZeit) {
                Entnehmen();
                SetBoolean(i2cAusERR, true);
            }
        }
        return;
    default: { // 4..11: sample SDA into bit s - 4
        const int bit = s - LiesBit0;
        // The bit is cleared before the sample is put in, since ReadByte still holds the previous
        // byte. Step 11 fills bit 7 and step 4 fills bit 0, which completes the byte.
        ReadByte = uint8_t((ReadByte & ~(1u << bit)) | (uint32_t(GetBoolean(i2cEinSDA)) << bit));
        if (bit == 0) {
            ReadData.append(QChar(char16_t(ReadByte)));
            fRDNeu = true;
        }
        break;
    }
    }
    Entnehmen();
}

void TBT_I2C_Master::Simuliere()
{
    const bool g = GetBoolean(i2cEinNOW);
    if (g != GO_Alt) {
        // The level is stored even when the bus is busy, so a trigger that comes during a
        // transaction is dropped, not postponed. Triggering runs before the clock part, so the
        // first step can be taken in the same pass.
        GO_Alt = g;
        if (!g && !I2CBusy)
            Ausloesen();
    }
    const bool c = GetBoolean(i2cEinCLK);
    // With an external clock, both the rising and the falling edge take a step.
    if (c != CLK_Alt || CLK_Internal) {
        CLK_Alt = c;
        Takten();
    }
}

void TBT_I2C_Master::Reset()
{
    CLK_Alt = false;
    GO_Alt = false;
    // A long transaction's queue is given back rather than kept for the next run.
    if (CommandList.capacity() > 4096)
        std::vector<uint8_t>().swap(CommandList);
    CommandList.clear();
    fKopf = 0;
    // The first two steps after a reset release SCL and then SDA. If SDA was held low, it rises
    // while SCL is high, which the bus sees as a stop.
    CommandList.push_back(SclFrei);
    CommandList.push_back(SdaFrei);
    SetBoolean(i2cAusERR, false);
    SetBoolean(i2cAusBSY, false);
    TimeOutTime = 0;
    fZeitLaeuft = false;
    I2CBusy = false;
    LOOPCOUNT = 0;
    fRDNeu = true;
}
