// Writes the projects of the USB rig (run.sh), as the editor would save them:
//
//   tessel_rig_usb_projekt <file.prj> <driver class> <device> [<serial number>]
//       one driver of that class set to that device (its "Gerät" row; a DELIB module's type),
//       every one of its outputs driven by a clock of 100 ms per level, so each run has output
//       changes to send
//   tessel_rig_usb_projekt <file.prj> oak
//       an Oak digital I/O module whose outputs A4, A6, C0, C2, C5, C7 are tied high and the
//       others to ground; prints the expected output bytes of ports A, B and C
//   tessel_rig_usb_projekt <file.prj> oakrelais
//       an Oak relay board whose relays 0 and 2 are tied high (on), 1 and 3 to ground; prints
//       the expected output report
//   tessel_rig_usb_projekt <file.prj> mehrere <class>:<device>[:<serial number>] ...
//       every one of these drivers, each with all its outputs driven by a clock of 100 ms per
//       level
//   tessel_rig_usb_projekt <file.prj> rad
//       ten K8055 drivers, and on the panel (its settings kept at every stop) a fader, a knob, a
//       lying slider, a hex selector and a joystick; prints "ziel <name> <x> <y> <section>" for
//       the part the wheel is turned on (the fader's and the slider's knob, the knob's dot, the
//       selector's "+" arrow) and "anker <x> <y>" for the joystick's red knob, in the panel
//       surface's coordinates; writes the settings file the run starts from
//   tessel_rig_usb_projekt <file.prj> fest <driver class> <device>
//       one driver whose outputs the circuit holds steady: the first, third, ... tied high, the
//       others to ground; prints each output's level
//   (a serial driver's device is its COM number)
//   tessel_rig_usb_projekt <file.prj> zaehler
//       a K8055 (board 0) whose eight digital outputs show an 8-bit counter of a clock of 100 ms
//       per level: each written byte is the number of the clock's periods the passes saw
//   tessel_rig_usb_projekt <file.prj> delib
//       a DELIB module (RO-USB #0) with a Digital In and a Digital Out component (both DapiDIGet8 /
//       DapiDOSet8, channel 0): the output DO1 follows a clock of 100 ms per level, DO2 .. DO8 show
//       the inputs IN2 .. IN8, so each written byte carries the read one in its upper seven bits
//   tessel_rig_usb_projekt <file.prj> me4600kanal
//       an ME-4600 (card #1) with four analog inputs, each shown on the analog output of its
//       number (AD0 -> DA0 ... AD3 -> DA3): the volts each written output is converted from are
//       the volts the circuit got from its input
//
// Prints the driver's library-facing pin names, so the rig's output says what was driven.

#include "app/klassenanmeldung.h"
#include "components/logic/masse.h"
#include "components/logic/takt.h"
#include "components/logic/zaehler.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "drivers/daq/delib.h"
#include "drivers/serial/serialinterface.h"
#include "drivers/usb/elvusb.h"
#include "hardware/hidinterface.h"
#include "hardware/iointerface.h"
#include "hardware/treiberklassen.h"
#include "panel/bedienbauteil.h"
#include "panel/design.h"
#include "panel/elements/hexinput.h"
#include "panel/elements/joystick.h"
#include "panel/elements/poti.h"
#include "panel/elements/slider.h"
#include "panel/frontplatte.h"
#include "panel/frontplattenprojekt.h"
#include "panel/stellerbauteile.h"
#include "tests/support/platinebau.h"

#include <QApplication>
#include <QToolButton>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

