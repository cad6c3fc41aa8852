#include "core/benoetigtedateien.h"

#include "core/bauteil.h"
#include "core/frontelement.h"

#include <typeindex>
#include <unordered_map>

namespace {

// Filled while the program's files initialise, read afterwards: never changed during a run.
template <class F> std::unordered_map<std::type_index, F>& benoetigtTabelle()
{
    static std::unordered_map<std::type_index, F> tabelle;
    return tabelle;
}

} // namespace

void BenoetigteDateienAnmelden(const std::type_info& Klasse, TBauteilDateien Antwort)
{
    benoetigtTabelle<TBauteilDateien>()[std::type_index(Klasse)] = Antwort;
}

void BenoetigteDateienAnmelden(const std::type_info& Klasse, TElementDateien Antwort)
{
    benoetigtTabelle<TElementDateien>()[std::type_index(Klasse)] = Antwort;
}

void BenoetigteDateien(const TBauteil& B, TBenoetigteDateien& D)
{
    const auto& t = benoetigtTabelle<TBauteilDateien>();
    if (const auto it = t.find(std::type_index(typeid(B))); it != t.end())
        it->second(B, D);
}

void BenoetigteDateien(const TFrontElement& E, TBenoetigteDateien& D)
{
    const auto& t = benoetigtTabelle<TElementDateien>();
    if (const auto it = t.find(std::type_index(typeid(E))); it != t.end())
        it->second(E, D);
}
