/*
 * Drives three kinds of USB modules through the CH341 library: a two-channel DAC, an eight-relay
 * board and a 12-bit converter read as voltages or as PT100 temperatures. SimStart opens the
 * device; each MachEsJetzt passes Bereit, which also tries a due reopen, before it calls the
 * library. A failed call ends in Ausfall, which closes the device, and one that went through is
 * told to Bedient. The output modules work from fGemeldet and the values last sent, both reset by
 * Vorbereiten after an open. The converter modules share one pipelined scan whose modes and
 * results live in the port object.
 */
#include "drivers/modules/quirbach341.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Channel codes of the converter's command byte (single-ended 0 .. 7, pairs 8 .. 11).
constexpr uint8_t quirbaKanalCode[QuirbaAdcKanaele] = {0x80, 0xC0, 0x90, 0xD0, 0xA0, 0xE0,
                                                       0xB0, 0xF0, 0x00, 0x10, 0x20, 0x30};
constexpr uint8_t quirbaAdcAdresse = 0x10;
constexpr uint8_t quirbaUnipolar = 8;
constexpr uint8_t quirbaInvertiert = 0x40;
constexpr double quirbaRelaisWarten = 5;

} // namespace

// ---- the shared base

TQuirbaCh341Modul::TQuirbaCh341Modul()
{
    LoadCh341Library(); // quietly: the dialog and the start report a missing library
}

bool TQuirbaCh341Modul::CheckDLL() { return BibliothekPruefen(Ch341Bibliothek(), ModulName()); }

int TQuirbaCh341Modul::DoKonfigDlg()
{
    // The result is dropped on purpose of the flow: the dialog opens with or without the library.
    CheckDLL();
    return TCH341Interface::DoKonfigDlg();
}

void TQuirbaCh341Modul::getKonfigData()
{
    TCH341Interface::getKonfigData();
    CheckDLL(); // reported, yet the dialog opens
    if (TPropSheet* s = GeraetZeile(*this, 255, GeraetBreite())) {
        ZusatzZeilen(*s);
        BibliothekZeile.Hinzufuegen(*s, Ch341Bibliothek());
    }
}

void TQuirbaCh341Modul::setKonfigData()
{
    // Taken over before the base class runs; the SetBasisAdresse call at the end brings the value
    // into range.
    BasisAdresse = BasisInt;
    TCH341Interface::setKonfigData();
    BibliothekZeile.Uebernehmen(Ch341Bibliothek(), ModulName(), Simulieren);
    getPinListe();
    SetBasisAdresse();
}

void TQuirbaCh341Modul::SetBasisAdresse()
{
    // Index() casts this to unsigned, so a negative number must not get through: -1 becomes 0 here
    // instead of device 4294967295, and 300 becomes 255.
    BasisAdresse = std::clamp(BasisAdresse, 0, 255);
    TCH341Interface::SetBasisAdresse();
}

void TQuirbaCh341Modul::SimStart()
{
    // Cleared first, so the early return for a missing library leaves Bereit false for the whole
    // run.
    fLaeuft = false;
    fModul.start();
    Fehler = 0;
    if (!CheckDLL())
        return; // the steps do nothing in this run
    TCH341Interface::SimStart();
    // Set before the open is tried: after a failed open Bereit still has to get as far as
    // wiederOeffnen.
    fLaeuft = true;
    if (!oeffnen())
        Ausfall();
}

void TQuirbaCh341Modul::SimStop()
{
    TCH341Interface::SimStop();
    // Both conditions count: after an outage nothing is open, and without the library there is no
    // entry to call.
    if (fModul.offen() && Ch341Loaded())
        Ch341Entry<ch341::Geraet>(ch341CloseDevice)(Index());
    fModul.ende();
    fLaeuft = false;
}

void TQuirbaCh341Modul::getResources()
{
    TCH341Interface::getResources();
    if (Fehler > 0)
        Resources << FehlgeschlageneAufrufe(Name, Fehler);
}

