#pragma once

#include "MainWindowHooks.h"

#include <QStringList>

// Connects the main window to the subsystems that carry out its steps. Each
// subsystem adds its own hooks in its own wire_*.cpp file.
namespace wiring {

// `startFiles`: the cover set and picture named on the command line.
MainWindowHooks mainWindowHooks(const QStringList &startFiles = {});

// Removes the private scan and print folders a killed copy left behind.
void removeLeftoverFolders();

// One per subsystem; each fills in the hooks it owns.
void wireImaging(MainWindowHooks &hooks);
void wirePrinting(MainWindowHooks &hooks);
void wireSettings(MainWindowHooks &hooks);
void wireDesktop(MainWindowHooks &hooks);
void wireAbout(MainWindowHooks &hooks);
void wireSysinfo(MainWindowHooks &hooks);
void wireDocuments(MainWindowHooks &hooks, const QStringList &startFiles);

} // namespace wiring
