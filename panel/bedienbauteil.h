#pragma once
// What every operator component (a component that owns one front-panel element) shares on the
// panel side: binding a component to its element when it enters a circuit, the symbol drawing
// and the record check. The components themselves derive from TBTFront.

#include "base/translate.h"
#include <QColor>
#include <QString>
#include <cstdint>

class QPainter;
class TDesign;
class TFP_Element;
class TIOBauteil;

// An operator component whose element needs more than the binding (a mode, events of the element
// bound to the component) implements this; FrontElementEinrichten calls it once the two are bound,
// before the element reads its record.
class TElementEinrichtung {
public:
    virtual ~TElementEinrichtung() = default;
    virtual void ElementEinrichten(TFP_Element& E) = 0;
};

// The main window calls this for a component that enters a circuit (not while a library file is
// imported). When the component names an element class, the surface creates it; it takes the id
// prefix + number (LED1), knows the surface and the component, and the component gets its
// pointer; then the component sets the element up (TElementEinrichtung). Returns the element, or nullptr for a component without one. Raises EClassNotFound
// for an unregistered element class, with nothing created.
TFP_Element* FrontElementEinrichten(TIOBauteil& B, TDesign& D);
// The component's element goes with the component: removed from its surface and freed.
void FrontElementEntfernen(TIOBauteil& B);
