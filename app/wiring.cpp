#include "wiring.h"

#include "ProcessFolders.h"
#include "ScanFile.h"
#include "SystemPrinter.h"

#include <QDir>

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

void removeLeftoverFolders()
{
    ProcessFolders::removeLeftovers(ScanFile::baseFolder(), ScanFile::LeftoverPrefix);
    ProcessFolders::removeLeftovers(QDir::tempPath(), SystemPrinter::SpoolPrefix);
}

} // namespace wiring
