#pragma once
// Circuits built in code for the net and pass tests: components placed and wired on a sheet
// through its own operations, macros with their circuits made as the main window makes them,
// and a driver that counts what the circuit asks of it.

#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "core/segment.h"

#include <QPoint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A component with the given pins whose pass runs an optional action.
class NetzTestBauteil : public TIOBauteil {
public:
    NetzTestBauteil(int32_t Ein, int32_t Aus, const char* aPraefix = "T")
    {
        SetEingangsAnz(Ein);
        SetAusgangsAnz(Aus);
        Praefix = QString::fromLatin1(aPraefix);
    }
    void Simuliere() override
    {
        ++Paesse;
        if (Aktion)
            Aktion(*this);
    }
    void SimulationStart() override { ++Starts; }
    void SimulationStop() override { ++Stops; }
    void Reset() override
    {
        ++Resets;
        if (BeimReset)
            BeimReset(*this);
    }
    void Takt() override
    {
        ++Takte;
        if (TaktAktion)
            TaktAktion(*this);
    }

    std::function<void(NetzTestBauteil&)> Aktion;
    std::function<void(NetzTestBauteil&)> TaktAktion;
    std::function<void(NetzTestBauteil&)> BeimReset;
    int Paesse = 0;
    int Starts = 0;
    int Stops = 0;
    int Resets = 0;
    int Takte = 0;
};

// A driver with one port of one pin that counts its start, stop and preparation and may wait
// in its step.
class NetzTestTreiber : public TIOInterface {
public:
    NetzTestTreiber()
    {
        Name = QStringLiteral("Netztest");
        auto port = std::make_unique<TIOPort>();
        port->neuerPin(QStringLiteral("Pin"), QStringLiteral("P0"), 0, 10, false)->Direction = pdOutput;
        neuerPort(std::move(port));
        getPinListe();
    }
    void SimPrepare() override
    {
        ++Vorbereitet;
        if (BeimVorbereiten)
            BeimVorbereiten(*this);
    }
    void SimStart() override
    {
        ++Starts;
        SimGestartet = true;
        for (auto& p : PortListe)
            p->SimGestartet = true;
        if (BeimStart)
            BeimStart(*this);
    }
    void SimStop() override
    {
        ++Stops;
        SimGestartet = false; // OnSleeping is left to the circuit
    }
    void MachEsJetzt() override
    {
        ++Schritte;
        if (WarteMs > 0)
            mySleep(WarteMs);
    }
    std::function<void(NetzTestTreiber&)> BeimVorbereiten;
    std::function<void(NetzTestTreiber&)> BeimStart;
    int Vorbereitet = 0;
    int Starts = 0;
    int Stops = 0;
    int Schritte = 0;
    double WarteMs = 0;
};

// Owns the macros' circuits, as the main window does; declared before the main circuit so they
// outlive it.
struct NetzTestKreise {
    // Owns the macros' inner circuits.
    TProjekt Projekt;

    template <class T>
    static T* Setzen(TPlatine& P, T* B, QPoint Pos)
    {
        B->verschieben(Pos - B->Pos);
        P.BauteilAufnehmen(B);
        return B;
    }

    static TSegment* Draht(TPlatine& P, QPoint A, QPoint B)
    {
        auto* s = new TSegment;
        s->Start = A;
        s->Stop = B;
        P.BauteilAufnehmen(s);
        return s;
    }
    static TSegment* Draht(TPlatine& P, const TBauteilPin* A, const TBauteilPin* B) { return Draht(P, A->Pos, B->Pos); }

    // A macro at Pos on Aussen with PinAnzahl pin components inside (numbered 1 .., first half
    // inputs), placed along the top of its circuit.
    TMakro* Makro(TPlatine& Aussen, int32_t PinAnzahl, QPoint Pos, std::vector<TBTPin*>* Pins = nullptr,
                  const QString& Name = QStringLiteral("M"))
    {
        auto* m = new TMakro;
        m->Name = Name;
        TPlatine& innen = Projekt.MakroSchaltungAnlegen(*m, Aussen);
        for (int32_t i = 0; i < PinAnzahl; ++i) {
            auto* p = Setzen(innen, new TBTPin, QPoint(400 + i * 400, 400));
            if (Pins)
                Pins->push_back(p);
        }
        MakroPinsAbgleichen(*m, innen.BauteilListe);
        return Setzen(Aussen, m, Pos);
    }
    static TPlatine& Innen(TMakro* M) { return *M->Schaltung; }
};
