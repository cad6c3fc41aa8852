#pragma once
// The jump label: a component with one input that publishes the text at that input under its
// name, so that a jump target of the same sheet gives it out without a wire. Jumps and targets
// pair only within one sheet, never into or out of a macro. A target reads what the jump stored
// in its last pass, so a target that comes before its jump in the list lags by one pass.

#include "core/grundbt.h"

class TPlatine;

class TBTJump : public TGrundBT {
public:
    TBTJump();

    QString BiboName() const override;
    void ErsetzeEingangsnamen() override;
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    TRect MaxRect() const override;
    int32_t ShowDlg() override;

    QString JumpString; // the input's text in the last pass; empty when nothing drives it

    static constexpr int MaxNamenLaenge = 80;
};

// What a jump target does when it is reset: the jump label of Schaltung with this name, the last
// of that name in list order; nullptr when there is none.
TBTJump* FindeSprung(TPlatine& Schaltung, const QString& Name);
