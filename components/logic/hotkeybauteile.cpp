/*
 * Links a circuit to the keyboard and to the front-panel window. The receiving component registers
 * its hotkey for its whole lifetime and turns press and release callbacks into the level of output
 * 0, so it needs no Simuliere of its own. The activating component watches its input for a falling
 * edge in Simuliere and then hands its stored panel number to FrontplatteAktivieren. Both append
 * their own setting to the base record, and reading must follow the same order as writing.
 */
#include "components/logic/hotkeybauteile.h"

#include "core/panelservice.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"

// --- TBTHotkey_Empfangen ---

TBTHotkey_Empfangen::TBTHotkey_Empfangen()
{
    SetKlassenName(QStringLiteral("TBTHotkey_Empfangen"));
    Praefix = QStringLiteral("HKR");
    HasteDialog = true;
    HelpContext = 18865;
    SetAusgangsAnz(1);
    // The callbacks are set before the hotkey is registered, so an event finds them in place. They
    // capture this, and the registration keeps the address of a member, so the object must stay
    // where it was built.
    TheHotkey.OnPressed = [this](THotkey* h) { OnHotkeyDown(h); };
    TheHotkey.OnReleased = [this](THotkey* h) { OnHotkeyUp(h); };
    HotkeyEmpfaengerAnmelden(&TheHotkey);
}

TBTHotkey_Empfangen::~TBTHotkey_Empfangen()
{
    // Members are destroyed after this body, so TheHotkey still exists while it is taken off the
    // list.
    HotkeyEmpfaengerAbmelden(&TheHotkey);
}

QString TBTHotkey_Empfangen::BiboName() const
{
    return SprachText("Hotkey empfangen", "Receive Hotkey", "Réception\rtouche raccourci");
}

void TBTHotkey_Empfangen::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

// Key events come between passes, so the next pass sees the new level.
void TBTHotkey_Empfangen::OnHotkeyDown(THotkey*) { SetBoolean(0, true); }
void TBTHotkey_Empfangen::OnHotkeyUp(THotkey*) { SetBoolean(0, false); }
// The output goes low even if the key is held at that moment, and rises again with the next
// OnPressed.
void TBTHotkey_Empfangen::Reset() { SetBoolean(0, false); }

void TBTHotkey_Empfangen::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 40, LogikMitteX(*this) - 30, LogikMitteY(*this) - 34, QStringLiteral("Key"));
}

void TBTHotkey_Empfangen::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    TheHotkey.WriteToStream(w);
}

void TBTHotkey_Empfangen::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
    TheHotkey.ReadFromStream(r, Version);
}

int32_t TBTHotkey_Empfangen::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelBiboName);
    dlg.Sheet().AddHotKeyProp(Translate(QStringLiteral("Hotkey")), &TheHotkey, nullptr);
    dlg.Optionen();
    return dlg.Zeigen();
}

// --- TBTFPActivate ---

TBTFPActivate::TBTFPActivate()
{
    SetKlassenName(QStringLiteral("TBTFPActivate"));
    Praefix = QStringLiteral("FPA");
    HasteDialog = true;
    HelpContext = 18580;
    SetEingangsAnz(1);
}

QString TBTFPActivate::BiboName() const
{
    return SprachText("Frontplatte\raktivieren/drucken", "Front Panel\rActivate/Print",
                           "Activation/Imprimer\rPanneau de contr.");
}

void TBTFPActivate::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("|CLK");
}

void TBTFPActivate::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 35, LogikMitteX(*this) - 30, LogikMitteY(*this) - 34, QStringLiteral("FPA"));
}

void TBTFPActivate::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    // Panel number and print bit share this one integer, so the record has no separate print flag.
    w.WriteInteger(FP_Nr);
}

void TBTFPActivate::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
    FP_Nr = r.ReadInteger();
}

void TBTFPActivate::Simuliere()
{
    // The window has switched (and printed) before the pass goes on.
    if (E_Alt.Faellt(GetBoolean(0)))
        FrontplatteAktivieren(FP_Nr);
}

// A run that starts with the input low calls nothing until the input has been high.
void TBTFPActivate::Reset() { E_Alt.Alt = false; }

int32_t TBTFPActivate::ShowDlg()
{
    // The dialog edits number and print flag as two locals, which are packed into FP_Nr again
    // afterwards whatever Zeigen returned. Panel 3 with printing is stored as 3 |
    // FrontplatteDruckenBit.
    bool drucken = (FP_Nr & FrontplatteDruckenBit) != 0;
    int32_t nummer = FP_Nr & ~FrontplatteDruckenBit;
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Frontplatte")) + QStringLiteral(" #"), &nummer, 1, 50, 64);
    dlg.Sheet().AddCheckProp(Translate(QStringLiteral("Drucken")), &drucken);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    FP_Nr = nummer | (drucken ? FrontplatteDruckenBit : 0);
    return ergebnis;
}

QString TBTFPActivate::HintText() const
{
    // Masked so that the print bit does not show up as part of the number.
    return TGrundBT::HintText() + QStringLiteral("\r# ") + QString::number(FP_Nr & FrontplatteNummerMaske);
}
