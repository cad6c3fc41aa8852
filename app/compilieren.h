#pragma once
// The compile command of the menu and the tool bar (app/compilerdlg.cpp).

class TForm1;

// Fills the compiler dialog from the project shown and shows it modally; its buttons compile
// into the chosen folder. Starten makes "Compilieren + Starten" the default button.
void form1Compilieren(TForm1& F, bool Starten);
