#include "PrintingSubsystem.h"

#include "AlignmentSettings.h"
#include "App.h"
#include "CoverPrintJob.h"
#include "CupsDestinations.h"
#include "CupsJobChoices.h"
#include "CupsPrinterInfo.h"
#include "CupsProfile.h"
#include "CupsSpooler.h"
#include "Form1.h"
#include "MainWindowHooks.h"
#include "MsgBox.h"
#include "OsVersion.h"
#include "PdfExport.h"
#include "PrintMenu.h"
#include "PrintPreview.h"
#include "PrintSettings.h"
#include "PrintSetup.h"
#include "PrintSetupDialog.h"
#include "PrinterAlignmentDialog.h"
#include "RetainOriginalPrinter.h"
#include "SafeOutputFile.h"
#include "SystemPrinter.h"
#include "SystemPrinters.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

PrintingPlatform::PrintingPlatform() = default;

PrintSettings &PrintingPlatform::settings()
{
    if (!printSettings)
        printSettings = std::make_unique<PrintSettings>();
    return *printSettings;
}

CoverPrintJob::JobOptions PrintingPlatform::jobOptions()
{
    CoverPrintJob::JobOptions options;
    options.policy = settings().paper();
    options.stock = settings().stock();
    options.bleedMm = AlignmentSettings::bleedForJob();
    return options;
}

PrintSetup &PrintingPlatform::setup()
{
    if (!printSetup)
        printSetup = std::make_unique<PrintSetup>();
    return *printSetup;
}

PrintingPlatform::~PrintingPlatform()
{
    // The chooser refers to the services below; it goes first.
    delete chooser.data();
}

std::shared_ptr<PrintingPlatform> PrintingPlatform::system()
{
    auto platform = std::make_shared<PrintingPlatform>();
    platform->profile = std::make_unique<CupsProfile>();
    platform->version = std::make_unique<SystemOsVersion>();
    platform->spooler = std::make_unique<CupsSpooler>();
    platform->printers = std::make_unique<SystemPrinters>();
    auto printer = std::make_unique<SystemPrinter>();
    PrintingPlatform *raw = platform.get(); // owns the printer, so outlives it
    printer->setFallbackFile(
        [raw] { return raw->askPdfFile ? raw->askPdfFile(raw->dialogParent.data()) : QString(); },
        [raw](const QString &path) {
            // A name that holds a link or a special file is named as such.
            const QString refused = SafeOutputFile::refusal(path);
            MsgBox::show(raw->dialogParent.data(),
                         QStringLiteral("The covers could not be saved to %1.").arg(QDir::toNativeSeparators(path))
                             + (refused.isEmpty() ? QString() : QStringLiteral("\n\n%1.").arg(refused)),
                         MsgBox::Exclamation | MsgBox::OKOnly, App::Title());
        });
    // Where a PDF went is said: the user chose it in a dialog that is gone now.
    printer->setFileSaved([raw](const QString &path) {
        MsgBox::show(raw->dialogParent.data(), QStringLiteral("Saved to %1").arg(PdfExport::shownPath(path)),
                     MsgBox::Information | MsgBox::OKOnly, App::Title());
    });
    // Print Setup's printer and choices reach every job the window sends.
    printer->setJobPrinter([raw] { return raw->setup().printer(); });
    printer->setJobOptions([raw](const QString &destination) {
        return PrintSetup::jobOptions(raw->setup().setupFor(destination), CupsJobChoices::read(destination));
    });
    platform->printer = std::move(printer);
    platform->askPdfFile = &PrintingSubsystem::askPdfFile;
    return platform;
}

