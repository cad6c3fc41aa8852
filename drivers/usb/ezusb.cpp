/*
 * Runs a USB input/output board by loading a program into its controller and then polling the
 * controller's memory, and keeps a second board's record, pins and settings without driving it.
 * SimStart checks the hex records before oeffnen sends them, since oeffnen does not look at the
 * parser's verdict. From then on MachEsJetzt exchanges data through lesen and schreiben, and both
 * hand a failed or short transfer to verloren, which drops fLink. An empty fLink is what marks the
 * board as gone and makes later steps search, reopen and download again. Port C's direction is
 * held in a flag, in the pins and in two program records, so changes to it must go through
 * SetPortCAusgang.
 */
#include "drivers/usb/ezusb.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/bytelist.h"
#include "platform/inifile.h"
#include "platform/usblink.h"
#include "platform/winpath.h"

namespace {

constexpr uint8_t ezAnfrage = 0xA0;     // the controller's RAM and register access
constexpr uint16_t ezCpuCs = 0x7F92;    // bit 0 holds the controller's CPU
constexpr uint16_t seraiAnalog = 0x0200; // 8 channels, two bytes each
constexpr uint16_t seraiPins = 0x7F99;   // ports A, B, C
constexpr uint16_t seraiPortC = 0x0210;  // port C output byte
// Passed with every transfer. A step returns at its first failed transfer, so a board that stops
// answering costs it one such wait, not one for each transfer.
constexpr int ezWarteMs = 500;

// The board's program; records 0 and 10 follow port C's direction (index 0 input, 1 output).
const char* const seraiProgramm[12] = {
    nullptr,
    ":18001800907F977402F02279FFD9FE1470F922FB907F97E500F07400CA",
    ":180030007A08CB30E7027B04CBF004F014F07400CB23CBDAED7A1EDABA",
    ":18004800FE7B007A08CB23CB907F977401F07400F0907F9AE030E401DF",
    ":180060000BDAEA7C007A04CC23CC907F977401F07400F0907F9AE030DC",
    ":18007800E4010CDAEA907F977402F022748E120027EB900200F0ECA356",
    ":18009000F074CE120027EB900202F0ECA3F0749E120027EB900204F043",
    ":1800A800ECA3F074DE120027EB900206F0ECA3F074AE120027EB70018D",
    ":1800C00004900208F0ECA3F074EE120027EB90020AF0ECA3F074BE1246",
    ":1800D8000027EB90020CF0ECA3F074FE120027EB90020EF0ECA3F090BC",
    nullptr,
    ":00000001FF",
};
// The two variants differ in one data byte, 00 against FF, and therefore in the last byte, 4C
// against 4D. Whoever edits a record must recompute that checksum, or the parser refuses the
// program and the run does not start.
const char* const seraiRecord0[2] = {":1800000012001212000B12008480FB907F9E7400F022907F9D7407F04C",
                                     ":1800000012001212000B12008480FB907F9E74FFF022907F9D7407F04D"};
const char* const seraiRecord10[2] = {":0A00F000900210F0740112001F22AC", ":0A00F000907F98F0740112001F22A7"};

// Returns 0 to 15, or -1 for any other character; since -1 lies outside the digit range, the
// parser can test both halves of a byte with a simple comparison before combining them.
int ezHexZiffer(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString ezDreiSprachen(const char* de, const char* en, const char* fr) { return SprachText(de, en, fr); }

QString seraiNichtGefunden(int nummer)
{
    return SprachText("Die SERAI-USB-Karte #%1 wurde nicht gefunden; die Eingänge behalten ihre Werte.",
                      "SERAI USB board #%1 was not found; the inputs keep their values.",
                      "La carte SERAI USB #%1 est introuvable ; les entrées gardent leurs valeurs.")
        .arg(nummer);
}

// Hardware ini: the driver's name and its board number as four hex digits.
void ezIniSchreiben(TIOInterface& t, platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), t.Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(t.BasisAdresse));
}

void ezIniLesen(TIOInterface& t, platform::IniFile& f, const QString& s)
{
    // A missing key reads as 0000, the number "Kein" has in the dialog. The limit of 9 is applied
    // by the dialog's row and not here.
    t.BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
    t.SetBasisAdresse();
}

