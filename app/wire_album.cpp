#include "wiring.h"

#include "AlbumMenu.h"
#include "frmcovercreator.h"

namespace wiring {

void wireAlbum(MainWindowHooks &hooks)
{
    hooks.addAlbumMenuItems = [](frmcovercreator &window, QMenu *fileMenu) {
        new AlbumMenu(window, window.coverSet(), fileMenu);
    };
}

} // namespace wiring
