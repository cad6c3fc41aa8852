/*
 * Hands each call straight on to the given circuit and keeps no state of its own between calls.
 */
#include "core/schaltungsstream.h"

#include "core/platine.h"
#include "base/typedstream.h"

void TPlatinenStream::Schreiben(TPlatine& S, TWriter& W)
{
    // The circuit gets the writer together with that writer's own stream.
    S.WriteToStream(W.stream(), W, false);
}

void TPlatinenStream::Lesen(TPlatine& S, TReader& R, uint8_t Version)
{
    S.ReadFromStream(R.stream(), R, Version);
}

void TPlatinenStream::SaveStandby(TPlatine& S, platform::IniFile& F)
{
    S.SaveStandby(F);
}

void TPlatinenStream::LoadStandby(TPlatine& S, platform::IniFile& F)
{
    S.LoadStandby(F, false);
}