bool TQuirbaCh341Modul::oeffnen()
{
    if (!Ok(Ch341Entry<ch341::Geraet>(ch341OpenDevice)(Index())))
        return false;
    // Noted as open before Vorbereiten runs, so that when the preparation fails Ausfall finds an
    // open device and closes it.
    fModul.geoeffnet();
    return Vorbereiten();
}

bool TQuirbaCh341Modul::wiederOeffnen()
{
    if (!fModul.wiederDran())
        return false;
    // Open, it is not yet back: the open asks nothing of the module (the relay board's asks
    // nothing at all), so it is back once a step's call on it went through (Bedient).
    if (oeffnen())
        return true;
    Ausfall();
    return false;
}

// Serves failed opens as well as failed calls, so each unsuccessful reopen also adds to Fehler.
// The device is closed before fModul hears of the failure, because offen() decides whether there
// is anything to close.
void TQuirbaCh341Modul::Ausfall()
{
    ++Fehler;
    fGemeldet = true; // the steps go on to look for the module
    if (fModul.offen())
        Ch341Entry<ch341::Geraet>(ch341CloseDevice)(Index());
    fModul.ausfall(Name, BasisAdresse);
}

// ---- DAC

TQUIRBA_DAC_Port::TQUIRBA_DAC_Port()
{
    Name = QStringLiteral("DAC");
    KanalArt = TKanalArt::Analog;
    for (const char* n : {"A", "B"}) {
        // 4.095 over 4095 counts makes one count a thousandth of the pin's unit.
        TPin* p = neuerPin(QStringLiteral("DAC ") + QLatin1String(n), QLatin1String(n), 0, 4.095L, true);
        p->ADHighValue = 4095;
    }
    setIstEingang(false);
}

TQUIRBA_DAC::TQUIRBA_DAC()
{
    Name = QStringLiteral("USB DAC");
    DACPort = neuerPort(std::make_unique<TQUIRBA_DAC_Port>());
    getPinListe();
}

// Writes exactly 50 bytes: one start level, two for each of the 24 bits, one end level. The
// highest bit goes first; a 1 gives 0x10, 0x14 and a 0 gives 0x00, 0x04, so the data line already
// has its level when the clock line rises.
void TQUIRBA_DAC::Rahmen(uint8_t* ziel, uint32_t wort)
{
    *ziel++ = 0x00;
    for (int bit = 23; bit >= 0; --bit) {
        const uint8_t d4 = (wort >> bit) & 1u ? 0x10 : 0x00;
        *ziel++ = d4;
        *ziel++ = uint8_t(d4 | 0x04);
    }
    *ziel = 0x01;
}

bool TQUIRBA_DAC::Vorbereiten()
{
    // All six lines outputs, D0 high (no frame selected); the next step sends both channels.
    DACPort->oldDACA = DACPort->oldDACB = -1;
    AenderungenMelden(*DACPort);
    return Ok(Ch341Entry<ch341::SetD5D0>(ch341Set_D5_D0)(Index(), 0x3F, 0x01));
}

void TQUIRBA_DAC::MachEsJetzt()
{
    if (fModul.auffrischen()) [[unlikely]] {
        DACPort->oldDACA = DACPort->oldDACB = -1; // both channels go out, changed or not
        fGemeldet = true;
    }
    // fGemeldet is tested first, so idle pins cost no more than this. It also means a reopen is
    // tried only while the flag is up, which is why Ausfall raises it.
    if (!fGemeldet || !Bereit()) [[likely]]
        return;
    // Lowered before the pins are read, so a change reported after this point raises it again for
    // the next step.
    fGemeldet = false;
    const int32_t a = DACPort->PinListe[0]->getWandlerWert();
    const int32_t b = DACPort->PinListe[1]->getWandlerWert();
    if (a == DACPort->oldDACA && b == DACPort->oldDACB)
        return;
    // Times 16 moves the 12-bit value to the top of the lower 16 bits: 4095 gives 0x00FFF0 for
    // channel A and 0x21FFF0 for channel B. Both frames go out in one call, A in the first 50
    // bytes and B in the second.
    Rahmen(fStrom.data(), 0x000000u + uint32_t(a) * 16);
    Rahmen(fStrom.data() + 50, 0x210000u + uint32_t(b) * 16);
    if (!Ok(Ch341Entry<ch341::BitStreamSPI>(ch341BitStreamSPI)(Index(), StromLaenge, fStrom.data()))) {
        Ausfall(); // sent anew after the reopen
        return;
    }
    Bedient();
    // Remembered only after the transfer succeeded; a failed one leads through the reopen to
    // Vorbereiten, which sets both to -1.
    DACPort->oldDACA = a;
    DACPort->oldDACB = b;
}

