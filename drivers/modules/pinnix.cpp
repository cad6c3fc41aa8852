/*
 * Drives one I/O module over two transports that share the port set TPinnixPorts and the frame
 * functions PinnixAnfrage and PinnixAntwortGueltig. Pin words become a request, and a reply that
 * passes the check goes through Anwenden back onto the input pins. The serial driver steps through
 * pacing, sending and collecting in MachEsJetzt, and sends directions and outputs with every
 * request. The network driver decides in Anfragen between writing and reading back, and
 * Beantwortet feeds the read-back directions into the next decision. In both, Ports.Bauen must run
 * before anything touches a port pointer.
 */
#include "drivers/modules/pinnix.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <typeinfo>

namespace {

// The order is the meaning of VRefSel, which indexes this list and is turned into the frame's code
// by PinnixAnfrage; reordering the texts would select another reference.
const QStringList& pinnixReferenzen()
{
    static const QStringList l{QStringLiteral("EXTERNAL"), QStringLiteral("VCC"), QStringLiteral("INTERNAL 1.1 V")};
    return l;
}

// Port D's pins are module pins D2..D7: bits 2..7 of its bytes.
int pinnixErsterPin(QChar buchstabe) { return buchstabe == QLatin1Char('D') ? 2 : 0; }

} // namespace

// ---- ports

void TQUIRBA_MultiDigitalPort::setPortChar(QChar c)
{
    // The letter picks the port's role and is folded back to B..D. A letter outside the three
    // groups returns before the pin list is touched, so the port stays as it was.
    const char16_t u = c.toUpper().unicode();
    QString name;
    bool eingang = false;
    if (u >= 'B' && u <= 'D') {
        fBuchstabe = QChar(u);
        name = QStringLiteral("Port ") + fBuchstabe + QStringLiteral(" (read) ");
        eingang = true;
    } else if (u >= 'H' && u <= 'J') {
        // 'H' - 6 is 'B' and 'J' - 6 is 'D'; the direction letters below shift by 9 in the same
        // way.
        fBuchstabe = QChar(char16_t(u - 6));
        name = QStringLiteral("Port ") + fBuchstabe + QStringLiteral(" (write) ");
    } else if (u >= 'K' && u <= 'M') {
        fBuchstabe = QChar(char16_t(u - 9));
        name = QStringLiteral("Data Direction ") + fBuchstabe;
    } else {
        return;
    }
    // Tested on u, the letter passed in, because fBuchstabe has already been folded to B..D and no
    // longer tells the roles apart.
    const bool richtung = u >= 'K';
    loeschePinListe();
    const int erster = pinnixErsterPin(fBuchstabe);
    for (int i = 0; i < 6; ++i) {
        const QString nr = QString::number(erster + i);
        // Labels follow the module's numbering while list positions stay 0..5: letter 'M' makes
        // "Data Direction D2" with the short name "DRD2" at position 0.
        TPin* p = neuerPin(name + nr, (richtung ? QStringLiteral("DR") : QString()) + fBuchstabe + nr, 0, 5.0L, false);
        p->PinType = ptDigital;
    }
    // Appended after the loop so that the pin names do not carry the suffix.
    Name = richtung ? name + QStringLiteral(" (HI=INPUT)") : name;
    KanalArt = richtung ? TKanalArt::Kein : TKanalArt::Digital;
    setIstEingang(eingang);
}

TQUIRBA_MultiAInPort::TQUIRBA_MultiAInPort()
{
    Name = QStringLiteral("ADC");
    KanalArt = TKanalArt::Analog;
    for (int i = 0; i < 6; ++i) {
        // 1.1 V agrees with the default VREF of 1100 mV; Anwenden replaces this upper value with
        // the current VREF at each accepted reply.
        TPin* p = neuerPin(QStringLiteral("ADC ") + QString::number(i), QStringLiteral("ADC") + QString::number(i), 0,
                           1.1L, false);
        p->ADLowValue = 0;
        p->ADHighValue = 1023;
    }
    setIstEingang(true);
}

