/*
 * Provides the circuit components that are operated from the front panel: push buttons and
 * switches, an ASCII keyboard and a set list. Registration makes both the components and their
 * panel elements known by class name. Each component receives its element through
 * SetFrontplattenPointer, keeps a pointer of the concrete type, and polls it in Simuliere to set
 * its outputs. While no matching element is attached, the outputs fall back to zero, false, an
 * empty text or the index -1. Reset and SimulationStart prepare the remembered state that
 * Simuliere compares against, so they have to run before the first pass.
 */
#include "panel/schalterbauteile.h"

#include "base/translate.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/schalter.h"
#include "panel/elements/setliste.h"
#include "panel/elements/tastatur.h"

#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringList>

namespace {

using V = TSchalterVerhalten;

// The text triples are in the order German, English, French, as SprachText is given them. The flag
// after the help number marks a push button, and the last value selects pins, symbol and
// simulation.
const TSchalterBauteilArt schbtTaster{
    "TBTTaster", {"Taster\rlogisch", "Push button", "Boutton-poussoir"}, {"T", "PB", "BP"}, 18105, true, V::Logisch};
const TSchalterBauteilArt schbtAnalogTaster{"TBTAnalogTaster",
                                            {"Taster\r2 Eingänge", "Push button\r2 inputs", "Bouton-poussoir\r2 Entrées"},
                                            {"TB", "PBB", "BP"},
                                            18165,
                                            true,
                                            V::Wahl};
const TSchalterBauteilArt schbtAnalogTaster2{"TBTAnalogTaster2",
                                             {"Taster\r2 Ausgänge", "Push button\r2 outputs", "Bouton-poussoir\r2 Sorties"},
                                             {"TA", "PBA", "PBA"},
                                             18170,
                                             true,
                                             V::Verteilung};
// The switches repeat the three behaviours of the push buttons with the flag false; only that flag
// makes ElementEinrichten and the symbol treat them differently.
const TSchalterBauteilArt schbtSchalter{
    "TBTSchalter", {"Schalter\rlogisch", "Switch", "Interrupteur"}, {"S", "SW", "IN"}, 18100, false, V::Logisch};
const TSchalterBauteilArt schbtAnalogSchalter{"TBTAnalogSchalter",
                                              {"Schalter\r2 Eingänge", "Switch\r2 inputs", "Commutateur\r2 Entrées"},
                                              {"SB", "SWB", "CM"},
                                              18165,
                                              false,
                                              V::Wahl};
const TSchalterBauteilArt schbtAnalogSchalter2{"TBTAnalogSchalter2",
                                               {"Schalter\r2 Ausgänge", "Switch\r2 outputs", "Interrupteur\r2 Sorties"},
                                               {"SA", "SWA", "INA"},
                                               18170,
                                               false,
                                               V::Verteilung};

// Both the registration rows and the lookup by class name work from this table, so a new variant
// has to be entered here as well.
const TSchalterBauteilArt* const schbtArten[] = {&schbtTaster,         &schbtAnalogTaster, &schbtAnalogTaster2,
                                                 &schbtSchalter,       &schbtAnalogSchalter, &schbtAnalogSchalter2};

const QRgb schbtGrau = qRgb(0x80, 0x80, 0x80);

// Taking the array by reference with its length fixed at three makes a table with a missing
// language fail to compile.
QString schbtSprache(const char* const (&t)[3]) { return SprachText(t[0], t[1], t[2]); }

// The symbols: contacts as small circles on the pin lines, a lever, a plunger for push buttons.
void schbtSymbol(QPainter& p, const TIOBauteil& B, const TSchalterBauteilArt& Art, bool An)
{
    const int cx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int cy = (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SymbolFarbe(B), 2));
    p.setBrush(Qt::NoBrush);
    constexpr int r = 4;
    QPoint hebelMitte;
    // With the centre at (100, 50) the contacts lie at (78, 60) and (122, 60). The lever starts at
    // (82, 60) and ends at (118, 60) when closed or at (118, 42) when open.
    if (Art.Verhalten == V::Logisch) {
        const QPoint links(cx - 22, cy + 10), rechts(cx + 22, cy + 10);
        p.drawEllipse(links, r, r);
        p.drawEllipse(rechts, r, r);
        const QPoint ende = An ? rechts + QPoint(-r, 0) : rechts + QPoint(-r, -18);
        p.drawLine(links + QPoint(r, 0), ende);
        hebelMitte = (links + ende) / 2;
    } else {
        // Changeover: the common contact on the left, the lower contact is the "on" side
        // unless the pins are swapped.
        const QPoint gemein(cx - 22, cy), oben(cx + 22, cy - 14), unten(cx + 22, cy + 14);
        p.drawEllipse(gemein, r, r);
        p.drawEllipse(oben, r, r);
        p.drawEllipse(unten, r, r);
        // Swapped pins invert the side: off and not swapped gives the upper contact, on and not
        // swapped the lower one, and off with swapped pins the lower one again.
        const bool nachUnten = An != B.PinTausch();
        const QPoint ende = (nachUnten ? unten : oben) + QPoint(-r, 0);
        p.drawLine(gemein + QPoint(r, 0), ende);
        hebelMitte = (gemein + ende) / 2;
    }
    // The cap of the plunger stays 8 below the top edge of the housing; only the lower end of its
    // stem follows the middle of the lever.
    if (Art.Taster) {
        p.setPen(QPen(SymbolFarbe(B), 1));
        const int oben = B.Gehaeuse.Top + 8;
        p.drawLine(hebelMitte, QPoint(hebelMitte.x(), oben));
        p.setPen(QPen(SymbolFarbe(B), 2));
        p.drawLine(QPoint(hebelMitte.x() - 8, oben), QPoint(hebelMitte.x() + 8, oben));
    }
    p.restore();
}

