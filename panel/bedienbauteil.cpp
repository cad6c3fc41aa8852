/*
 * Creates the front-panel element a component names and links the two both ways; the counterpart
 * cuts both links and destroys the element.
 */
#include "panel/bedienbauteil.h"

#include "core/bauteil.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/design.h"

TFP_Element* FrontElementEinrichten(TIOBauteil& B, TDesign& D)
{
    if (B.FrontplattenTyp.isEmpty())
        return nullptr;
    TFP_Element* el = D.CreateComponent(B.FrontplattenTyp);
    el->Bezeichner = B.Praefix + QString::number(B.PRIndex());
    el->Designer = &D;
    el->Bauteil = &B;
    B.SetFrontplattenPointer(el);
    if (auto* e = dynamic_cast<TElementEinrichtung*>(&B))
        e->ElementEinrichten(*el);
    return el;
}

void FrontElementEntfernen(TIOBauteil& B)
{
    auto* el = dynamic_cast<TFP_Element*>(B.FrontplattenPointer());
    // Both links are cut before the element is destroyed, so neither side can reach the other
    // while it goes.
    B.SetFrontplattenPointer(nullptr);
    if (!el)
        return;
    el->Bauteil = nullptr;
    if (el->Designer && el->Designer->GetListenIndex(el) >= 0)
        el->Designer->DeleteComponent(el);
    else
        delete el;
}
