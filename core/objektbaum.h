#pragma once
// The object tree of a circuit: its components and their front-panel elements, with macros as
// branches holding their own circuit's objects. Built without any window, so the configuration
// dialog only shows it and tests read it directly.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TBauteil;
class TIOBauteil;
class TFrontElement;
class TPlatine;

struct TObjektKnoten {
    QString Text;
    TBauteil* Bauteil = nullptr;       // the component (or macro) the node stands for
    TFrontElement* Element = nullptr;  // set on the node of a component's front-panel element
    TObjektKnoten* Eltern = nullptr;
    std::vector<std::unique_ptr<TObjektKnoten>> Kinder;

    TObjektKnoten* NeuesKind(const QString& Text);
    // Children in alphabetical order of their text; Tief sorts the whole subtree.
    void Sortieren(bool Tief);
    // Every node below this one.
    int32_t Anzahl() const;
};

// Which objects the tree lists (besides macros).
using TKlassenTest = bool (*)(const TBauteil* B);
bool IstIOBauteil(const TBauteil* B);

// What the tree asks of a front-panel element; the panel layer answers (unset: not editable at
// run time, no page, no text).
struct TElementAuskunft {
    std::function<bool(const TFrontElement*)> RunTimeEditable;
    // The caption of the element's panel page and the element's own text.
    std::function<QString(const TFrontElement*)> Seite;
    std::function<QString(const TFrontElement*)> Text;
};
extern TElementAuskunft ElementAuskunft;

// Adds the objects of S that pass Klasse and have a dialog (while a run is in progress only
// those editable at run time) under Eltern, or under Baum itself when Eltern is null; a
// component's front-panel element gets a second node. Macros become branches and are left out
// when nothing inside them qualifies. Sorted alphabetically: Eltern's children, or the whole
// tree without Eltern. Each object's Node refers to the last node made for it.
void getTreeNodes(TPlatine& S, TObjektKnoten& Baum, TObjektKnoten* Eltern, TKlassenTest Klasse);
