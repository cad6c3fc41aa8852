/*
 * Drives an ME-4600 card with one port object for the analog inputs, one for the analog outputs
 * and four for the digital ports A to D. The driver's SimStart loads the library and then starts
 * the ports, which reset their memory of written values and, for the digital ones, configure the
 * card. From then on each port makes its own library calls in MachEsJetzt. Outputs are written on
 * change, and the last value is remembered only after a successful write, so a failed one is
 * repeated.
 */
#include "drivers/daq/me4600.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/driverhelpers.h"
#include "platform/vendorlib.h"

#include <cmath>
#include <limits>

namespace {

// The ports ask this before fetching entries, because they call what MeEintrag returns without
// testing it.
bool me4600Geladen() { return MeGeladen(meME4000); }

QString me4600KanalName(int k) { return SprachText("Kanal ", "Channel ", "Canal ") + QString::number(k); }

// A new channel starts as 2.5 V, unipolar, single-ended: Options[0] = 0 selects the small range in
// BereichsCode.
void me4600NeuerKanal(TIOPort& port, int k)
{
    TPin* p = port.neuerPin(me4600KanalName(k), QStringLiteral("AD%1").arg(k), -10.0L, 10.0L, true);
    p->Direction = pdInput;
    p->Options[0] = 0;
    p->Polarity = ppUnipolar;
    p->InputMode = imSingleEnded;
}

} // namespace

// --- analog inputs ----------------------------------------------------------------------------

TME4600AInPort::TME4600AInPort(TMeLauf& lauf) : TMePort(lauf)
{
    Name = SprachText("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    KanalArt = TKanalArt::Analog;
    fIstEingang = true;
    SetKanalAnz(4);
}

void TME4600AInPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // Any count is read as stored (each pin needs its bytes, so the stream bounds it); the driver
    // then refuses a record whose count it cannot have.
    minAnzahl = 0;
    maxAnzahl = std::numeric_limits<int>::max();
}

// Grows and shrinks at the end, so the channels that stay keep their settings. Going from 4 to 6
// adds channels 4 and 5 with defaults. n must not be negative, and the driver's pin list has to be
// rebuilt afterwards, as setNumADChannels does.
void TME4600AInPort::SetKanalAnz(int n)
{
    while (int(PinListe.size()) > n)
        PinListe.pop_back();
    while (int(PinListe.size()) < n)
        me4600NeuerKanal(*this, int(PinListe.size()));
}

// Options[0] = 1 is the 10 V range and any other value 2.5 V; 1 with ppBipolar gives Bipolar10V.
int32_t TME4600AInPort::BereichsCode(const TPin& p)
{
    const bool zehn = p.Options[0] == 1;
    if (p.Polarity == ppBipolar)
        return zehn ? mekarte::Bipolar10V : mekarte::Bipolar2V5;
    return zehn ? mekarte::Unipolar10V : mekarte::Unipolar2V5;
}

// Translates the pin settings into card codes once per start, so a range or mode changed during a
// run reaches the card at the next start.
void TME4600AInPort::SimStart()
{
    TMePort::SimStart();
    for (TAufrufTakt& t : fKanalTakt)
        t.start();
    for (size_t k = 0; k < PinListe.size() && k < fCodes.size(); ++k) {
        const TPin& p = *PinListe[k];
        fCodes[k] = {BereichsCode(p), p.InputMode == imDifferential ? mekarte::Differential : mekarte::SingleEnded};
    }
}

// Takes one software-triggered sample per channel and converts it to volts. If either call fails,
// the pin keeps its last value and the loop goes on with the next channel.
void TME4600AInPort::MachEsJetzt()
{
    if (!me4600Geladen())
        return;
    auto single = MeEintrag<mekarte::AISingle>(meME4000, me4000AISingle);
    auto zuVolt = MeEintrag<mekarte::AIDigitToVolt>(meME4000, me4000AIDigitToVolt);
    for (size_t k = 0; k < PinListe.size() && k < fCodes.size(); ++k) {
        // Each channel has a pacing of its own, so one that is not due is skipped without holding
        // back the others.
        const TIOInterface::TFunktion kanal{fKanalTakt[k]};
        if (!kanal)
            continue;
        TPin& p = *PinListe[k];
        const TKanalCodes& c = fCodes[k];
        uint16_t digit = 0;
        if (!ok(single(BasisAdresse, int32_t(k), c.bereich, c.modus, mekarte::AITriggerSoftware, 0, 0, &digit),
                "me4000AISingle"))
            continue;
        // The conversion needs the same range code the sample was taken with, which is why both
        // calls use c.
        double volt = 0;
        if (ok(zuVolt(digit, c.bereich, &volt), "me4000AIDigitToVolt"))
            p.SetStatus(volt);
    }
}

