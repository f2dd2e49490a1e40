// Starts the main window with its settings read as the program does and
// prints the folder the picture browser opened in. Run from a copy in a
// folder of one's choice, it is that folder's program.
#include "DirListBox.h"
#include "SettingsControls.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindowHooks hooks;
    hooks.readSettings = [](frmcovercreator &w) { SettingsFile::readini(settingsControls(w)); };
    frmcovercreator window(hooks);
    window.Form_Load();
    std::printf("%s\n", QFile::encodeName(window.dirSelect()->Path()).constData());
    return 0;
}
