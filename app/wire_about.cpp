#include "wiring.h"

namespace wiring {

void wireAbout(MainWindowHooks &)
{
}

} // namespace wiring
