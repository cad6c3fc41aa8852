/*
 * Builds the five-byte requests for an encoder module, decodes its 21-byte replies and moves the
 * values between the module and the pins of eleven ports. TRotix3Kern holds the ports, the pending
 * reset and load flags and the last values sent; the serial and the network driver each own one
 * and add their transport. A pass either looks after the outstanding reply or sends one new
 * request, whose command BefehlWaehlen picks from flags and changed outputs. Choosing a command
 * already marks it as sent, so the network driver hands it back through Zuruecknehmen when it
 * could not leave.
 */
#include "drivers/modules/rotix3.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Shifting keeps the byte order independent of the host: 0x01020304 becomes 04 03 02 01.
void rotix3PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Each byte is widened to uint32_t before its shift, as a byte of 0x80 or more shifted by 24 as a
// plain int would reach the sign bit. FE FF FF FF gives -2.
int32_t rotix3Le32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The cast to int16_t lets the sign carry into the 32-bit counter value: FF FF gives -1, not
// 65535.
int16_t rotix3Le16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

} // namespace

// Byte 0 is the command, bytes 1 to 4 the value with its lowest byte first: 'Z' with 0xFB gives 5A
// FB 00 00 00. A negative load value travels as its two's complement.
std::array<uint8_t, Rotix3AnfrageLaenge> Rotix3Anfrage(uint8_t befehl, int32_t wert)
{
    std::array<uint8_t, Rotix3AnfrageLaenge> r{befehl};
    rotix3PutLe32(r.data() + 1, uint32_t(wert));
    return r;
}

// Bytes 0 to 2 are the ports, 3 to 14 the three 32-bit counters, 15 to 20 the three 16-bit ones.
// The length is tested first because the reads below have no bounds check; on false the target
// keeps its old values.
bool Rotix3AntwortLesen(const uint8_t* d, int anzahl, TRotix3Antwort& a)
{
    if (anzahl != Rotix3AntwortLaenge)
        return false;
    a.PinB = d[0];
    a.PinC = d[1];
    a.PinD = d[2];
    for (int i = 0; i < 3; ++i) {
        // For i = 1 this reads CN2 from byte 7 and the next line reads Z2 from byte 17.
        a.Zaehler[size_t(i)] = rotix3Le32(d + 3 + 4 * i);
        a.Zaehler[size_t(i + 3)] = rotix3Le16(d + 15 + 2 * i);
    }
    return true;
}

// The order of the four neuerPin calls is a contract: Wert, LadeWert, Laden and Ruecksetzen reach
// the pins by index 0 to 3. Number 5 names the port "Counter Z2". Emptying the list first lets the
// number be set again without doubling the pins.
void TQUIRBA_IncrCounterPort::setCounterNo(int n)
{
    const QString text = n <= 3 ? QStringLiteral("CN") : QStringLiteral("Z");
    const QString nr = QString::number(n <= 3 ? n : n - 3);
    const QString tn = text + nr;
    Name = QStringLiteral("Counter ") + tn;
    KanalFolge = {{1, TKanalArt::Zaehler}}; // the count; its preset, load and reset set it up
    KanalArt = TKanalArt::Kein;
    PinListe.clear();
    neuerPin(QStringLiteral("Count ") + tn + QStringLiteral(" (read)"), tn, 0, 5.0L, false)->Direction = pdInput;
    neuerPin(QStringLiteral("Count ") + tn + QStringLiteral(" (write)"), tn, 0, 5.0L, false)->Direction = pdOutput;
    neuerPin(QStringLiteral("Load ") + tn, QStringLiteral("|LD") + nr, 0, 5.0L, false)->Direction = pdOutput;
    neuerPin(QStringLiteral("Reset ") + tn, QStringLiteral("|RST") + nr, 0, 5.0L, false)->Direction = pdOutput;
}

