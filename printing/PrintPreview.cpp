#include "PrintPreview.h"

#include "CupsPrinterInfo.h"
#include "MsgBox.h"
#include "PaperSizes.h"
#include "PrintCheck.h"
#include "PrintGroups.h"
#include "Printer.h"
#include "CoverSet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Enough for a sheet shown whole or zoomed a few times on a screen.
constexpr double PreviewResolution = 150;

// Sets a full-page printer to the paper (a PaperSizes number) and
// orientation, for showing; where the covers go on it is the sheet
// geometry's, from the printer's capabilities.
bool setUpPage(QPrinter &printer, int paper, int orientation)
{
    const QPageSize size = PaperSizes::pageSize(paper);
    if (!size.isValid() || !printer.setPageOrientation(QPageLayout::Portrait) || !printer.setPageSize(size))
        return false;
    if (printer.pageLayout().pageSize().id() != size.id())
        return false;
    return orientation != 2 || printer.setPageOrientation(QPageLayout::Landscape);
}
} // namespace

PrintPreview::PrintPreview(CoverPrintJob::Selection selection, SheetPlan plan, PrinterCapabilities printer,
                           QWidget *parent, const QStringList &findings)
    : QDialog(parent)
    , m_selection(std::move(selection))
    , m_plan(std::move(plan))
    , m_printer(std::move(printer))
    , m_alignment(PrintAlignment::storedFor(m_printer))
    , m_device(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    if (m_printer.isFile || m_printer.name.isEmpty())
        m_device->setOutputFormat(QPrinter::PdfFormat);
    else
        m_device->setPrinterName(m_printer.name);
    m_device->setFullPage(true);

    auto *layout = new QVBoxLayout(this);
    const QString where = m_printer.isFile ? QStringLiteral("No printer: the covers would be saved as a PDF file.")
                                           : QStringLiteral("Printer: %1.").arg(m_printer.name);
    auto *label = new QLabel(where + QStringLiteral("\nThe shaded border is what the printer cannot print."), this);
    label->setObjectName(QStringLiteral("PreviewPrinter"));
    label->setWordWrap(true);
    layout->addWidget(label);
    m_view = new QPrintPreviewWidget(m_device.get(), this);
    m_view->setObjectName(QStringLiteral("PreviewPages"));
    m_view->setAccessibleName(QStringLiteral("Sheets to print"));
    layout->addWidget(m_view, 1);
    if (!findings.isEmpty()) {
        auto *found = new QLabel(findings.join(QLatin1Char('\n')), this);
        found->setObjectName(QStringLiteral("PreviewFindings"));
        found->setWordWrap(true);
        layout->addWidget(found);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print = buttons->addButton(QStringLiteral("&Print"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("PreviewPrint"));
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("PreviewClose"));
    layout->addWidget(buttons);
    connect(print, &QPushButton::clicked, this, &QDialog::accept); // open() then runs the job
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &PrintPreview::paintSheets);
    resize(720, 820);
}

PrintPreview::~PrintPreview() = default;

SheetGeometry PrintPreview::geometryFor(const PlannedSheet &sheet) const
{
    // Where the job lays the sheet out: the same capabilities, never Qt's own idea of the driver.
    const PaperOffer layout = CupsPrinterInfo::layoutOn(m_printer.isFile || m_printer.name.isEmpty()
                                                            ? CupsPrinterInfo::fileCapabilities()
                                                            : m_printer,
                                                        sheet.paper);
    return SheetGeometry::forPage(PaperSizes::pageSize(sheet.paper), sheet.orientation, layout.margins,
                                  m_device->resolution(), layout.sheet);
}

