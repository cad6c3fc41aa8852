/*
 * Drives one counter chip channel through two ports that share the driver's settings: the load
 * register writes a start value on a falling edge of its load pin, and the count register polls
 * the counter and puts the result on its pin. Both ports keep a reference to the driver and look
 * up board type and counter number in it at each step, so changed settings need no copying. The
 * dialog edits separate integers that setKonfigData checks before they become settings. At the run
 * start the board address is set before the library is checked and the clock source is sent.
 */
#include "drivers/daq/me8254.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/driverhelpers.h"

#include <cmath>

TME8254LadeRegister::TME8254LadeRegister(TMeLauf& lauf, const TME8254& treiber) : TME8254Port(lauf, treiber)
{
    Name = SprachText("Laderegister", "Load register", "Load register");
    KanalArt = TKanalArt::Kein; // the counter's start value and its load
    neuerPin(SprachText("Startwert", "Initial value", "Initial value"), QStringLiteral("I"), 0, 0, false)->Direction =
        pdOutput;
    neuerPin(SprachText("Laden", "Load", "Load"), QStringLiteral("|LD"), 0, 5.0L, false)->Direction = pdOutput;
}

uint16_t TME8254LadeRegister::Startwert(long double v)
{
    // Written as a negation because a comparison with NaN is false: a test for v <= 0 would let
    // NaN through to the cast, whose result would be undefined.
    if (!(v > 0))
        return 0; // also a value that is not a number
    if (v >= 65535.0L)
        return 65535;
    // The value is below 65535 here, so even 65534.7 rounds to 65535 and fits in 16 bits. 2.5
    // becomes 2 and 3.5 becomes 4.
    return uint16_t(std::nearbyint(v)); // the default rounding: halves to the even neighbour
}

void TME8254LadeRegister::MachEsJetzt()
{
    const TMEBoardType typ = Treiber.BoardType;
    if (!MeZaehlerGeladen(typ) || PinListe.size() < 2)
        return;
    const bool ld = PinListe[1]->getBoolStatus();
    // AltLoad starts as false, so a pin that is low from the beginning loads nothing until it has
    // been high once.
    if (ld == AltLoad)
        return;
    // The load input is active low: a falling edge loads.
    if (!ld && !ok(MeZaehlerEintrag<mekarte::CntWrite>(typ, meCntWrite)(BasisAdresse, Treiber.CounterNo,
                                                                  Treiber.CounterModeValue(),
                                                                  Startwert(PinListe[0]->GetStatus())),
                   "CntWrite"))
        return; // tried again in the next step
    // A rising edge writes nothing and is just remembered here, which arms the next falling edge.
    AltLoad = ld;
}

TME8254CounterRegister::TME8254CounterRegister(TMeLauf& lauf, const TME8254& treiber) : TME8254Port(lauf, treiber)
{
    Name = SprachText("Zähler", "Counter", "Compteur");
    KanalArt = TKanalArt::Zaehler;
    neuerPin(SprachText("Zählerstand", "Count", "Count"), QStringLiteral("Z"), 0, 0, false);
    setIstEingang(true);
}

void TME8254CounterRegister::MachEsJetzt()
{
    const TMEBoardType typ = Treiber.BoardType;
    if (!MeZaehlerGeladen(typ) || PinListe.empty())
        return;
    uint32_t zaehler = 0;
    // When the read fails, the pin keeps its last count.
    if (ok(MeZaehlerEintrag<mekarte::CntRead>(typ, meCntRead)(BasisAdresse, Treiber.CounterNo, &zaehler), "CntRead"))
        PinListe[0]->SetStatus(zaehler);
    mySleep(10);
}

