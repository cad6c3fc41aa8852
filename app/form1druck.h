#pragma once
// The main window's print, bill-of-materials, about, hardware-overview and object-tree windows:
// each created once as a child of the main window, on first use.

#include "app/stueckliste.h"

#include <memory>
#include <vector>

class TBibo;
class TForm1;
class THardware_Dlg;
class TObjektliste;
class TPreviewDlg;
class TSList;

TPreviewDlg& form1PreviewDlg(TForm1& F);
TSList& form1SList(TForm1& F);
THardware_Dlg& form1HardwareDlg(TForm1& F);
TObjektliste& form1Objektliste(TForm1& F);

// The print command for the circuit shown.
void form1Drucken(TForm1& F);

// The palette pages in table order, each loaded into a palette control of its own (Halter).
std::vector<TStuecklistenSeite> form1StuecklistenSeiten(TForm1& F, std::vector<std::unique_ptr<TBibo>>& Halter);
// The bill of materials of the circuit shown, into the window's memo; the window is shown.
void form1Stueckliste(TForm1& F);
// The about box.
void form1Info(TForm1& F);