void schbtWort(QPainter& p, const TIOBauteil& B, const QRect& Feld, const QString& Wort)
{
    p.save();
    QFont f(QStringLiteral("Arial"));
    // A size in pixels keeps the word in proportion to the fields, which are also given in drawing
    // units, whatever the resolution of the device.
    f.setPixelSize(32);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawText(Feld, Qt::AlignCenter, Wort);
    p.restore();
    (void)B;
}

std::vector<TBauteilZeile> schbtZeilen()
{
    std::vector<TBauteilZeile> z = VariantenZeilen<TBTSchalterBauteil, schbtArten>("bedien_d.bib");
    z.push_back({"TBTTastatur", &NeuesBauteil<TBTTastatur>, "bedien_d.bib"});
    z.push_back({"TBTSetliste", &NeuesBauteil<TBTSetliste>, "bedien_d.bib"});
    return z;
}

// These names are the same strings the constructors put into FrontplattenTyp; renaming one means
// changing both places.
const TElementZeile schbtElemente[] = {
    {"TSchalter", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TSchalter>},
    {"TTastatur", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TTastatur>},
    {"TSetliste", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TSetliste>},
};

} // namespace

const TSchalterBauteilArt& SchalterBauteilArt(std::string_view Klasse) { return VarianteVon(schbtArten, Klasse); }

void RegisterSchalterBauteile()
{
    // The rows are built on the first call and stay alive until the program ends.
    static const std::vector<TBauteilZeile> zeilen = schbtZeilen();
    RegisterBauteile(zeilen);
    ElementKlassen().Register(schbtElemente);
}

// --- the six switch and push-button components ---

TBTSchalterBauteil::TBTSchalterBauteil(const TSchalterBauteilArt& Art) : fArt(Art)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    // Logisch has no input and one output, Wahl two inputs and one output, Verteilung one input
    // and two outputs. ReadFromStream repeats these numbers, so both must change together.
    SetEingangsAnz(Art.Verhalten == V::Logisch ? 0 : Art.Verhalten == V::Wahl ? 2 : 1);
    SetAusgangsAnz(Art.Verhalten == V::Verteilung ? 2 : 1);
    FrontplattenTyp = QStringLiteral("TSchalter");
    Praefix = schbtSprache(Art.Praefix);
    HelpContext = Art.HelpContext;
}

QString TBTSchalterBauteil::BiboName() const { return schbtSprache(fArt.Bibo); }

QStringList TBTSchalterBauteil::AltePraefixe() const
{
    // Praefix holds just the current language; this list covers all three, for example "S", "SW"
    // and "IN" for the logic switch.
    return PraefixeAllerSprachen(fArt.Praefix[0], fArt.Praefix[1], fArt.Praefix[2]);
}

