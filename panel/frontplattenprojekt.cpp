#include "panel/frontplattenprojekt.h"

#include "base/publics.h"
#include "base/typedstream.h"
#include "core/dienste.h"
#include "core/makro.h"
#include "core/platine.h"
#include "panel/bedienbauteil.h"
#include "panel/design.h"
#include "panel/fpprint.h"
#include "panel/frontplatte.h"

#include <algorithm>

namespace {

// The surface shown is made the active one again however the writing ends.
class FppGezeigtZurueck {
public:
    FppGezeigtZurueck() : fGezeigt(Frontplatte ? Frontplatte->AktiverDesigner : QPointer<TDesign>()) {}
    ~FppGezeigtZurueck()
    {
        if (Frontplatte && fGezeigt)
            Frontplatte->AktiviereDesigner(fGezeigt);
    }

private:
    QPointer<TDesign> fGezeigt;
};

} // namespace

// A macro's block in a circuit stream carries its panel area: position, size, stacking,
// transparency, panel number and decorative elements.
void MakroFlaechenDiensteEintragen(TDienste& d)
{
    d.MakroFlaecheLesen = [](TMakro* m) {
        TMakroFlaeche f;
        TDesign* flaeche = AlsDesign(m->Designer);
        if (TDesign* eltern = AlsDesign(m->ParentDesigner)) {
            eltern->DeSelectBauteil(flaeche);
            eltern->BelegeZPositionen();
        }
        f.ZPos = flaeche->ZPos;
        f.Transparent = flaeche->GetTransparent();
        f.Left = flaeche->x();
        f.Top = flaeche->y();
        f.Width = flaeche->width();
        f.Height = flaeche->height();
        f.FrontplattenNr = flaeche->FrontplattenNR();
        return f;
    };
    d.MakroDekorSchreiben = [](TMakro* m, TWriter& W) { AlsDesign(m->Designer)->AlleVisuellenFPElementeSpeichern(W); };
    d.MakroFlaecheAnwenden = [](TMakro* m, const TMakroFlaeche& f, int32_t Layout, bool Datei) {
        TDesign* flaeche = AlsDesign(m->Designer);
        TDesign* eltern = AlsDesign(m->ParentDesigner);
        if (Layout != 0) {
            flaeche->ZPos = f.ZPos;
            if (eltern)
                eltern->SetzeZPositionen();
            flaeche->SetTransparent(f.Transparent);
        }
        if (Layout == -2 && Datei)
            flaeche->setFrontplattenNr(f.FrontplattenNr);
        flaeche->SetBounds(ElementLage(f.Left), ElementLage(f.Top), ElementGroesse(f.Width), ElementGroesse(f.Height));
        if (eltern)
            eltern->MachTransparent();
    };
}

TFrontplattenProjekt::TFrontplattenProjekt() = default;

TFrontplattenProjekt::~TFrontplattenProjekt()
{
    // Only a surface outside the window is this object's; its components went before it.
    delete fEigene.data();
}

std::unique_ptr<TProjektFrontplatte> TFrontplattenProjekt::Neu() const
{
    auto n = std::make_unique<TFrontplattenProjekt>();
    n->fAbseits = true;
    if (Frontplatte)
        n->fEigene = Frontplatte->NeueHauptflaeche();
    return n;
}

bool TFrontplattenProjekt::eingesetzt() const
{
    return !fAbseits;
}

TDesign* TFrontplattenProjekt::Hauptflaeche() const
{
    if (fAbseits)
        return fEigene.data();
    return Frontplatte ? Frontplatte->MainModul : nullptr;
}

TDesign* TFrontplattenProjekt::ziel() const
{
    if (!fMakroFlaechen.empty())
        return fMakroFlaechen.back();
    if (!fAbseits && Gezeigt)
        if (TDesign* d = Gezeigt())
            return d;
    return Hauptflaeche();
}

void TFrontplattenProjekt::ElementLesen(TPlatine& S, TIOBauteil& B, TReader& R, uint8_t Version)
{
    // A library file carries no flags.
    if (ImportModus)
        return;
    if (B.FrontplattenTyp.isEmpty()) {
        R.ReadBoolean(); // a component without element has nothing behind the flag
        return;
    }
    TDesign* flaeche = ziel();
    TFP_Element* element = flaeche ? FrontElementEinrichten(B, *flaeche) : nullptr;
    if (!R.ReadBoolean())
        return;
    if (!element)
        throw EReadError(QStringLiteral("Frontplattenelement %1 ohne Frontplatte").arg(B.FrontplattenTyp));
    // Only the surface's own number, which a pasted element takes; the setter would move every
    // element of the surface to that page.
    if (TDesign* haupt = Hauptflaeche())
        flaeche->fFrontplattenNr = haupt->AktiveFrontplatte();
    flaeche->ReadFromStream(element, R, Version);
    // The nested panels of the macros around this circuit show when they hold something, from
    // the innermost outward.
    for (TPlatine* p = &S; p && p->BenutztVonMakro; p = p->BenutztVonSchaltung)
        if (TDesign* d = AlsDesign(p->BenutztVonMakro->Designer))
            d->SetisVisible(!d->isEmpty());
    // A project read aside gets its pages from its record when it is taken over.
    if (eingesetzt() && Frontplatte)
        Frontplatte->CheckeFrontplattenNummern();
}

