#pragma once

#include "CoverPrintJob.h"
#include "PrintAlignment.h"
#include "SheetPainter.h"

#include <QDialog>

#include <functional>

class CoverSet;
class QPrinter;
class QPrintPreviewWidget;
class Printer;

// The sheets the print job would send, shown before paper is spent: the same
// plan and the same painter, on the printer's own paper and printable area,
// with the border it cannot print shaded. Print runs the real job.
class PrintPreview : public QDialog
{
    Q_OBJECT
public:
    // `findings` are listed under the pages, as the job would tell them.
    PrintPreview(CoverPrintJob::Selection selection, SheetPlan plan, PrinterCapabilities printer, QWidget *parent,
                 const QStringList &findings = {});
    ~PrintPreview() override;

    const SheetPlan &plan() const { return m_plan; }
    QPrintPreviewWidget *view() const { return m_view; }

    // One sheet as the preview draws it, as an image at the given resolution.
    QImage sheetImage(int index, double dpi) const;

    // File > Print Preview: the set's ticks on the current default printer.
    // `print` runs the real job once the preview was closed with Print.
    static void open(const CoverSet &set, QWidget *parent, Printer &printer, PaperPolicy policy,
                     const std::function<void()> &print);
    static void open(const CoverSet &set, QWidget *parent, Printer &printer, const CoverPrintJob::JobOptions &options,
                     const std::function<void()> &print = {});

private:
    void paintSheets(QPrinter *printer);
    SheetGeometry geometryFor(const PlannedSheet &sheet) const;

    SheetPaintOptions optionsFor(const PlannedSheet &sheet) const;
    // A sheet at `dpi` (never above the printer's): its geometry, covers and options.
    SheetPainter::SheetCovers sheetAt(int index, const SheetGeometry &geometry, double dpi) const;

    CoverPrintJob::Selection m_selection;
    SheetPlan m_plan;
    PrinterCapabilities m_printer;
    PrintAlignment::Choice m_alignment; // as stored for this printer when the preview opened
    std::unique_ptr<QPrinter> m_device;
    QPrintPreviewWidget *m_view = nullptr;
};
