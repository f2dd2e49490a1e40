#include "wiring.h"

namespace wiring {

void wireImaging(MainWindowHooks &)
{
}

} // namespace wiring
