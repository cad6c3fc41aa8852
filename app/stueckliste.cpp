/*
 * Counts a circuit's components by class in one pass, then walks the palette pages in order and
 * writes a line for each entry with a count, so the palette decides order and naming. Macros are
 * set aside in that pass and listed by name at the end, where the function can call itself for the
 * circuit inside a macro. Stueckliste puts the title on top and starts at indent 0.
 */
#include "app/stueckliste.h"

#include "base/translate.h"
#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/ui/bibo.h"
#include "hardware/iointerface.h"

#include <QHash>
#include <array>
#include <memory>

namespace {

// Gates and the D/A converter are listed per input count, the A/D converter per output count.
enum class TStkZaehlArt { Gesamt, Eingaenge, Ausgaenge };

// Compares the exact class name; a class not named here gets one line with its total.
TStkZaehlArt stkZaehlArt(const QString& Klasse)
{
    static const QStringList eingaenge{QStringLiteral("TBTAnd"), QStringLiteral("TBTNand"), QStringLiteral("TBTOr"),
                                       QStringLiteral("TBTNor"), QStringLiteral("TBTExor"), QStringLiteral("TBTDAC")};
    if (eingaenge.contains(Klasse))
        return TStkZaehlArt::Eingaenge;
    if (Klasse == QLatin1String("TBTADC"))
        return TStkZaehlArt::Ausgaenge;
    return TStkZaehlArt::Gesamt;
}

// Empty for a component that is not hardware and for hardware without a driver; neither is counted
// in NachTreiber.
QString stkTreiber(const TBauteil* B)
{
    const auto* hw = dynamic_cast<const TBTHardware*>(B);
    return hw && hw->Hardware ? hw->Hardware->ClassName() : QString();
}

// Hardware components are one class whatever driver they carry; the driver tells them apart.
QString stkSchluessel(const TBauteil* B)
{
    // Circuit components and palette entries are both keyed here, so a change affects counting and
    // lookup together.
    return dynamic_cast<const TBTHardware*>(B) ? QStringLiteral("TBTHardware") : B->KlassenName();
}

// The circuit's components by class once, so each palette entry is a lookup.
struct TStkZaehler {
    int32_t Anzahl = 0;
    // The pin count itself is the index, so 16 pins need 17 slots.
    std::array<int32_t, 17> NachPins{}; // 2 .. 16 used
    QHash<QString, int32_t> NachTreiber;
};

} // namespace

QString StuecklistenTitel()
{
    return SprachText("Stückliste", "Components list", "Liste de composants");
}