// The limits are tested before the cast, since converting a value outside int32_t is undefined.
// The negated comparison also catches NaN, which ends up as INT32_MIN; 3000000000 becomes
// 2147483647.
int32_t TQUIRBA_IncrCounterPort::LadeWert() const
{
    const long double v = std::rint(PinListe[1]->GetStatus());
    if (!(v >= -2147483648.0L))
        return INT32_MIN;
    return v > 2147483647.0L ? INT32_MAX : int32_t(v);
}

// Ports go to the driver through neuerPort, and the raw pointers kept here serve the other
// methods. Counter n lands at index n - 1, the index that the flags and the command letters use
// too.
void TRotix3Kern::PortsBauen(TIOInterface& t)
{
    for (int n = 1; n <= 6; ++n) {
        auto p = std::make_unique<TQUIRBA_IncrCounterPort>();
        p->setCounterNo(n);
        Zaehler[size_t(n - 1)] = t.neuerPort(std::move(p));
    }
    auto digital = [&t](char c) {
        auto p = std::make_unique<TQUIRBA_IncrDigitalPort>();
        p->setPortChar(QLatin1Char(c));
        return t.neuerPort(std::move(p));
    };
    PortInB = digital('B');
    PortInC = digital('C');
    PortInD = digital('D');
    PortOutD = digital('J');
    // FREQ has to follow the six line pins directly, because BefehlWaehlen reads it as
    // PinListe[6].
    TPin* freq = PortOutD->neuerPin(QStringLiteral("FREQ D6"), QStringLiteral("FREQ"), 0, 255.0L, false);
    freq->Direction = pdOutput;
    freq->PinType = ptAnalogue;
    PortDirD = digital('M');
    // Port D's lines take the directions PortDirD sets; FREQ sets a generator up.
    PortInD->Linien = PortOutD->Linien = true;
    PortOutD->KanalFolge = {{6, TKanalArt::Digital}};
    PortOutD->KanalArt = TKanalArt::Kein;
}

// Compares each pin with the level stored at the last call, so a pulse that begins and ends
// between two calls leaves no flag. Several falling edges before the command goes out merge into
// one flag.
void TRotix3Kern::KantenErfassen()
{
    for (size_t i = 0; i < Zaehler.size(); ++i) {
        TQUIRBA_IncrCounterPort& z = *Zaehler[i];
        TPin* pins[2] = {&z.Ruecksetzen(), &z.Laden()};
        bool* flags[2] = {&ResetFlag[i], &LoadFlag[i]};
        for (int k = 0; k < 2; ++k) {
            const bool b = pins[k]->getBoolStatus();
            if (b == pins[k]->AltBoolStatus)
                continue;
            pins[k]->AltBoolStatus = b;
            if (!b)
                *flags[k] = true;
        }
    }
}

// The stored pin levels stay as they are, so a pin that is already low does not count as a new
// edge afterwards.
void TRotix3Kern::FlagsLoeschen()
{
    ResetFlag.fill(false);
    LoadFlag.fill(false);
}

void TRotix3Kern::Neustart()
{
    PortDirAlt.Vergessen();
    PortDAlt.Vergessen();
    FreqAlt.Vergessen();
}

// One request carries one command, so simultaneous changes go out over several requests, lowest
// counter first. A set ResetFlag[3] gives 'D', a set LoadFlag[4] gives 'K'. The value is zeroed at
// the start, so resets and plain reads carry 0.
uint8_t TRotix3Kern::BefehlWaehlen(int32_t& wert)
{
    wert = 0;
    for (size_t i = 0; i < ResetFlag.size(); ++i)
        if (ResetFlag[i]) {
            ResetFlag[i] = false;
            return uint8_t('A' + i);
        }
    for (size_t i = 0; i < LoadFlag.size(); ++i)
        if (LoadFlag[i]) {
            LoadFlag[i] = false;
            // The load value is read as the command is chosen, not at the edge, so a write pin
            // changed in between goes out with its newer value.
            wert = Zaehler[i]->LadeWert();
            return uint8_t('G' + i);
        }
    // Directions are looked at before outputs, so after Neustart 'Z' leaves ahead of 'Y'. With
    // only D2 set as input the byte is 0xFB.
    const uint8_t richtung = Rotix3Richtung(PortDirD->getPortWord());
    if (PortDirAlt.Anders(richtung)) {
        PortDirAlt.Gesendet(richtung);
        wert = richtung;
        return 'Z';
    }
    const uint8_t aus = Rotix3Ausgaenge(PortOutD->getPortWord());
    if (PortDAlt.Anders(aus)) {
        PortDAlt.Gesendet(aus);
        wert = aus;
        return 'Y';
    }
    const uint8_t freq = PortOutD->PinListe[6]->Status_to_Byte();
    if (FreqAlt.Anders(freq)) {
        FreqAlt.Gesendet(freq);
        wert = freq;
        return 'X';
    }
    return 0;
}

