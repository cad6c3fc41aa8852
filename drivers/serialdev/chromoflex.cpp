/*
 * Turns the values of four pins into one serial frame each time the Clock pin falls. Austausch
 * compares the clock with the level in fTakt; on a fall it reads the other pins, lets
 * ChromoFlexRahmen build the escaped frame in fLeitung and writes it to the port. A text that does
 * not fit leaves its length in fZuLang, which getResources shows and the next frame that fits
 * clears.
 */
#include "drivers/serialdev/chromoflex.h"

#include "base/typedstream.h"
#include "drivers/serial/driverhelpers.h"

#include <QDebug>

#include <cmath>

namespace {

constexpr uint8_t usp3Start = 0xCA;
constexpr uint8_t usp3Escape = 0xCB;

// The limit comes before the callers' casts, because converting an out-of-range floating value to
// an integer is undefined. A command of 300 gives 255, one of 2.5 gives 2.
long double usp3Begrenzt(long double wert, long double hoechstens)
{
    if (!(wert > 0)) // below 0 or not a number
        return 0;
    return std::nearbyint(wert < hoechstens ? wert : hoechstens);
}

} // namespace

uint32_t ChromoFlexAdresse(long double wert) { return uint32_t(usp3Begrenzt(wert, 16777215.0L)); }

uint8_t ChromoFlexBefehl(long double wert) { return uint8_t(usp3Begrenzt(wert, 255.0L)); }

int ChromoFlexRahmen(uint32_t adresse, uint8_t befehl, const uint16_t* daten, int n, uint8_t* leitung)
{
    if (n < 0 || n > ChromoFlexMaxDaten)
        return -1;
    uint16_t crc = 0xFFFF;
    int laenge = 0;
    // Every byte after the start through the escape; the CRC runs over the unescaped bytes.
    const auto byte = [&](uint8_t b) {
        Crc16Step(b, crc);
        if (b == usp3Start || b == usp3Escape) {
            leitung[laenge++] = usp3Escape;
            // 0xCA becomes 0 and 0xCB becomes 1, so after the first byte 0xCA cannot occur on the
            // line again.
            leitung[laenge++] = uint8_t(b - usp3Start);
        } else {
            leitung[laenge++] = b;
        }
    };
    // The start byte counts in the CRC but bypasses the lambda, which would escape it.
    Crc16Step(usp3Start, crc);
    leitung[laenge++] = usp3Start;
    byte(uint8_t(adresse >> 16));
    byte(uint8_t(adresse >> 8));
    byte(uint8_t(adresse));
    // The length counts the data before escaping: 992 goes out as 03 E0.
    byte(uint8_t(n >> 8));
    byte(uint8_t(n));
    byte(befehl);
    for (int i = 0; i < n; ++i)
        byte(uint8_t(daten[i]));
    // The copy is needed because byte() goes on changing crc: without it the low byte would come
    // from a sum that already includes the high byte.
    const uint16_t summe = crc;
    byte(uint8_t(summe >> 8));
    byte(uint8_t(summe));
    return laenge;
}

TChromoFlexOutPort::TChromoFlexOutPort()
{
    Name = QStringLiteral("USP3 frame");
    KanalArt = TKanalArt::Kein; // a light's command frame, no channels
    // The pins are created in the order of the enum Pins, which Austausch uses as index into
    // PinListe.
    neuerPin(QStringLiteral("Address"), QStringLiteral("ADR"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Command"), QStringLiteral("CMD"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Data string"), QStringLiteral("$DTA"), 0, 5.0L, false);
    neuerPin(QStringLiteral("Clock"), QStringLiteral("CLK"), 0, 5.0L, false);
    setIstEingang(false);
}

TChromoFlex::TChromoFlex()
{
    Name = QStringLiteral("ChromoFlex");
    fPort = neuerPort(std::make_unique<TChromoFlexOutPort>());
    getPinListe();
    SetBasisAdresse();
    Veraltet = true;
}

void TChromoFlex::setComParams()
{
    Leitung8N1(TBaudRate::br9600);
}

void TChromoFlex::writeToStream(TWriter& w)
{
    RecordMitComIndexSchreiben(w);
}

void TChromoFlex::readFromStream(TReader& r)
{
    RecordMitComIndexLesen(r);
}

void TChromoFlex::SimStart()
{
    // A clock that is already high at the start counts as a rise, so nothing is sent before it
    // falls.
    fTakt = false;
    fZuLang = 0;
    TSerialBoard::SimStart();
    AusgaengeBeobachten(*fPort);
}

void TChromoFlex::getResources()
{
    TSerialBoard::getResources();
    if (fZuLang > 0 && !Resources.isEmpty())
        Resources.last() += QStringLiteral(" (data text too long: %1 > %2 characters, not sent)")
                                .arg(fZuLang)
                                .arg(ChromoFlexMaxDaten);
}

void TChromoFlex::PortGeoeffnet(TCate&, uint64_t) {}

void TChromoFlex::Austausch(TCate& c, uint64_t)
{
    if (!AusgabeGemeldet)
        return;
    AusgabeGemeldet = false;
    const bool takt = fPort->PinListe[TChromoFlexOutPort::Clock]->GetStatus() > 2.5L;
    if (takt == fTakt)
        return;
    // Both edges are remembered, but only the fall goes on; a changed address, command or text
    // alone sends nothing.
    fTakt = takt;
    if (takt)
        return;
    const auto& pins = fPort->PinListe;
    const QString& text = pins[TChromoFlexOutPort::Data]->StringStatus;
    const int laenge = ChromoFlexRahmen(ChromoFlexAdresse(pins[TChromoFlexOutPort::Address]->GetStatus()),
                                        ChromoFlexBefehl(pins[TChromoFlexOutPort::Command]->GetStatus()),
                                        reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()),
                                        fLeitung.data());
    if (laenge < 0) {
        // A refused text of the same length as the last one is not logged again.
        if (fZuLang != int(text.size()))
            qWarning().noquote() << Name + QStringLiteral(": data text too long (%1 characters), frame not sent")
                                               .arg(text.size());
        fZuLang = int(text.size());
        return;
    }
    fZuLang = 0;
    c.Write(fLeitung.data(), laenge);
    ++fGesendet;
}
