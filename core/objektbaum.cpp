/*
 * Builds a tree of the components that have a dialog, with a macro's inner components nested below
 * its node. getTreeNodes walks a circuit, adds nodes through NeuesKind and calls itself for inner
 * circuits. Components and nodes point at each other through Node and Bauteil, so the tree must
 * outlive any use of Node. Sorting comes last in each call.
 */
#include "core/objektbaum.h"

#include "base/publics.h"
#include "core/bauteil.h"
#include "core/frontelement.h"
#include "core/makro.h"
#include "core/platine.h"

#include <algorithm>

// The returned pointer survives later additions and sorting, since Kinder moves only the owning
// pointers, not the nodes.
TObjektKnoten* TObjektKnoten::NeuesKind(const QString& aText)
{
    auto k = std::make_unique<TObjektKnoten>();
    k->Text = aText;
    k->Eltern = this;
    Kinder.push_back(std::move(k));
    return Kinder.back().get();
}

void TObjektKnoten::Sortieren(bool Tief)
{
    std::stable_sort(Kinder.begin(), Kinder.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a->Text, b->Text) < 0; });
    if (Tief)
        for (auto& k : Kinder)
            k->Sortieren(true);
}

// Counts all descendants without the node itself: one child that has two leaves gives 1 + 2 = 3.
int32_t TObjektKnoten::Anzahl() const
{
    int32_t n = int32_t(Kinder.size());
    for (const auto& k : Kinder)
        n += k->Anzahl();
    return n;
}

bool IstIOBauteil(const TBauteil* B) { return dynamic_cast<const TIOBauteil*>(B) != nullptr; }

static QString objektbaumKennung(const TIOBauteil* B)
{
    return QStringLiteral(" (") + B->Praefix + QString::number(B->PRIndex()) + QLatin1Char(')');
}

TElementAuskunft ElementAuskunft;

void getTreeNodes(TPlatine& S, TObjektKnoten& Baum, TObjektKnoten* Eltern, TKlassenTest Klasse)
{
    TObjektKnoten& ziel = Eltern ? *Eltern : Baum;
    for (auto it = S.BauteilListe.rbegin(); it != S.BauteilListe.rend(); ++it) {
        TBauteil* b = *it;
        if (auto* m = dynamic_cast<TMakro*>(b)) {
            TObjektKnoten* knoten = ziel.NeuesKind(static_cast<const QString&>(m->Name) + objektbaumKennung(m));
            knoten->Bauteil = m;
            if (TPlatine* innen = S.InnereSchaltung(m))
                getTreeNodes(*innen, Baum, knoten, Klasse);
            // A macro with nothing to show inside disappears. Its node is still the last in ziel,
            // because the recursion added only below knoten and ziel is not sorted yet.
            if (knoten->Kinder.empty()) {
                ziel.Kinder.pop_back();
                m->Node = nullptr;
            } else {
                m->Node = knoten;
            }
            continue;
        }
        if (!Klasse(b) || !b->HasteDialog)
            continue;
        auto* io = dynamic_cast<TIOBauteil*>(b);
        // During a run, components that are not TIOBauteil drop out too.
        if (SimLaeuft && !(io && io->RunTimeEditable))
            continue;
        QString text;
        if (auto* pin = dynamic_cast<TBTPin*>(b))
            text = QStringLiteral("Pin ") + static_cast<const QString&>(pin->Bezeichnung);
        else
            text = io ? io->getName() : b->KlassenName();
        if (io)
            text += objektbaumKennung(io);
        TObjektKnoten* knoten = ziel.NeuesKind(text);
        knoten->Bauteil = b;
        // A panel element adds a second sibling node, and Node then refers to that one. During a
        // run, an unset RunTimeEditable callback suppresses it.
        if (TFrontElement* e = io ? io->FrontplattenPointer() : nullptr) {
            const TElementAuskunft& a = ElementAuskunft;
            if (!SimLaeuft || (a.RunTimeEditable && a.RunTimeEditable(e))) {
                knoten = ziel.NeuesKind(text + QStringLiteral(" (") + (a.Seite ? a.Seite(e) : QString()) +
                                        QStringLiteral("->") + (a.Text ? a.Text(e) : QString()) + QLatin1Char(')'));
                knoten->Bauteil = b;
                knoten->Element = e;
            }
        }
        b->Node = knoten;
    }
    if (Eltern)
        Eltern->Sortieren(false);
    else
        Baum.Sortieren(true);
}