// The board row: "Kein" and boards 1 .. 9; a stored number outside them shows as "Kein".
QStringList ezGeraeteListe(const char* praefix, int32_t& nummer)
{
    QStringList r{Translate(QStringLiteral("Kein"))};
    // The position in the list is the board number: entry 0 is "Kein", entry 3 is board 3. The
    // combo index can therefore be stored as BasisAdresse without conversion, and an entry put in
    // between would shift the boards.
    for (int i = 1; i <= 9; ++i)
        r << QString::fromLatin1(praefix) + QString::number(i);
    // This corrects the caller's variable, which is the dialog's BasisInt. BasisAdresse keeps the
    // stored number until the dialog's values are taken over.
    if (nummer < 0 || nummer > 9)
        nummer = 0;
    return r;
}

} // namespace

QString SeraiIdDatei() { return platform::resolveWinPath(platform::settingsBaseDir(), QStringLiteral("Settings\\EZUSB.INI")); }

std::vector<std::pair<uint16_t, uint16_t>> SeraiUsbIds()
{
    // The file is read anew at each call. SimStart calls this once and keeps the result in fIds,
    // so an edited list counts from the next start, while searches during a run go on with the old
    // one.
    const platform::IniFile ini(SeraiIdDatei());
    return platform::parseUsbIdList(
        ini.readString(QStringLiteral("SERAI"), QStringLiteral("Geraete"), QString::fromLatin1(SeraiIdVorgabe)));
}

// Each record passes all its checks before a byte of it is copied, so a bad record leaves no trace
// in the image, though the records before it are already there. The caller supplies a zeroed
// image, which makes gaps between records go out as zeros.
bool EzUsbProgrammLesen(const QStringList& records, TEzUsbAbbild& abbild, int& laenge, QString& fehler)
{
    laenge = 0;
    for (int k = 0; k < records.size(); ++k) {
        const QString rec = records[k].trimmed();
        // Returns false itself, so a check can fail with a single return statement. The line
        // number it reports counts from 0, like the indexes of Programmierung.
        auto schlecht = [&](const char* de, const char* en, const char* fr) {
            fehler = SprachText("Programmzeile %1 der Karte ist fehlerhaft: %2", "Line %1 of the board's program is bad: %2",
                                "La ligne %1 du programme de la carte est erronée : %2")
                         .arg(k)
                         .arg(ezDreiSprachen(de, en, fr));
            return false;
        };
        // The shortest record is the colon and five bytes: count, two address bytes, type and
        // checksum, 11 characters in all. With two digits per byte plus the colon a valid length
        // is odd.
        if (rec.size() < 11 || rec[0] != QLatin1Char(':') || rec.size() % 2 == 0)
            return schlecht("kein Datensatz", "not a record", "pas un enregistrement");
        std::array<uint8_t, 5 + 255> b{};
        const int n = (rec.size() - 1) / 2;
        // The record's own count byte has not been read yet, so this bound is what keeps the loop
        // below inside the buffer. 260 bytes hold the largest count, 255, plus the five others.
        if (n > int(b.size()))
            return schlecht("zu lang", "too long", "trop long");
        for (int i = 0; i < n; ++i) {
            const int h = ezHexZiffer(rec[1 + 2 * i]), l = ezHexZiffer(rec[2 + 2 * i]);
            if (h < 0 || l < 0)
                return schlecht("keine Hexadezimalziffern", "not hexadecimal", "pas hexadécimal");
            b[size_t(i)] = uint8_t(h * 16 + l);
        }
        const int anzahl = b[0];
        // The count covers the data alone. A record beginning with 18 announces 24 data bytes and
        // must hold 29 bytes, which is 59 characters with the colon.
        if (n != anzahl + 5)
            return schlecht("Länge passt nicht zur Byteanzahl", "length does not match the byte count",
                            "la longueur ne correspond pas au nombre d´octets");
        // The checksum byte is chosen so that all bytes add up to 0 modulo 256. For the end record
        // 00 00 00 01 FF that is 1 + 255 = 256, which the cast to eight bits turns into 0.
        uint8_t summe = 0;
        for (int i = 0; i < n; ++i)
            summe = uint8_t(summe + b[size_t(i)]);
        if (summe != 0)
            return schlecht("Prüfsumme falsch", "wrong checksum", "somme de contrôle erronée");
        const int typ = b[3];
        // Records after this one are not looked at. A data record with count 0 ends the program
        // too, so such a record in the middle would cut off the rest without an error.
        if (typ == 1 || anzahl == 0)
            return true; // the end
        if (typ != 0)
            return schlecht("unbekannter Satztyp", "unknown record type", "type d´enregistrement inconnu");
        const int adresse = b[1] * 256 + b[2];
        // The sum is formed in int and cannot wrap at 16 bits, so a high address is caught here. A
        // record may end exactly at the image size: address 400 with one byte gives 401 and
        // passes.
        if (adresse + anzahl > EzUsbAbbildGroesse)
            return schlecht("Adresse außerhalb des Programmspeichers", "address outside the program memory",
                            "adresse hors de la mémoire du programme");
        for (int i = 0; i < anzahl; ++i)
            abbild[size_t(adresse + i)] = b[size_t(4 + i)];
        // The maximum lets the records come in any address order. In the built-in program the last
        // data record starts at 00F0 with count 0A, so 240 + 10 makes laenge 250.
        laenge = std::max(laenge, adresse + anzahl);
    }
    fehler = SprachText("Dem Programm der Karte fehlt der Endsatz.", "The board's program lacks its end record.",
                        "Il manque l´enregistrement de fin au programme de la carte.");
    return false;
}