// --- analog outputs ---------------------------------------------------------------------------

TME4600AOutPort::TME4600AOutPort(TMeLauf& lauf) : TMePort(lauf)
{
    Name = SprachText("Analogausgänge", "Analogue outputs", "Sorties analogiques");
    KanalArt = TKanalArt::Analog;
    for (int k = 0; k < 4; ++k) {
        TPin* p = neuerPin(me4600KanalName(k), QStringLiteral("DA%1").arg(k), -10.0L, 10.0L, false);
        p->Direction = pdOutput;
        // The converter's digits run from 0 to 4095, that is 12 bits.
        p->ADLowValue = 0;
        p->ADHighValue = 4095;
    }
}

void TME4600AOutPort::SimStart()
{
    TMePort::SimStart();
    AusgabenVergessen();
}

// Makes the next step write the four channels whatever their value, as the card's output state is
// not known after a start.
void TME4600AOutPort::AusgabenVergessen()
{
    for (auto& p : PinListe)
        p->AltStatus = -111; // outside the range: every channel is written in the next step
}

void TME4600AOutPort::MachEsJetzt()
{
    if (!me4600Geladen())
        return;
    for (size_t k = 0; k < PinListe.size(); ++k) {
        TPin& p = *PinListe[k];
        long double v = p.GetStatus();
        if (v > 10.0L)
            v = 10.0L;
        else if (!(v >= -10.0L))
            v = -10.0L; // also a value that is not a number
        // The limited value goes back to the pin, so the circuit shows what the card is given: a
        // request for 12 V reads 10.
        if (v != p.GetStatus())
            p.SetStatus(v);
        // The limited value is compared, so a circuit that keeps asking for 12 V writes once.
        if (v == p.AltStatus)
            continue;
        // A failed conversion leaves AltStatus alone, so the channel is tried again in the next
        // step.
        uint16_t digit = 0;
        if (!ok(MeEintrag<mekarte::AOVoltToDigit>(meME4000, me4000AOVoltToDigit)(double(v), &digit),
                "me4000AOVoltToDigit"))
            continue;
        if (ok(MeEintrag<mekarte::AOSingle>(meME4000, me4000AOSingle)(BasisAdresse, int32_t(k), mekarte::AOTrigger, 0,
                                                                      0, digit),
               "me4000AOSingle"))
            p.AltStatus = v; // a failed write is tried again in the next step
    }
}

// --- digital ports ----------------------------------------------------------------------------

TME4600DPort::TME4600DPort(TMeLauf& lauf, QChar buchstabe) : TMePort(lauf), fPortChar(buchstabe)
{
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < 8; ++i)
        neuerPin(QStringLiteral("Port ") + buchstabe + QStringLiteral(" - Bit") + QString::number(i),
                 buchstabe + QString::number(i), 0, 5.0L, false);
    // Sets the port's name as well, which the constructor has not done before this point.
    SetPortDirection(pdInputPort);
}

// Changes the port's own state and its name. The card learns the direction in Konfigurieren.
void TME4600DPort::SetPortDirection(TPortDirection d)
{
    fDirection = d;
    setIstEingang(d == pdInputPort);
    Name = QStringLiteral("Port ") + fPortChar +
           (d == pdInputPort ? SprachText(" (Eingang)", " (Input)", " (Entrée)")
                             : SprachText(" (Ausgang)", " (Output)", " (Sortie)"));
}

void TME4600DPort::SimStart()
{
    TMePort::SimStart();
    // No byte has the value -1, so the first step of an output port writes even when the word is
    // 0.
    PortStatusAlt = -1;
    Konfiguriert = false;
    if (!me4600Geladen())
        return;
    // Port A is number 0, port D number 3.
    MEPortNumber = fPortChar.unicode() - u'A';
    Konfigurieren();
}

// Konfiguriert remembers the card's answer; while it is false, MachEsJetzt calls this again before
// it transfers anything.
bool TME4600DPort::Konfigurieren()
{
    const int32_t modus = fDirection == pdOutputPort ? mekarte::PortAusgang : mekarte::PortEingang;
    Konfiguriert = ok(MeEintrag<mekarte::PortModus>(meME4000, me4000DIOConfig)(BasisAdresse, MEPortNumber, modus),
                      "me4000DIOConfig");
    return Konfiguriert;
}

