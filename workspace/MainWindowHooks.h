#pragma once

#include <functional>

class QMenu;
class QWidget;
class frmcovercreator;

// What the main window asks of the other subsystems, at the points its
// start-up, commands and shutdown call for them. main() fills these in; an
// empty hook is a step whose subsystem is not part of this build (tests).
struct MainWindowHooks
{
    // Imaging: the image exporter (gdip) and the Scan tab's controls.
    std::function<void(frmcovercreator &)> createExporter;
    std::function<void(frmcovercreator &)> releaseExporter;
    std::function<void(frmcovercreator &, QWidget *scanPage)> buildScanTab;

    // Printing: the print job, the printer chooser, the start-up printer.
    std::function<void(frmcovercreator &)> printCovers;
    std::function<void(frmcovercreator &)> showPrinterChooser;
    std::function<void(frmcovercreator &)> captureStartupPrinter;
    std::function<void(frmcovercreator &)> restoreStartupPrinter;
    // Printing's own File menu items beyond Print and Select Printer; the
    // subsystem places them in the menu it is handed.
    std::function<void(frmcovercreator &, QMenu *fileMenu)> addPrintMenuItems;

    // Cover set files: the File menu's document items (placed before Print
    // in the menu handed over), what follows start-up (a recovery copy to
    // offer, files named on the command line), and whether the window may
    // close now (false: the user chose to stay, or a save failed).
    std::function<void(frmcovercreator &, QMenu *fileMenu)> addDocumentMenuItems;
    std::function<void(frmcovercreator &)> afterLoad;
    std::function<bool(frmcovercreator &)> mayClose;

    // Settings file.
    std::function<void(frmcovercreator &)> readSettings;
    std::function<void(frmcovercreator &)> writeSettings;

    // Desktop: help, links, tray. showProgramInTray answers whether an icon is up.
    std::function<void(frmcovercreator &)> openHelpContents;
    std::function<void(frmcovercreator &)> closeHelp;
    std::function<void(frmcovercreator &)> reportBug;
    std::function<void(frmcovercreator &)> visitWebsite;
    std::function<bool(frmcovercreator &)> showProgramInTray;
    std::function<void(frmcovercreator &)> bringToFront;

    // Modal windows.
    std::function<void(frmcovercreator &)> showAbout;
    std::function<void(frmcovercreator &)> showSystemInformation;

    // The last step of shutdown: ends the program at once, discarding any
    // other window without its own unload. Tests put a recorder here.
    std::function<void()> endApplication;
};
