#pragma once

#include "CoverPrintJob.h"
#include "PrintSetupDialog.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class Form1;
class PrintSettings;
class PrintSetup;
class OsVersion;
class Printer;
class PrinterProfile;
class Printers;
class QWidget;
class Spooler;
struct MainWindowHooks;

// What printing needs of the platform for the run: the printer object, the
// installed printers, and the profile, version and spooler the default-printer
// switchers work through. Tests fill it with fakes.
struct PrintingPlatform
{
    std::unique_ptr<PrinterProfile> profile;
    std::unique_ptr<OsVersion> version;
    std::unique_ptr<Spooler> spooler;
    std::unique_ptr<Printers> printers;
    std::unique_ptr<Printer> printer;
    // Asked for a PDF file's path when no printer exists at all; empty: print nothing.
    std::function<QString(QWidget *parent)> askPdfFile;
    // Asked for the file of File > Export PDF...; empty function: the save dialog.
    std::function<QString(QWidget *parent)> exportPdfFile;

    // Printing's own settings, read when first needed.
    PrintSettings &settings();
    // What the next print asks for beyond the covers: paper, stock, bleed.
    CoverPrintJob::JobOptions jobOptions();
    std::unique_ptr<PrintSettings> printSettings;
    // This run's printer and each printer's job choices (File > Print Setup).
    PrintSetup &setup();
    std::unique_ptr<PrintSetup> printSetup;

    QPointer<QWidget> dialogParent;
    QPointer<Form1> chooser;

    PrintingPlatform();
    ~PrintingPlatform();

    // CUPS and the running kernel.
    static std::shared_ptr<PrintingPlatform> system();
};

namespace PrintingSubsystem {

// Fills the main window's printing hooks.
void wire(MainWindowHooks &hooks, const std::shared_ptr<PrintingPlatform> &platform);

// The CUPS queues with their state, and what each lets a job choose.
PrintSetupDialog::Sources cupsQueues();

// The save dialog offered instead of printing, at "Kovra 2 covers.pdf" in
// the user's documents folder.
QString askPdfFile(QWidget *parent);

} // namespace PrintingSubsystem
