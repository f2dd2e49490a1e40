#include "wiring.h"

namespace wiring {

void wireDesktop(MainWindowHooks &)
{
}

} // namespace wiring
