#pragma once
// The circuit section of project and macro files as the program writes and reads it: the
// circuit's own stream (TPlatine::WriteToStream / ReadFromStream), macros with their whole
// inside, and the retained-state walk.

#include "core/projektdatei.h"

class TPlatinenStream : public TSchaltungsStream {
public:
    void Schreiben(TPlatine& S, TWriter& W) override;
    void Lesen(TPlatine& S, TReader& R, uint8_t Version) override;
    void SaveStandby(TPlatine& S, platform::IniFile& F) override;
    void LoadStandby(TPlatine& S, platform::IniFile& F) override;
};
