/*
 * Runs six converter drivers through one driver class and one port class, both set up from a row
 * of the table. The start puts the lines into the state the board needs first, and each step hands
 * the open lines and the channel state kept in the port to WandlerSchritt. The port object is
 * looked up anew for each use; while it is not open, no line is touched and the pins keep their
 * values. The row's Wiederverbinden flag decides who handles a line that fails during a step: the
 * frame or the port itself.
 */
#include "drivers/serialdev/wandlerapi.h"

#include "base/translate.h"

#include <QThread>

// The last element of a row names only the timings in which the board departs from the defaults of
// TLeitungsTakt; the LTC2400 with its empty braces takes them all. The two flags are Veraltet and
// Wiederverbinden, in this order: only the SERAI 8-12 has the first one false, only the ADS12 the
// second.
const TWandlerAPIArt WandlerAPIArten[6] = {
    {"TSerai18_API", "TSerai18_APIAInPort", TWandlerBoard::Serai18, true, true,
     {"SERAI 1-8", "SERAI 1-8", "SERAI 1-8"}, "SE-", {"SERAI 1-8", "SERAI 1-8", "SERAI 1-8"}, "SERAI 1-8",
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, {.TaktHoch = 2, .NachLesung = 5}},
    {"TSerai610_API", "TSerai610_APIAInPort", TWandlerBoard::Serai610, true, true,
     {"SERAI 6-10", "SERAI 6-10", "SERAI 6-10"}, "S610-", {"SERAI 6-10", "SERAI 6-10", "SERAI 6-10"}, "SERAI 6-10",
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, {.Abstand = 3}},
    {"TSerai812_API", "TSerai812_APIAInPort", TWandlerBoard::Serai812, false, true,
     {"SERAI 8-12", "SERAI 8-12", "SERAI 8-12"}, "S812-", {"SERAI 8-12", "SERAI 8-12", "SERAI 8-12"}, "SERAI 8-12",
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
     {.NachAenderung = -0.01, .Wandlung = 0.01, .NachLesung = 1}},
    {"T8KanalInterface_API", "T8KanalInterface_APIAInPort", TWandlerBoard::Conrad8, true, true,
     {"Conrad 8-Kanal", "Conrad 8 Channel", "8 canaux Conrad"}, "C8K",
     {"CONRAD\r8-Kanal", "CONRAD\r8-Channel", "8 Canaux\rCONRAD"}, "Conrad-8",
     {"Analog-Eingänge", "Analogue inputs", "Entrées analogiques"}, {.Abstand = 2}},
    {"TADS12_API", "TADS12_APIAInPort", TWandlerBoard::ADS12, true, false,
     {"ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12"}, "ADS",
     {"ELV - ADS12", "ELV - ADS12", "ELV - ADS12"}, "ELV - ADS12",
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
     {.TaktHoch = -0.001, .TaktTief = -0.001, .Wandlung = 2}},
    {"TLTC2400", "TLTC2400AInPort", TWandlerBoard::LTC2400, true, true,
     {"LTC2400", "LTC2400", "LTC2400"}, "LTC-", {"ELV-24Bit-AD\r(LTC 2400)", "ELV-24Bit-AD\r(LTC 2400)", "ELV-24Bit-AD\r(LTC 2400)"},
     "ELV-24Bit-AD", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, {}},
};

TWandlerAPIAInPort::TWandlerAPIAInPort(const TWandlerAPIArt& art, TWandlerAPI& treiber)
    : fArt(art), fTreiber(treiber)
{
    Name = SprachText(art.PortName[0], art.PortName[1], art.PortName[2]);
    WandlerPinsAnlegen(*this, art.Board, true);
    setIstEingang(true);
}

// Gives the port object only while it is open, so callers need a single test against nullptr for
// both cases, no object and a closed one.
TCate* TWandlerAPIAInPort::offeneCate()
{
    TCate* c = fTreiber.getCate();
    return c && c->isOpen() ? c : nullptr;
}

