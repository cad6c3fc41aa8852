/*
 * Keeps one shared table of palette pages in registration order, which adding and querying both
 * search by file name without regard to case.
 */
#include "core/biboseiten.h"

namespace {

std::vector<TBiboSeite>& biboSeitenTabelle()
{
    // Created on first call, so registration also works from another file's static initialisers.
    static std::vector<TBiboSeite> seiten;
    return seiten;
}

TBiboSeite* biboSeiteSuchen(const QString& Datei)
{
    for (TBiboSeite& s : biboSeitenTabelle())
        if (s.Datei.compare(Datei, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

} // namespace

void BiboSeiteHinzufuegen(const TBiboSeite& Seite)
{
    TBiboSeite* s = biboSeiteSuchen(Seite.Datei);
    if (!s) {
        // push_back may move the stored pages, so the pointer is taken afterwards.
        biboSeitenTabelle().push_back({Seite.Datei, {}});
        s = &biboSeitenTabelle().back();
    }
    for (const QString& k : Seite.Klassen)
        if (!s->Klassen.contains(k, Qt::CaseInsensitive))
            s->Klassen.push_back(k);
}

QStringList BiboSeitenKlassen(const QString& Datei)
{
    const TBiboSeite* s = biboSeiteSuchen(Datei);
    return s ? s->Klassen : QStringList();
}

const std::vector<TBiboSeite>& BiboSeiten() { return biboSeitenTabelle(); }
