/*
 * Drives a module with eight digital outputs and eight digital inputs over a framed serial
 * protocol. Two free functions build the output frame and decode the reply; the class calls them
 * from its exchange step, which first looks for an outstanding reply and then gives the turn to
 * either the outputs or the input request. The step never blocks: a frame that is not yet due
 * keeps its turn for a later step. Opening the port resets the turn, the pending request and the
 * memory of the last output byte.
 */
#include "drivers/serialdev/io88.h"

#include "base/translate.h"

namespace {

constexpr uint8_t io88Ausgabe = 0x6F; // 'o'
constexpr uint8_t io88Eingabe = 0x49; // 'I'
constexpr uint8_t io88Anfrage[3] = {IO88_STX, io88Eingabe, IO88_ETX};

bool io88Maskiert(uint8_t b) { return b == IO88_STX || b == IO88_ETX || b == IO88_ESC; }

} // namespace

TIO88Rahmen IO88Ausgaberahmen(uint8_t byte)
{
    TIO88Rahmen r;
    r.Bytes[size_t(r.Anzahl++)] = IO88_STX;
    r.Bytes[size_t(r.Anzahl++)] = io88Ausgabe;
    if (io88Maskiert(byte)) {
        r.Bytes[size_t(r.Anzahl++)] = IO88_ESC;
        // An output byte 0x03 goes out as 02 6F 05 13 03, so ETX appears only as the last byte of
        // a frame.
        r.Bytes[size_t(r.Anzahl++)] = uint8_t(byte + 0x10);
    } else {
        r.Bytes[size_t(r.Anzahl++)] = byte;
    }
    r.Bytes[size_t(r.Anzahl++)] = IO88_ETX;
    return r;
}

std::optional<uint8_t> IO88Antwort(const uint8_t* daten, int anzahl)
{
    // The length is tested first, so the fixed positions read here exist.
    if (anzahl < 4 || daten[0] != IO88_STX || daten[1] != io88Eingabe || daten[anzahl - 1] != IO88_ETX)
        return std::nullopt;
    // Four bytes with an escape in the data place lack the escaped byte and are refused.
    if (anzahl == 4 && daten[2] != IO88_ESC)
        return daten[2];
    // An escape must stand for one of the three bytes it exists for.
    if (anzahl == 5 && daten[2] == IO88_ESC && io88Maskiert(uint8_t(daten[3] - 0x10)))
        return uint8_t(daten[3] - 0x10);
    return std::nullopt;
}

TIO88::TIO88()
{
    Veraltet = true;
    Name = QStringLiteral("ELV-IO88");
    Ruhe.RuheMs = AntwortFristMs;
    OutPort = neuerPort(std::make_unique<TSerialPort>());
    InPort = neuerPort(std::make_unique<TSerialPort>());
    OutPort->KanalArt = InPort->KanalArt = TKanalArt::Digital;
    const QString ausgang = Translate(QStringLiteral("Ausgang"));
    const QString eingang = Translate(QStringLiteral("Eingang"));
    for (int i = 0; i < 8; ++i) {
        OutPort->neuerPin(ausgang + QStringLiteral(" %1").arg(i), QStringLiteral("DO%1").arg(i), 0, 5.0L, false);
        InPort->neuerPin(eingang + QStringLiteral(" %1").arg(i), QStringLiteral("DI%1").arg(i), 0, 5.0L, false);
    }
    OutPort->Name = SprachText("Digitalausgänge", "Digital outputs", "Sorties digitales");
    InPort->Name = SprachText("Digitaleingänge", "Digital inputs", "Entrées digitales");
    OutPort->setIstEingang(false);
    InPort->setIstEingang(true);
    getPinListe();
    SetBasisAdresse();
}

void TIO88::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = true;
    c->SetParity(TParity::Even);
    c->SetStopbits(TStopBits::sb1);
}

void TIO88::SimStart()
{
    TSerialBoard::SimStart();
    if (getCate()->isOpen()) {
        try {
            setComParams();
        } catch (const ECommError&) {
            // The first read or write of the step fails the same way and recovers the port.
        }
    }
    AusgaengeBeobachten(*OutPort);
}

void TIO88::PortGeoeffnet(TCate&, uint64_t)
{
    fGesendet.Vergessen();
    fAbstand.RequestDelay = RahmenAbstandMs;
    fAbstand.Neustart();
    fAnfrage.Erhalten();
    DPortAktiv = true;
}

void TIO88::Austausch(TCate& c, uint64_t jetzt)
{
    if (fAnfrage.ErwartetWerte) {
        if (fDaten.Sammle(c)) {
            // The request is closed before decoding, so a malformed reply also lets the next
            // request go out.
            fAnfrage.Erhalten();
            if (const auto b = IO88Antwort(fDaten.Daten(), fDaten.Anzahl())) {
                InPort->SetPortWord(*b);
                AntwortErhalten();
                NachlaufVerwerfen(c);
            } else {
                AntwortVerworfen();
            }
        } else if (fFrist.Abgelaufen(jetzt)) {
            fAnfrage.Erhalten();
            if (fDaten.Anzahl() > 0)
                AntwortVerworfen(); // a piece of an answer is none
            AntwortAusgeblieben();
        }
    }
    if (DPortAktiv) {
        if (!AusgabeGemeldet) {
            DPortAktiv = false;
            return;
        }
        const uint8_t b = uint8_t(OutPort->getPortDWord());
        // The report is cleared only once the byte equals the one last sent. After a write it
        // stays set, so the next output turn compares again and catches a change made meanwhile.
        if (!fGesendet.Anders(b)) {
            AusgabeGemeldet = false;
            DPortAktiv = false;
            return;
        }
        // The turn stays with the outputs, and the byte is read afresh next time, so the latest
        // state is sent.
        if (!fAbstand.Faellig(jetzt))
            return;
        fAbstand.Beantwortet();
        const TIO88Rahmen r = IO88Ausgaberahmen(b);
        c.Write(r.Bytes.data(), r.Anzahl);
        fGesendet.Gesendet(b);
        DPortAktiv = false;
        return;
    }
    // While a reply is pending the outputs get the turn back, so a slow reply does not hold them
    // up.
    if (fAnfrage.ErwartetWerte) {
        DPortAktiv = true;
        return;
    }
    if (!fAbstand.Faellig(jetzt))
        return;
    fAbstand.Beantwortet();
    // Whatever waits now came unasked: it must not pass for the answer.
    UngefragtVerwerfen(c);
    c.Write(io88Anfrage, 3);
    fAnfrage.Fragen();
    fDaten.Erwarte(0, IO88_ETX);
    fFrist.Start(jetzt);
    DPortAktiv = true;
}
