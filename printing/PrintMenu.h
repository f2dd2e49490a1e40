#pragma once

#include <functional>

class PrintSettings;
class QAction;
class QMenu;
class frmcovercreator;

// Printing's own items in the File menu: Print Preview after Print, and the
// Paper choice after Select Printer. More items slot in the same way.
namespace PrintMenu {

struct Commands
{
    std::function<void(frmcovercreator &)> preview;
    PrintSettings *settings = nullptr; // the paper choice, kept for the run
};

void addItems(frmcovercreator &form, QMenu *fileMenu, const Commands &commands);

// Paper > "Label Stock": "None (Plain Paper)" and each installed stock, a
// submenu by brand, an item by part number; the choice is kept in `settings`.
void addStockMenu(frmcovercreator &form, QMenu *paperMenu, PrintSettings *settings);

// Inserts `action` right after the menu's action named `after` (at the end when there is none).
void insertAfter(QMenu *menu, const char *after, QAction *action);

} // namespace PrintMenu