namespace PrintingSubsystem {

void wire(MainWindowHooks &hooks, const std::shared_ptr<PrintingPlatform> &platform)
{
    hooks.printCovers = [platform](frmcovercreator &form) {
        platform->dialogParent = &form;
        CoverPrintJob::cmdPrint_Click(form.coverSet(), &form, *platform->printer, platform->jobOptions());
    };
    hooks.coverPrinter = [weak = std::weak_ptr<PrintingPlatform>(platform)] {
        const auto p = weak.lock();
        return p && p->printer ? p->printer->capabilities() : PrinterCapabilities{};
    };
    hooks.addPrintMenuItems = [platform](frmcovercreator &form, QMenu *fileMenu) {
        PrintMenu::Commands commands;
        commands.settings = &platform->settings();
        commands.preview = [platform](frmcovercreator &f) {
            platform->dialogParent = &f;
            QPointer<frmcovercreator> window(&f);
            PrintPreview::open(f.coverSet(), &f, *platform->printer, platform->jobOptions(), [window] {
                if (window)
                    window->Print_Click();
            });
        };
        PrintMenu::addItems(form, fileMenu, commands);

        auto *exportPdf = new QAction(QStringLiteral("Export PDF..."), fileMenu);
        exportPdf->setObjectName(QStringLiteral("ExportPdf"));
        QObject::connect(exportPdf, &QAction::triggered, &form, [platform, &form] {
            platform->dialogParent = &form;
            PdfExport::Sources sources;
            // The printer Print would use now: Print Setup's, else the default.
            sources.printer = [platform] {
                return platform->printer ? platform->printer->capabilities() : PrinterCapabilities{};
            };
            sources.askFile = platform->exportPdfFile ? platform->exportPdfFile : &PdfExport::askFile;
            PdfExport::run(form.coverSet(), &form, platform->settings().paper(), sources);
        });
        PrintMenu::insertAfter(fileMenu, "PrintPreview", exportPdf);
        // Alignment belongs to a printer: a platform without one (tests) offers none.
        if (platform->printer)
            PrinterAlignmentMenu::addItems(form, fileMenu, *platform->printer);

        auto *setup = new QAction(QStringLiteral("Print Setup..."), fileMenu);
        setup->setObjectName(QStringLiteral("PrintSetup"));
        QObject::connect(setup, &QAction::triggered, &form, [platform, &form] {
            PrintSetupMenu::showDialog(&form, platform->setup(), PrintingSubsystem::cupsQueues());
        });
        PrintMenu::insertAfter(fileMenu, "A", setup);
    };
    hooks.showPrinterChooser = [platform](frmcovercreator &form) {
        if (!platform->chooser)
        {
            platform->chooser = new Form1(*platform->printers, *platform->profile, *platform->version,
                                          *platform->spooler, &form);
            // Select Printer's choice is the latest: the jobs follow the default again.
            // The chooser belongs to the platform: it must not keep the platform alive.
            platform->chooser->setOnSwitched([weak = std::weak_ptr<PrintingPlatform>(platform)] {
                if (const auto p = weak.lock())
                    p->setup().setPrinter(QString());
            });
            platform->chooser->setPrinterStatus([](const QStringList &names) {
                const auto current = CupsDestinations::userDefault(); // once for the whole list
                Form1::PrinterStates states;
                for (const QString &name : names) {
                    const QString state = CupsPrinterInfo::stateText(CupsPrinterInfo::read(name));
                    const bool isDefault = current && current->name == name;
                    if (isDefault)
                        states.currentDefault = int(states.lines.size());
                    states.lines.append(isDefault ? QStringLiteral("The current default printer. ") + state : state);
                }
                return states;
            });
        }
        platform->chooser->showChooser();
    };
    hooks.captureStartupPrinter = [platform](frmcovercreator &) {
        RetainOriginalPrinter::CaptureStartupPrinter(*platform->profile, *platform->printers);
    };
    hooks.restoreStartupPrinter = [platform](frmcovercreator &) {
        RetainOriginalPrinter::RestoreStartupPrinter(*platform->profile, *platform->version, *platform->spooler);
    };
}

PrintSetupDialog::Sources cupsQueues()
{
    PrintSetupDialog::Sources sources;
    sources.queues = [] {
        QList<PrintSetupDialog::Queue> queues;
        for (const CupsDestinations::Destination &d : CupsDestinations::all())
            queues.append({d.name, CupsPrinterInfo::stateText(CupsPrinterInfo::read(d.name)), d.isDefault});
        return queues;
    };
    sources.choices = &CupsJobChoices::read;
    return sources;
}

QString askPdfFile(QWidget *parent)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("No Printer Found: Save Covers as PDF"),
                                                folder + QStringLiteral("/Kovra 2 covers.pdf"),
                                                QStringLiteral("PDF documents (*.pdf)"));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    return path;
}

} // namespace PrintingSubsystem
