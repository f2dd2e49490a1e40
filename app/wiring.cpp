#include "wiring.h"

#include "ProcessFolders.h"
#include "ScanFile.h"
#include "SystemPrinter.h"

#include <QDir>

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

void removeLeftoverFolders()
{
    ProcessFolders::removeLeftovers(ScanFile::baseFolder(), ScanFile::LeftoverPrefix);
    ProcessFolders::removeLeftovers(QDir::tempPath(), SystemPrinter::SpoolPrefix);
}

} // namespace wiring
