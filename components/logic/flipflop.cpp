/*
 * Simulates six kinds of one-bit storage on top of a common base that sets up the pins and checks
 * their number. Simuliere and the kernel both run the Lauf of the type, which reads the inputs,
 * updates the state and drives Q and /Q. The RS, clocked RS and transparent D types keep one Bit
 * and drive the outputs on each pass. The edge-driven types keep a master besides QAlt and drive
 * the outputs only when Q changes, so their Reset and LoadStandby have to drive the pins
 * themselves. SaveStandby and LoadStandby carry the state through an ini file.
 */
#include "components/logic/flipflop.h"

#include "platform/inifile.h"

#include <QStringList>

namespace {

// These keys are part of the stored format: renaming one makes existing files fall back to the
// defaults in LoadStandby. "Qinternal" holds the master of both TBTRSFFF and TBTDFFF.
const QString flipflopKeyQ = QStringLiteral("Q");
const QString flipflopKeyQintern = QStringLiteral("Qinternal");
const QString flipflopKeyJ1 = QStringLiteral("J1internal");
const QString flipflopKeyK1 = QStringLiteral("K1internal");

} // namespace

// --- TBTFlipFlop ---

TBTFlipFlop::TBTFlipFlop(std::initializer_list<const char*> Eingaenge, TPraefixe Praefixe, int32_t aHelpContext)
    : fEingangsNamen(Eingaenge), fPraefixe(Praefixe)
{
    // Chosen by the language in force when the component is made, also when read from a file.
    Praefix = SprachText(Praefixe.de, Praefixe.en, Praefixe.fr);
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = aHelpContext;
    // The number of inputs follows from the name list, so the five names of the JK type give five
    // pins, and ReadFromStream and KernAnbieten check against the same list.
    SetEingangsAnz(static_cast<int32_t>(fEingangsNamen.size()));
    SetAusgangsAnz(2);
}

void TBTFlipFlop::ErsetzeEingangsnamen()
{
    // Stops at the shorter of the two lists, so neither is read past its end when the counts
    // differ.
    for (size_t i = 0; i < E_Pin.size() && i < fEingangsNamen.size(); ++i)
        E_Pin[i]->Text = QString::fromLatin1(fEingangsNamen[i]);
}

void TBTFlipFlop::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() == 2) {
        A_Pin[0]->Text = QStringLiteral("/Q");
        A_Pin[1]->Text = QStringLiteral("Q");
    }
}

void TBTFlipFlop::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The passes address pins by fixed index, so the counts are checked as soon as the base class
    // has read the record.
    PinAnzahlPruefen(*this, static_cast<int32_t>(fEingangsNamen.size()), 2);
}

QStringList TBTFlipFlop::AltePraefixe() const
{
    return PraefixeAllerSprachen(fPraefixe.de, fPraefixe.en, fPraefixe.fr);
}

// --- TBTRSFF ---

TBTRSFF::TBTRSFF() : TBTFlipFlop({"S", "R"}, {"RS", "RS", "RS"}, 18300) { SetKlassenName(QStringLiteral("TBTRSFF")); }

QString TBTRSFF::BiboName() const { return SprachText("RS-FlipFlop", "RS-FF", "RS-FF"); }

// With both inputs low Bit keeps its value; with both high it is set and at once cleared, so the
// order of the two tests decides the result.
template <class Z>
void TBTRSFF::Lauf(Z Pins)
{
    if (Pins.E(0))
        Bit = true;
    if (Pins.E(1)) // R wins
        Bit = false;
    ZeigeQ(Pins, Bit);
}

void TBTRSFF::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

bool TBTRSFF::PassKern(TPassKernBau& Bau)
{
    return KernAnbieten<TBTRSFF>(Bau);
}

void TBTRSFF::Reset()
{
    Bit = false;
    ZeigeQ(false);
}

void TBTRSFF::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeBool(StandbySektion(*this, S), flipflopKeyQ, Bit);
}