void TWandlerAPIAInPort::SimStart()
{
    // The base start comes first; the port is looked up after it, and without an open one the
    // board's start sequence is left out.
    TSerialPort::SimStart();
    TCate* c = offeneCate();
    if (!c)
        return;
    TComLeitungen l(*c, *this, fArt.Takt);
    try {
        switch (fArt.Board) {
        case TWandlerBoard::Serai18: l.Setze(TLinie::Break, true); break;
        case TWandlerBoard::Serai610:
            l.Setze(TLinie::Rts, false);
            l.Setze(TLinie::Dtr, false);
            l.Setze(TLinie::Break, true);
            QThread::msleep(20);
            // Ten bits, else twelve; a converter that fits neither is no board: nothing is stored.
            ADCbits = 0;
            // Each try sets the pins' range before it synchronises: 1023 for 10 bits, then 4095
            // for 12. The first success ends the loop. If both fail, ADCbits stays 0 and the range
            // last set is that of 12 bits.
            for (const uint8_t bits : {uint8_t(10), uint8_t(12)}) {
                WandlerBereich(*this, uint16_t((1u << bits) - 1));
                if (Serai610Synchronisieren(l, bits)) {
                    ADCbits = bits;
                    break;
                }
            }
            break;
        case TWandlerBoard::Serai812:
            l.Setze(TLinie::Break, true);
            l.Setze(TLinie::Dtr, false);
            l.Setze(TLinie::Rts, false);
            break;
        case TWandlerBoard::LTC2400: {
            // The 10 ms settling wait is a plain sleep on the wall clock.
            TComLeitungen start(*c, fArt.Takt);
            LTC2400Starten(start);
            break;
        }
        case TWandlerBoard::Conrad8:
        case TWandlerBoard::ADS12: break;
        }
    } catch (const ECommError&) {
        // The lines failed at once: the frame's recovery reopens the port at the next step.
    }
}

void TWandlerAPIAInPort::SimStop()
{
    // The lines are released before the base stop, while the port is still open. A line that fails
    // here is ignored, so that the base stop below runs in any case.
    if (fArt.Board == TWandlerBoard::Serai610)
        if (TCate* c = offeneCate()) {
            try {
                TComLeitungen l(*c, *this, fArt.Takt);
                l.Setze(TLinie::Rts, false);
                l.Setze(TLinie::Dtr, false);
                l.Setze(TLinie::Break, false);
            } catch (const ECommError&) {
            }
        }
    TSerialPort::SimStop();
}

void TWandlerAPIAInPort::MachEsJetzt()
{
    TCate* c = offeneCate();
    if (!c)
        return; // no port: the pins keep their values
    // Built for this step from the port open at this moment, so nothing is held over from a port
    // object of an earlier step.
    TComLeitungen l(*c, *this, fArt.Takt);
    // Here an ECommError leaves the method on purpose: the frame must see it to start its
    // recovery.
    if (fArt.Wiederverbinden) {
        WandlerSchritt(l, fArt.Takt, fArt.Board, *this, aktKanal, WandlerStartZeit, ADCbits);
        return;
    }
    // Without the frame's recovery: a line that fails ends the step; a device that hung up is
    // closed and opened again at the next run start.
    try {
        WandlerSchritt(l, fArt.Takt, fArt.Board, *this, aktKanal, WandlerStartZeit, ADCbits);
    } catch (const ECommError&) {
    }
}

TWandlerAPI::TWandlerAPI(const TWandlerAPIArt& art)
    : fArt(art)
{
    // The same flag steers MachEsJetzt, which lets line errors through only when this handler is
    // on. The two must stay in agreement.
    EnableExceptionHandler = art.Wiederverbinden;
    Veraltet = art.Veraltet;
    Name = SprachText(art.Name[0], art.Name[1], art.Name[2]);
    // neuerPort takes over the port; fPort is a plain pointer to it. The port's constructor merely
    // stores the reference to this driver, which is not fully built yet.
    fPort = neuerPort(std::make_unique<TWandlerAPIAInPort>(art, *this));
    OutputAnz = 0;
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

QString TWandlerAPI::BiboName() { return SprachText(fArt.BiboName[0], fArt.BiboName[1], fArt.BiboName[2]); }

void TWandlerAPI::setComParams()
{
    // A port object must exist when this is called, open or not.
    TCate* c = getCate();
    c->Multimeter = false;
    c->BisteGDM = false;
}
