#pragma once

#include "CoverSet.h"
#include "SettingsFile.h"
#include "frmcovercreator.h"

// The window's parts the settings file reads and writes, as the program hands them over.
inline SettingsFile::Controls settingsControls(frmcovercreator &form)
{
    SettingsFile::Controls c;
    c.set = &form.coverSet();
    c.drives = form.drvSelect();
    c.dirs = form.dirSelect();
    c.text1 = form.Text1();
    for (CoverKind kind : CoverCatalogue::kinds())
        c.boxes[size_t(CoverCatalogue::index(kind))] = form.checkFor(kind);
    c.print = form.cmdPrint();
    return c;
}