TBTHardware* treiberSetzen(TPlatine& P, const QString& klasse, int geraet, const QString& seriennummer,
                           QPoint ort = QPoint(4000, 800))
{
    std::unique_ptr<TIOInterface> t(TreiberKlassen().Create(klasse));
    if (!t)
        return nullptr;
    t->BasisAdresse = geraet;
    t->SetBasisAdresse();
    if (auto* elv = dynamic_cast<TUIO88*>(t.get()); elv && !seriennummer.isEmpty())
        elv->Prefered_SerialNo = seriennummer;
    // A DELIB module is chosen by its type and number: the device is the type, number 0.
    if (auto* delib = dynamic_cast<TDEDITECInterface*>(t.get())) {
        delib->CardID = geraet;
        delib->DevNo = 0;
    }
    // A HID device is chosen by its rank among the present devices of its ids.
    if (auto* hid = dynamic_cast<THIDInterface*>(t.get()))
        hid->WantedDevice.DeviceIndex = uint16_t(geraet);
    // A serial device (a board or a meter on a COM port) is chosen by its COM number.
    if (auto* seriell = dynamic_cast<TSerialInterface*>(t.get()))
        seriell->setComIndex(geraet);
    auto* hw = new TBTHardware;
    hw->SetzeTreiber(std::move(t));
    return TestSetzen(P, hw, ort);
}

// The wires run left of the driver, one column each, so no two share an end.
int spalte(size_t i) { return 3800 - int(i) * 60; }

// Several drivers in a grid (the board reaches 20000 units), each with all its outputs on a
// clock of its own just left of it, the wires' columns between the two. The clocks count the
// same ticks, so they go in step.
int mehrere(TPlatine& P, const QStringList& treiber)
{
    for (int k = 0; k < treiber.size(); ++k) {
        const QStringList t = treiber[k].split(u':');
        const QPoint ort(2500 + (k % 4) * 4500, 800 + (k / 4) * 2800);
        TBTHardware* hw = treiberSetzen(P, t[0], t.value(1).toInt(), t.value(2), ort);
        if (!hw) {
            std::fprintf(stderr, "no driver class %s\n", qPrintable(t[0]));
            return 1;
        }
        auto* takt = TestSetzen(P, new TBTTaktgeber, ort - QPoint(2200, 0));
        takt->TaktFaktor = 1;
        for (size_t i = 0; i < hw->E_Pin.size(); ++i)
            TestDraht(P, takt->A_Pin[0]->Pos, hw->E_Pin[i]->Pos, ort.x() - 200 - int(i) * 20);
        std::printf("%s: %zu outputs driven\n", qPrintable(t[0]), hw->E_Pin.size());
    }
    return 0;
}

// A point of an element's part on the panel surface, and the element's settings section.
void zielZeigen(const char* name, const TFP_Element* e, const QWidget* teil, QPoint p, const QWidget* flaeche)
{
    const QPoint q = teil->mapTo(flaeche, p);
    std::printf("ziel %s %d %d %s\n", name, q.x(), q.y(), qPrintable(e->Bezeichner));
}

// The operator component's element on the surface, at Ort.
template <class E, class B>
E* bedienElement(TPlatine& P, TDesign& d, QPoint bauteilOrt, QRect ort)
{
    auto* b = TestSetzen(P, new B, bauteilOrt);
    auto* e = static_cast<E*>(FrontElementEinrichten(*b, d));
    e->SetBounds(ort.x(), ort.y(), ort.width(), ort.height());
    return e;
}

