/*
 * Serves shift-register modules whose differences lie in table rows instead of in classes of their
 * own. The interface constructor makes one port for each row its module names, and Austausch
 * advances AktPort and calls Schritt on that port, which branches on the row's kind. Output words
 * are compared with altWert and shifted out only when they differ, while inputs and the counter
 * are read at each turn. Opening the COM port sets altWert to -1, so the next turn of an output
 * sends its word again.
 */
#include "drivers/serialdev/kolterusb.h"

#include "base/translate.h"
#include "drivers/serial/wandlerleitungen.h"

namespace {

using A = TKolterPortArt;

const TKolterPortZeile ZaehlerEin{"TMini_CounterInPort", A::Zaehler, 16, {"Zähler", "Counter", "Compteur"},
                                  {"Zählerstand", "Count", "Compteur"}, "Z", -1, TKanalArt::Zaehler};
// Bits is 1 here although the reset words have 16 bits: for the counter, reset and DAC kinds
// Schritt uses a fixed width and does not look at Bits.
const TKolterPortZeile ZaehlerReset{"TMini_CounterOutPort", A::ZaehlerReset, 1, {"Reset", "Reset", "Reset"},
                                    {"Reset", "Reset", "Reset"}, "RST", -1, TKanalArt::Kein};
const TKolterPortZeile DACAus{"TMini_DACOutPort", A::DAC, 16, {"DAC-Ausgang", "DAC output", "Sortie DAC"},
                              {"DAC", "DAC", "DAC"}, "DAC", -1, TKanalArt::Analog};
// With Erste 1 and Bits 2 this row yields pins numbered 1 and 2; the TTL rows start at 0 and run
// to 15.
const TKolterPortZeile IOAus{"TMini_IOOutPort", A::Aus, 2, {"Relaisausgänge", "Relay outputs", "Sorties relais"},
                             {"Relais ", "Relais ", "Relais "}, "R", 1, TKanalArt::Relais};
const TKolterPortZeile IOEin{"TMini_IOInPort", A::Ein, 2, {"Optoeingänge", "Opto inputs", "Entrées Opto"},
                             {"Opto ", "Opto ", "Opto "}, "O", 1, TKanalArt::Digital};
const TKolterPortZeile ProtoAus{"TMini_ProtoOutPort", A::Aus, 16, {"TTL-Ausgänge", "TTL outputs", "Sorties TTL"},
                                {"TTL-Ausgang ", "TTL output ", "Sortie TTL "}, "O", 0, TKanalArt::Digital};
const TKolterPortZeile ProtoEin{"TMini_ProtoInPort", A::Ein, 16, {"TTL-Eingänge", "TTL inputs", "Entrées TTL"},
                                {"TTL-Eingang ", "TTL input ", "Entrée TTL "}, "I", 0, TKanalArt::Digital};
const TKolterPortZeile Opto4Aus{"TOpto4OutOutPort", A::Aus, 4, {"Ausgänge", "Outputs", "Sorties"},
                                {"Opto ", "Opto ", "Opto "}, "O", 1, TKanalArt::Digital};
const TKolterPortZeile Opto4Ein{"TOpto4InInPort", A::Ein, 4, {"Eingänge", "Inputs", "Entrées"},
                                {"Opto ", "Opto ", "Opto "}, "O", 1, TKanalArt::Digital};

// Waits between line changes: 10 us.
const TLeitungsTakt Takt{.NachAenderung = -0.01};

constexpr TSchiebeTakt Uhr = TSchiebeTakt::BreakPuls;

void registerSchreiben(TCate& c, uint16_t wort, int bits)
{
    TComLeitungen l(c, Takt);
    SchiebeAus(l, Uhr, wort, bits);
}

uint16_t registerLesen(TCate& c, int bits)
{
    TComLeitungen l(c, Takt);
    // The load has to come before the shifting, which would otherwise deliver what the register
    // held earlier.
    SchiebeLaden(l);
    return SchiebeEin(l, Uhr, bits);
}

// Strictly above the middle of a 0 to 5 V pin: exactly 2.5 counts as low.
bool hoch(const TPin& p) { return p.GetStatus() > 2.5L; }

} // namespace

// The order within Ports becomes the port index that AktPort runs through.
const TKolterModulArt KolterModulArten[6] = {
    {"TMini_Counter", "Kolter USB-Counter", "CNT", "Kolter mini\rUSB-Counter ", "CNT", 1, {&ZaehlerEin, &ZaehlerReset}},
    {"TMini_DAC", "Kolter USB-DAC1", "DAC", "Kolter mini\rVModul-D/A-USB", "DAC", 1, {&DACAus, nullptr}},
    {"TMini_IO", "Kolter USB-IO", "I/O", "Kolter mini\rVModul-I/O-USB", "I/O", 2, {&IOAus, &IOEin}},
    {"TMini_Proto", "Kolter USB-Proto", "I/O", "Kolter mini\rVModul-Proto-USB", "USB-PROTO", 16, {&ProtoAus, &ProtoEin}},
    {"TOpto4Out", "Kolter USB Opto-4 Out", "OUT", "Kolter mini\rUSB OPTO-4 OUT", "OPTO-4", 4, {&Opto4Aus, nullptr}},
    {"TOpto4In", "Kolter USB Opto-4 In", "INP", "Kolter mini\rUSB OPTO-4 INP", "OPTO-4", 0, {&Opto4Ein, nullptr}},
};