void TPinnixPorts::Bauen(TIOInterface& treiber, bool netz)
{
    // The driver takes ownership through neuerPort; In, Out, Dir and AIN are plain pointers to its
    // ports.
    const auto digital = [&](char c) -> TQUIRBA_MultiDigitalPort* {
        TQUIRBA_MultiDigitalPort* p = netz ? treiber.neuerPort(std::make_unique<TQUIRBA_Pinnix_NET_DIO>())
                                           : treiber.neuerPort(std::make_unique<TQUIRBA_MultiDigitalPort>());
        p->setPortChar(QLatin1Char(c));
        return p;
    };
    // A braced list is evaluated left to right, so the ports are created in the order written. Pin
    // positions depend on that order, so keep inputs, outputs, directions and then the analog
    // port.
    In = {digital('B'), digital('C'), digital('D')};
    Out = {digital('H'), digital('I'), digital('J')};
    for (TQUIRBA_MultiDigitalPort* p : In)
        p->Linien = true;
    for (TQUIRBA_MultiDigitalPort* p : Out)
        p->Linien = true;
    Dir = {digital('K'), digital('L'), digital('M')};
    AIN = netz ? treiber.neuerPort(std::make_unique<TQUIRBA_Pinnix_NET_AIN>())
               : treiber.neuerPort(std::make_unique<TQUIRBA_MultiAInPort>());
}

uint8_t TPinnixPorts::RichtungsByte(int p) const
{
    // Port D moves up two bits to match its pin numbers: a port word of 0x05 becomes 0x14. For B
    // and C the word is just cut to six bits.
    return uint8_t((Dir[size_t(p)]->getPortWord() & 0x3F) << (p == 2 ? 2 : 0));
}

uint8_t TPinnixPorts::AusgabeByte(int p) const
{
    return uint8_t((Out[size_t(p)]->getPortWord() & 0x3F) << (p == 2 ? 2 : 0));
}

// Expects a reply already passed by PinnixAntwortGueltig and at least 15 bytes long; it checks
// nothing itself.
void TPinnixPorts::Anwenden(const uint8_t* antwort)
{
    const long double vollausschlag = (long double)AIN->VREF / 1000.0L;
    for (int i = 0; i < 6; ++i) {
        TPin& pin = *AIN->PinListe[size_t(i)];
        pin.HighValue = vollausschlag;
        pin.setWandlerWert(PinnixWandlerWert(antwort, i));
    }
    In[0]->SetPortWord(antwort[0] & 0x3F);
    In[1]->SetPortWord(antwort[1] & 0x3F);
    // Undoes the shift of port D, 0x14 giving 0x05. A byte shifted right by two has six bits left,
    // so no mask is needed.
    In[2]->SetPortWord(antwort[2] >> 2);
}

void TPinnixPorts::ReferenzZeilen(TIOInterface& treiber)
{
    auto* dlg = dynamic_cast<TPropDialog*>(treiber.KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("ADC VREF"));
    s.AddComboProp(QStringLiteral("SOURCE"), &AIN->VRefSel, pinnixReferenzen(), 120);
    s.AddSpinProp(QStringLiteral("VREF [mV] "), &AIN->VREF, 0, 5300, 120);
}

std::array<uint8_t, PinnixAnfrageLaenge> PinnixAnfrage(int32_t vrefSel, const std::array<uint8_t, 3>& richtung,
                                                       const std::array<uint8_t, 3>& ausgaenge, bool lesen)
{
    // List index 2 is sent as code 3, and so is any index other than 0 or 1. With `lesen` set,
    // index 2 gives the first byte 0x83.
    const uint8_t referenz = vrefSel == 0 ? 0 : vrefSel == 1 ? 1 : 3;
    std::array<uint8_t, PinnixAnfrageLaenge> r{};
    r[0] = uint8_t(referenz | (lesen ? 0x80 : 0));
    // The frame keeps its seven bytes, with the direction and output bytes left at zero.
    if (lesen)
        return r;
    for (size_t p = 0; p < 3; ++p) {
        // The complement is computed as int and cut back to a byte: 0x14 goes out as 0xEB, unused
        // bits included.
        r[1 + p] = uint8_t(~richtung[p]);
        r[4 + p] = ausgaenge[p];
    }
    return r;
}

// Converter values have ten bits, so a larger one betrays a shifted or damaged frame: 0x03 0xFF is
// 1023 and passes, 0x04 0x00 is 1024 and fails. The pin bytes are not examined.
bool PinnixAntwortGueltig(const uint8_t* antwort)
{
    for (int i = 0; i < 6; ++i)
        if (PinnixWandlerWert(antwort, i) > 1023)
            return false;
    return true;
}

// ---- serial driver

