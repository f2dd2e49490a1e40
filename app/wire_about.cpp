#include "wiring.h"

#include "frmAbout.h"
#include "frmcovercreator.h"

namespace wiring {

void wireAbout(MainWindowHooks &hooks)
{
    // The main window has set the hourglass; the about box puts it back once shown.
    hooks.showAbout = [](frmcovercreator &window) { frmAbout::showModal(&window); };
}

} // namespace wiring