void PrintPreview::paintSheets(QPrinter *printer)
{
    // Drawn at a screen's resolution and magnified to the printer's: the
    // pictures are then decoded at the size a preview can show, not at the
    // printer's 1200 dpi, and the sheet still has the printer's shape. Every
    // page's pictures are decoded side by side before the first is drawn.
    QList<SheetGeometry> geometries;
    QList<SheetPainter::SheetCovers> sheets;
    for (int i = 0; i < m_plan.sheets.size(); ++i) {
        geometries.append(geometryFor(m_plan.sheets[i]));
        sheets.append(sheetAt(i, geometries.last(), PreviewResolution));
    }
    const QList<QList<PreparedCover>> prepared = SheetPainter::prepareSheets(sheets, false);

    QPainter painter;
    for (int i = 0; i < m_plan.sheets.size(); ++i) {
        const PlannedSheet &sheet = m_plan.sheets[i];
        const SheetGeometry &geometry = geometries[i];
        const QPageSize size = PaperSizes::pageSize(sheet.paper);
        const auto orientation = sheet.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
        if (i == 0) {
            if (printer->outputFormat() == QPrinter::PdfFormat || !setUpPage(*printer, sheet.paper, sheet.orientation))
                printer->setPageLayout(QPageLayout(size, orientation, QMarginsF(), QPageLayout::Point));
            if (!painter.begin(printer))
                return;
        } else {
            // Another paper for the next page, where it changes.
            const QPageLayout current = printer->pageLayout();
            if (current.pageSize().id() != size.id())
                printer->setPageSize(size);
            if (current.orientation() != orientation)
                printer->setPageOrientation(orientation);
            printer->newPage();
        }
        painter.fillRect(geometry.page, Qt::white);
        const double scale = geometry.dpi / sheets[i].sheet.dpi;
        painter.save();
        painter.scale(scale, scale);
        SheetPainter::paintPreparedSheet(painter, sheets[i].sheet, sheets[i].covers, prepared[i], sheets[i].options);
        painter.restore();
    }
}

// As the job will print it on this printer: its alignment and the cut
// marks, with what will not print shaded.
SheetPaintOptions PrintPreview::optionsFor(const PlannedSheet &sheet) const
{
    SheetPaintOptions options = PrintAlignment::optionsFor(sheet, m_printer, m_alignment);
    options.shadeUnprintable = true;
    return options;
}

SheetPainter::SheetCovers PrintPreview::sheetAt(int index, const SheetGeometry &geometry, double dpi) const
{
    const PlannedSheet &sheet = m_plan.sheets.at(index);
    return {geometry.atResolution(std::min(geometry.dpi, dpi)), CoverPrintJob::coversFor(sheet, m_selection),
            optionsFor(sheet)};
}

QImage PrintPreview::sheetImage(int index, double dpi) const
{
    const SheetPainter::SheetCovers sheet = sheetAt(index, geometryFor(m_plan.sheets.at(index)), dpi);
    QImage image(sheet.sheet.page.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    SheetPainter::paintPreparedSheet(painter, sheet.sheet, sheet.covers,
                                     SheetPainter::prepareSheets({sheet}, false).constFirst(), sheet.options);
    return image;
}

void PrintPreview::open(const CoverSet &set, QWidget *parent, Printer &printer, PaperPolicy policy,
                        const std::function<void()> &print)
{
    CoverPrintJob::JobOptions options;
    options.policy = policy;
    open(set, parent, printer, options, print);
}

void PrintPreview::open(const CoverSet &set, QWidget *parent, Printer &printer, const CoverPrintJob::JobOptions &options,
                        const std::function<void()> &print)
{
    const CoverPrintJob::Selection selection = set.selection();
    if (PrintGroups::printedOf(selection.ticked).isEmpty() && selection.more.isEmpty()) {
        MsgBox::show(parent, QStringLiteral("Please select a cover option to print!"), MsgBox::OKOnly | MsgBox::Critical,
                     QStringLiteral("No Cover Option Selected!"));
        return;
    }
    const PrinterCapabilities caps = printer.capabilities();
    // The covers the job would print, and what the job would say of them.
    const PrintAlignment::Choice alignment = PrintAlignment::storedFor(caps);
    // The Cut Marks choice moves covers as the job's plan does.
    CoverPrintJob::JobOptions withMarks = options;
    withMarks.cutMarks = alignment.cutMarks;
    const PrintCheck::Job job = PrintCheck::prepare(selection, caps, withMarks);
    const QList<PrintCheck::Finding> findings = PrintCheck::check(selection, job, caps, {options.policy, alignment, {}});
    const SheetPlan &plan = job.plan;
    if (plan.sheets.isEmpty() || PrintCheck::refuses(findings)) {
        // Nothing to show: say why, as Print would.
        CoverPrintJob::confirmWithUser(parent, selection, plan, caps, findings);
        return;
    }
    QStringList lines;
    for (const PrintCheck::Finding &f : findings)
        lines.append(f.words);
    QPointer<QWidget> window(parent);
    PrintPreview preview(selection, plan, caps, parent, lines);
    // The real job, with its own confirmation, once the preview is closed.
    if (preview.exec() == QDialog::Accepted && window && print)
        print();
}