// Ten waiting boards and the operator's elements, each 20 steps from its end, so 60 wheel
// notches up move each by 60 without reaching the other end.
void rad(TProjekt& Pr, TFrontplatte& F)
{
    TPlatine& P = Pr.Haupt();
    for (int k = 0; k < 10; ++k)
        treiberSetzen(P, QStringLiteral("TK8055"), 0, QString(), QPoint(4000, 800 + 1500 * k));
    F.WillsteAutoSave = true;
    // The project's own surface, which its file holds.
    TDesign& d = *static_cast<TFrontplattenProjekt&>(Pr.Frontplatte()).Hauptflaeche();
    const auto schieber = [&](QPoint bauteilOrt, QRect ort, bool senkrecht) {
        auto* s = bedienElement<TSlider, TBTSlider>(P, d, bauteilOrt, ort);
        s->SetSenkrecht(senkrecht);
        s->SetBounds(ort.x(), ort.y(), ort.width(), ort.height());
        s->BerechneBahn();
        s->SetMaxWert(100);
        s->Default = 20;
        s->SetDefault();
        return s;
    };
    TSlider* fader = schieber({400, 400}, {40, 40, 32, 160}, true);
    auto* knopf = bedienElement<TPoti, TBTPoti>(P, d, {400, 1400}, {120, 40, 80, 80});
    knopf->setLendwert(0);
    knopf->setRendwert(200);
    knopf->Default = 20;
    knopf->SetDefault();
    TSlider* schiene = schieber({400, 2400}, {40, 240, 300, 32}, false);
    auto* hex = bedienElement<THexInput, TBTHexInput>(P, d, {400, 3400}, {240, 40, 27, 41});
    auto* stick = bedienElement<TFPJoystick, TBTJoyst>(P, d, {400, 4400}, {400, 40, 96, 96});
    stick->SetDefault();
    // Shown, so the parts take the places their elements' sizes give them.
    F.show();
    QCoreApplication::processEvents();
    zielZeigen("fader-knopf", fader, fader->Knopf, fader->Knopf->rect().center(), &d);
    zielZeigen("knopf-punkt", knopf, knopf, knopf->PunktPos(), &d);
    zielZeigen("schieber-knopf", schiene, schiene->Knopf, schiene->Knopf->rect().center(), &d);
    zielZeigen("hex-plus", hex, hex->BPlus, hex->BPlus->rect().center(), &d);
    const QPoint a = stick->Knopf->mapTo(&d, stick->Knopf->rect().center());
    std::printf("anker %d %d\n", a.x(), a.y());
}

// The K8055's digital outputs DO1..DO8 show the counter's Q0..Q7.
int zaehler(TPlatine& P)
{
    TBTHardware* hw = treiberSetzen(P, QStringLiteral("TK8055"), 0, QString());
    auto* takt = TestSetzen(P, new TBTTaktgeber, QPoint(400, 800));
    takt->TaktFaktor = 1;
    auto* z = TestSetzen(P, new TBTZaehler(std::string_view("TBTCNT8")), QPoint(1600, 800));
    TestDraht(P, takt->A_Pin[0]->Pos, z->E_Pin[TBTZaehler::E_CK]->Pos, 1200);
    size_t draht = 0;
    for (size_t i = 0; i < hw->E_Pin.size(); ++i) {
        const QString name = hw->E_Pin[i]->Text.str();
        if (!name.startsWith(QLatin1String("DO")))
            continue;
        const int bit = name.mid(2).toInt() - 1; // Q(bit) is A_Pin[8 - bit]
        TestDraht(P, z->A_Pin[size_t(8 - bit)]->Pos, hw->E_Pin[i]->Pos, spalte(draht++));
        std::printf("%s shows Q%d\n", qPrintable(name), bit);
    }
    return 0;
}

TBauteilPin* pinNamens(std::vector<TBauteilPin*>& pins, const QString& name)
{
    for (TBauteilPin* p : pins)
        if (p->Text.str() == name)
            return p;
    return nullptr;
}

// Two components of one DELIB module side by side: IN2..IN8 of the Digital In drive DO2..DO8 of the
// Digital Out, a clock DO1. The clock stands above both, so its wire crosses neither.
int delib(TPlatine& P)
{
    TBTHardware* di = treiberSetzen(P, QStringLiteral("TDEDITEC_ReadDI"), 7, QString(), QPoint(1600, 1600));
    TBTHardware* dout = treiberSetzen(P, QStringLiteral("TDEDITEC_WriteDO"), 7, QString(), QPoint(4400, 1600));
    if (!di || !dout)
        return 1;
    auto* takt = TestSetzen(P, new TBTTaktgeber, QPoint(400, 200));
    takt->TaktFaktor = 1;
    int diRechts = INT_MIN;
    for (TBauteilPin* p : di->A_Pin)
        diRechts = std::max(diRechts, p->Pos.x());
    int spalte = 0;
    for (int bit = 1; bit <= 8; ++bit) {
        TBauteilPin* ziel = pinNamens(dout->E_Pin, QStringLiteral("DO%1").arg(bit));
        TBauteilPin* quelle = bit == 1 ? takt->A_Pin[0] : pinNamens(di->A_Pin, QStringLiteral("IN%1").arg(bit));
        if (!ziel || !quelle) {
            std::fprintf(stderr, "no pin DO%d or IN%d\n", bit, bit);
            return 1;
        }
        if (quelle->Pos.y() == ziel->Pos.y()) { // one straight piece: the input and the output share a row
            TestDrahtUeber(P, {quelle->Pos, ziel->Pos});
        } else {
            TestDraht(P, quelle->Pos, ziel->Pos, diRechts + 200 + 20 * spalte++);
        }
        std::printf("%s <- %s (%d,%d -> %d,%d)\n", qPrintable(ziel->Text.str()), bit == 1 ? "clock" : qPrintable(quelle->Text.str()),
                    quelle->Pos.x(), quelle->Pos.y(), ziel->Pos.x(), ziel->Pos.y());
    }
    return 0;
}

