/*
 * Keeps the mask characters in one table keyed by the row's address, so a mark left behind would
 * apply to a later row at that address.
 */
#include "base/passwortzeile.h"

#include <QHash>

namespace {

// Dialogs run on the user-interface thread only.
QHash<const TEditProp*, QChar>& passwortZeilen()
{
    static QHash<const TEditProp*, QChar> zeilen;
    return zeilen;
}

} // namespace

void PasswortZeileSetzen(const TEditProp* Zeile, QChar Maske) { passwortZeilen().insert(Zeile, Maske); }
void PasswortZeileLoeschen(const TEditProp* Zeile) { passwortZeilen().remove(Zeile); }
QChar PasswortMaske(const TEditProp* Zeile) { return passwortZeilen().value(Zeile); }
