#include "drivers/modules/ui/selectlanboxdlg.h"

TSelectLanboxDlg::TSelectLanboxDlg(QWidget* parent) : QDialog(parent) { setWindowTitle(QStringLiteral("Lanbox")); }

TSelectLanboxDlg* ErzeugeSelectLanboxDlg(QWidget* parent) { return new TSelectLanboxDlg(parent); }