// ---- relay board

TQUIRBA_Lumbo_Port::TQUIRBA_Lumbo_Port()
{
    Name = QStringLiteral("REL");
    KanalArt = TKanalArt::Relais;
    for (int k = 1; k <= 8; ++k) {
        const QString n = QStringLiteral("REL%1").arg(k);
        neuerPin(n, n, 0, 5.0L, false);
    }
    setIstEingang(false);
}

TQUIRBA_Lumbo::TQUIRBA_Lumbo()
{
    Name = QStringLiteral("USB Lumbo");
    LumboPort = neuerPort(std::make_unique<TQUIRBA_Lumbo_Port>());
    getPinListe();
    SetHelpContext(37000);
}

bool TQUIRBA_Lumbo::Vorbereiten()
{
    fGesendet.Vergessen();
    AenderungenMelden(*LumboPort);
    return true;
}

void TQUIRBA_Lumbo::MachEsJetzt()
{
    if (fModul.auffrischen()) [[unlikely]] {
        fGesendet.Vergessen(); // the relays go out, changed or not
        fGemeldet = true;
    }
    if (!fGemeldet || !Bereit()) [[likely]]
        return;
    fGemeldet = false;
    const auto b = uint8_t(LumboPort->getPortWord() & 0xFF);
    // A pin that changed and changed back before this step raises the flag but leaves the byte the
    // same, so nothing is sent.
    if (!fGesendet.Anders(b))
        return;
    if (!SetRelais(b)) {
        fGesendet.Vergessen();
        Ausfall();
        return;
    }
    Bedient();
    fGesendet.Gesendet(b);
}

// Each call sets the levels of all the lines together, so a caller that moves the clock must
// repeat the data level.
bool TQUIRBA_Lumbo::Ausgabe(uint8_t pegel)
{
    return Ok(Ch341Entry<ch341::SetOutput>(ch341SetOutput)(Index(), 0x3F, 0x3F, pegel));
}

// Per bit: data with the clock low, the same data with the clock high, a wait, then the clock low
// again with the data held. For 0x81 the first bit gives 0x20, 0x28, 0x20 and the second 0x00,
// 0x08, 0x00. The first failed call ends the transfer.
bool TQUIRBA_Lumbo::ShiftOutBits(uint8_t b)
{
    if (!Ausgabe(0x00))
        return false;
    for (int bit = 7; bit >= 0; --bit) {
        const uint8_t d5 = (b >> bit) & 1u ? 0x20 : 0x00;
        if (!Ausgabe(d5) || !Ausgabe(uint8_t(d5 | 0x08)))
            return false;
        mySleep(quirbaRelaisWarten);
        if (!Ausgabe(d5))
            return false;
    }
    return Ausgabe(0x00);
}

// The D0 pulse comes only after all eight bits went through, so a transfer that broke off is not
// latched. The waits make this call block the step for about 45 ms.
bool TQUIRBA_Lumbo::SetRelais(uint8_t b)
{
    if (!Ausgabe(0x00) || !ShiftOutBits(b) || !Ausgabe(0x01))
        return false;
    mySleep(quirbaRelaisWarten);
    return Ausgabe(0x00);
}

// ---- analogue input module

