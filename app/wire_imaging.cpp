#include "wiring.h"

#include "ImagingHooks.h"

namespace wiring {

void wireImaging(MainWindowHooks &hooks)
{
    addImagingHooks(hooks);
}

} // namespace wiring