void TME4600DPort::MachEsJetzt()
{
    if (!me4600Geladen())
        return;
    // A card that refused the direction at the start is asked again; nothing is read or written
    // through a port of unknown direction.
    if (!Konfiguriert && !Konfigurieren())
        return;
    if (fDirection == pdInputPort) {
        uint8_t b = 0;
        if (ok(MeEintrag<mekarte::PortByteLesen>(meME4000, me4000DIOGetByte)(BasisAdresse, MEPortNumber, &b),
               "me4000DIOGetByte"))
            SetPortWord(b);
        return;
    }
    // An unchanged word costs no library call. PortStatusAlt follows after a successful write
    // only, so a failed one is repeated.
    const int32_t wort = getPortWord();
    if (wort == PortStatusAlt)
        return;
    if (ok(MeEintrag<mekarte::PortByteSchreiben>(meME4000, me4000DIOSetByte)(BasisAdresse, MEPortNumber, uint8_t(wort)),
           "me4000DIOSetByte"))
        PortStatusAlt = wort;
}

// The direction follows the base data; readFromStream relies on this order.
void TME4600DPort::writeToStream(TWriter& w)
{
    TMePort::writeToStream(w);
    w.WriteInteger(int32_t(fDirection));
}

// A direction that is neither input nor output ends loading with EReadError, before the port is
// changed to it.
void TME4600DPort::readFromStream(TReader& r)
{
    TMePort::readFromStream(r);
    const int32_t d = r.ReadInteger();
    if (d != pdInputPort && d != pdOutputPort)
        throw EReadError(QStringLiteral("TME4600: %1 (Port %2, Richtung %3)")
                             .arg(QString::fromUtf8(SInvalidPropertyValue), fPortChar)
                             .arg(d));
    SetPortDirection(TME4600DPort::TPortDirection(d));
}

// --- driver -----------------------------------------------------------------------------------

TME4600::TME4600()
{
    Veraltet = true;
    LoadMeLibrary(meME4000); // quietly: the dialog and the start report a missing library
    Name = SprachText("Meilhaus ME-4600-Karte", "Meilhaus ME-4600 card", "Carte d´extension Meilhaus ME-4600");
    // The ports share the driver's Lauf by reference, so it must outlive them. The digital ports
    // are created in letter order, matching the dialog, which labels DPort(0) as port A.
    neuerPort(std::make_unique<TME4600AInPort>(Lauf));
    neuerPort(std::make_unique<TME4600AOutPort>(Lauf));
    for (char16_t c = u'A'; c <= u'D'; ++c)
        neuerPort(std::make_unique<TME4600DPort>(Lauf, QChar(c)));
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

bool TME4600::CheckDLL() { return BibliothekPruefen(MeBibliothek(meME4000), QStringLiteral("ME4600")); }

// The row pointers belong to the dialog just closed. Clearing them makes a later DialogChange
// return at once instead of reaching rows that no longer exist.
int TME4600::DoKonfigDlg()
{
    CheckDLL();
    const int r = TIOInterface::DoKonfigDlg();
    fNumADSpin = nullptr;
    for (auto*& c : fPortCombo)
        c = nullptr;
    return r;
}

// The port reads whatever count the stream holds; here a count outside 1..MaxKanaele is rejected
// with EReadError.
void TME4600::readFromStream(TReader& r)
{
    TMeTreiber::readFromStream(r);
    const int n = GetNumADChannels();
    if (n < 1 || n > TME4600AInPort::MaxKanaele)
        throw EReadError(
            QStringLiteral("TME4600: %1 (Kanäle %2)").arg(QString::fromUtf8(SInvalidPropertyValue)).arg(n));
}

// Limits the count to 1..MaxKanaele, so 0 becomes 1, and rebuilds the pin list because pins may
// have come or gone.
void TME4600::setNumADChannels(int n)
{
    AInPort().SetKanalAnz(std::clamp(n, 1, int(TME4600AInPort::MaxKanaele)));
    getPinListe();
}

int TME4600::GetNumADChannels() const { return int(AInPort().PinListe.size()); }

void TME4600::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Karte")), &BasisInt, MeKartenTexte(), 130);
    s.AddCaptionProp(Translate(QStringLiteral("A/D")));
    NumADInt = GetNumADChannels();
    fNumADSpin = s.AddSpinProp(Translate(QStringLiteral("Kanäle")), &NumADInt, 1, TME4600AInPort::MaxKanaele, 50);
    fNumADSpin->OnChange = [this](TProp&) { DialogChange(); };
    s.AddCaptionProp(Translate(QStringLiteral("Richtung")));
    for (int i = 0; i < 4; ++i) {
        // The direction's enum value serves as the combo index and comes back with 1 read as
        // output, so the enum's numbers and the order of MeRichtungTexte must stay matched.
        DirInt[i] = DPort(i).fDirection;
        fPortCombo[i] = s.AddComboProp(QStringLiteral("Port ") + QChar(u'A' + i), &DirInt[i], MeRichtungTexte(), 130);
        fPortCombo[i]->OnChange = [this](TProp&) { DialogChange(); };
    }
    BibliothekZeigen(s, MeBibliothek(meME4000));
    dlg->PinPortListe = &PortListe;
    dlg->OnPinConfigClick = [this](TPin* pin) { ConfigClick(pin); };
    dlg->PinInfoText = [](const TPin& pin) { return PinInfo(pin); };
    // Runs last, when the rows exist, so that ports and pin list agree with what they show.
    DialogChange();
}