// Only a reference to the row is kept, so a row must outlive its ports; the tables here are
// static.
TKolterUSBPort::TKolterUSBPort(const TKolterPortZeile& zeile)
    : fZeile(zeile)
{
    Name = SprachText(zeile.Name[0], zeile.Name[1], zeile.Name[2]);
    KanalArt = zeile.Kanal;
    const QString pin = SprachText(zeile.Pin[0], zeile.Pin[1], zeile.Pin[2]);
    const QString kurz = QString::fromLatin1(zeile.Kurz);
    // Tested before Erste, because the DAC row has -1 there as well and would otherwise get a 0 to
    // 5 V pin.
    if (zeile.Art == A::DAC) {
        neuerPin(pin, kurz, -10, 10, false);
    } else if (zeile.Erste < 0) {
        neuerPin(pin, kurz, 0, 5.0L, false);
    } else {
        for (int i = 0; i < zeile.Bits; ++i) {
            const QString nr = QString::number(zeile.Erste + i);
            neuerPin(pin + nr, kurz + nr, 0, 5.0L, false);
        }
    }
    for (auto& p : PinListe) {
        p->ADLowValue = 0;
        p->ADHighValue = 65535;
    }
    setIstEingang(zeile.Art == A::Zaehler || zeile.Art == A::Ein);
}

void TKolterUSBPort::SimStart()
{
    TSerialPort::SimStart();
    // The reset pin counts as low at the start: a low pin sends nothing, and a high one must fall
    // first before the counter is reset.
    RSTAlt = false;
    altWert = -1;
}

void TKolterUSBPort::Schritt(TCate& c)
{
    switch (fZeile.Art) {
    case A::Zaehler: {
        // The word written decides which half the following read is taken as: 0 for the low one,
        // 0x8000 for the high one. Each write must stay directly before its read.
        registerSchreiben(c, 0, 16);
        const uint16_t tief = registerLesen(c, 16);
        registerSchreiben(c, 0x8000, 16);
        const uint16_t hochwort = registerLesen(c, 16);
        // Widened before the shift, since a 16-bit value would be promoted to a signed int and a
        // set top bit would overflow. Halves 0x0001 and 0x0002 give 65538.
        PinListe[0]->SetStatus((long double)(uint32_t(hochwort) << 16 | tief));
        return;
    }
    case A::ZaehlerReset: {
        const bool pegel = hoch(*PinListe[0]);
        if (pegel == RSTAlt)
            return;
        // 0x6000 is followed by 0, so the reset word does not stay in the register. A rising edge
        // sends nothing and is only remembered in RSTAlt.
        if (!pegel) { // a falling edge
            registerSchreiben(c, 0x6000, 16);
            registerSchreiben(c, 0, 16);
        }
        RSTAlt = pegel;
        return;
    }
    case A::DAC: {
        // The range is the board's: a user's change is put back at every step.
        TPin& p = *PinListe[0];
        p.LowValue = -10;
        p.HighValue = 10;
        p.ADLowValue = 0;
        p.ADHighValue = 65535;
        // Converter value 0 goes out as 65535, and 65535 as 0.
        const uint16_t v = uint16_t(65535 - p.getWandlerWert()); // the board takes the inverted code
        // Compared in 32 bits, so the -1 for "unknown" differs from every possible word, 65535
        // included.
        if (int32_t(v) == altWert)
            return;
        registerSchreiben(c, v, 16);
        altWert = v;
        return;
    }
    case A::Aus: {
        // Pin i supplies bit i: pins 0 and 3 high give 9.
        uint16_t v = 0;
        for (int i = 0; i < fZeile.Bits; ++i)
            if (hoch(*PinListe[size_t(i)]))
                v = uint16_t(v | (1u << i));
        if (int32_t(v) == altWert)
            return;
        registerSchreiben(c, v, fZeile.Bits);
        altWert = v;
        return;
    }
    case A::Ein: {
        const uint16_t v = registerLesen(c, fZeile.Bits);
        for (int i = 0; i < fZeile.Bits; ++i)
            PinListe[size_t(i)]->setBoolStatus((v >> i) & 1);
        return;
    }
    }
}

TKolterUSBInterface::TKolterUSBInterface(const TKolterModulArt& art)
    : fArt(art)
{
    Veraltet = true;
    Name = QString::fromUtf8(art.Name);
    // Every port made here is a TKolterUSBPort, which the static_cast in Port() relies on. An
    // empty second slot is skipped.
    for (const TKolterPortZeile* zeile : art.Ports)
        if (zeile)
            neuerPort(std::make_unique<TKolterUSBPort>(*zeile));
    OutputAnz = art.OutputAnz;
    getPinListe();
    SetBasisAdresse();
}

void TKolterUSBInterface::setComParams()
{
    TCate* c = getCate();
    c->SetPort(NoPort);
    c->SetBaudRate(TBaudRate::br256000);
    c->SetDatabits(TDataBits::db7);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TKolterUSBInterface::SimStart()
{
    AktPort = 0;
    TSerialBoard::SimStart();
}

void TKolterUSBInterface::PortGeoeffnet(TCate& c, uint64_t)
{
    // The module may have been powered anew: its registers are free and every output unknown.
    TComLeitungen l(c, Takt);
    // The registers are released before any port is served. RSTAlt stays as it was, so reopening
    // by itself causes no counter reset.
    SchiebeFreigeben(l);
    for (int i = 0; i < int(PortListe.size()); ++i)
        Port(i).AusgabenUnbekannt();
}

void TKolterUSBInterface::Austausch(TCate& c, uint64_t)
{
    // Without this, Port(0) below would index an empty list.
    if (PortListe.empty())
        return;
    // Advances before serving: with two ports a run begins with port 1 and then alternates, with
    // one port the index stays 0.
    AktPort = AktPort + 1 >= int32_t(PortListe.size()) ? 0 : AktPort + 1;
    Port(AktPort).Schritt(c);
}
