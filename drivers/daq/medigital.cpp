/*
 * Moves bytes and words between pins and Meilhaus digital cards, with one port object per group of
 * lines. A card's constructor tries to load the library, builds the ports in a fixed order and
 * sets the board address; the run start sets the address again and checks the library. After that
 * each port works alone in MachEsJetzt and does nothing while the library is not loaded. Output
 * ports avoid needless writes in two ways: the relays compare with the word read back from the
 * card, the ME-9x ports with the word they last wrote.
 */
#include "drivers/daq/medigital.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/driverhelpers.h"
#include "platform/vendorlib.h"

namespace {

// The ports of each ME-9x card type, in port-list order: letter and direction.
struct TMe9xPortZeile {
    char16_t buchstabe;
    bool eingang;
};
struct TMe9xArt {
    const char* nummer; // "94"
    TMe9xPortZeile ports[3];
    int portAnzahl;
};
// The card type is the row index, so the rows must stay in the order ME94, ME95, ME96. The third
// place of the ME-95 row is zero filled, and portAnzahl keeps the constructor's loop away from it.
const TMe9xArt me9xArten[] = {
    {"94", {{u'A', true}, {u'B', true}, {u'C', true}}, 3},
    {"95", {{u'A', false}, {u'B', false}}, 2},
    {"96", {{u'A', false}, {u'B', true}, {u'C', true}}, 3},
};

const TMe9xArt& me9xArt(TME9xCardType t) { return me9xArten[size_t(t)]; }

} // namespace

// --- ME-630 -----------------------------------------------------------------------------------

TME630Port::TME630Port(TMeLauf& lauf, TArt art) : TMePort(lauf), Art(art)
{
    KanalArt = art == Relais ? TKanalArt::Relais : TKanalArt::Digital;
    // The relay branch gives each pin its output direction and returns before setIstEingang, which
    // is meant for the two input ports.
    if (art == Relais) {
        Name = SprachText("Relais", "Relays", "Relais");
        for (int i = 0; i < 16; ++i)
            neuerPin(QStringLiteral("Relais %1").arg(i), QStringLiteral("REL%1").arg(i), 0, 5.0L, false)->Direction =
                pdOutput;
        return;
    }
    const bool ttl = art == TTL;
    Name = ttl ? QStringLiteral("Port A (TTL)") : QStringLiteral("Port B (Opto)");
    for (int i = 0; i < 8; ++i)
        neuerPin((ttl ? QStringLiteral("TTL %1") : QStringLiteral("OPTO %1")).arg(i),
                 (ttl ? QStringLiteral("A%1") : QStringLiteral("B%1")).arg(i), 0, 5.0L, false);
    setIstEingang(true);
}

QString TME630Port::ClassName() const
{
    // Indexed by Art, so the names must follow the order Relais, TTL, Opto.
    static const QString namen[] = {QStringLiteral("TME630Relais"), QStringLiteral("TME630TTLIn"),
                                    QStringLiteral("TME630OptoIn")};
    return namen[Art];
}

void TME630Port::MachEsJetzt()
{
    if (!MeGeladen(meME630))
        return;
    if (Art == Relais) {
        // The card's own relay word is the reference: a relay set from elsewhere is set back.
        const uint16_t soll = getPortWord();
        // A write needs a successful read and a difference: a wanted 0x0003 against 0x0001 on the
        // card writes 0x0003, equal words write nothing. Because the card itself is the reference,
        // no last written value has to be kept or reset at the run start.
        uint16_t ist = 0;
        if (ok(MeEintrag<mekarte::BrettWortLesen>(meME630, me630DIGetRelayWord)(BasisAdresse, &ist),
               "_me630DIGetRelayWord") &&
            ist != soll)
            ok(MeEintrag<mekarte::BrettWortSchreiben>(meME630, me630DOSetRelayWord)(BasisAdresse, soll),
               "_me630DOSetRelayWord");
        mySleep(50);
        return;
    }
    // This choice picks both the entry and the name shown in an error, so the two must change
    // together.
    const bool ttl = Art == TTL;
    uint8_t b = 0;
    if (ok(MeEintrag<mekarte::BrettByteLesen>(meME630, ttl ? me630DIGetTTLByte : me630DIGetOptoByte)(BasisAdresse, &b),
           ttl ? "_me630DIGetTTLByte" : "_me630DIGetOptoByte"))
        SetPortWord(b);
    mySleep(1);
}

TME630::TME630()
{
    Veraltet = true;
    LoadMeLibrary(meME630);
    Name = QStringLiteral("Meilhaus ME-630");
    // The order must match RelaisPort, TTLPort and OptoPort, which number these ports.
    neuerPort(std::make_unique<TME630Port>(Lauf, TME630Port::Relais));
    neuerPort(std::make_unique<TME630Port>(Lauf, TME630Port::TTL));
    neuerPort(std::make_unique<TME630Port>(Lauf, TME630Port::Opto));
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

bool TME630::CheckDLL() { return BibliothekPruefen(MeBibliothek(meME630), QStringLiteral("ME630")); }

int TME630::DoKonfigDlg()
{
    CheckDLL(); // the dialog follows: its row "Bibliothek" sets where the library is
    return TMeTreiber::DoKonfigDlg();
}

void TME630::getKonfigData()
{
    TMeTreiber::getKonfigData();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get())) {
        dlg->PropScrollBox().AddSpinProp(QStringLiteral("Board number"), &BasisInt, 0, mekarte::KartenAnzahl - 1, 50);
        BibliothekZeigen(dlg->PropScrollBox(), MeBibliothek(meME630));
    }
}

