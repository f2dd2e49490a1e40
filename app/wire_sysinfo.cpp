#include "wiring.h"

#include "frmComputerInfo.h"
#include "frmcovercreator.h"

namespace wiring {

void wireSysinfo(MainWindowHooks &hooks)
{
    // The main window has set the hourglass; the window puts it back once loaded.
    hooks.showSystemInformation = [](frmcovercreator &main) { frmComputerInfo::showFor(&main); };
}

} // namespace wiring
