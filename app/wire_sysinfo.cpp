#include "wiring.h"

namespace wiring {

void wireSysinfo(MainWindowHooks &)
{
}

} // namespace wiring
