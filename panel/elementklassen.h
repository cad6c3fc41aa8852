#pragma once
// The registry of front-panel element classes: design surfaces create elements by the class
// names that projects and libraries store. Filled once at start, like the component table.

#include "base/klassenregister.h"

class TDesign;
class TFP_Element;

// Every factory gets the surface that will hold the element (its owner).
TKlassenRegister<TFP_Element, TDesign*>& ElementKlassen();
using TElementZeile = TKlassenRegister<TFP_Element, TDesign*>::Zeile;
