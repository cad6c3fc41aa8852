#pragma once
// The front panel's part of a project: the element behind each component, the panel areas of
// macros, the main surface's own elements and the front-panel window's record. The window is
// the one front-panel window (Frontplatte); a project read aside gets a fresh object with a
// main surface of its own, hidden and outside the window, and its record kept aside, and only
// a project read whole puts them into the window. Without a window, elements are refused and
// the parts after the main circuit are neither read nor written, as the window would have them.

#include "core/projekt.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class TDesign;
struct TDienste;
struct TFrontplattenRecord;

// The panel areas of macros as the circuit stream reads and writes them (the services object's
// macro part); the program installs them with the rest of its services.
void MakroFlaechenDiensteEintragen(TDienste& d);

class TFrontplattenProjekt : public TProjektFrontplatte {
public:
    TFrontplattenProjekt();
    ~TFrontplattenProjekt() override;

    std::unique_ptr<TProjektFrontplatte> Neu() const override;
    void ElementLesen(TPlatine& S, TIOBauteil& B, TReader& R, uint8_t Version) override;
    void ElementSchreiben(TPlatine& S, TIOBauteil& B, TWriter& W) override;
    void MakroBeginnen(TMakro& M) override;
    void MakroDekorLesen(TMakro& M, TReader& R, uint8_t Version) override;
    void MakroEnde(TMakro& M, bool Ok) override;
    void Lesen(TReader& R, uint8_t Version) override;
    void Schreiben(TWriter& W, bool Makro) override;
    void Leeren() override;
    void BauteilEntfernt(TPlatine& S, TIOBauteil& B) override;
    void Uebernehmen(TProjektFrontplatte& Bisher) override;

    // This project's main surface: the window's while the project is the one shown, its own
    // while it is read aside.
    TDesign* Hauptflaeche() const;
    // The surface shown to the user (a macro's area while its window is open), where pasted and
    // new elements go and which a macro file holds; unset, the main surface. A project taken
    // over keeps it.
    std::function<TDesign*()> Gezeigt;

private:
    TDesign* ziel() const;
    bool eingesetzt() const;

    // Read aside: the surface not yet in the window, and the record read for the window.
    QPointer<TDesign> fEigene;
    bool fAbseits = false;
    std::unique_ptr<TFrontplattenRecord> fRecord;
    // The macro areas being read, innermost last: their elements go there.
    std::vector<TDesign*> fMakroFlaechen;
};
