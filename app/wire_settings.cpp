#include "wiring.h"

#include "SettingsFile.h"

namespace wiring {

void wireSettings(MainWindowHooks &hooks)
{
    hooks.readSettings = [](frmcovercreator &form) { SettingsFile::readini(form); };
    hooks.writeSettings = [](frmcovercreator &form) { SettingsFile::writeini(form); };
}

} // namespace wiring
