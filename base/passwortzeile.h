#pragma once
// Text rows of a property sheet that hold a password: their editor shows a mask character for
// each character and no link button. A row is marked for one showing of its dialog.

#include <QChar>

class TEditProp;

void PasswortZeileSetzen(const TEditProp* Zeile, QChar Maske);
void PasswortZeileLoeschen(const TEditProp* Zeile);
// The mask character of a marked row; a null character for any other.
QChar PasswortMaske(const TEditProp* Zeile);