// Applies channel count and directions while the dialog is open, so its pin list follows the rows.
// A null spin pointer means there are no rows to read; a combo without a selection leaves its port
// as it is.
void TME4600::DialogChange()
{
    if (!fNumADSpin)
        return;
    setNumADChannels(fNumADSpin->Value());
    for (int i = 0; i < 4; ++i)
        if (fPortCombo[i] && fPortCombo[i]->ItemIndex() >= 0)
            DPort(i).SetPortDirection(fPortCombo[i]->ItemIndex() == 1 ? TME4600DPort::pdOutputPort
                                                                      : TME4600DPort::pdInputPort);
    getPinListe();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PinPortListe = &PortListe;
}

void TME4600::setKonfigData()
{
    // Cleared before the base takes over the values, so a change event during that step does not
    // run DialogChange. The settings then come from NumADInt and DirInt, which the rows have
    // filled.
    fNumADSpin = nullptr;
    for (auto*& c : fPortCombo)
        c = nullptr;
    TMeTreiber::setKonfigData();
    setNumADChannels(NumADInt);
    for (int i = 0; i < 4; ++i)
        DPort(i).SetPortDirection(DirInt[i] == 1 ? TME4600DPort::pdOutputPort : TME4600DPort::pdInputPort);
    getPinListe();
    SetBasisAdresse();
}

void TME4600::ConfigClick(TPin* pin)
{
    if (!pin || !pin->Einstellbar)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    int32_t bereich = pin->Options[0];
    int32_t polaritaet = pin->Polarity;
    int32_t modus = pin->InputMode;
    TPropSheet& s = dlg.PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Bereich")), &bereich, {QStringLiteral("2,5 V"), QStringLiteral("10 V")},
                   120);
    s.AddComboProp(Translate(QStringLiteral("Polarität")), &polaritaet,
                   {Translate(QStringLiteral("Unipolar")), Translate(QStringLiteral("Bipolar"))}, 120);
    s.AddComboProp(Translate(QStringLiteral("Modus")), &modus,
                   {QStringLiteral("Single-ended"), QStringLiteral("Differential")}, 120);
    if (dlg.ShowModal() != 1)
        return;
    pin->Options[0] = bereich == 1 ? 1 : 0;
    pin->Polarity = polaritaet == 1 ? ppBipolar : ppUnipolar;
    pin->InputMode = modus == 1 ? imDifferential : imSingleEnded;
}

// Gives for example "10 Volt, bipolar, differential"; pins without settings get an empty text.
QString TME4600::PinInfo(const TPin& p)
{
    if (!p.Einstellbar)
        return {};
    return QString::fromLatin1(p.Options[0] == 1 ? "10 Volt, " : "2.5 Volt, ") +
           QString::fromLatin1(p.Polarity == ppBipolar ? "bipolar, " : "unipolar, ") +
           QString::fromLatin1(p.InputMode == imDifferential ? "differential" : "single-ended");
}

// Lauf starts first, as the ports report through it from their own start on. CheckDLL comes last,
// so a missing library is reported once the ports have started.
void TME4600::SimStart()
{
    Lauf.start();
    SetBasisAdresse();
    LoadMeLibrary(meME4000); // before the ports' starts, which configure the card
    TIOInterface::SimStart();
    CheckDLL();
}
