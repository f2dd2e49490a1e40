#include "wiring.h"

#include "CoverSetFiles.h"

namespace wiring {

void wireDocuments(MainWindowHooks &hooks, const QStringList &startFiles)
{
    CoverSetFiles::wire(hooks, startFiles);
}

} // namespace wiring