// The mirror of BefehlWaehlen: its letter ranges must match the ones given out there. Command 0
// fits no branch, as a plain read leaves nothing to restore.
void TRotix3Kern::Zuruecknehmen(uint8_t befehl)
{
    if (befehl >= 'A' && befehl <= 'F')
        ResetFlag[size_t(befehl - 'A')] = true;
    else if (befehl >= 'G' && befehl <= 'L')
        LoadFlag[size_t(befehl - 'G')] = true;
    else if (befehl == 'Z')
        PortDirAlt.Vergessen();
    else if (befehl == 'Y')
        PortDAlt.Vergessen();
    else if (befehl == 'X')
        FreqAlt.Vergessen();
}

void TRotix3Kern::Anwenden(const TRotix3Antwort& a)
{
    for (size_t i = 0; i < Zaehler.size(); ++i)
        Zaehler[i]->Wert().SetStatus(a.Zaehler[i]);
    PortInB->SetPortWord(a.PinB);
    PortInC->SetPortWord(a.PinC);
    // Port D's lines sit in bits 2 to 7 of the reply but in bits 0 to 5 of the port word: 0x14
    // becomes 0x05, D2 and D4 high.
    PortInD->SetPortWord(uint16_t(a.PinD >> 2));
}

// The spin row gets the address of the driver's own delay, so the driver must outlive the dialog.
// Without a property dialog nothing is added.
void TRotix3Kern::KonfigOptionen(TIOInterface& t, int32_t* requestDelay)
{
    auto* dlg = dynamic_cast<TPropDialog*>(t.KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PropScrollBox().AddCaptionProp(Translate(QStringLiteral("Optionen")));
    dlg->PropScrollBox().AddSpinProp(QStringLiteral("Request Delay [ms] "), requestDelay, 0, 5300, 120);
}

TQUIRBA_Incr::TQUIRBA_Incr()
{
    Name = QStringLiteral("Vexo / Rotix3");
    Kern.PortsBauen(*this);
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

void TQUIRBA_Incr::SimStart()
{
    TVexoSerial::SimStart();
    Kern.FlagsLoeschen();
    Kern.Neustart();
}

// A return inside the lambda ends just the guarded step, which here is the rest of the pass. While
// a reply is outstanding no new command is chosen.
void TQUIRBA_Incr::MachEsJetzt()
{
    TCate* c = OffenerPort();
    if (!c)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    Geschuetzt([&] {
        if (Ausstehend()) {
            const TAntwort a = Abholen(*c, jetzt);
            if (a == TAntwort::Da) {
                if (Rotix3AntwortLesen(Daten(), Rotix3AntwortLaenge, fAntwort)) {
                    AntwortErhalten();
                    Kern.Anwenden(fAntwort);
                } else {
                    AntwortVerworfen();
                }
            } else if (a == TAntwort::Ausgeblieben)
                Kern.Neustart(); // the module may have been powered anew
            return;
        }
        if (!Bereit(jetzt))
            return;
        // Edges are taken only once a request may go out, so levels are compared with those of the
        // last such pass.
        Kern.KantenErfassen();
        int32_t wert;
        const uint8_t befehl = Kern.BefehlWaehlen(wert); // commands go out at once
        // Verzoegert holds back plain reads alone; a chosen command must not be dropped here,
        // since its flag or value already counts as sent.
        if (befehl == 0 && Verzoegert(jetzt))
            return;
        RequestTime = jetzt;
        const auto anfrage = Rotix3Anfrage(befehl, wert);
        Anfragen(*c, anfrage.data(), Rotix3AnfrageLaenge, Rotix3AntwortLaenge, jetzt);
    });
}

void TQUIRBA_Incr::getKonfigData()
{
    TSerialInterface::getKonfigData();
    // The class name test keeps these rows out of the dialog of a subclass.
    if (ClassName() == QStringLiteral("TQUIRBA_Incr"))
        Kern.KonfigOptionen(*this, &RequestDelay);
}

void TQUIRBA_Incr::setKonfigData()
{
    TSerialInterface::setKonfigData();
    RequestDelay = std::max(RequestDelay, 0);
}

void TQUIRBA_Incr::writeToStream(TWriter& w)
{
    TSerialInterface::writeToStream(w);
    w.WriteInteger(RequestDelay);
}

// Reads in the order writeToStream wrote; a negative stored delay becomes 0.
void TQUIRBA_Incr::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    RequestDelay = std::max(r.ReadInteger(), 0);
    SetBasisAdresse();
}

TQUIRBA_Rotix3_NET::TQUIRBA_Rotix3_NET()
{
    Name = QStringLiteral("Lanbox / Rotix3");
    Kern.PortsBauen(*this);
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

// Flags are cleared before the base starts: MachEsJetzt takes edges even when no run is on, so an
// edge that arrives during the start is kept.
void TQUIRBA_Rotix3_NET::SimStart()
{
    Kern.FlagsLoeschen();
    Kern.Neustart();
    TLanboxInterface::SimStart();
}

void TQUIRBA_Rotix3_NET::MachEsJetzt()
{
    Kern.KantenErfassen();
    if (!SimGestartet || isSleeping)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (Requested) {
        uint8_t antwort[Rotix3AntwortLaenge];
        const TAntwort a = Antwort(antwort, Rotix3AntwortLaenge, jetzt);
        if (a == TAntwort::Da) {
            if (Rotix3AntwortLesen(antwort, Rotix3AntwortLaenge, fAntwort)) {
                AntwortAngenommen();
                Kern.Anwenden(fAntwort);
            } else {
                AntwortVerworfen(jetzt);
            }
        } else if (a == TAntwort::Ausgefallen)
            Kern.Neustart(); // the module may have been powered anew
        return;
    }
    // The gate comes before BefehlWaehlen because choosing consumes the flag or value; the other
    // order would use up commands in passes that send nothing.
    if (!AnfrageFaellig(jetzt))
        return;
    int32_t wert;
    const uint8_t befehl = Kern.BefehlWaehlen(wert);
    const auto anfrage = Rotix3Anfrage(befehl, wert);
    if (!Tunneln(anfrage.data(), Rotix3AnfrageLaenge, Rotix3AntwortLaenge, jetzt))
        Kern.Zuruecknehmen(befehl);
}

void TQUIRBA_Rotix3_NET::getKonfigData()
{
    TLanboxInterface::getKonfigData();
    if (ClassName() == QStringLiteral("TQUIRBA_Rotix3_NET"))
        TRotix3Kern::KonfigOptionen(*this, &RequestDelay);
}

void TQUIRBA_Rotix3_NET::writeToStream(TWriter& w)
{
    TLanboxInterface::writeToStream(w);
    w.WriteInteger(RequestDelay);
}

void TQUIRBA_Rotix3_NET::readFromStream(TReader& r)
{
    TLanboxInterface::readFromStream(r);
    RequestDelay = std::max(r.ReadInteger(), 0);
    SetBasisAdresse();
}
