#pragma once
// The two components between a circuit and the front-panel window: a key binding as a logic
// output (high while the key is held), and a falling edge that switches the window to a panel
// and, when asked, prints it.

#include "core/grundbt.h"
#include "base/hotkey.h"

#include "components/logic/logikbauteil.h"

class TBTHotkey_Empfangen : public TGrundBT {
public:
    TBTHotkey_Empfangen();
    ~TBTHotkey_Empfangen() override;
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    void OnHotkeyDown(THotkey* Sender);
    void OnHotkeyUp(THotkey* Sender);

    THotkey TheHotkey;
};

class TBTFPActivate : public TGrundBT {
public:
    TBTFPActivate();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    TFlanke E_Alt;
    int32_t FP_Nr = 1; // panel number 1..50, plus FrontplatteDruckenBit to print it
};