TQUIRBA_Multi::TQUIRBA_Multi()
{
    EnableExceptionHandler = true;
    // A virtual call in a constructor reaches this class's version, so a derived class has to set
    // its own Name.
    Name = BiboName();
    Ruhe.RuheMs = AntwortFristMs;
    Ports.Bauen(*this, false);
    // The pin list counts the outputs, as a loaded project's does: a fresh component gets the
    // pins it keeps after saving, so wires drawn to it stay on them.
    getPinListe();
    SetBasisAdresse();
}

void TQUIRBA_Multi::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br57600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->BisteGDM = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TQUIRBA_Multi::getKonfigData()
{
    TSerialInterface::getKonfigData();
    Ports.ReferenzZeilen(*this);
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    // The exact type is compared, so a derived class gets the reference rows but not this options
    // row.
    if (!dlg || typeid(*this) != typeid(TQUIRBA_Multi))
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddSpinProp(QStringLiteral("Request Delay [ms] "), &RequestDelay, 0, 5300, 120);
}

void TQUIRBA_Multi::SimStart()
{
    fDaten.Erwarte(PinnixAntwortLaenge);
    TSerialInterface::SimStart();
    TCate* c = getCate();
    if (c->isOpen()) {
        // Bytes left from before the start would otherwise be taken for a reply.
        c->FlushInQue();
        c->FlushOutQue();
    }
    fTakt.Neustart();
    mySleep(100);
}

void TQUIRBA_Multi::anfragen(TCate& c, uint64_t jetzt)
{
    // A late or broken reply of the last request must not pass for this one's.
    UngefragtVerwerfen(c);
    const auto rahmen = PinnixAnfrage(Ports.AIN->VRefSel, {Ports.RichtungsByte(0), Ports.RichtungsByte(1), Ports.RichtungsByte(2)},
                                      {Ports.AusgabeByte(0), Ports.AusgabeByte(1), Ports.AusgabeByte(2)}, false);
    c.Write(rahmen.data(), int32_t(rahmen.size()));
    fDaten.Erwarte(PinnixAntwortLaenge);
    fFrist.Start(jetzt);
}

// Does one step per pass and does not wait for the reply: it either sends a due request or
// collects what has arrived for the pending one.
void TQUIRBA_Multi::MachEsJetzt()
{
    if (!SimGestartet || TryReconnect())
        return;
    TCate* c = getCate();
    if (!c->isOpen())
        return;
    const uint64_t jetzt = platform::passTickCount64();
    // A loaded project can bring a negative delay, which the cast alone would turn into a huge
    // one: -1 would become 4294967295.
    fTakt.RequestDelay = uint32_t(RequestDelay < 0 ? 0 : RequestDelay);
    try {
        // Quiet is demanded just while nothing is pending; during a wait the incoming bytes are
        // the reply itself.
        if (!fTakt.Ausstehend && !LeitungRuhig(*c, jetzt))
            return;
        if (fTakt.Faellig(jetzt)) {
            anfragen(*c, jetzt);
            return;
        }
        if (!fTakt.Ausstehend)
            return;
        if (fDaten.Sammle(*c)) {
            // Bytes behind a reply of fixed length: it cannot be told from garbage before it.
            if (!RestVerwerfen(*c) && PinnixAntwortGueltig(fDaten.Daten())) {
                AntwortErhalten();
                Ports.Anwenden(fDaten.Daten());
            } else {
                AntwortVerworfen();
            }
            // Must follow acceptance and refusal alike, since a request left pending would block
            // the next one.
            fTakt.Beantwortet();
        } else if (fFrist.Abgelaufen(jetzt)) {
            // Lost or cut short: the next request asks again.
            if (fDaten.Anzahl() > 0)
                AntwortVerworfen();
            else
                AntwortAusgeblieben();
            fTakt.Beantwortet();
        }
    } catch (const ECommError&) {
        // Released before the error handling, so that requests can resume once the port works
        // again.
        fTakt.Beantwortet();
        SerialExceptionHandler();
    }
}

void TQUIRBA_Multi::writeToStream(TWriter& w)
{
    TSerialInterface::writeToStream(w);
    w.WriteInteger(Ports.AIN->VRefSel);
    w.WriteInteger(Ports.AIN->VREF);
    w.WriteInteger(RequestDelay);
}

// Values are read by position, so the order must match writeToStream. Nothing is clamped here;
// MachEsJetzt and PinnixAnfrage cope with an odd delay or reference index.
void TQUIRBA_Multi::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    Ports.AIN->VRefSel = r.ReadInteger();
    Ports.AIN->VREF = r.ReadInteger();
    RequestDelay = r.ReadInteger();
}

// ---- network driver