void StuecklisteSchreiben(const TPlatine& S, const std::vector<TStuecklistenSeite>& Seiten,
                          const TStuecklistenOptionen& Optionen, int Einzug, QStringList& Zeilen)
{
    const QString einzug(Einzug, QLatin1Char(' '));
    QHash<QString, TStkZaehler> zaehler;
    std::vector<TMakro*> makros;
    for (TBauteil* b : S.BauteilListe) {
        // Macros stay out of the counters, as they are told apart by name and not by class.
        if (auto* m = dynamic_cast<TMakro*>(b)) {
            makros.push_back(m);
            continue;
        }
        TStkZaehler& z = zaehler[stkSchluessel(b)];
        ++z.Anzahl;
        if (const auto* io = dynamic_cast<const TIOBauteil*>(b)) {
            switch (stkZaehlArt(b->KlassenName())) {
            case TStkZaehlArt::Eingaenge:
                // The range check keeps the index inside NachPins; the loop that writes the lines
                // reads the same 2 to 16.
                if (io->EingangsAnz() >= 2 && io->EingangsAnz() <= 16)
                    ++z.NachPins[size_t(io->EingangsAnz())];
                break;
            case TStkZaehlArt::Ausgaenge:
                if (io->AusgangsAnz() >= 2 && io->AusgangsAnz() <= 16)
                    ++z.NachPins[size_t(io->AusgangsAnz())];
                break;
            case TStkZaehlArt::Gesamt:
                break;
            }
        }
        if (const QString t = stkTreiber(b); !t.isEmpty())
            ++z.NachTreiber[t];
    }

    for (const TStuecklistenSeite& seite : Seiten) {
        bool ueberschrift = false;
        for (const TBauteil* p : seite.Bauteile) {
            const auto it = zaehler.constFind(stkSchluessel(p));
            if (it == zaehler.constEnd())
                continue;
            int32_t anzahl = it->Anzahl;
            // The total covers every driver, so hardware takes the count of its own. With two
            // components on driver A and one on B, Anzahl is 3 but the entries show 2 and 1; a
            // driver not in the circuit yields 0 and is skipped.
            if (dynamic_cast<const TBTHardware*>(p))
                anzahl = it->NachTreiber.value(stkTreiber(p));
            if (anzahl <= 0)
                continue;
            // The heading waits for the first entry with a count, so a page with nothing in the
            // circuit gets none.
            if (Optionen.Gruppen && !ueberschrift) {
                Zeilen << QString() << einzug + QStringLiteral("--- ") + seite.Name + QStringLiteral(" ---");
                ueberschrift = true;
            }
            const QString name = TBibo::GetSListBeschriftung(p);
            const TStkZaehlArt art = stkZaehlArt(p->KlassenName());
            if (art == TStkZaehlArt::Gesamt) {
                Zeilen << einzug + QString::number(anzahl) + QStringLiteral("x ") + name;
                continue;
            }
            const QString pins = art == TStkZaehlArt::Eingaenge ? QStringLiteral(" Eingänge") : QStringLiteral(" Ausgänge");
            // Two gates with 2 inputs and one with 4 give two lines, "2x" with 2 and "1x" with 4.
            for (int j = 2; j <= 16; ++j)
                if (const int32_t n = it->NachPins[size_t(j)]; n > 0)
                    Zeilen << einzug + QString::number(n) + QStringLiteral("x ") + name + QStringLiteral(", ") +
                                  QString::number(j) + pins;
        }
    }

    // The flags live in the macros and outlast this call; left set, they would drop those macros
    // from the next list.
    for (TMakro* m : makros)
        m->SListFlag = false;
    qsizetype kopf = -1;
    if (Optionen.Gruppen) {
        Zeilen << QString()
               << einzug + QStringLiteral("--- ") + SprachText("Makros", "Macros", "Macros") + QStringLiteral(" ---");
        // Remembers the length right after the heading, to tell later whether a macro followed.
        kopf = Zeilen.size();
    }
    for (size_t i = 0; i < makros.size(); ++i) {
        TMakro* m = makros[i];
        if (m->SListFlag)
            continue;
        const QString& name = m->Name;
        int32_t c = 0;
        // Counts and flags the macros of the same name from here on. For X, Y, X the first round
        // writes 2x X, the second 1x Y, and the third is skipped.
        for (size_t k = i; k < makros.size(); ++k)
            if (!makros[k]->SListFlag && static_cast<const QString&>(makros[k]->Name) == name) {
                makros[k]->SListFlag = true;
                ++c;
            }
        Zeilen << einzug + QString::number(c) + QStringLiteral("x ") + name;
        // The contents come from the first macro of that name and are listed once, for a single
        // macro, not multiplied by c.
        if (const TPlatine* innen = Optionen.Makros ? S.InnereSchaltung(m) : nullptr) {
            StuecklisteSchreiben(*innen, Seiten, Optionen, Einzug + 3, Zeilen);
            Zeilen << QString();
        }
    }
    if (kopf >= 0 && Zeilen.size() == kopf)
        Zeilen.remove(kopf - 2, 2);
}

QStringList Stueckliste(const TPlatine& S, const std::vector<TStuecklistenSeite>& Seiten,
                        const TStuecklistenOptionen& Optionen)
{
    QStringList zeilen{StuecklistenTitel(), QString()};
    StuecklisteSchreiben(S, Seiten, Optionen, 0, zeilen);
    return zeilen;
}