bool TBTRSFF::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    // Only Bit is restored here. The outputs follow on the next pass, because Lauf drives them
    // whether or not Bit changed.
    Bit = f.readBool(StandbySektion(*this, S), flipflopKeyQ, false);
    return true;
}

// --- TBTRSFFZ ---

TBTRSFFZ::TBTRSFFZ() : TBTFlipFlop({"1S", "C1", "1R"}, {"RSZ", "RSC", "RSC"}, 18305)
{
    SetKlassenName(QStringLiteral("TBTRSFFZ"));
}

QString TBTRSFFZ::BiboName() const
{
    return SprachText("RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge");
}

// The inputs count only while C1 is high. Unlike in TBTRSFF, S and R both high hold the old value
// instead of clearing it.
template <class Z>
void TBTRSFFZ::Lauf(Z Pins)
{
    if (Pins.E(1)) {
        const bool s = Pins.E(0);
        const bool r = Pins.E(2);
        if (s && !r)
            Bit = true;
        else if (r && !s)
            Bit = false;
    }
    ZeigeQ(Pins, Bit);
}

void TBTRSFFZ::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

bool TBTRSFFZ::PassKern(TPassKernBau& Bau)
{
    return KernAnbieten<TBTRSFFZ>(Bau);
}

void TBTRSFFZ::Reset()
{
    // This type starts set, and LoadStandby uses the same value when the key is absent.
    Bit = true;
    ZeigeQ(true);
}

void TBTRSFFZ::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeBool(StandbySektion(*this, S), flipflopKeyQ, Bit);
}

bool TBTRSFFZ::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Bit = f.readBool(StandbySektion(*this, S), flipflopKeyQ, true);
    return true;
}

// --- TBTRSFFF ---

TBTRSFFF::TBTRSFFF() : TBTFlipFlop({"/S", "1S", "|C1", "1R", "/R"}, {"RSF", "RS-MS", "RS-MS"}, 18310)
{
    SetKlassenName(QStringLiteral("TBTRSFFF"));
}

QString TBTRSFFF::BiboName() const
{
    return SprachText("RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(maître-esclave)");
}

void TBTRSFFF::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneClock(aCanvas, 2);
}

// With 1S high and 1R low, a rising clock sets QFF1 while Q stays as it was; the falling clock
// then copies QFF1 to Q. Changes of 1S and 1R between the two edges have no effect.
template <class Z>
void TBTRSFFF::Lauf(Z Pins)
{
    const bool s = Pins.E(0);
    const bool s1 = Pins.E(1);
    const bool c = Pins.E(2);
    const bool r1 = Pins.E(3);
    const bool r = Pins.E(4);
    // The clock level is followed also while /S or /R holds the flip-flop, so letting go of them
    // with the clock high is no rising edge.
    const TFlanke::TArt flanke = CKAlt.Pruefe(c);
    bool q = QAlt;
    // /S is active low and acts without a clock. It sets the master too, so that a falling edge
    // after its release does not bring back an older value.
    if (!s) {
        q = true;
        QFF1 = true;
    }
    // Tested after /S, so with both low the flip-flop ends up cleared, master included.
    if (!r) {
        q = false;
        QFF1 = false;
    }
    if (s && r) {
        if (flanke == TFlanke::Fallend) {
            q = QFF1;
        } else if (flanke == TFlanke::Steigend) {
            // With both inputs high the second test wins and the master is cleared; with both low
            // it keeps its value.
            if (s1)
                QFF1 = true;
            if (r1)
                QFF1 = false;
        }
    }
    // QAlt must match what the pins show, since an equal value skips the write.
    if (q != QAlt) {
        ZeigeQ(Pins, q);
        QAlt = q;
    }
}

void TBTRSFFF::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

