/*
 * Stores a word of 2 to 16 bits, either on clock edges or transparently while the clock is high;
 * one class serves both kinds, told apart by fGetaktet. Simuliere works on Zustand, the word on
 * the outputs, and in the clocked kind also on VZ, the word sampled at the rising edge that waits
 * for the falling one. A pass writes the outputs only when Zustand changes, so Reset and
 * LoadStandby have to set word and outputs together.
 */
#include "components/logic/registerbausteine.h"

#include "components/logic/logikregister.h"

#include "components/logic/logikbits.h"
#include "base/translate.h"
#include "platform/inifile.h"

#include <QPainter>

namespace {

// The third field gives the number of data inputs and of outputs alike, the fourth separates
// clocked registers (true) from latches (false). The last is a French caption; with nullptr Paint
// uses the common one.
const TRegisterArt registerREG2{"TBTREG2", "2REG", 2, true,
                                {"2-bit Register", "Register (2 bit)", "Registre (2 bits)"}, "Regist.(2)", nullptr};
const TRegisterArt registerREG4{"TBTREG4", "4REG", 4, true,
                                {"4-bit Register", "Register (4 bit)", "Registre (4 bits)"}, "Register (4)", nullptr};
const TRegisterArt registerREG8{"TBTREG8", "8REG", 8, true,
                                {"8-bit Register", "Register (8 bit)", "Registre 8 bits"}, "Register (8)",
                                "Registre (8)"};
const TRegisterArt registerREG16{"TBTREG16", "16REG", 16, true,
                                 {"16-bit Register", "Register (16 bit)", "Registre 16 bits"}, "Register (16)",
                                 "Registre (16)"};
const TRegisterArt registerREG2T{"TBTREG2_T", "2LAT", 2, false,
                                 {"2-bit Latch", "Latch (2-bit)", "Latch (2 bits)"}, "Latch (2)", nullptr};
const TRegisterArt registerREG4T{"TBTREG4_T", "4LAT", 4, false,
                                 {"4-bit Latch", "Latch (4-bit)", "Latch 4 bits"}, "Latch (4)", nullptr};
const TRegisterArt registerREG8T{"TBTREG8_T", "8LAT", 8, false,
                                 {"8-bit Latch", "Latch (8-bit)", "Latch 8 bits"}, "Latch (8)", nullptr};
const TRegisterArt registerREG16T{"TBTREG16_T", "16LAT", 16, false,
                                  {"16-bit Latch", "Latch (16-bit)", "Latch (16 bits)"}, "Latch (16)", nullptr};

// Class name lookup and palette rows both take this array, so a new variant has to be entered here
// too.
const TRegisterArt* const registerArten[] = {&registerREG2,  &registerREG4,  &registerREG8,  &registerREG16,
                                             &registerREG2T, &registerREG4T, &registerREG8T, &registerREG16T};

} // namespace

TBTRegister::TBTRegister(const TRegisterArt& Art) : fArt(Art), fBits(Art.Bits), fGetaktet(Art.Getaktet)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    SetEingangsAnz(E_D0 + fBits);
    SetAusgangsAnz(fBits);
    FrontplattenTyp.clear();
    Praefix = QString::fromLatin1(Art.Praefix);
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 25000;
}

QString TBTRegister::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TBTRegister::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i) {
        if (i == E_RST)
            E_Pin[i]->Text = QStringLiteral("/RST");
        else if (i == E_CK)
            E_Pin[i]->Text = fGetaktet ? QStringLiteral("|CK") : QStringLiteral("CK");
        else
            E_Pin[i]->Text = QStringLiteral("D%1").arg(i - E_D0);
    }
}

void TBTRegister::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    // Labels run against the index: of 4 outputs, output 3 is Q0.
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = QStringLiteral("Q%1").arg(n - 1 - i);
}

void TBTRegister::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    if (fGetaktet)
        ZeichneClock(aCanvas, E_CK);
    const char* titel = SprachIndex >= 2 && fArt.TitelFr ? fArt.TitelFr : fArt.Titel;
    ZeichneBeschriftung(aCanvas, QString::fromUtf8(titel), Qt::black);
}

void TBTRegister::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // Simuliere reads fBits data pins from E_D0 on, whatever was loaded, hence the check after the
    // base reader.
    LogikPruefePins(*this, fArt.Klasse, E_D0 + fBits, fBits);
}

void TBTRegister::Simuliere()
{
    const bool rst = GetBoolean(E_RST);
    const bool ck = GetBoolean(E_CK);
    // Starting from the present word makes holding the default: a path that assigns nothing to z
    // leaves the outputs untouched.
    int32_t z = Zustand;
    // With 5 on the data pins at the rising edge VZ becomes 5; the pins may change to 3 while the
    // clock is high, and the falling edge still puts out 5.
    if (fGetaktet) {
        // The edge memory follows the clock even while reset holds; edges are then lost.
        const TFlanke::TArt flanke = CKAlt.Pruefe(ck);
        if (!rst)
            z = 0;
        else if (flanke == TFlanke::Steigend)
            VZ = int32_t(LogikLeseWort(*this, E_D0, fBits));
        else if (flanke == TFlanke::Fallend)
            z = VZ;
    } else if (!rst) {
        z = 0;
    } else if (ck) {
        // While CK is high each pass takes over the data pins; once it is low the last word stays.
        z = int32_t(LogikLeseWort(*this, E_D0, fBits));
    }
    if (z != Zustand) {
        LogikSetzeWort(*this, uint32_t(z), fBits);
        Zustand = z;
    }
}

void TBTRegister::Reset()
{
    LogikAlleAusgaenge(*this, false);
    Zustand = 0;
    // Otherwise a falling edge early in the next run could put out a word sampled in the previous
    // one.
    if (fGetaktet)
        VZ = 0;
}

void TBTRegister::SaveStandby(platform::IniFile& f, const QString& S)
{
    const QString sektion = StandbySektion(*this, S);
    f.writeInteger(sektion, QStringLiteral("State"), Zustand);
    // A run stopped between the two edges has sampled a word that the outputs do not show yet.
    if (fGetaktet)
        f.writeInteger(sektion, QStringLiteral("StateInternal"), VZ);
}

bool TBTRegister::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    const QString sektion = StandbySektion(*this, S);
    // A missing key reads as 0, the state after Reset.
    Zustand = f.readInteger(sektion, QStringLiteral("State"), 0);
    if (fGetaktet)
        VZ = f.readInteger(sektion, QStringLiteral("StateInternal"), 0);
    // Written outright, because Simuliere compares with the Zustand just loaded and would see no
    // change to put out.
    LogikSetzeWort(*this, uint32_t(Zustand), fBits);
    return true;
}

TBTRegister::TBTRegister(std::string_view Klasse) : TBTRegister(VarianteVon(registerArten, Klasse)) {}

std::vector<TBauteilZeile> RegisterZeilen() { return VariantenZeilen<TBTRegister, registerArten>("register.bib"); }