// --- SERAI 8/12 USB ----------------------------------------------------------------------------

namespace {

// One class serves all four ports; what tells them apart for ClassName is the text given to the
// constructor.
class TSerai812USBPort : public TIOPort {
public:
    explicit TSerai812USBPort(const char* klasse) : fKlasse(klasse) {}
    QString ClassName() const override { return QString::fromLatin1(fKlasse); }
    bool RichtungWaehlbar(const TPin&) const override { return Linien; }
    bool Linien = false; // port C: the dialog makes it an input or an output port

private:
    // Only the pointer is kept, so the text must outlive the port. The string literals passed by
    // the constructor of TSerai812_USB do.
    const char* fKlasse;
};

void seraiDigitalPin(TIOPort& p, const QString& lang, const QString& kurz)
{
    TPin* pin = p.neuerPin(lang, kurz, 0, 5.0L, false);
    pin->Direction = pdInput;
}

} // namespace

TSerai812_USB::TSerai812_USB()
{
    Name = QStringLiteral("SERAI 8/12 USB");
    auto analog = std::make_unique<TSerai812USBPort>("TSerai812USBAnalogInPort");
    analog->Name = SprachText("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    analog->KanalArt = TKanalArt::Analog;
    const QString an = SprachText("Analog ", "Analogue ", "Analogique ");
    for (int i = 0; i < 8; ++i) {
        TPin* p = analog->neuerPin(an + QString::number(i) + QStringLiteral(" (S1-%1)").arg(i + 1),
                                   QStringLiteral("An%1").arg(i), 0, 4.095L, false);
        // The raw range 0 to 4095 goes with the upper pin value 4.095, so one count is worth 0.001
        // and a reading of 2000 corresponds to 2.000.
        p->ADLowValue = 0;
        p->ADHighValue = 4095;
    }
    analog->setIstEingang(true);
    // Ownership goes into neuerPort and the local pointer is empty afterwards; fAnalog is a plain
    // pointer for access during the run.
    fAnalog = neuerPort(std::move(analog));

    auto a = std::make_unique<TSerai812USBPort>("TSerai812USBPortA");
    a->Name = QStringLiteral("Port A");
    a->KanalArt = TKanalArt::Digital;
    // Bit 4 becomes list position 0 and bit 5 position 1. MachEsJetzt addresses these pins by
    // position with fixed masks, so the order here and the masks there must change together.
    seraiDigitalPin(*a, QStringLiteral("Port A-Bit 4 (S2-11)"), QStringLiteral("PA4"));
    seraiDigitalPin(*a, QStringLiteral("Port A-Bit 5 (S2-12)"), QStringLiteral("PA5"));
    a->setIstEingang(true);
    fPortA = neuerPort(std::move(a));

    auto b = std::make_unique<TSerai812USBPort>("TSerai812USBPortB");
    b->Name = QStringLiteral("Port B");
    b->KanalArt = TKanalArt::Digital;
    for (int i = 5; i <= 7; ++i)
        seraiDigitalPin(*b, QStringLiteral("Port B-Bit %1 (S2-%2)").arg(i).arg(i + 1), QStringLiteral("PB%1").arg(i));
    b->setIstEingang(true);
    fPortB = neuerPort(std::move(b));

    auto c = std::make_unique<TSerai812USBPort>("TSerai812USBPortC");
    c->Name = QStringLiteral("Port C");
    c->KanalArt = TKanalArt::Digital;
    c->Linien = true;
    for (int i = 0; i < 8; ++i)
        seraiDigitalPin(*c, QStringLiteral("Port C-Bit %1 (S3-%2)").arg(i).arg(i + 1), QStringLiteral("PC%1").arg(i));
    fPortC = neuerPort(std::move(c));

    // The null slots get an entry as well, because SetPortCAusgang assigns to indexes 0 and 10 of
    // a list that must already have its twelve entries.
    for (const char* r : seraiProgramm)
        Programmierung << QString::fromLatin1(r ? r : "");
    // Has to come last: it uses fPortC and the filled Programmierung, and it completes the two
    // direction records.
    SetPortCAusgang(false);
}

TSerai812_USB::~TSerai812_USB() = default;

// A board that is already running keeps the program it was sent. The exchanged records reach it
// with the next download in oeffnen.
void TSerai812_USB::SetPortCAusgang(bool ausgang)
{
    fPortCalsAusgang = ausgang;
    fPortC->setIstEingang(!ausgang);
    getPinListe(); // outputs lead the driver's pin list
    Programmierung[0] = QString::fromLatin1(seraiRecord0[ausgang]);
    Programmierung[10] = QString::fromLatin1(seraiRecord10[ausgang]);
    OutputAnz = ausgang ? 8 : 0;
}

void TSerai812_USB::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    const QStringList geraete = ezGeraeteListe("SERAI USB #", BasisInt);
    s.AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, geraete, 130);
    // The combo row edits an int, so the flag is copied into one here; setKonfigData turns it
    // back, with 1 meaning output.
    DirCint = fPortCalsAusgang ? 1 : 0;
    s.AddComboProp(QStringLiteral("Port C"), &DirCint,
                   {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}, 130);
}