bool TBTRSFFF::PassKern(TPassKernBau& Bau)
{
    // Bits 0 and 4 stand for inputs 0 and 4. When both are open, the kernel takes them as high and
    // needs no reads for them.
    return KernAnbieten<TBTRSFFF, 0b10001u>(Bau); // /S and /R
}

void TBTRSFFF::Reset()
{
    ZeigeQ(true);
    QAlt = true;
    QFF1 = true;
}

void TBTRSFFF::SaveStandby(platform::IniFile& f, const QString& S)
{
    const QString sektion = StandbySektion(*this, S);
    f.writeBool(sektion, flipflopKeyQ, QAlt);
    // The master is stored as well, because a value taken on the rising edge may still be waiting
    // for the falling one.
    f.writeBool(sektion, flipflopKeyQintern, QFF1);
}

bool TBTRSFFF::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    const QString sektion = StandbySektion(*this, S);
    QAlt = f.readBool(sektion, flipflopKeyQ, true);
    QFF1 = f.readBool(sektion, flipflopKeyQintern, true);
    // Needed here because Lauf compares with the restored QAlt and would see no change to show.
    ZeigeQ(QAlt);
    return true;
}

// --- TBTJKFF ---

TBTJKFF::TBTJKFF() : TBTFlipFlop({"/S", "1J", "|C1", "1K", "/R"}, {"JK", "JK", "JK"}, 18315)
{
    SetKlassenName(QStringLiteral("TBTJKFF"));
}

QString TBTJKFF::BiboName() const
{
    return SprachText("JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(maître-esclave)");
}

void TBTJKFF::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneClock(aCanvas, 2);
}

// The master holds copies of J and K, not a finished result; what they mean for Q is decided on
// the falling edge. With both high, Q inverts once per full clock period: from high, the first
// falling edge gives low and the second gives high again.
template <class Z>
void TBTJKFF::Lauf(Z Pins)
{
    const bool s = Pins.E(0);
    const bool j = Pins.E(1);
    const bool c = Pins.E(2);
    const bool k = Pins.E(3);
    const bool r = Pins.E(4);
    const TFlanke::TArt flanke = CKAlt.Pruefe(c);
    bool q = QAlt;
    if (!s)
        q = true;
    if (!r) // /R wins
        q = false;
    // Edges during an active /S or /R are used up by Pruefe above and do nothing: J and K are not
    // taken and Q is not clocked.
    if (s && r) {
        if (flanke == TFlanke::Fallend) {
            // Both copies low match none of the three branches, so Q is held.
            if (IJ1 && !IK1)
                q = true;
            else if (!IJ1 && IK1)
                q = false;
            else if (IJ1 && IK1)
                q = !QAlt;
        } else if (flanke == TFlanke::Steigend) {
            IJ1 = j;
            IK1 = k;
        }
    }
    if (q != QAlt) {
        ZeigeQ(Pins, q);
        QAlt = q;
    }
}

void TBTJKFF::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

bool TBTJKFF::PassKern(TPassKernBau& Bau)
{
    return KernAnbieten<TBTJKFF, 0b10001u>(Bau); // /S and /R
}

void TBTJKFF::Reset()
{
    ZeigeQ(true);
    QAlt = true;
    // With both copies cleared, a falling edge before any new rising one leaves Q high.
    IJ1 = false;
    IK1 = false;
}

void TBTJKFF::SaveStandby(platform::IniFile& f, const QString& S)
{
    const QString sektion = StandbySektion(*this, S);
    f.writeBool(sektion, flipflopKeyQ, QAlt);
    f.writeBool(sektion, flipflopKeyJ1, IJ1);
    f.writeBool(sektion, flipflopKeyK1, IK1);
}

bool TBTJKFF::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    const QString sektion = StandbySektion(*this, S);
    QAlt = f.readBool(sektion, flipflopKeyQ, true);
    // Copies missing from the file count as low, which means hold, the same as after Reset.
    IJ1 = f.readBool(sektion, flipflopKeyJ1, false);
    IK1 = f.readBool(sektion, flipflopKeyK1, false);
    ZeigeQ(QAlt);
    return true;
}