TQUIRBA_ADC_Port::TQUIRBA_ADC_Port()
{
    Name = QStringLiteral("ADC");
    KanalFolge = {{8, TKanalArt::Analog}};
    KanalArt = TKanalArt::Kein; // the same eight inputs read in pairs
    // The order of creation matters: the pin's index is the channel number throughout the scan,
    // singles at 0 .. 7 and pairs at 8 .. 11. The lower limit is the bipolar range of a single
    // input, the upper one the unipolar range.
    for (int n = 0; n < 8; ++n)
        neuerPin(QStringLiteral("Single ended CH%1").arg(n), QStringLiteral("CH%1").arg(n), -2.047L, 4.095L, true);
    for (int n = 0; n < 8; n += 2)
        neuerPin(QStringLiteral("Differential CH%1-CH%2").arg(n).arg(n + 1), QStringLiteral("DIF%1%2").arg(n).arg(n + 1),
                 -4.095L, 4.095L, true);
    setIstEingang(true);
}

TQUIRBA_ADC_PT100_Port::TQUIRBA_ADC_PT100_Port()
{
    // The base constructor has already made its twelve pins; they have to go, as Nutzbar maps
    // channels to the four thermometers by index.
    loeschePinListe();
    Name = QStringLiteral("TEMP");
    KanalArt = TKanalArt::Analog;
    NurEingaenge = true;
    for (int k = 1; k <= 4; ++k) {
        TPin* p = neuerPin(QStringLiteral("T%1 [°C] (CH%2,CH%3)").arg(k).arg(2 * k - 2).arg(2 * k - 1),
                           QStringLiteral("T%1").arg(k), -80.0L, 900.0L, true);
        p->PinType = ptTemperature;
        // Default shunt in ohms; ConfigClick lets the user change it between 10 and 1000.
        p->Options[QuirbaOptionShunt] = 220;
    }
    setIstEingang(true);
}

// The parts can be added because their bits do not overlap: channel 0 in unipolar mode gives 0x80
// + 8 = 0x88, an inverted unipolar pair 0/1 gives 0x00 + 8 + 0x40 = 0x48. The 0x40 bit is part of
// some single-ended codes, so only pairs get the polarity added.
uint8_t TQUIRBA_ADC_Port::Kommando(int kanal) const
{
    uint8_t k = uint8_t(Unipolar[size_t(kanal)] + quirbaKanalCode[kanal]);
    if (kanal >= 8)
        k = uint8_t(k + Inverted[size_t(kanal - 8)]);
    return k;
}

bool TQUIRBA_ADC_Port::Nutzbar(int kanal) const
{
    // The PT100 port: thermometer k on channels 2k and 2k+1; a disabled one is not read.
    if (NurEingaenge)
        return kanal >= 0 && kanal < 8 && size_t(kanal / 2) < PinListe.size() &&
               PinListe[size_t(kanal / 2)]->Options[QuirbaOptionAus] == 0;
    return kanal >= 0 && kanal < QuirbaAdcKanaele && size_t(kanal) < PinListe.size() &&
           PinListe[size_t(kanal)]->Options[QuirbaOptionAus] == 0;
}

int32_t TQUIRBA_ADC_Port::ConvertChannel(int kanal)
{
    uint8_t senden[2] = {quirbaAdcAdresse, Kommando(kanal)};
    uint8_t lesen[2] = {0, 0};
    const int32_t r = Ch341Entry<ch341::StreamI2C>(ch341StreamI2C)(Index, 2, senden, 2, lesen);
    if ((r & 0xFF) == 0)
        return -1;
    // The 12 bits sit at the top of the two bytes: 0x7F, 0xF0 gives 0x7FF. A good result is thus 0
    // .. 4095 and cannot be mistaken for the -1 of a failure.
    return ((int32_t(lesen[0]) << 8) | lesen[1]) >> 4;
}

// Changes the mode in which channel r is commanded and its results are read. Normally r's next
// command is still to come and carries the new mode by itself; idx equals r when the scan has only
// one channel to go round.
void TQUIRBA_ADC_Port::Modus(int r, int idx, uint8_t unipolar)
{
    Unipolar[size_t(r)] = unipolar;
    // The command just sent for this channel carries the old mode: sent again with the new one.
    if (idx == r)
        fNachsenden = true;
}

