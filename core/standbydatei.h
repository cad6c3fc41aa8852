#pragma once
// The retained-state file of a project: the values components keep from one run to the next,
// in one ini file beside the project (the front panel keeps its run-time settings in the same
// file). Anlage.prj keeps it in ANLAGE_Default.set beside it; an unsaved project keeps
// UNSAVED_Default.set in the settings folder.

#include <QString>

class TPlatine;

QString StandbyDateiName(const QString& ProjektDatei);
// The present content is read first, so sections others wrote stay. False, with the reason,
// when the file could not be written.
bool SaveStandbyFile(TPlatine& Haupt, const QString& ProjektDatei, QString* Fehler = nullptr);
// A missing file is no error: no component finds its section then.
void LoadStandbyFile(TPlatine& Haupt, const QString& ProjektDatei);