void TSerai812_USB::setKonfigData()
{
    TIOInterface::setKonfigData();
    BasisAdresse = BasisInt;
    SetPortCAusgang(DirCint == 1);
}

void TSerai812_USB::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    // The flag follows the base class's data, and readFromStream must take both in the same order,
    // or records already saved would be misread.
    w.WriteBoolean(fPortCalsAusgang);
}

void TSerai812_USB::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    // Goes through the setter so that pins, program records and output count follow the loaded
    // flag.
    SetPortCAusgang(r.ReadBoolean());
}

void TSerai812_USB::writeToIni(platform::IniFile& f, const QString& s) { ezIniSchreiben(*this, f, s); }
void TSerai812_USB::readFromIni(platform::IniFile& f, const QString& s) { ezIniLesen(*this, f, s); }

// Gives true only when the full number of bytes arrived; a short transfer counts as a loss. After
// false fLink is empty, so the caller must leave the step.
bool TSerai812_USB::lesen(uint16_t adresse, uint8_t* puffer, int anzahl)
{
    if (!fLink)
        return false;
    if (fLink->controlIn(ezAnfrage, adresse, 0, puffer, anzahl, ezWarteMs) == anzahl) {
        AufrufGelungen();
        return true;
    }
    verloren();
    return false;
}

// Same contract as lesen. Since oeffnen uses it too, a download that breaks off also ends in
// verloren, with the link already dropped.
bool TSerai812_USB::schreiben(uint16_t adresse, const uint8_t* daten, int anzahl)
{
    if (!fLink)
        return false;
    if (fLink->controlOut(ezAnfrage, adresse, 0, daten, anzahl, ezWarteMs) == anzahl) {
        AufrufGelungen();
        return true;
    }
    verloren();
    return false;
}

void TSerai812_USB::verloren()
{
    fLink.reset();
    fSuche.verloren();
    AufrufFehlgeschlagen();
    // Once per change, as the frame tells it: the board back is said once a request went through.
    if (AusfallNeu())
        Ausfall(QStringLiteral("#%1").arg(BasisAdresse), GeraetAntwortetNicht(BasisAdresse));
}