void TME630::SimStart()
{
    Lauf.start();
    TMeTreiber::SimStart();
    SetBasisAdresse();
    // The result can be ignored because each port's step tests for the library itself; without it
    // the run goes on with idle ports.
    CheckDLL();
}

// --- ME-94, ME-95, ME-96 ----------------------------------------------------------------------

TME9xDIOPort::TME9xDIOPort(TMeLauf& lauf, TME9xCardType typ, QChar buchstabe, bool eingang)
    : TMePort(lauf), CardType(typ), Buchstabe(buchstabe)
{
    Name = QStringLiteral("Port ") + buchstabe;
    KanalArt = TKanalArt::Digital;
    const QString vorne = Name + QStringLiteral(", Bit ");
    if (buchstabe == u'C') {
        for (int bit : {2, 4})
            neuerPin(vorne + QString::number(bit), QStringLiteral("C%1").arg(bit), 0, 5.0L, false);
    } else {
        for (int i = 0; i < 8; ++i)
            neuerPin(vorne + QString::number(i), buchstabe + QString::number(i), 0, 5.0L, false);
    }
    setIstEingang(eingang);
}

QString TME9xDIOPort::ClassName() const
{
    // The direction is part of the name: port A is TME9xAINPort as an input and TME9xAOutPort as
    // an output.
    return QStringLiteral("TME9x") + Buchstabe + (istEingang() ? QStringLiteral("INPort") : QStringLiteral("OutPort"));
}

void TME9xDIOPort::SimStart()
{
    TMePort::SimStart();
    // A port word is never negative, so the first step writes even when all pins are low.
    PortStatusAlt = -1;
}

void TME9xDIOPort::MachEsJetzt()
{
    if (!MeGeladen(meME9x))
        return;
    // The library counts the ports from 0: A is 0, B is 1, C is 2.
    const int32_t nummer = Buchstabe.unicode() - u'A';
    if (istEingang()) {
        // Two entries are enough for reading, as the card table gives the ME-95 no input port.
        const bool me94 = CardType == ME94;
        uint8_t b = 0;
        if (ok(MeEintrag<mekarte::PortByteLesen>(meME9x, me94 ? me94DIGetByte : me96DIGetByte)(BasisAdresse, nummer,
                                                                                               &b),
               me94 ? "me94DIGetByte" : "me96DIGetByte")) {
            // Bit 2 has the mask 0x04 and bit 4 the mask 0x10, so 0x14 sets both pins; the other
            // bits are dropped.
            if (Buchstabe == u'C') {
                PinListe[0]->setBoolStatus(b & 0x04);
                PinListe[1]->setBoolStatus(b & 0x10);
            } else {
                SetPortWord(b);
            }
        }
    } else {
        const int32_t wort = getPortWord();
        // The ME-94 has no output port in the table, which leaves two entries for writing.
        const bool me95 = CardType == ME95;
        // After a refused write PortStatusAlt keeps its old value, so the same word is sent again
        // in the next step.
        if (wort != PortStatusAlt &&
            ok(MeEintrag<mekarte::PortByteSchreiben>(meME9x, me95 ? me95DOSetByte : me96DOSetByte)(BasisAdresse, nummer,
                                                                                               uint8_t(wort)),
               me95 ? "me95DOSetByte" : "me96DOSetByte"))
            PortStatusAlt = wort;
    }
    mySleep(2);
}

TME9x::TME9x(TME9xCardType typ) : CardType(typ)
{
    Veraltet = true;
    LoadMeLibrary(meME9x);
    Name = QStringLiteral("Meilhaus ME-") + QLatin1String(me9xArt(typ).nummer);
    const TMe9xArt& art = me9xArt(typ);
    // Letter and direction come from the table row, so a port's place in the list is its place in
    // the row.
    for (int i = 0; i < art.portAnzahl; ++i)
        neuerPort(std::make_unique<TME9xDIOPort>(Lauf, typ, QChar(art.ports[i].buchstabe), art.ports[i].eingang));
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

QString TME9x::Praefix() { return QStringLiteral("ME") + QLatin1String(me9xArt(CardType).nummer) + u'-'; }
QString TME9x::BiboName() { return QStringLiteral("Meilhaus\rME-") + QLatin1String(me9xArt(CardType).nummer); }
QString TME9x::Beschriftung() { return QStringLiteral("ME-") + QLatin1String(me9xArt(CardType).nummer); }

bool TME9x::CheckDLL() { return BibliothekPruefen(MeBibliothek(meME9x), Name); }

int TME9x::DoKonfigDlg()
{
    CheckDLL();
    return TMeTreiber::DoKonfigDlg();
}

void TME9x::getKonfigData()
{
    TMeTreiber::getKonfigData();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get())) {
        dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Karte")), &BasisInt, MeKartenTexte(), 130);
        BibliothekZeigen(dlg->PropScrollBox(), MeBibliothek(meME9x));
    }
}

void TME9x::SimStart()
{
    Lauf.start();
    TMeTreiber::SimStart();
    SetBasisAdresse();
    // The ME-95, which has no input ports, is done here; the other two cards get their interrupts
    // disabled through their own entry.
    if (!CheckDLL() || CardType == ME95)
        return;
    const bool me94 = CardType == ME94;
    Lauf.ok(MeEintrag<mekarte::Brett>(meME9x, me94 ? me94DisableInt : me96DisableInt)(BasisAdresse),
            me94 ? "me94DisableInt" : "me96DisableInt");
}