TME8254::TME8254()
{
    Veraltet = true;
    Name = SprachText("Meilhaus 8254-Zähler", "Meilhaus 8254 counter", "Meilhaus 8254 counter");
    // The ports receive the driver while it is still under construction; their constructors store
    // the reference without reading through it.
    neuerPort(std::make_unique<TME8254LadeRegister>(Lauf, *this));
    neuerPort(std::make_unique<TME8254CounterRegister>(Lauf, *this));
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

QString TME8254::BiboName()
{
    return SprachText("Meilhaus\r8254-Zähler", "Meilhaus\r8254 counter", "Meilhaus\rCompteur 8254");
}

int32_t TME8254::CounterModeValue() const
{
    // Mode 3 is sent as CounterModeBasis + 3 on the ME-4600 and as plain 3 on the other two
    // boards.
    return BoardType == ME4600 ? mekarte::CounterModeBasis + CounterMode : int32_t(CounterMode);
}

bool TME8254::CheckDLL() { return BibliothekPruefen(MeZaehlerBibliothek(BoardType), Name); }

void TME8254::getKonfigData()
{
    TMeTreiber::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    // The rows edit these copies; setKonfigData carries them over.
    BoardInt = BoardType;
    CounterInt = CounterNo;
    ModeInt = CounterMode;
    SourceInt = CounterSource;
    // The row index becomes the enum value in setKonfigData, so this list must keep the order of
    // the board types.
    s.AddComboProp(Translate(QStringLiteral("Typ")),
                   &BoardInt, {QStringLiteral("ME-1400"), QStringLiteral("ME-4600"), QStringLiteral("ME-8100")}, 135);
    s.AddComboProp(Translate(QStringLiteral("Karte")), &BasisInt, MeKartenTexte(), 135);
    QStringList zaehler, modi;
    const QString z = Translate(QStringLiteral("Zähler"));
    for (int i = 0; i < ZaehlerAnzahl; ++i)
        zaehler << z + u' ' + QString::number(i);
    const QString m = Translate(QStringLiteral("Modus"));
    for (int i = 0; i < 6; ++i)
        modi << m + u' ' + QString::number(i);
    s.AddComboProp(z, &CounterInt, zaehler, 135);
    s.AddComboProp(m, &ModeInt, modi, 135);
    s.AddComboProp(
        QStringLiteral("Source"), &SourceInt,
        {QStringLiteral("SUB D"), QStringLiteral("1 MHZ"), QStringLiteral("10 MHZ"), QStringLiteral("PREVIOUS")}, 135);
    BibliothekZeigen(s, MeZaehlerBibliothek(BoardType));
}

void TME8254::setKonfigData()
{
    // Each choice is checked by itself: an index out of range, such as -1 for no selection, leaves
    // that one setting as it was.
    if (BoardInt >= ME1400 && BoardInt <= ME8100)
        BoardType = TMEBoardType(BoardInt);
    if (CounterInt >= 0 && CounterInt < ZaehlerAnzahl)
        CounterNo = CounterInt;
    if (ModeInt >= cmNulldurchgang && ModeInt <= cmHardware)
        CounterMode = TCounterMode(ModeInt);
    if (SourceInt >= csSUBD && SourceInt <= csPREVIOUS)
        CounterSource = TCounterSource(SourceInt);
    TMeTreiber::setKonfigData();
    getPinListe();
}

void TME8254::SimStart()
{
    Lauf.start();
    TMeTreiber::SimStart();
    SetBasisAdresse();
    // The order of the test matters: the entry is fetched once the library is known to be there.
    if (CheckDLL() && BoardType == ME1400)
        Lauf.ok(MeZaehlerEintrag<mekarte::CntInitSrc>(ME1400, meCntInitSrc)(BasisAdresse, CounterNo, CounterSource),
                "me1400CntInitSrc");
}

void TME8254::writeToStream(TWriter& w)
{
    // readFromStream expects exactly this order: base part, type, number, mode, source.
    TMeTreiber::writeToStream(w);
    w.WriteInteger(int32_t(BoardType));
    w.WriteInteger(CounterNo);
    w.WriteInteger(int32_t(CounterMode));
    w.WriteInteger(int32_t(CounterSource));
}

void TME8254::readFromStream(TReader& r)
{
    TMeTreiber::readFromStream(r);
    // All four numbers are read before the first one is assigned, so a bad record changes none of
    // these settings. Counter number 30 is refused, for example, as the counters run from 0 to 29.
    const int32_t typ = r.ReadInteger();
    const int32_t nummer = r.ReadInteger();
    const int32_t modus = r.ReadInteger();
    const int32_t quelle = r.ReadInteger();
    if (typ < ME1400 || typ > ME8100 || nummer < 0 || nummer >= ZaehlerAnzahl || modus < cmNulldurchgang ||
        modus > cmHardware || quelle < csSUBD || quelle > csPREVIOUS)
        throw EReadError(QStringLiteral("TME8254: %1 (Typ %2, Zähler %3, Modus %4, Quelle %5)")
                             .arg(QString::fromUtf8(SInvalidPropertyValue))
                             .arg(typ)
                             .arg(nummer)
                             .arg(modus)
                             .arg(quelle));
    BoardType = TMEBoardType(typ);
    CounterNo = nummer;
    CounterMode = TCounterMode(modus);
    CounterSource = TCounterSource(quelle);
}