// --- TBTDFFZ ---

TBTDFFZ::TBTDFFZ() : TBTFlipFlop({"1D", "C1"}, {"DZ", "DL", "LT"}, 18320) { SetKlassenName(QStringLiteral("TBTDFFZ")); }

QString TBTDFFZ::BiboName() const
{
    return SprachText("D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)");
}

// While C1 is high, Q follows 1D from pass to pass; once C1 is low, Bit keeps the last value
// taken.
template <class Z>
void TBTDFFZ::Lauf(Z Pins)
{
    if (Pins.E(1))
        Bit = Pins.E(0);
    ZeigeQ(Pins, Bit);
}

void TBTDFFZ::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

bool TBTDFFZ::PassKern(TPassKernBau& Bau)
{
    return KernAnbieten<TBTDFFZ>(Bau);
}

void TBTDFFZ::Reset()
{
    Bit = true;
    ZeigeQ(true);
}

void TBTDFFZ::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeBool(StandbySektion(*this, S), flipflopKeyQ, Bit);
}

bool TBTDFFZ::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    // As in the RS types, the pins are left to the next pass, which drives them unconditionally.
    Bit = f.readBool(StandbySektion(*this, S), flipflopKeyQ, true);
    return true;
}

// --- TBTDFFF ---

TBTDFFF::TBTDFFF() : TBTFlipFlop({"/S", "1D", "|C1", "/R"}, {"DF", "D-MS", "D-MS"}, 18325)
{
    SetKlassenName(QStringLiteral("TBTDFFF"));
}

QString TBTDFFF::BiboName() const
{
    return SprachText("D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(maître-esclave)");
}

void TBTDFFF::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneClock(aCanvas, 2);
}

// If 1D is high at the rising edge and drops before the falling one, Q still goes high, since only
// LatchedInput is passed on. /S and /R override this without a clock, and /R wins when both are
// low.
template <class Z>
void TBTDFFF::Lauf(Z Pins)
{
    const bool s = Pins.E(0);
    const bool c = Pins.E(2);
    const bool r = Pins.E(3);
    const TFlanke::TArt flanke = CKAlt.Pruefe(c);
    bool q = QAlt;
    if (!s)
        q = true;
    if (!r)
        q = false;
    if (s && r) {
        if (flanke == TFlanke::Fallend)
            q = LatchedInput;
        else if (flanke == TFlanke::Steigend)
            LatchedInput = Pins.E(1); // D matters only here
    }
    // Skips the pin writes while Q is steady, which covers the passes without a relevant edge.
    if (q != QAlt) {
        ZeigeQ(Pins, q);
        QAlt = q;
    }
}

void TBTDFFF::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

bool TBTDFFF::PassKern(TPassKernBau& Bau)
{
    // With only four inputs /R is input 3 here, hence bits 0 and 3 instead of 0 and 4 as in the
    // five-input types.
    return KernAnbieten<TBTDFFF, 0b1001u>(Bau); // /S and /R
}

// Starts cleared, unlike the other edge-driven types; the defaults in LoadStandby match this.
void TBTDFFF::Reset()
{
    ZeigeQ(false);
    QAlt = false;
    LatchedInput = false;
}

void TBTDFFF::SaveStandby(platform::IniFile& f, const QString& S)
{
    const QString sektion = StandbySektion(*this, S);
    f.writeBool(sektion, flipflopKeyQ, QAlt);
    f.writeBool(sektion, flipflopKeyQintern, LatchedInput);
}

bool TBTDFFF::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    const QString sektion = StandbySektion(*this, S);
    QAlt = f.readBool(sektion, flipflopKeyQ, false);
    LatchedInput = f.readBool(sektion, flipflopKeyQintern, false);
    // Brings the pins in line with QAlt, as Lauf writes only when the two values differ.
    ZeigeQ(QAlt);
    return true;
}
