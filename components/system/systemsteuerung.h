#pragma once
// Four small components that act on the running program rather than on values: a key pressed
// and released on the front panel, the end of the run, the value of a wire shown on the sheet,
// and the output of a jump label of the same name.

#include "base/hotkey.h"
#include "core/grundbt.h"
#include "components/logic/logikbauteil.h"

class TBTJump;

class TBTHotkey_Senden : public TGrundBT {
public:
    TBTHotkey_Senden();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    THotkey TheHotkey;
    // Level of "|SND" in the previous pass; kept over runs, so an open input sends one release
    // in the first pass of the first run.
    bool ClkAlt = false;
};

class TBTStop : public TGrundBT {
public:
    TBTStop();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    TFlanke E_Alt;
};

class TBTTestpunkt : public TGrundBT {
public:
    TBTTestpunkt();
    void Paint(QPainter& aCanvas) override;
    TRect MaxRect() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;

    // What the body shows: the value while a run is drawn, else "TEST".
    QString Anzeige() const;

    long double Spannung = 0;
    long double SpannungAlt = 0;
};

class TBTJumpTarget : public TGrundBT {
public:
    TBTJumpTarget();
    void Paint(QPainter& aCanvas) override;
    TRect MaxRect() const override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    TBTJump* FromJump = nullptr; // paired at every start; not owned
};

// A number as the test point shows it: 3 significant digits, the user's decimal separator.
QString TestpunktText(long double x);