TQUIRBA_Pinnix_NET::TQUIRBA_Pinnix_NET()
{
    Name = BiboName();
    Ports.Bauen(*this, true);
    // The pin list counts the outputs, as a loaded project's does: a fresh component gets the
    // pins it keeps after saving, so wires drawn to it stay on them.
    getPinListe();
    SetBasisAdresse();
}

void TQUIRBA_Pinnix_NET::getKonfigData()
{
    TLanboxInterface::getKonfigData();
    Ports.ReferenzZeilen(*this);
    if (typeid(*this) == typeid(TQUIRBA_Pinnix_NET))
        OptionenZeilen(0, &NurLesen);
}

void TQUIRBA_Pinnix_NET::Anfragen(uint64_t jetzt)
{
    // An unanswered write forces another write, even if no pin reports a change any more.
    NoChanges = !fSchreibenOffen;
    std::array<uint8_t, 3> richtung{};
    if (!NurLesen) {
        for (int p = 0; p < 3; ++p) {
            const int verschub = p == 2 ? 2 : 0;
            const uint8_t pins = Ports.RichtungsByte(p);
            uint8_t geaendert = uint8_t((Ports.Dir[size_t(p)]->getPortChangesWord() & 0x3F) << verschub);
            // After a read-back, pins differing from the module count as changed; before the first
            // known state all six do, which for port D is the mask 0xFC.
            if (HasteReadBack || !fRichtungBekannt)
                geaendert |= uint8_t((fRichtungBekannt ? pins ^ DirReadback[size_t(p)] : 0xFF) & (0x3F << verschub));
            const uint8_t ausgaben = uint8_t((Ports.Out[size_t(p)]->getPortChangesWord() & 0x3F) << verschub);
            if (geaendert || ausgaben)
                NoChanges = false;
            // Changed bits come from the circuit, the others keep the module's known direction.
            // With pins 0x14 and a fresh read-back of 0x30, at least 0x24 is changed and the
            // result is 0x14.
            richtung[size_t(p)] = uint8_t((pins & geaendert) | (DirReadback[size_t(p)] & ~geaendert));
        }
    }
    HasteReadBack = false;
    const bool lesen = NurLesen || NoChanges;
    // Stored before the reply comes, so a repeated write starts from the directions just sent.
    if (!lesen)
        DirReadback = richtung;
    const auto rahmen = PinnixAnfrage(Ports.AIN->VRefSel, richtung,
                                      {Ports.AusgabeByte(0), Ports.AusgabeByte(1), Ports.AusgabeByte(2)}, lesen);
    if (!lesen) {
        fSchreibenOffen = true;
        fRichtungBekannt = true;
    }
    Tunneln(rahmen.data(), PinnixAnfrageLaenge, lesen ? PinnixRueckleseLaenge : PinnixAntwortLaenge, jetzt);
}

bool TQUIRBA_Pinnix_NET::Beantwortet(const uint8_t* antwort, int laenge)
{
    // Refused before any state changes, so an open write stays open and is sent again.
    if (!PinnixAntwortGueltig(antwort))
        return false;
    Ports.Anwenden(antwort);
    if (laenge == PinnixRueckleseLaenge) {
        HasteReadBack = true;
        fRichtungBekannt = true;
        // Directions arrive inverted: 0xEB for port D becomes 0x14. Masking the unused bits keeps
        // them from showing up as differences in Anfragen.
        DirReadback = {uint8_t(~antwort[15] & 0x3F), uint8_t(~antwort[16] & 0x3F), uint8_t(~antwort[17] & 0xFC)};
    } else {
        // The short reply answers a write; a read-back leaves an open write pending.
        fSchreibenOffen = false;
    }
    return true;
}

void TQUIRBA_Pinnix_NET::writeToStream(TWriter& w)
{
    TLanboxInterface::writeToStream(w);
    w.WriteInteger(Ports.AIN->VRefSel);
    w.WriteInteger(Ports.AIN->VREF);
    w.WriteInteger(RequestDelay);
    w.WriteBoolean(NurLesen);
}

// NurLesen comes last, as written; the order has to stay the same in both methods.
void TQUIRBA_Pinnix_NET::readFromStream(TReader& r)
{
    TLanboxInterface::readFromStream(r);
    Ports.AIN->VRefSel = r.ReadInteger();
    Ports.AIN->VREF = r.ReadInteger();
    RequestDelay = r.ReadInteger();
    NurLesen = r.ReadBoolean();
}
