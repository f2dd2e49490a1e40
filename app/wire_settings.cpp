#include "wiring.h"

#include "CoverSet.h"
#include "SettingsFile.h"
#include "frmcovercreator.h"

namespace wiring {

SettingsFile::Controls settingsControls(frmcovercreator &form)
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

void wireSettings(MainWindowHooks &hooks)
{
    hooks.readSettings = [](frmcovercreator &form) { SettingsFile::readini(settingsControls(form)); };
    hooks.writeSettings = [](frmcovercreator &form) { SettingsFile::writeini(settingsControls(form)); };
}

} // namespace wiring