void TBTSchalterBauteil::ErsetzeEingangsnamen()
{
    // Two inputs exist only for Wahl, where the names match the index Simuliere reads: E0 when
    // off, E1 when on.
    if (E_Pin.size() == 2) {
        E_Pin[0]->Text = QStringLiteral("E0");
        E_Pin[1]->Text = QStringLiteral("E1");
    } else {
        for (TBauteilPin* p : E_Pin)
            p->Text = QString();
    }
}

void TBTSchalterBauteil::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() == 2) {
        // Outputs are kept bottom first.
        A_Pin[1]->Text = QStringLiteral("A0");
        A_Pin[0]->Text = QStringLiteral("A1");
    } else {
        for (TBauteilPin* p : A_Pin)
            p->Text = QString();
    }
}

void TBTSchalterBauteil::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // The check has to follow the base class, which reads the record first. Simuliere addresses
    // the pins by fixed index and relies on these counts.
    PinAnzahlPruefen(*this, fArt.Verhalten == V::Logisch ? 0 : fArt.Verhalten == V::Wahl ? 2 : 1,
                     fArt.Verhalten == V::Verteilung ? 2 : 1);
}

void TBTSchalterBauteil::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // An element of another type gives null here, which the methods using the pointer test for.
    fSchalter = dynamic_cast<TSchalter*>(P);
}

void TBTSchalterBauteil::ElementEinrichten(TFP_Element& E)
{
    if (fArt.Taster)
        if (auto* s = qobject_cast<TSchalter*>(&E))
            s->SetTaster(true);
}

TSchalter* TBTSchalterBauteil::Schalter() const { return fSchalter.data(); }
TTastatur* TBTTastatur::Tastatur() const { return fTastatur.data(); }
TSetliste* TBTSetliste::Setliste() const { return fSetliste.data(); }

bool TBTSchalterBauteil::status() const
{
    TSchalter* s = fSchalter.data();
    return s && s->getStatus();
}

void TBTSchalterBauteil::Reset()
{
    // Simuliere writes the logic output only on a change, so the starting level has to be set
    // here. The other behaviours write their outputs in every pass and need no start value.
    if (fArt.Verhalten != V::Logisch)
        return;
    Zustand = status();
    SetBoolean(0, Zustand);
}

void TBTSchalterBauteil::Simuliere()
{
    const bool an = status();
    switch (fArt.Verhalten) {
    case V::Logisch:
        if (an != Zustand) {
            SetBoolean(0, an);
            Zustand = an;
        }
        break;
    case V::Wahl:
        // The analog value is passed on in every pass because it can change while the switch
        // rests. Without an element the output is 0, not the value of input 0.
        SetExtended(0, fSchalter ? GetExtended(an ? 1 : 0) : 0.0L);
        break;
    case V::Verteilung: {
        const long double x = fSchalter ? GetExtended(0) : 0.0L;
        // The side not selected is driven to 0. With 5 at the input, on gives A1 = 5 and A0 = 0,
        // off gives A1 = 0 and A0 = 5.
        SetExtended(0, an ? x : 0.0L); // "A1"
        SetExtended(1, an ? 0.0L : x); // "A0"
        break;
    }
    }
}

void TBTSchalterBauteil::ZeichnePinStatus(QPainter& aCanvas)
{
    if (TSchalter* s = fSchalter.data()) {
        const bool an = s->getStatus();
        // The whole component is repainted only when the switch has moved. isOn is set first
        // because Paint takes the lever position from it, and the pin states are drawn afterwards
        // so that the repaint doesn't cover them.
        if (an != isOn) {
            isOn = an;
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTSchalterBauteil::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // The lever shows the "on" position only while status drawing is enabled; otherwise the symbol
    // appears at rest.
    schbtSymbol(aCanvas, *this, fArt, StatusZeichnen && isOn);
}

// --- keyboard ---

TBTTastatur::TBTTastatur()
{
    SetKlassenName(QStringLiteral("TBTTastatur"));
    SetEingangsAnz(1);
    SetAusgangsAnz(9);
    FrontplattenTyp = QStringLiteral("TTastatur");
    Praefix = QStringLiteral("KB");
    HelpContext = 18130;
}

QString TBTTastatur::BiboName() const { return SprachText("ASCII\rEingabe", "ASCII\rInput", "Entrée\rASCII"); }

void TBTTastatur::ErsetzeEingangsnamen()
{
    if (E_Pin.size() == 1)
        E_Pin[0]->Text = QStringLiteral("/CLR");
}

void TBTTastatur::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() != 9)
        return;
    // Outputs are kept bottom first: "CLK" lowest, "D0" on top.
    A_Pin[0]->Text = QStringLiteral("CLK");
    // Bit k belongs to output 8 - k, the same mapping Simuliere uses: D0 is output 8 and D7 is
    // output 1.
    for (int k = 0; k < 8; ++k)
        A_Pin[8 - k]->Text = QStringLiteral("D") + QString::number(k);
}