// An ME-4600 whose inputs AD0..AD3 drive its outputs DA0..DA3, each wire around the component's
// top, the later channels' outside the earlier ones'.
int me4600kanal(TPlatine& P)
{
    TBTHardware* hw = treiberSetzen(P, QStringLiteral("TME4600"), 0, QString(), QPoint(3000, 3000));
    if (!hw)
        return 1;
    int links = INT_MAX, rechts = INT_MIN, oben = INT_MAX;
    for (auto* pins : {&hw->A_Pin, &hw->E_Pin})
        for (TBauteilPin* p : *pins) {
            links = std::min(links, p->Pos.x());
            rechts = std::max(rechts, p->Pos.x());
            oben = std::min(oben, p->Pos.y());
        }
    for (int k = 0; k < 4; ++k) {
        TBauteilPin* ad = pinNamens(hw->A_Pin, QStringLiteral("AD%1").arg(k));
        TBauteilPin* da = pinNamens(hw->E_Pin, QStringLiteral("DA%1").arg(k));
        if (!ad || !da) {
            std::fprintf(stderr, "no pin AD%d or DA%d\n", k, k);
            return 1;
        }
        // Right of the component, over its top, down on its left to the input's row.
        const int xr = rechts + 200 + 20 * k, y = oben - 200 - 20 * k, xl = links - 200 - 20 * k;
        TestDrahtUeber(P, {ad->Pos, QPoint(xr, ad->Pos.y()), QPoint(xr, y), QPoint(xl, y), QPoint(xl, da->Pos.y()), da->Pos});
        std::printf("DA%d <- AD%d (%d,%d -> %d,%d)\n", k, k, ad->Pos.x(), ad->Pos.y(), da->Pos.x(), da->Pos.y());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) {
        std::fprintf(stderr,
                     "usage: %s <file.prj> <driver class> <device> [<serial number>] | <file.prj> oak|oakrelais | <file.prj> "
                     "mehrere <class>:<device>[:<serial number>]... | <file.prj> zaehler | <file.prj> rad | <file.prj> "
                     "delib | <file.prj> me4600kanal\n",
                     argv[0]);
        return 2;
    }
    RegisterAlleKlassen();
    const bool oak = a[2] == QLatin1String("oak");
    const bool relais = a[2] == QLatin1String("oakrelais");
    const bool fest = a[2] == QLatin1String("fest");

    TFrontplatte fenster; // hidden: the panel's part of the file is written from it
    TProjekt p(std::make_unique<TFrontplattenProjekt>());
    TPlatine& P = p.Haupt();
    if (a[2] == QLatin1String("mehrere") || a[2] == QLatin1String("zaehler") || a[2] == QLatin1String("rad") ||
        a[2] == QLatin1String("delib") || a[2] == QLatin1String("me4600kanal")) {
        int r = 0;
        if (a[2] == QLatin1String("rad"))
            rad(p, fenster);
        else if (a[2] == QLatin1String("delib"))
            r = delib(P);
        else if (a[2] == QLatin1String("me4600kanal"))
            r = me4600kanal(P);
        else
            r = a[2] == QLatin1String("zaehler") ? zaehler(P) : mehrere(P, a.mid(3));
        if (r != 0)
            return r;
        QString fehler;
        if (!p.Speichern(a[1], &fehler)) {
            std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(a[1]), qPrintable(fehler));
            return 1;
        }
        if (a[2] == QLatin1String("rad") && !fenster.SaveDefaults(a[1]))
            return 1;
        return 0;
    }
    const QString klasse = oak ? QStringLiteral("TOak_DIO") : relais ? QStringLiteral("TOak_Relais") : fest ? a.value(3) : a[2];
    TBTHardware* hw = oak || relais ? treiberSetzen(P, klasse, 1, QString())
                      : fest        ? treiberSetzen(P, klasse, a.value(4).toInt(), QString())
                                    : treiberSetzen(P, klasse, a.value(3).toInt(), a.value(4));
    if (!hw) {
        std::fprintf(stderr, "no driver class %s\n", qPrintable(a[2]));
        return 1;
    }

    if (oak) {
        // Inputs of the component are the driver's outputs, in the ports' order (A4..A7, C0..C7).
        // An open input reads high: the low ones go to ground.
        auto* vcc = TestSetzen(P, new TBTVcc, QPoint(400, 800));
        auto* masse = TestSetzen(P, new TBTMasse, QPoint(400, 3000));
        uint8_t erwartet[3] = {};
        for (size_t i = 0; i < hw->E_Pin.size(); ++i) {
            const QString name = hw->E_Pin[i]->Text.str();
            const int port = name.isEmpty() ? -1 : name[0].unicode() - 'A';
            const int bit = name.mid(1).toInt();
            const bool hoch = (port == 0 && (bit == 4 || bit == 6)) || (port == 2 && (bit == 0 || bit == 2 || bit == 5 || bit == 7));
            std::printf("output %s %s\n", qPrintable(name), hoch ? "high" : "low");
            if (port < 0 || port > 2)
                continue;
            if (hoch)
                erwartet[port] |= uint8_t(1u << bit);
            TestDraht(P, (hoch ? vcc : static_cast<TGrundBT*>(masse))->A_Pin[0]->Pos, hw->E_Pin[i]->Pos, spalte(i));
        }
        std::printf("expected outputs A=%02x B=%02x C=%02x\n", erwartet[0], erwartet[1], erwartet[2]);
    } else if (fest) {
        auto* vcc = TestSetzen(P, new TBTVcc, QPoint(400, 800));
        auto* masse = TestSetzen(P, new TBTMasse, QPoint(400, 3000));
        for (size_t i = 0; i < hw->E_Pin.size(); ++i) {
            const bool hoch = i % 2 == 0;
            std::printf("output %s %s\n", qPrintable(hw->E_Pin[i]->Text.str()), hoch ? "high" : "low");
            TestDraht(P, (hoch ? vcc : static_cast<TGrundBT*>(masse))->A_Pin[0]->Pos, hw->E_Pin[i]->Pos, spalte(i));
        }
    } else if (relais) {
        // Steady levels: nothing changes during the run.
        auto* vcc = TestSetzen(P, new TBTVcc, QPoint(400, 800));
        auto* masse = TestSetzen(P, new TBTMasse, QPoint(400, 3000));
        QByteArray bericht(5, 0);
        for (size_t i = 0; i < hw->E_Pin.size(); ++i) {
            const bool an = i % 2 == 0;
            std::printf("relay %s %s\n", qPrintable(hw->E_Pin[i]->Text.str()), an ? "on" : "off");
            bericht[int(i) + 1] = an ? 1 : 0;
            TestDraht(P, (an ? vcc : static_cast<TGrundBT*>(masse))->A_Pin[0]->Pos, hw->E_Pin[i]->Pos, spalte(i));
        }
        std::printf("expected report %s\n", bericht.toHex().constData());
    } else {
        auto* takt = TestSetzen(P, new TBTTaktgeber, QPoint(400, 800));
        takt->TaktFaktor = 1;
        for (size_t i = 0; i < hw->E_Pin.size(); ++i) {
            std::printf("driven %s\n", qPrintable(hw->E_Pin[i]->Text.str()));
            TestDraht(P, takt->A_Pin[0]->Pos, hw->E_Pin[i]->Pos, spalte(i));
        }
    }
    QString fehler;
    if (!p.Speichern(a[1], &fehler)) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(a[1]), qPrintable(fehler));
        return 1;
    }
    return 0;
}
