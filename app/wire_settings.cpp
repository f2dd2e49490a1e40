#include "wiring.h"

namespace wiring {

void wireSettings(MainWindowHooks &)
{
}

} // namespace wiring