// Sends the command for channel idx and stores the result that comes back under r, the channel
// commanded one step earlier. Each result is decoded with the mode its command carried, since a
// channel's mode changes only when its own result arrives. Between counts 500 and 1500 the mode
// stays as it is, so a value near one threshold does not make it flip back and forth.
bool TQUIRBA_ADC_Port::ScanNextChannel()
{
    int idx = 0;
    bool gefunden = false;
    // The search runs to the end of the table and does not wrap within one call. With the pairs
    // disabled, the call after channel 7 looks at 8 .. 11, finds nothing, resets the counter and
    // returns true without a transfer.
    do {
        idx = ChannelCount++;
        gefunden = Nutzbar(idx);
    } while (!gefunden && ChannelCount <= 11);
    if (ChannelCount > 11)
        ChannelCount = 0;
    if (!gefunden)
        return true;

    const int r = std::clamp(ReadChannel, 0, QuirbaAdcKanaele - 1);
    int32_t v = ConvertChannel(idx);
    if (v < 0) {
        // Nothing stored; the converter may not have the new command, so its next result goes too.
        ++Fehlgeschlagen;
        ErstesVerwerfen = true;
        ReadChannel = idx;
        return false;
    }
    ReadChannel = idx;
    if (ErstesVerwerfen) {
        ErstesVerwerfen = false;
        return true;
    }
    // The channel may have been disabled after its command went out; its result then counts as 0.
    if (!Nutzbar(r))
        v = 0;
    fNachsenden = false;
    const bool uni = Unipolar[size_t(r)] != 0;
    if (r < 8) {
        if (uni) {
            // A zero is not stored but still switches to bipolar below, where negative values can
            // be told from zero.
            if (v != 0)
                ReadResults[size_t(r)] = v;
            if (v < 500)
                Modus(r, idx, 0);
        } else {
            // Bit 0x800 marks a negative value: 0xF00 becomes 0x700 - 2047 = -255, and 0xFFF
            // becomes 0.
            if (v & 0x800)
                v = (v & 0x7FF) - 2047;
            // 2047 is the top of the bipolar range, so the true value may be higher; the old
            // result stays until the unipolar mode, switched on just below, delivers one.
            if (v != 2047)
                ReadResults[size_t(r)] = v;
            if (v > 1500)
                Modus(r, idx, quirbaUnipolar);
        }
    } else {
        uint8_t& inv = Inverted[size_t(r - 8)];
        if (uni) {
            // Kept before the reset below, because this result was still measured with the old
            // polarity and needs its sign turned. A pair at -1600 is switched to inverted
            // unipolar, then reads +1600 and is stored as -1600 again.
            const bool war = inv != 0;
            if (v < 500) {
                Modus(r, idx, 0);
                inv = 0;
            }
            if (war)
                v = -v;
            if (v != 0)
                ReadResults[size_t(r)] = v;
        } else {
            if (v & 0x800)
                v = (v & 0x7FF) - 2047;
            if (v != 2047 && v != -2046)
                ReadResults[size_t(r)] = v;
            if (std::abs(v) > 1500) {
                Modus(r, idx, quirbaUnipolar);
                if (v < 0)
                    inv = quirbaInvertiert;
            }
        }
    }
    // Sent only here, after mode and polarity are both settled, since Kommando reads both. The
    // result of this extra transfer is ignored: it belongs to the command with the old mode.
    if (fNachsenden && ConvertChannel(idx) < 0) {
        ++Fehlgeschlagen;
        ErstesVerwerfen = true;
        return false;
    }
    return true;
}

void TQuirbaAdcBasis::ZusatzZeilen(TPropSheet& s)
{
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    if (MitVref())
        s.AddSpinProp(QStringLiteral("REFCMP [mV]"), &VREF, 1, 5200, 140);
    s.AddSpinProp(QStringLiteral("Request Delay [ms]"), &RequestDelay, 0, 1000, 140);
}

