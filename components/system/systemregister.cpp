/*
 * Lists the system components for the class register, each row pairing a class name with its
 * factory function and a library file name. RegisterSystemBauteile passes that list on, and
 * SystemKlassen hands out the same rows to other callers.
 */
#include "components/system/systemregister.h"

#include "components/system/dateibauteile.h"
#include "components/system/systemaufruf.h"
#include "components/system/systemmail.h"
#include "components/system/systemsteuerung.h"
#include "components/system/systemton.h"
#include "components/system/systemzeit.h"

namespace {

// The first column matches the text a class gives to SetKlassenName in its constructor, as with
// TBTStop, so both must change together.
const TBauteilZeile systemTabelle[] = {
    {"TBTSysTime", &NeuesBauteil<TBTSysTime>, "uhren.bib"},
    {"TBTSysDate", &NeuesBauteil<TBTSysDate>, "uhren.bib"},
    {"TBTStop", &NeuesBauteil<TBTStop>, "diverses.bib"},
    {"TBTTestpunkt", &NeuesBauteil<TBTTestpunkt>, "diverses.bib"},
    {"TBTJumpTarget", &NeuesBauteil<TBTJumpTarget>, "diverses.bib"},
    {"TBTHotkey_Senden", &NeuesBauteil<TBTHotkey_Senden>, "Hotkeys.bib"},
    {"TBTFileRead", &NeuesBauteil<TBTFileRead>, "Files.bib"},
    {"TBTFileWrite", &NeuesBauteil<TBTFileWrite>, "Files.bib"},
    {"TBTFileReadLine", &NeuesBauteil<TBTFileReadLine>, "Files.bib"},
    {"TBTEmailSenden", &NeuesBauteil<TBTEmailSenden>, "diverses.bib"},
    {"TBTEXE", &NeuesBauteil<TBTEXE>, "diverses.bib"},
    {"TBTEXEPARAM", &NeuesBauteil<TBTEXEPARAM>, "diverses.bib"},
    {"TBtSendMessage", &NeuesBauteil<TBtSendMessage>, "diverses.bib"},
    {"TBTSound", &NeuesBauteil<TBTSound>, "diverses.bib"},
    {"TBTAudioTrigger", &NeuesBauteil<TBTAudioTrigger>, "diverses.bib"},
};

} // namespace

// The span only points at the table, which has static storage and therefore outlives its users.
std::span<const TBauteilZeile> SystemKlassen() { return systemTabelle; }

void RegisterSystemBauteile() { RegisterBauteile(SystemKlassen()); }
