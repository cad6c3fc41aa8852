#pragma once
// What a circuit asks of a DDE client component before and after a run. The DDE components
// live in the driver layer and implement this beside their component base. The conversations
// are shared by service and topic in one program-wide list that the DDE layer owns; the circuit
// only walks its components in list order and, at the end of a run, has the list emptied.

#include <functional>

class TPlatine;

class TDDEClientDienst {
public:
    virtual ~TDDEClientDienst() = default;

    // Drops its conversation, takes the shared one for its service and topic (opened on first
    // use, its close event bound to Schaltung) and sets its link state. DDEAufbau is true
    // meanwhile, so close events during the set-up are ignored.
    virtual void DDEClientVerbinden(TPlatine& Schaltung) = 0;
};

// Removes and frees every client conversation of the program-wide list; set by the DDE layer,
// called at the end of every circuit's SimulationStop.
extern std::function<void()> DDEClientKonversationenFreigeben;