void TQuirbaAdcBasis::getKonfigData()
{
    TQuirbaCh341Modul::getKonfigData();
    // The handler is attached only if the dialog really is a TPropDialog.
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->OnPinConfigClick = [this](TPin* pin) { ConfigClick(pin); };
}

void TQuirbaAdcBasis::ConfigClick(TPin* pin)
{
    if (!pin || !Default_Dlg)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    bool aus = pin->Options[QuirbaOptionAus] != 0;
    // The dialog works on copies, and the pin changes only when it closes with 1. An option
    // outside 10 .. 1000, such as an unset 0, appears at the nearest limit.
    int32_t shunt = std::clamp(pin->Options[QuirbaOptionShunt], 10, 1000);
    TPropSheet& s = dlg.PropScrollBox();
    s.AddCheckProp(Translate(QStringLiteral("Kanal deaktivieren")), &aus);
    if (MitShunt())
        s.AddSpinProp(QStringLiteral("R shunt [OHM]"), &shunt, 10, 1000, 60);
    if (dlg.ShowModal() == 1) {
        pin->Options[QuirbaOptionAus] = aus ? 1 : 0;
        if (MitShunt())
            pin->Options[QuirbaOptionShunt] = shunt;
    }
}

bool TQuirbaAdcBasis::Vorbereiten()
{
    // Stream mode 2 for the I2C transfers.
    ADCPort->Index = Index();
    return Ok(Ch341Entry<ch341::Wort>(ch341SetStream)(Index(), 2));
}

void TQuirbaAdcBasis::SimStart()
{
    ADCPort->Index = Index();
    ADCPort->Fehlgeschlagen = 0;
    ADCPort->RequestTime = 0;
    ADCPort->ErstesVerwerfen = false;
    // The counters are reset before this call because it opens the device and may already fail
    // there.
    TQuirbaCh341Modul::SimStart();
    // Not open at the start: what the converter holds once it is back is not known.
    if (!ModulOffen())
        ADCPort->ErstesVerwerfen = true;
}

void TQuirbaAdcBasis::getResources()
{
    TQuirbaCh341Modul::getResources();
    if (ADCPort->Fehlgeschlagen > 0)
        Resources << Name.simplified() + QStringLiteral(": %1 ").arg(ADCPort->Fehlgeschlagen) +
                         SprachText("Wandlungen verworfen", "conversions dropped", "conversions rejetées");
}

// The order is the record format: readFromStream must read VREF and then RequestDelay after the
// same base record.
void TQuirbaAdcBasis::writeToStream(TWriter& w)
{
    TCH341Interface::writeToStream(w);
    w.WriteInteger(VREF);
    w.WriteInteger(RequestDelay);
}

void TQuirbaAdcBasis::readFromStream(TReader& r)
{
    TCH341Interface::readFromStream(r);
    VREF = r.ReadInteger();
    RequestDelay = r.ReadInteger();
    // The device index just read may be out of range; this clamps it.
    SetBasisAdresse();
}

// Returning true also starts the next interval, so callers ask only after Bereit and act on a yes.
// At start RequestTime is 0, which normally makes the first step due at once.
bool TQuirbaAdcBasis::Faellig()
{
    const int64_t jetzt = platform::passCounter();
    if (jetzt < ADCPort->RequestTime)
        ADCPort->RequestTime = jetzt;
    if (RequestDelay > 0) {
        const int64_t freq = platform::perfFrequency();
        if (freq <= 0)
            return false;
        // Compared as products to avoid a rounding division: 250 ms at 10,000,000 ticks per second
        // is due from 2,500,000 ticks on.
        if ((jetzt - ADCPort->RequestTime) * 1000 < int64_t(RequestDelay) * freq)
            return false;
    }
    ADCPort->RequestTime = jetzt;
    return true;
}