bool TSerai812_USB::oeffnen()
{
    // The n-th board of the id list, in bus order.
    platform::UsbBackend& usb = platform::usbBackend();
    // Counts matching boards only: for a device that does not match, the condition below is
    // settled before ++n is reached. With BasisAdresse 2 the first match gives n = 1 and is passed
    // over, the second is opened. The number is a position, so it can mean another board once one
    // is unplugged.
    int n = 0;
    for (const platform::UsbDeviceInfo& d : usb.list()) {
        bool passt = false;
        for (const auto& [vid, pid] : fIds)
            passt = passt || (d.vendorId == vid && d.productId == pid);
        if (!passt || ++n != BasisAdresse)
            continue;
        QString warum;
        fLink = usb.open(d, warum);
        break;
    }
    // Both callers come with fLink empty, so it is empty here when no board had the wanted
    // position or when that one could not be opened; the loop does not try another in its place.
    if (!fLink)
        return false;
    // Hold the CPU, load the program, let it run.
    TEzUsbAbbild abbild{};
    int laenge = 0;
    QString fehler;
    EzUsbProgrammLesen(Programmierung, abbild, laenge, fehler); // checked by SimStart
    const uint8_t halt = 1, lauf = 0;
    // The order matters: the CPU must stand still while its program memory is overwritten. The
    // chain stops at the first failure, so the release is not sent after an incomplete download.
    return schreiben(ezCpuCs, &halt, 1) && schreiben(0, abbild.data(), laenge) && schreiben(ezCpuCs, &lauf, 1);
}

void TSerai812_USB::SimStart()
{
    fLink.reset();
    fSuche.start();
    // Without this the first step of a new run could be skipped if it fell on the same tick as the
    // last step of the previous one.
    fHatZeit = false;
    if (BasisAdresse == 0)
        return;
    PortStatusAlt = -1;
    TEzUsbAbbild abbild{};
    int laenge = 0;
    QString fehler;
    // The image is built here for the check alone and then dropped; oeffnen builds its own from
    // the same records.
    if (!EzUsbProgrammLesen(Programmierung, abbild, laenge, fehler)) {
        IOWarnung(Name, fehler);
        return; // not started: the steps do nothing
    }
    fIds = SeraiUsbIds();
    // A board that is absent does not stop the start: the base class is started all the same, and
    // the steps then look for the board.
    if (!oeffnen()) {
        fSuche.verloren();
        if (AusfallNeu())
            Ausfall(QStringLiteral("#%1").arg(BasisAdresse), seraiNichtGefunden(BasisAdresse));
    }
    TIOInterface::SimStart();
}

void TSerai812_USB::SimStop()
{
    if (BasisAdresse == 0)
        return;
    TIOInterface::SimStop();
    if (fLink) {
        const uint8_t halt = 1;
        // Calls the link directly instead of schreiben, so that a failure while stopping is not
        // reported as an outage and starts no new search.
        fLink->controlOut(ezAnfrage, ezCpuCs, 0, &halt, 1, ezWarteMs);
    }
    fLink.reset();
    fSuche.beenden();
}