void TFrontplattenProjekt::ElementSchreiben(TPlatine&, TIOBauteil& B, TWriter& W)
{
    auto* element = dynamic_cast<TFP_Element*>(B.FrontplattenPointer());
    if (element && element->Designer)
        element->Designer->WriteToStream(element, W);
}

void TFrontplattenProjekt::MakroBeginnen(TMakro& M)
{
    // The macro's area, nested in the surface being read into.
    TDesign* eltern = ziel();
    TDesign* flaeche = eltern ? qobject_cast<TDesign*>(eltern->CreateComponent(QStringLiteral("TDesign"))) : nullptr;
    if (flaeche) {
        TDesign* haupt = Hauptflaeche();
        flaeche->setFrontplattenNr(haupt ? haupt->AktiveFrontplatte() : 0);
        M.Designer = flaeche;
        M.ParentDesigner = eltern;
    }
    fMakroFlaechen.push_back(flaeche ? flaeche : eltern);
}

void TFrontplattenProjekt::MakroDekorLesen(TMakro& M, TReader& R, uint8_t Version)
{
    TDesign* flaeche = AlsDesign(M.Designer);
    if (!flaeche) {
        M.DekorBytes = MitgeleseneBytes(R, [&] { MakroDekorUeberlesen(R, Version); });
        return;
    }
    flaeche->AlleVisuellenFPElementeLaden(R, Version);
    const TRect r = flaeche->GetMaxRect();
    flaeche->resize(std::max(r.Right, 0) + 12, std::max(r.Bottom, 0) + 12);
    flaeche->SetzeZPositionen();
}

void TFrontplattenProjekt::MakroEnde(TMakro& M, bool Ok)
{
    if (!fMakroFlaechen.empty())
        fMakroFlaechen.pop_back();
    TDesign* flaeche = AlsDesign(M.Designer);
    if (!flaeche)
        return;
    if (Ok) {
        flaeche->setVisible(!flaeche->isEmpty());
        return;
    }
    if (TDesign* eltern = AlsDesign(M.ParentDesigner); eltern && eltern->GetListenIndex(flaeche) >= 0)
        eltern->DeleteComponent(flaeche);
    M.Designer = nullptr;
}

void TFrontplattenProjekt::Lesen(TReader& R, uint8_t Version)
{
    // A library import reads the circuit only.
    if (ImportModus)
        return;
    if (TDesign* haupt = Hauptflaeche()) {
        haupt->AlleVisuellenFPElementeLaden(R, Version);
        haupt->SetzeZPositionen();
    }
    if (!Frontplatte)
        return;
    fRecord = std::make_unique<TFrontplattenRecord>();
    Frontplatte->RecordLesen(R, Version, *fRecord);
    if (eingesetzt()) {
        Frontplatte->RecordAnwenden(*fRecord);
        fRecord.reset();
    }
}

void TFrontplattenProjekt::Schreiben(TWriter& W, bool Makro)
{
    TDesign* haupt = Hauptflaeche();
    TDesign* flaeche = Makro && Gezeigt && Gezeigt() ? Gezeigt() : haupt;
    FppGezeigtZurueck zurueck;
    // A project is written with its main surface active, so its stacking is the one stored.
    if (Frontplatte && haupt) {
        if (!Makro)
            Frontplatte->AktiviereDesigner(haupt);
        haupt->BelegeZPositionen();
    }
    if (flaeche)
        flaeche->AlleVisuellenFPElementeSpeichern(W);
    if (Frontplatte)
        Frontplatte->WriteToStream(W);
}

void TFrontplattenProjekt::Leeren()
{
    if (eingesetzt() && Frontplatte)
        Frontplatte->NeuesProjekt();
}

void TFrontplattenProjekt::BauteilEntfernt(TPlatine&, TIOBauteil& B)
{
    FrontElementEntfernen(B);
    // A macro's area goes after its inner circuit, whose elements it held.
    auto* m = dynamic_cast<TMakro*>(&B);
    if (!m)
        return;
    if (TDesign* flaeche = AlsDesign(m->Designer), *eltern = AlsDesign(m->ParentDesigner);
        flaeche && eltern && eltern->GetListenIndex(flaeche) >= 0)
        eltern->DeleteComponent(flaeche);
    m->Designer = nullptr;
}

void TFrontplattenProjekt::Uebernehmen(TProjektFrontplatte& Bisher)
{
    auto* bisher = dynamic_cast<TFrontplattenProjekt*>(&Bisher);
    if (bisher)
        Gezeigt = std::move(bisher->Gezeigt);
    fAbseits = false;
    TDesign* eigene = fEigene.data();
    fEigene = nullptr;
    if (!Frontplatte || !eigene) {
        delete eigene;
        return;
    }
    TDesign* vorher = Frontplatte->HauptflaecheEinsetzen(eigene);
    if (bisher) {
        bisher->fAbseits = true;
        bisher->fEigene = vorher;
    } else {
        vorher->deleteLater(); // after the circuits that held its elements
    }
    if (fRecord)
        Frontplatte->RecordAnwenden(*fRecord);
    else
        Frontplatte->NeuesProjekt();
    fRecord.reset();
}