TQUIRBA_ADC::TQUIRBA_ADC()
{
    Name = QStringLiteral("USB ADC");
    ADCPort = neuerPort(std::make_unique<TQUIRBA_ADC_Port>());
    VREF = 4095;
    getPinListe();
}

void TQUIRBA_ADC::SimStart()
{
    TQuirbaAdcBasis::SimStart();
    if (!Laeuft())
        return;
    // The scan passes disabled channels over, so without this their pins would keep whatever they
    // showed before.
    for (auto& p : ADCPort->PinListe)
        if (p->Options[QuirbaOptionAus] != 0)
            p->SetStatus(0);
}

void TQUIRBA_ADC::MachEsJetzt()
{
    if (!Bereit() || !Faellig())
        return;
    if (!ADCPort->ScanNextChannel()) {
        Ausfall(); // the inputs keep their values
        return;
    }
    Bedient();
    // After the step ReadChannel is the channel just commanded, so the pin shows the result stored
    // for it on the previous round.
    const auto k = size_t(ADCPort->ReadChannel);
    // Counts are thousandths at a VREF of 4095: 2000 gives 2.0, and with VREF at 5000 about 2.442.
    ADCPort->PinListe[k]->SetStatus((long double)ADCPort->ReadResults[k] / 1000.0L * VREF / 4095.0L);
}

TQUIRBA_ADC_PT100::TQUIRBA_ADC_PT100()
{
    Name = QStringLiteral("USB ADC (PT100)");
    ADCPort = neuerPort(std::make_unique<TQUIRBA_ADC_PT100_Port>());
    VREF = 700;
    getPinListe();
}

void TQUIRBA_ADC_PT100::SimStart()
{
    TQuirbaAdcBasis::SimStart();
    if (!Laeuft())
        return;
    // The history starts with the first temperature, not with this 0.
    for (auto& p : ADCPort->PinListe) {
        p->HistoryLen = 0;
        p->ClearHistory();
        p->SetStatus(0);
        p->HistoryLen = 99;
    }
}

// U1 lies over thermometer and shunt in series, so U1/U2 - 1 is the ratio of their resistances and
// the reference voltage cancels out. With a 220 ohm shunt, 1600 and 1100 give 100 ohms and so 0
// °C.
bool TQUIRBA_ADC_PT100::Temperatur(int32_t u1, int32_t u2, long double shunt, long double& t)
{
    if (u2 == 0)
        return false;
    const long double r = ((long double)u1 / u2 - 1.0L) * shunt;
    constexpr long double c = 1.1604e-4L;
    // Solves r = 100 + 0.390802 t - 5.802e-5 t² for its smaller root; c is twice the quadratic
    // factor. From about 758 ohms up there is no real solution and d is no longer positive.
    const long double d = 0.152726203204L / (c * c) - (r - 100.0L) / 5.802e-5L;
    if (d <= 0)
        return false;
    t = 0.390802L / c - std::sqrt(d);
    if (!std::isfinite(t))
        t = 10000.0L;
    return true;
}

void TQUIRBA_ADC_PT100::MachEsJetzt()
{
    if (!Bereit() || !Faellig())
        return;
    // One round takes nine steps, eight transfers and one that finds no further channel, so 13
    // steps cover it with some to spare.
    for (int n = 0; n < 13; ++n) {
        if (!ADCPort->ScanNextChannel()) {
            Ausfall();
            return;
        }
        Bedient();
        const int rc = ADCPort->ReadChannel;
        // An odd channel completes a thermometer: the even one before it holds U1, the odd one U2.
        if (rc < 8 && (rc & 1)) {
            TPin& pin = *ADCPort->PinListe[size_t(rc / 2)];
            long double t = 0;
            // Without a temperature the pass ends and the pin keeps its value; the next due pass
            // goes on with the following channel, not from the start.
            if (!Temperatur(ADCPort->ReadResults[size_t(rc - 1)], ADCPort->ReadResults[size_t(rc)],
                            pin.Options[QuirbaOptionShunt], t))
                return;
            pin.SetStatus(t);
        }
    }
}
