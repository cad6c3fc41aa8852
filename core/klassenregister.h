#pragma once
// The component table: every class a circuit sheet, a library or the clipboard names. Each
// component library registers from its table of rows; a row also puts the class onto its
// palette page, so the palette offers exactly what is registered.

#include "base/klassenregister.h"
#include "hardware/treiberklassen.h"

#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class TBauteil;

TKlassenRegister<TBauteil>& BauteilKlassen();
using TBauteilZeile = TKlassenRegister<TBauteil>::Zeile;

template <class T> TBauteil* NeuesBauteil() { return new T; }

// One row per variant of a family whose variants are the rows of its own table (each naming
// its class), all on one palette page.
template <class T, const auto& Arten> std::vector<TBauteilZeile> VariantenZeilen(const char* Seite)
{
    return [Seite]<size_t... I>(std::index_sequence<I...>) {
        return std::vector<TBauteilZeile>{
            {Arten[I]->Klasse, []() -> TBauteil* { return new T(*Arten[I]); }, Seite}...};
    }(std::make_index_sequence<std::size(Arten)>());
}

// The variant of a family's table that carries this class name; EClassNotFound when none does.
template <class Art, size_t N> const Art& VarianteVon(const Art* const (&Arten)[N], std::string_view Klasse)
{
    for (const Art* a : Arten)
        if (Klasse == a->Klasse)
            return *a;
    throw EClassNotFound(QString::fromLatin1(Klasse.data(), qsizetype(Klasse.size())));
}

// Registers a library's rows and appends each class to its palette page, in row order.
void RegisterBauteile(std::span<const TBauteilZeile> Zeilen, TKlassenRegister<TBauteil>& Bauteile = BauteilKlassen());

// Registers driver rows; a row with a page puts its driver onto that palette page, placed as a
// hardware component of that driver.
void RegisterTreiber(std::span<const TTreiberZeile> Zeilen, TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());

// The classes of the component model itself: the bases a stream may name (TBauteil, TIOBauteil,
// TGrundBT), the macro and its pin, wires, text and jump labels, and the driver base
// TIOInterface. Registering again changes nothing.
void RegisterKernKlassen(TKlassenRegister<TBauteil>& Bauteile = BauteilKlassen(),
                         TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());

// Every component class a complete program registers, as projects, libraries and the palette
// name them: the main window checks the tables against these and the driver list once they are
// filled. A name of a library not built yet stays unknown and its load fails naming the class.
const QStringList& VorgeseheneBauteilKlassen();
// The names of the two lists that are not registered (yet), components first.
QStringList FehlendeKlassen(const TKlassenRegister<TBauteil>& Bauteile = BauteilKlassen(),
                            const TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());

// Creation by a stored class name, as every loader does it: an old hardware component name
// (and "TBTHardware") makes a hardware component for its driver, a component name goes through
// the component table, and a registered driver name makes a hardware component of that driver.
// An unknown name raises EClassNotFound.
std::unique_ptr<TBauteil> ErzeugeBauteil(const QString& KlassenName);
