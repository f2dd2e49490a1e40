#include "wiring.h"

#include "PrintingSubsystem.h"

namespace wiring {

void wirePrinting(MainWindowHooks &hooks)
{
    PrintingSubsystem::wire(hooks, PrintingPlatform::system());
}

} // namespace wiring
