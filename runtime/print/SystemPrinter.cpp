#include "SystemPrinter.h"

#include "AlignmentPage.h"
#include "CupsDestinations.h"
#include "CupsPrinterInfo.h"
#include "PaperSizes.h"
#include "Picture.h"
#include "PictureAtSize.h"
#include "SheetPainter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// Qt's CUPS engine takes extra job options as a flat list of names and values.
const auto CupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

constexpr double PointsPerInch = 72.0;

QPageLayout::Orientation orientationFor(int orientation)
{
    return orientation == Printer::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

struct SystemPrinter::Document
{
    std::unique_ptr<QPrinter> printer;   // a CUPS destination
    std::unique_ptr<QSaveFile> file;     // or a PDF file
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    double dpi = 0;
    SheetGeometry sheet; // the current page; the painter starts at its paper corner

    QPagedPaintDevice *device() const
    {
        return printer ? static_cast<QPagedPaintDevice *>(printer.get()) : writer.get();
    }

    // Ends the document without handing anything over. Qt cannot abort a
    // CUPS document: abort() does nothing, and ending the painter sends what
    // was drawn. So the job goes with a copy count the server refuses, and
    // no job is made of the half-drawn document.
    void abandon()
    {
        if (printer && !printer->abort())
            printer->printEngine()->setProperty(CupsOptionsProperty,
                                                QStringList{QStringLiteral("copies"), QStringLiteral("0")});
        if (painter.isActive())
            painter.end();
    }
};

SystemPrinter::SystemPrinter() = default;

SystemPrinter::~SystemPrinter()
{
    if (m_doc)
        m_doc->abandon();
}

bool SystemPrinter::setTrackDefault(bool track)
{
    if (!track && m_trackDefault) {
        const auto d = CupsDestinations::userDefault();
        m_fixedDevice = d ? d->name : QString();
    }
    m_trackDefault = track;
    return true;
}

bool SystemPrinter::setPaperSize(int paper)
{
    if (!PaperSizes::pageSize(paper).isValid())
        return false;
    m_paper = paper;
    return true;
}

bool SystemPrinter::setOrientation(int orientation)
{
    if (orientation != Portrait && orientation != Landscape)
        return false;
    m_orientation = orientation;
    return true;
}

QString SystemPrinter::deviceName() const
{
    if (m_doc && m_doc->printer)
        return m_doc->printer->printerName();
    if (!m_trackDefault)
        return m_fixedDevice;
    const auto d = CupsDestinations::userDefault();
    return d ? d->name : QString();
}

bool SystemPrinter::openDocument()
{
    if (m_doc)
        return true;
    if (m_refused)
        return false;
    m_refused = true; // until it opens

    if (!m_outputFile.isEmpty()) {
        if (openOnFile(m_outputFile))
            return true;
        if (m_fileFailed)
            m_fileFailed(m_outputFile);
        return false;
    }
    const QList<CupsDestinations::Destination> destinations = CupsDestinations::all();
    if (destinations.isEmpty()) {
        const QString path = m_fallback ? m_fallback() : QString();
        if (path.isEmpty())
            return false;
        if (openOnFile(path))
            return true;
        // The user chose to save: silence would read as success.
        if (m_fileFailed)
            m_fileFailed(path);
        return false;
    }

    const std::optional<CupsDestinations::Destination> chosen = destination(destinations);
    if (!chosen || !chosen->acceptingJobs)
        return false;
    return openOnPrinter(chosen->name);
}

std::optional<CupsDestinations::Destination>
SystemPrinter::destination(const QList<CupsDestinations::Destination> &destinations) const
{
    std::optional<CupsDestinations::Destination> chosen;
    if (m_trackDefault) {
        for (const auto &d : destinations)
            if (d.isDefault)
                chosen = d;
        // A print system with printers but no default: the first one, as a
        // desktop with printers always has a default.
        if (!chosen)
            chosen = destinations.first();
    } else {
        for (const auto &d : destinations)
            if (d.name == m_fixedDevice)
                chosen = d;
    }
    return chosen;
}

PrinterCapabilities SystemPrinter::capabilities() const
{
    if (!m_outputFile.isEmpty())
        return CupsPrinterInfo::fileCapabilities();
    const QList<CupsDestinations::Destination> destinations = CupsDestinations::all();
    if (destinations.isEmpty())
        return CupsPrinterInfo::fileCapabilities();
    const auto chosen = destination(destinations);
    if (!chosen)
        return {};
    return CupsPrinterInfo::read(chosen->name);
}

bool SystemPrinter::openOnPrinter(const QString &destination)
{
    auto doc = std::make_unique<Document>();
    doc->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter &printer = *doc->printer;
    printer.setPrinterName(destination);
    if (!printer.isValid() || printer.printerName() != destination)
        return false;
    printer.setDocName(QStringLiteral("Kovra 2 covers"));
    printer.setCreator(QStringLiteral("Kovra 2"));
    printer.setColorMode(QPrinter::Color);
    // The painter starts at the paper's corner; applyLayout moves the origin
    // to the printable area itself, since Qt does not turn the driver's
    // margins with a landscape page.
    printer.setFullPage(true);
    // Colour whatever the queue's default, never scaled by the print system
    // (a cover is printed at its size or not at all), and on the paper named:
    // a queue whose jobs default to another paper would otherwise take that.
    const QString media = PaperSizes::pageSize(m_paper).key();
    printer.printEngine()->setProperty(CupsOptionsProperty,
                                       QStringList{QStringLiteral("print-color-mode"), QStringLiteral("color"),
                                                   QStringLiteral("print-scaling"), QStringLiteral("none"),
                                                   QStringLiteral("fit-to-page"), QStringLiteral("false"),
                                                   QStringLiteral("media"), media,
                                                   QStringLiteral("PageSize"), media});
    doc->dpi = printer.resolution();
    m_doc = std::move(doc);
    if (!applyLayout() || !m_doc->painter.begin(&printer)) {
        m_doc.reset();
        return false;
    }
    m_refused = false;
    return true;
}

bool SystemPrinter::openOnFile(const QString &path)
{
    auto doc = std::make_unique<Document>();
    doc->file = std::make_unique<QSaveFile>(path);
    if (!doc->file->open(QIODevice::WriteOnly))
        return false;
    doc->writer = std::make_unique<QPdfWriter>(doc->file.get());
    doc->writer->setResolution(static_cast<int>(FileResolution));
    doc->writer->setCreator(QStringLiteral("Kovra 2"));
    doc->writer->setTitle(QStringLiteral("Kovra 2 covers"));
    doc->dpi = FileResolution;
    m_doc = std::move(doc);
    if (!applyLayout() || !m_doc->painter.begin(m_doc->writer.get())) {
        m_doc.reset();
        return false;
    }
    m_refused = false;
    return true;
}

bool SystemPrinter::applyLayout()
{
    const QPageSize size = PaperSizes::pageSize(m_paper);
    const QPageLayout::Orientation orientation = orientationFor(m_orientation);
    if (m_doc->writer) {
        // The file's page starts at the paper's corner; the covers keep a
        // typical printer's border, so the file printed later is not cut.
        m_doc->sheet = SheetGeometry::forPage(size, m_orientation, CupsPrinterInfo::typicalMargins(), m_doc->dpi);
        return m_doc->writer->setPageLayout(QPageLayout(size, orientation, QMarginsF(), QPageLayout::Point));
    }
    const std::optional<SheetGeometry> sheet = setUpPage(*m_doc->printer, m_paper, m_orientation);
    if (!sheet)
        return false;
    m_doc->sheet = *sheet;
    return true;
}

std::optional<SheetGeometry> SystemPrinter::setUpPage(QPrinter &printer, int paper, int orientation)
{
    const QPageSize size = PaperSizes::pageSize(paper);
    if (!size.isValid() || !printer.setPageOrientation(QPageLayout::Portrait) || !printer.setPageSize(size))
        return std::nullopt;
    QPageLayout layout = printer.pageLayout();
    if (layout.pageSize().id() != size.id())
        return std::nullopt;
    layout.setUnits(QPageLayout::Point);
    // Qt does not turn the driver's margins with a landscape page; the sheet
    // geometry does.
    const QMarginsF margins = layout.minimumMargins();
    if (orientation == Landscape && !printer.setPageOrientation(QPageLayout::Landscape))
        return std::nullopt;
    return SheetGeometry::forPage(size, orientation, margins, printer.resolution());
}

bool SystemPrinter::paintPicture(const Picture &picture, double x, double y, double width, double height)
{
    const QRectF rect(x, y, width, height);
    return paintPictureClipped(picture, rect, rect);
}

bool SystemPrinter::paintPictureClipped(const Picture &picture, const QRectF &drawn, const QRectF &clip)
{
    if (picture.isNull() || !(drawn.width() > 0) || !(drawn.height() > 0) || !std::isfinite(drawn.x())
        || !std::isfinite(drawn.y()))
        return false;
    if (!m_doc && !pictureLooksDecodable(picture))
        return false;
    if (!openDocument())
        return false;
    return SheetPainter::paintCover(m_doc->painter, m_doc->sheet, SheetCover{picture, drawn, clip}, m_options);
}

bool SystemPrinter::paintMarks(const QList<QLineF> &marks)
{
    // Marks alone never start a document: without a cover there is nothing to cut.
    if (!m_doc || marks.isEmpty())
        return false;
    SheetPaintOptions options = m_options;
    options.marks = marks;
    return SheetPainter::paintMarks(m_doc->painter, m_doc->sheet, options);
}

bool SystemPrinter::paintAlignmentPage()
{
    if (!openDocument())
        return false;
    AlignmentPage::paint(m_doc->painter, m_doc->sheet, deviceName());
    return true;
}

bool SystemPrinter::newPage()
{
    if (!m_doc)
        return false;
    if (!applyLayout())
        return false;
    return m_doc->device()->newPage();
}

bool SystemPrinter::endDoc()
{
    m_refused = false;
    if (!m_doc)
        return false;
    std::unique_ptr<Document> doc = std::move(m_doc);
    bool ok = doc->painter.end();
    if (doc->printer)
        return ok && !CupsDestinations::lastRequestFailed();
    ok = doc->file->commit() && ok;
    if (!ok && m_fileFailed)
        m_fileFailed(doc->file->fileName());
    return ok;
}
