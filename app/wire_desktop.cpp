#include "wiring.h"

#include "DesktopIntegration.h"

namespace wiring {

void wireDesktop(MainWindowHooks &hooks)
{
    // The tray, the help window, the bug-report mail and the web site, on
    // the user's desktop with the maker's addresses from the build settings.
    DesktopIntegration::fillHooks(hooks);
}

} // namespace wiring
