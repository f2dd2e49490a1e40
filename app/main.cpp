#include "CommandLine.h"
#include "frmSplash.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QStringList startFiles;
    if (const std::optional<int> status = CommandLine::run(argc, argv, &startFiles))
        return *status;
    wiring::removeLeftoverFolders();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovra2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kovra2.svg")));
    // The main window may hide itself in the tray; only its unload ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<frmcovercreator> mainWindow;
    auto *splash = new frmSplash([&mainWindow, startFiles] {
        mainWindow = std::make_unique<frmcovercreator>(wiring::mainWindowHooks(startFiles));
        mainWindow->Form_Load();
    });
    splash->show();
    splash->activateWindow();
    splash->setFocus();

    const int result = QApplication::exec();
    mainWindow.reset();
    return result;
}
