#include "wiring.h"

namespace wiring {

MainWindowHooks mainWindowHooks()
{
    MainWindowHooks hooks;
    wireImaging(hooks);
    wirePrinting(hooks);
    wireSettings(hooks);
    wireDesktop(hooks);
    wireAbout(hooks);
    wireSysinfo(hooks);
    return hooks;
}

} // namespace wiring
