#include "SystemPrinter.h"

#include "AlignmentPage.h"
#include "CupsDestinations.h"
#include "CupsJob.h"
#include "CupsPrinterInfo.h"
#include "PaperSizes.h"
#include "PdfDevice.h"
#include "Picture.h"
#include "PictureAtSize.h"
#include "ProcessFolders.h"
#include "SafeOutputFile.h"
#include "SheetPainter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <utility>

struct SystemPrinter::Document
{
    QString destination;                  // a CUPS destination
    std::unique_ptr<QTemporaryDir> spool; // the document on its way to it, in a folder of the user's own
    std::unique_ptr<QTemporaryFile> temporary;
    std::unique_ptr<SafeOutputFile> file; // or a PDF file
    std::unique_ptr<PdfDevice> device;
    QPainter painter;
    PrinterCapabilities printer;          // the destination's papers, read once
    int firstPaper = 0;
    SheetGeometry sheet;                  // the current page; the painter starts at its paper corner
    QList<SheetCover> covers;             // the current page's, drawn when it is complete
    bool pageLostCover = false;           // one of them passed the header check but did not decode
    bool alignmentPage = false;           // one page to measure, whatever the copies asked for covers

    // Ends the document without handing anything over: the half-drawn
    // document is never submitted, and its spool file goes with the folder.
    void abandon()
    {
        if (painter.isActive())
            painter.end();
        if (file)
            file->cancel();
    }
};

// What the print system said while this job was planned, taken once by the
// document that follows: a job asks for the destinations and the printer's
// capabilities to plan, and again to open its document, and each answer is
// several round trips to the server. The next job asks afresh.
struct SystemPrinter::Recent
{
    // Long enough for a job's planning and its document, too short for a
    // printer switched or stopped in between to go unseen.
    static constexpr int FreshMs = 2000;
    QElapsedTimer listed;
    QList<CupsDestinations::Destination> destinations;
    QElapsedTimer read;
    QString name;
    PrinterCapabilities capabilities;
};

SystemPrinter::SystemPrinter()
    : m_recent(std::make_unique<Recent>())
{
}

QList<CupsDestinations::Destination> SystemPrinter::destinations(bool fresh) const
{
    Recent &r = *m_recent;
    if (fresh || !r.listed.isValid() || r.listed.elapsed() > Recent::FreshMs) {
        r.destinations = CupsDestinations::all();
        r.listed.start();
    }
    if (!fresh)
        r.listed.invalidate(); // taken
    return r.destinations;
}

PrinterCapabilities SystemPrinter::read(const QString &destination, bool fresh) const
{
    Recent &r = *m_recent;
    if (fresh || r.name != destination || !r.read.isValid() || r.read.elapsed() > Recent::FreshMs) {
        r.capabilities = CupsPrinterInfo::read(destination);
        r.name = destination;
        r.read.start();
    }
    if (!fresh)
        r.read.invalidate(); // taken
    return r.capabilities;
}

SystemPrinter::~SystemPrinter()
{
    if (m_doc)
        m_doc->abandon();
}

