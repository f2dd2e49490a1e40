#include "SystemPrinter.h"

#include "CupsDestinations.h"
#include "JpegScaler.h"
#include "Picture.h"
#include "Twips.h"

#include <QBuffer>
#include <QImageReader>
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

QPageSize pageSizeFor(int paper)
{
    return QPageSize(paper == Printer::Legal ? QPageSize::Legal : QPageSize::Letter);
}

QPageLayout::Orientation orientationFor(int orientation)
{
    return orientation == Printer::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The picture at the given pixel size, decoded from its own bytes where it
// has them, so that a JPEG is scaled while it is decoded and the full-size
// bitmap never exists at once with the scaled one.
QImage decodeAt(const Picture &picture, const QSize &size)
{
    const QByteArray bytes = picture.encoded();
    if (bytes.isEmpty()) {
        const QImage full = picture.fullImage();
        if (full.isNull() || full.size() == size)
            return full;
        return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (picture.format() == "jpeg" && size != picture.size()) {
        QImage scaled = decodeJpegScaled(bytes, size);
        if (!scaled.isNull())
            return scaled;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format());
    reader.setAutoTransform(false); // as on screen
    reader.setAllocationLimit(1024);
    if (size != picture.size())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Whether the picture's bytes look decodable at all, before a document is
// opened for it (a document opened for nothing would still give a sheet).
bool looksDecodable(const Picture &picture)
{
    const QByteArray bytes = picture.encoded();
    if (bytes.isEmpty())
        return true; // held as pixels
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format());
    return reader.canRead();
}

} // namespace

struct SystemPrinter::Document
{
    std::unique_ptr<QPrinter> printer;   // a CUPS destination
    std::unique_ptr<QSaveFile> file;     // or a PDF file
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    double dpi = 0;
    QPointF origin; // top-left of the printable area, in device pixels

    QPagedPaintDevice *device() const
    {
        return printer ? static_cast<QPagedPaintDevice *>(printer.get()) : writer.get();
    }

    // Ends the document without handing anything over.
    void abandon()
    {
        if (printer)
            printer->abort();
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
    if (paper != Letter && paper != Legal)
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
    if (!chosen || !chosen->acceptingJobs)
        return false;
    return openOnPrinter(chosen->name);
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
    printer.printEngine()->setProperty(CupsOptionsProperty,
                                       QStringList{QStringLiteral("print-color-mode"), QStringLiteral("color")});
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
    const QPageSize size = pageSizeFor(m_paper);
    const QPageLayout::Orientation orientation = orientationFor(m_orientation);
    if (m_doc->writer) {
        // A file has no unprintable border.
        m_doc->origin = QPointF();
        return m_doc->writer->setPageLayout(QPageLayout(size, orientation, QMarginsF(), QPageLayout::Point));
    }
    QPrinter &printer = *m_doc->printer;
    if (!printer.setPageOrientation(QPageLayout::Portrait) || !printer.setPageSize(size))
        return false;
    QPageLayout layout = printer.pageLayout();
    if (layout.pageSize().id() != size.id())
        return false;
    layout.setUnits(QPageLayout::Point);
    QMarginsF m = layout.minimumMargins();
    if (orientation == QPageLayout::Landscape) {
        // The sheet is turned a quarter anticlockwise: the landscape page's left
        // edge is the sheet's bottom, its top the sheet's left.
        m = QMarginsF(m.bottom(), m.left(), m.top(), m.right());
        if (!printer.setPageOrientation(QPageLayout::Landscape))
            return false;
    }
    m_doc->origin = QPointF(m.left() * m_doc->dpi / PointsPerInch, m.top() * m_doc->dpi / PointsPerInch);
    return true;
}

bool SystemPrinter::paintPicture(const Picture &picture, double x, double y, double width, double height)
{
    if (picture.isNull() || !(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    if (!m_doc && !looksDecodable(picture))
        return false;
    if (!openDocument())
        return false;
    const QRectF target = Twips::rectOnDevice(x, y, width, height, m_doc->dpi).translated(m_doc->origin);
    // Embedded at its own resolution or the printer's, whichever is lower.
    const QSize source = picture.size();
    const QSize embedded(std::clamp(static_cast<int>(std::ceil(target.width() - 1e-6)), 1, source.width()),
                         std::clamp(static_cast<int>(std::ceil(target.height() - 1e-6)), 1, source.height()));
    QImage image = decodeAt(picture, embedded);
    if (image.isNull())
        return false;
    QPainter &painter = m_doc->painter;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::LosslessImageRendering, picture.format() != "jpeg");
    painter.drawImage(target, image);
    painter.restore();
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