void TSerai812_USB::MachEsJetzt()
{
    if (BasisAdresse == 0 || !SimGestartet)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    // At most one exchange per tick value; further calls within the same tick return without
    // touching the bus.
    if (fHatZeit && jetzt == fAltZeit)
        return;
    fHatZeit = true;
    fAltZeit = jetzt;
    if (!fLink) {
        // A board that went away is looked for again (with its download), every 2 s at most.
        if (!fSuche.sucht() || !fSuche.faellig() || !oeffnen())
            return;
        fSuche.beenden();
        // The board has just been loaded anew, so port C must be written once more even if its
        // byte has not changed since the outage.
        PortStatusAlt = -1;
    }
    std::array<uint8_t, 16> analog{};
    if (!lesen(seraiAnalog, analog.data(), 16))
        return;
    // The first byte of each pair holds the upper eight bits, the second the lower four: 125 and 0
    // give 16 * 125 + 0 = 2000, and 255 and 15 give the full scale 4095.
    for (size_t i = 0; i < 8; ++i)
        fAnalog->PinListe[i]->setWandlerWert(uint16_t(16 * analog[2 * i] + analog[2 * i + 1]));
    std::array<uint8_t, 3> pins{};
    // Needed with port C as output too, because ports A and B come from the same three bytes. If
    // it fails, the analog values of this step are already set and the digital pins keep theirs.
    if (!lesen(seraiPins, pins.data(), 3))
        return;
    if (fPortCalsAusgang) {
        const uint8_t wort = uint8_t(fPortC->getPortWord());
        // PortStatusAlt is wider than a byte so that -1 differs from every value 0 to 255; the
        // first comparison of a run therefore leads to a write.
        if (wort != PortStatusAlt) {
            if (!schreiben(seraiPortC, &wort, 1))
                return;
            // Remembered only after the write succeeded, so a byte that did not get through is not
            // taken for sent.
            PortStatusAlt = wort;
        }
    } else {
        fPortC->SetPortWord(pins[2]);
    }
    fPortA->PinListe[0]->setBoolStatus(pins[0] & 0x10);
    fPortA->PinListe[1]->setBoolStatus(pins[0] & 0x20);
    // The shift yields 0x20, 0x40 and 0x80, the masks of bits 5, 6 and 7, in the order in which
    // the constructor created the pins.
    for (size_t i = 0; i < 3; ++i)
        fPortB->PinListe[i]->setBoolStatus(pins[1] & (0x20 << i));
}

// --- CompuLAB USB ------------------------------------------------------------------------------

namespace {

// Its ports are built below: the row names the driver alone.
const TGehaltenesGeraet compulabZeile{"TCompulab_USB", "CompuLAB USB", "CLAB", "CompuLAB USB", nullptr, false, 0,
                                      TGehaltenNummer::Keine, {}};

} // namespace

TCompulab_USB::TCompulab_USB() : TNichtUnterstuetzt(compulabZeile)
{
    neuerPort(std::make_unique<TDOutPort>()); // DO0..DO7
    neuerPort(std::make_unique<TDInPort>());  // DI0..DI7
    auto analog = std::make_unique<TAInPort>();
    const QString an = SprachText("Analog ", "Analogue ", "Analogique ");
    for (const char* k : {"A", "B", "C"})
        analog->neuerPin(an + QLatin1String(k), QLatin1String(k), 0, 5.0L, false);
    analog->setIstEingang(true);
    neuerPort(std::move(analog));
    // Called after the last port has been added, so that the pin list covers all three.
    getPinListe();
}

void TCompulab_USB::Zeilen(TPropSheet& s)
{
    // Comes before the row is added because it may set BasisInt to 0, and the row is given a
    // pointer to that variable.
    const QStringList geraete = ezGeraeteListe("CompuLAB USB #", BasisInt);
    s.AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, geraete, 285);
    s.AddCaptionProp(Translate(QStringLiteral("Modus")));
    const QStringList modi{Translate(QStringLiteral("Digital")), Translate(QStringLiteral("Analog"))};
    // The flags become list positions, 0 for digital and 1 for analog; Uebernehmen reverses this.
    Mode1Int = AD0bis3 ? 1 : 0;
    Mode2Int = AD4bis7 ? 1 : 0;
    s.AddComboProp(QStringLiteral("DI0 .. DI3"), &Mode1Int, modi, 285);
    s.AddComboProp(QStringLiteral("DI4 .. DI7"), &Mode2Int, modi, 285);
}

void TCompulab_USB::Uebernehmen()
{
    BasisAdresse = BasisInt;
    AD0bis3 = Mode1Int != 0;
    AD4bis7 = Mode2Int != 0;
}

void TCompulab_USB::DatenSchreiben(TWriter& w)
{
    // DatenLesen reads the two flags in this order. Swapping them on one side would exchange the
    // modes of the two input groups in saved records.
    w.WriteBoolean(AD0bis3);
    w.WriteBoolean(AD4bis7);
}

void TCompulab_USB::DatenLesen(TReader& r)
{
    AD0bis3 = r.ReadBoolean();
    AD4bis7 = r.ReadBoolean();
}

// The ini section takes name and board number alone; the two modes travel with the stream.
void TCompulab_USB::writeToIni(platform::IniFile& f, const QString& s) { ezIniSchreiben(*this, f, s); }
void TCompulab_USB::readFromIni(platform::IniFile& f, const QString& s) { ezIniLesen(*this, f, s); }
