#include "wiring.h"

#include "SystemServices.h"
#include "frmComputerInfo.h"
#include "frmcovercreator.h"

namespace wiring {

void wireSysinfo(MainWindowHooks &hooks)
{
    // A fresh window at each opening, so every reading (the probe included) is done again.
    hooks.showSystemInformation = [](frmcovercreator &main) {
        frmComputerInfo window(SystemServices::real(), &main);
        window.setModal(true);
        window.exec();
    };
}

} // namespace wiring