void TBTTastatur::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 9);
}

void TBTTastatur::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fTastatur = dynamic_cast<TTastatur*>(P);
}

// Starting from high makes a /CLR input that is already low in the first pass count as a falling
// edge, so the text is cleared then.
void TBTTastatur::Reset() { CLRAlt = true; }

void TBTTastatur::Simuliere()
{
    TTastatur* t = fTastatur.data();
    const uint8_t c = t ? t->Zeichen : 0;
    // For "A" (0x41) bits 0 and 6 are set, so outputs 8 and 2 go high. The data bits are written
    // before CLK, so they already hold the character when CLK rises.
    for (int k = 0; k < 8; ++k)
        SetBoolean(8 - k, (c >> k) & 1);
    SetBoolean(0, t && t->TasteGedrueckt());
    const bool a = GetBoolean(0);
    // Only the change from high to low clears the entry; while /CLR stays low, new typing is kept.
    if (!a && CLRAlt && t)
        t->Eingabe->clear();
    CLRAlt = a;
}

void TBTTastatur::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    // The field lies above the centre: for a centre of (100, 100) it starts at (50, 55) and is 100
    // wide and 40 high.
    const QRect feld(cx - 50, cy - 45, 100, 40);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 1));
    aCanvas.setBrush(Qt::white);
    aCanvas.drawRect(feld);
    aCanvas.restore();
    schbtWort(aCanvas, *this, feld, QStringLiteral("ASCII"));
}

// --- set list ---

TBTSetliste::TBTSetliste()
{
    SetKlassenName(QStringLiteral("TBTSetliste"));
    SetEingangsAnz(0);
    SetAusgangsAnz(2);
    FrontplattenTyp = QStringLiteral("TSetliste");
    Praefix = QStringLiteral("SL");
    HelpContext = 18140;
}

QString TBTSetliste::BiboName() const { return SprachText("Setliste", "Set list", "Liste de réglages"); }

void TBTSetliste::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() != 2)
        return;
    // Outputs are kept bottom first, so the index "i" is above the text "$"; Simuliere writes them
    // under the same numbers.
    A_Pin[1]->Text = QStringLiteral("i");
    A_Pin[0]->Text = QStringLiteral("$");
}

void TBTSetliste::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 2);
}

void TBTSetliste::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fSetliste = dynamic_cast<TSetliste*>(P);
}

void TBTSetliste::SimulationStart()
{
    // -2 is neither a row nor the -1 used without an element, so the first pass finds a change and
    // writes the text output.
    fIndex = -2;
    if (TSetliste* l = fSetliste.data())
        l->FillList();
}

void TBTSetliste::Simuliere()
{
    TSetliste* l = fSetliste.data();
    const int32_t i = l ? l->ItemIndex() : -1;
    const uint32_t stand = l ? l->ListenStand : 0;
    // The index alone would miss a list whose content changed under the same selection; the
    // comparison with ListenStand catches that.
    if (i != fIndex || stand != fStand) {
        fIndex = i;
        fStand = stand;
        // An index of 0 or more can only come from an existing element, since i is -1 without one,
        // so l needs no further test here.
        fText = i >= 0 ? l->Listbox->item(i)->text() : QString();
        // The text pin parses what it is given; only a change is worth that.
        SetString(0, fText);
    }
    SetExtended(1, i);
}

void TBTSetliste::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect feld(Gehaeuse.Left, Gehaeuse.Top, Gehaeuse.Right - Gehaeuse.Left, Gehaeuse.Bottom - Gehaeuse.Top);
    schbtWort(aCanvas, *this, feld, QStringLiteral("SET"));
}
