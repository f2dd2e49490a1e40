#include "wiring.h"

namespace wiring {

MainWindowHooks mainWindowHooks(const QStringList &startFiles)
{
    MainWindowHooks hooks;
    wireImaging(hooks);
    wirePrinting(hooks);
    wireSettings(hooks);
    wireDesktop(hooks);
    wireAbout(hooks);
    wireSysinfo(hooks);
    wireDocuments(hooks, startFiles);
    return hooks;
}

} // namespace wiring
