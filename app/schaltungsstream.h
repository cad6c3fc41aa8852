#pragma once
// The circuit section of project and macro files as far as the circuit's objects can write
// themselves: the count, then per object (wires and labels too, pin segments not) its class
// name and record, for a component with pins the has-element flag (element data through the
// circuit's OnWriteFPDaten / OnNeuesBauteil), and in files the print block. A macro's block
// (its surface and inner circuit) is the circuit's own stream's job: a circuit holding a macro
// is refused here rather than written without its inside.

#include "app/projektdatei.h"

class TBauteilListenStream : public TSchaltungsStream {
public:
    void Schreiben(TPlatine& S, TWriter& W, bool AusDatei) override;
    void Lesen(TPlatine& S, TReader& R, uint8_t Version, bool AusDatei) override;
    // A macro hands the file to its inner circuit; every other object gets the circuit's name.
    void SaveStandby(TPlatine& S, platform::IniFile& F) override;
    void LoadStandby(TPlatine& S, platform::IniFile& F) override;
};

// The print settings of a circuit, as files carry them behind the objects (version 40 on).
void SchreibeDruckBlock(const TPlatine& S, TWriter& W);
void LeseDruckBlock(TPlatine& S, TReader& R);