bool SystemPrinter::setTrackDefault(bool track)
{
    if (!track && m_trackDefault)
        m_fixedDevice = trackedName();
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

bool SystemPrinter::setFileResolution(double dpi)
{
    if (!(dpi >= MinResolution && dpi <= MaxResolution))
        return false;
    m_fileDpi = dpi;
    return true;
}

QString SystemPrinter::deviceName() const
{
    if (m_doc && !m_doc->destination.isEmpty())
        return m_doc->destination;
    if (!m_trackDefault)
        return m_fixedDevice;
    return trackedName();
}

QString SystemPrinter::trackedName() const
{
    if (m_jobPrinter) {
        const QString chosen = m_jobPrinter();
        if (!chosen.isEmpty() && CupsDestinations::find(chosen))
            return chosen;
    }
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
        QString why;
        if (openOnFile(m_outputFile, &why))
            return true;
        m_lastError = why;
        if (m_fileFailed)
            m_fileFailed(m_outputFile);
        return false;
    }
    const QList<CupsDestinations::Destination> destinations = this->destinations(false);
    if (destinations.isEmpty()) {
        const QString path = m_fallback ? m_fallback() : QString();
        if (path.isEmpty())
            return false;
        QString why;
        if (openOnFile(path, &why))
            return true;
        // The user chose to save: silence would read as success.
        m_lastError = why;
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
    const QString run = m_trackDefault && m_jobPrinter ? m_jobPrinter() : QString();
    if (!run.isEmpty()) {
        for (const auto &d : destinations)
            if (d.name == run)
                chosen = d;
    }
    if (chosen) {
        // The printer chosen for this run's jobs.
    } else if (m_trackDefault) {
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

PrinterCapabilities SystemPrinter::fileLayout() const
{
    if (m_fileLayout.name.isEmpty() || m_fileLayout.isFile)
        return CupsPrinterInfo::fileCapabilities();
    // Laid out as on the printer, but a file: nothing of its state or alignment applies.
    PrinterCapabilities layout = m_fileLayout;
    layout.isFile = true;
    layout.accepting = true;
    layout.stopped = false;
    layout.stateMessage.clear();
    // A file's pages keep the paper's exact size; a driver's rounded sheet
    // leaves its printable area where it was, the difference in the border.
    for (PaperOffer &offer : layout.papers) {
        if (offer.sheet.isEmpty())
            continue;
        const QSizeF exact = PaperSizes::points(PaperSizes::pageSize(offer.paper));
        if (!exact.isEmpty()) {
            offer.margins.setRight(offer.margins.right() + exact.width() - offer.sheet.width());
            offer.margins.setBottom(offer.margins.bottom() + exact.height() - offer.sheet.height());
        }
        offer.sheet = QSizeF();
    }
    return layout;
}

PrinterCapabilities SystemPrinter::capabilities() const
{
    if (!m_outputFile.isEmpty())
        return fileLayout();
    const QList<CupsDestinations::Destination> destinations = this->destinations(true);
    if (destinations.isEmpty())
        return CupsPrinterInfo::fileCapabilities();
    const auto chosen = destination(destinations);
    if (!chosen)
        return {};
    return read(chosen->name, true);
}

bool SystemPrinter::openOnPrinter(const QString &destination)
{
    auto doc = std::make_unique<Document>();
    doc->destination = destination;
    doc->printer = read(destination, false);
    if (!doc->printer.known())
        return false;
    // 0700 folder, 0600 file: the covers are nobody else's business.
    // Named with the process id: a copy killed mid-print leaves it for the next start to remove.
    doc->spool = std::make_unique<QTemporaryDir>(
        QFile::decodeName(ProcessFolders::templateFor(QDir::tempPath(), SpoolPrefix)));
    if (!doc->spool->isValid())
        return false;
    doc->temporary = std::make_unique<QTemporaryFile>(doc->spool->filePath(QStringLiteral("covers-XXXXXX.pdf")));
    if (!doc->temporary->open())
        return false;
    const double dpi = doc->printer.dpi;
    doc->device = std::make_unique<PdfDevice>(doc->temporary.get(), dpi > 0 ? dpi : FileResolution);
    return open(std::move(doc));
}

bool SystemPrinter::openOnFile(const QString &path, QString *why)
{
    auto doc = std::make_unique<Document>();
    doc->file = std::make_unique<SafeOutputFile>(path);
    if (!doc->file->open()) {
        *why = doc->file->errorString();
        return false;
    }
    doc->device = std::make_unique<PdfDevice>(doc->file->device(), m_fileDpi);
    return open(std::move(doc));
}

bool SystemPrinter::open(std::unique_ptr<Document> doc)
{
    doc->device->setTitle(QStringLiteral("Kovra 2 covers"));
    doc->device->setCreator(QStringLiteral("Kovra 2"));
    m_doc = std::move(doc);
    if (!applyLayout(true) || !m_doc->painter.begin(m_doc->device.get())) {
        m_doc->abandon();
        m_doc.reset();
        return false;
    }
    m_refused = false;
    return true;
}

bool SystemPrinter::applyLayout(bool firstPage)
{
    const QPageSize size = PaperSizes::pageSize(m_paper);
    const bool landscape = m_orientation == Landscape;
    // The file's page starts at the paper's corner; the covers keep a
    // typical printer's border, so the file printed later is not cut.
    const PaperOffer offer = CupsPrinterInfo::layoutOn(m_doc->file ? fileLayout() : m_doc->printer, m_paper);
    if (firstPage)
        m_doc->firstPaper = m_paper;
    m_doc->sheet = SheetGeometry::forPage(size, m_orientation, offer.margins, m_doc->device->dpi(), offer.sheet);
    return firstPage ? m_doc->device->setPage(size, landscape, offer.sheet)
                     : m_doc->device->newPage(size, landscape, offer.sheet);
}

bool SystemPrinter::paintPicture(const Picture &picture, double x, double y, double width, double height)
{
    const QRectF rect(x, y, width, height);
    return paintPictureClipped(picture, rect, rect);
}

bool SystemPrinter::paintPictureClipped(const Picture &picture, const QRectF &drawn, const QRectF &clip)
{
    return addCover(SheetCover{picture, drawn, clip, {}, {}});
}

bool SystemPrinter::paintDiscPicture(const Picture &picture, const QRectF &drawn, const QRectF &clip, const QRectF &disc,
                                     double hole)
{
    return addCover(SheetCover{picture, drawn, clip, {}, {}, disc, hole});
}

bool SystemPrinter::addCover(const SheetCover &cover)
{
    const Picture &picture = cover.picture;
    const QRectF &drawn = cover.drawn;
    if (picture.isNull() || !(drawn.width() > 0) || !(drawn.height() > 0) || !std::isfinite(drawn.x())
        || !std::isfinite(drawn.y()))
        return false;
    if (!pictureLooksDecodable(picture))
        return false;
    if (!openDocument())
        return false;
    // Drawn with the page's other pictures, so that they are prepared side by side.
    m_doc->covers.append(cover);
    return true;
}

bool SystemPrinter::paintWords(const QRectF &cover, const LaidOutWords &words)
{
    if (words.isEmpty() || !(cover.width() > 0) || !(cover.height() > 0))
        return false;
    if (!openDocument())
        return false;
    // With the page's pictures, drawn after them.
    m_doc->covers.append(SheetCover{Picture(), cover, cover, words, cover});
    return true;
}

bool SystemPrinter::drawPage()
{
    const QList<SheetCover> covers = std::exchange(m_doc->covers, {});
    if (covers.isEmpty())
        return true;
    const bool all = SheetPainter::paintSheet(m_doc->painter, m_doc->sheet, covers, m_options);
    m_doc->pageLostCover = m_doc->pageLostCover || !all;
    return all;
}

bool SystemPrinter::paintMarks(const QList<QLineF> &marks)
{
    // Marks alone never start a document: without a cover there is nothing to cut.
    if (!m_doc || marks.isEmpty())
        return false;
    drawPage(); // the page's covers first, so the marks lie over them
    SheetPaintOptions options = m_options;
    options.marks = marks;
    return SheetPainter::paintMarks(m_doc->painter, m_doc->sheet, options);
}

bool SystemPrinter::paintAlignmentPage()
{
    if (!openDocument())
        return false;
    drawPage();
    m_doc->alignmentPage = true;
    AlignmentPage::paint(m_doc->painter, m_doc->sheet, deviceName());
    return true;
}

bool SystemPrinter::newPage()
{
    if (!m_doc)
        return false;
    // A cover of the finished page that could not be drawn fails the page
    // break, as it would have failed its own step if drawn at once; the next
    // page still starts, for a job that goes on past a failure.
    drawPage();
    const bool drawn = !std::exchange(m_doc->pageLostCover, false);
    return applyLayout(false) && drawn;
}

bool SystemPrinter::endDoc()
{
    m_refused = false;
    m_lastError.clear();
    if (!m_doc)
        return false;
    // The last page's covers are drawn only now: one that does not decode
    // fails this step (what was drawn still goes out, as after any failed
    // cover in a job that goes on).
    drawPage();
    const bool lastPageDrawn = !m_doc->pageLostCover;
    std::unique_ptr<Document> doc = std::move(m_doc);
    // A job nobody watches hands over all of its covers or nothing: a file
    // or a job short of a cover must not stand beside the word that it failed.
    if (!lastPageDrawn && m_allOrNothing) {
        doc->abandon();
        m_lastError = QStringLiteral("A cover's picture could not be decoded.");
        return false;
    }
    bool ok = doc->painter.end();
    ok = doc->device->finish() && ok;
    if (doc->file) {
        if (!ok) {
            doc->file->cancel();
            m_lastError = QStringLiteral("The document could not be written.");
        } else if (!doc->file->commit()) {
            ok = false;
            m_lastError = doc->file->errorString();
        }
        if (!ok && m_fileFailed)
            m_fileFailed(doc->file->fileName());
        if (ok && m_fileSaved)
            m_fileSaved(doc->file->fileName());
        return ok && lastPageDrawn;
    }
    if (!ok || !doc->temporary->flush()) {
        m_lastError = QStringLiteral("The document could not be written.");
        return false;
    }
    // What the page plan chose, and never scaled to fit: a cover is printed
    // at its size or not at all. Colour whatever the queue's default. The
    // paper under both names: a queue whose PageSize defaults to another
    // paper would otherwise take that.
    const QByteArray media = PaperSizes::pageSize(doc->firstPaper).key().toUtf8();
    CupsJob::Options options{
        {"media", media},
        {"PageSize", media},
        {"print-color-mode", "color"},
        {"print-scaling", "none"},
        {"fit-to-page", "false"},
    };
    if (m_jobOptions)
        options += m_jobOptions(doc->destination);
    // A disc label printed straight onto a disc: the tray, not the paper.
    if (!m_discMedium.first.isEmpty() && !m_discMedium.second.isEmpty() && !doc->alignmentPage)
        options.append(m_discMedium);
    if (doc->alignmentPage)
        options.append(qMakePair(QByteArray("copies"), QByteArray("1")));
    QString error;
    if (!CupsJob::submitPdf(doc->destination, doc->temporary->fileName(), QStringLiteral("Kovra 2 covers"), options,
                            &error)) {
        m_lastError = error;
        return false;
    }
    if (!lastPageDrawn) {
        m_lastError = QStringLiteral("A cover's picture could not be decoded.");
        return false;
    }
    return true;
}
