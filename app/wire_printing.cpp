#include "wiring.h"

namespace wiring {

void wirePrinting(MainWindowHooks &)
{
}

} // namespace wiring
