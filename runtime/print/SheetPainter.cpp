#include "SheetPainter.h"

#include "JpegEncoder.h"
#include "PaperSizes.h"
#include "PdfDevice.h"
#include "PictureAtSize.h"
#include "PictureCodec.h"
#include "PicturePlacement.h"
#include "Twips.h"

#include <QPainter>
#include <QPainterPath>
#include <QFuture>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {
constexpr double PointsPerInch = 72.0;

// Pictures being prepared at once may hold this much between them: a
// 24-megapixel result goes alone, smaller ones side by side.
constexpr qint64 WorkingBudgetMb = 136;

bool coverIsDrawable(const SheetCover &cover)
{
    return !cover.picture.isNull() && cover.drawn.width() > 0 && cover.drawn.height() > 0
        && std::isfinite(cover.drawn.x()) && std::isfinite(cover.drawn.y());
}

// The pixel size the cover is embedded at: its own resolution or the
// device's, whichever is lower.
QSize embeddedSize(const SheetGeometry &sheet, const SheetCover &cover, const SheetPaintOptions &options)
{
    const QRectF target = SheetPainter::deviceRect(sheet, cover.drawn, options);
    const QSize source = cover.turn % 180 == 0 ? cover.picture.size() : cover.picture.size().transposed();
    return QSize(std::clamp(static_cast<int>(std::ceil(target.width() - 1e-6)), 1, source.width()),
                 std::clamp(static_cast<int>(std::ceil(target.height() - 1e-6)), 1, source.height()));
}

// How a cover's picture reaches the device.
enum class Route {
    AsItIs,   // the JPEG file's own bytes
    Streamed, // a JPEG decoded at the device's size straight into a new JPEG, a row at a time
    Pixels,   // the picture decoded whole at the device's size
};

struct Plan
{
    Route route = Route::Pixels;
    QSize ownSize; // AsItIs: the JPEG's pixels
};

Plan planFor(const SheetGeometry &sheet, const SheetCover &cover, bool embedJpeg, const SheetPaintOptions &options)
{
    Plan plan;
    // A picture turned by hand is turned in pixels.
    if (!embedJpeg || cover.picture.format() != "jpeg" || cover.turn != 0)
        return plan;
    const QByteArray bytes = cover.picture.encoded();
    // A turned picture takes the pixel route, where the picture module
    // turns it: a reader of the document would not.
    if (PictureCodec::orientationOf(bytes, "jpeg") != 1)
        return plan;
    const QRectF target = SheetPainter::deviceRect(sheet, cover.drawn, options);
    if (PdfDevice::canEmbedJpeg(bytes, &plan.ownSize) && plan.ownSize.width() <= target.width() * SheetPainter::EmbedAsItIsSlack
        && plan.ownSize.height() <= target.height() * SheetPainter::EmbedAsItIsSlack) {
        plan.route = Route::AsItIs;
        return plan;
    }
    plan.route = Route::Streamed;
    return plan;
}

// Megabytes a preparation holds at its peak, beside the file's bytes.
qint64 workingMb(const SheetGeometry &sheet, const SheetCover &cover, const SheetPaintOptions &options, Route route)
{
    const QSize source = cover.picture.size();
    const QSize embedded = embeddedSize(sheet, cover, options);
    const qint64 pixels = qint64(embedded.width()) * embedded.height();
    const qint64 strip = 4 * 128 * qint64(source.width());
    qint64 bytes = 0;
    switch (route) {
    case Route::AsItIs:
        bytes = 0;
        break;
    case Route::Streamed:
        // The decoder's strips in flight, a narrowed copy and the new file:
        // a photograph at this quality takes about a third of a byte a pixel,
        // half a byte leaves room for the array's growth. A CMYK file, found
        // out only once its decode starts, takes the pixel route past this:
        // rare enough.
        bytes = 4 * strip + pixels / 2;
        break;
    case Route::Pixels:
        // The result, a strip of the decode, and for a JPEG the result encoded.
        bytes = 5 * pixels + strip;
        break;
    }
    return std::clamp<qint64>(bytes >> 20, 1, WorkingBudgetMb);
}

// Its own threads, so that Qt's smooth scaling inside a preparation can
// still spread over the global pool.
QThreadPool &preparers()
{
    static QThreadPool pool;
    return pool;
}

QSemaphore &workingMemory()
{
    static QSemaphore budget{int(WorkingBudgetMb)};
    return budget;
}
}

SheetGeometry SheetGeometry::forPage(const QPageSize &paper, int orientation, const QMarginsF &margins, double dpi,
                                     const QSizeF &sheet)
{
    SheetGeometry g;
    g.dpi = dpi;
    QSizeF size = sheet.isValid() && !sheet.isEmpty() ? sheet : PaperSizes::points(paper);
    QMarginsF m = margins;
    if (orientation == 2) {
        size.transpose();
        m = QMarginsF(m.bottom(), m.left(), m.top(), m.right());
    }
    const double k = dpi / PointsPerInch;
    g.page = QRectF(0, 0, size.width() * k, size.height() * k);
    g.printable = g.page.adjusted(m.left() * k, m.top() * k, -m.right() * k, -m.bottom() * k);
    return g;
}

SheetGeometry SheetGeometry::atResolution(double otherDpi) const
{
    const double k = otherDpi / dpi;
    SheetGeometry g;
    g.dpi = otherDpi;
    g.page = QRectF(page.x() * k, page.y() * k, page.width() * k, page.height() * k);
    g.printable = QRectF(printable.x() * k, printable.y() * k, printable.width() * k, printable.height() * k);
    return g;
}

namespace SheetPainter {

QRectF deviceRect(const SheetGeometry &sheet, const QRectF &twips, const SheetPaintOptions &options)
{
    const QRectF r = options.adjustment.apply(twips);
    return Twips::rectOnDevice(r.x(), r.y(), r.width(), r.height(), sheet.dpi).translated(sheet.printable.topLeft());
}

QPointF devicePoint(const SheetGeometry &sheet, QPointF twips, const SheetPaintOptions &options)
{
    const QPointF p = options.adjustment.apply(twips);
    return QPointF(Twips::toDevice(p.x(), sheet.dpi), Twips::toDevice(p.y(), sheet.dpi)) + sheet.printable.topLeft();
}

bool paintMarks(QPainter &painter, const SheetGeometry &sheet, const SheetPaintOptions &options)
{
    if (options.marks.isEmpty())
        return false;
    painter.save();
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Plain stroked lines, so any route to paper keeps them as lines.
    QPen pen(Qt::black, SheetPaintOptions::MarkWidthPoints / PointsPerInch * sheet.dpi, Qt::SolidLine, Qt::FlatCap);
    pen.setCosmetic(false);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QLineF &mark : options.marks)
        painter.drawLine(QLineF(devicePoint(sheet, mark.p1(), options), devicePoint(sheet, mark.p2(), options)));
    painter.restore();
    return true;
}

namespace {

// Whether the painter's device can take a JPEG's bytes as they are.
bool embedsJpeg(const QPainter &painter)
{
    return painter.isActive() && dynamic_cast<PdfDevice *>(painter.device()) != nullptr;
}


PreparedCover prepareByPlan(const SheetGeometry &sheet, const SheetCover &cover, const Plan &plan,
                            const SheetPaintOptions &options)
{
    PreparedCover prepared;
    if (!coverIsDrawable(cover))
        return prepared;
    const Picture &picture = cover.picture;
    const QSize size = embeddedSize(sheet, cover, options);
    switch (plan.route) {
    case Route::AsItIs:
        prepared.jpeg = picture.encoded();
        prepared.jpegPixels = plan.ownSize;
        return prepared;
    case Route::Streamed: {
        JpegEncoder encoder(size);
        const PictureCodec::Streamed streamed = PictureCodec::streamAt(
            picture.encoded(), picture.format(), size, [&encoder](const uchar *row) { return encoder.addRow(row); });
        if (streamed == PictureCodec::Streamed::Failed)
            return prepared; // as a picture that does not decode
        if (streamed == PictureCodec::Streamed::Done) {
            prepared.jpeg = encoder.finish();
            if (!prepared.jpeg.isEmpty()) {
                prepared.jpegPixels = size;
                return prepared;
            }
        }
        break; // not streamable (a CMYK file): the whole picture then
    }
    case Route::Pixels:
        break;
    }
    const bool jpeg = picture.format() == "jpeg";
    prepared.image = cover.turn == 0 ? pictureAtSize(picture, size)
                                     : Placement::turned(pictureAtSize(picture, Placement::turnedSize(size, cover.turn).toSize()), cover.turn);
    prepared.lossless = !jpeg;
    if (plan.route != Route::Pixels && !prepared.image.isNull()) {
        // Encoded here, in parallel with the others, not while the page is drawn.
        prepared.jpeg = JpegEncoder::encode(prepared.image);
        if (!prepared.jpeg.isEmpty()) {
            prepared.jpegPixels = prepared.image.size();
            prepared.image = QImage();
        }
    }
    return prepared;
}

// The picture's pixels (or bytes) for its place on the sheet; `embedJpeg`:
// the device can take JPEG bytes.
PreparedCover prepareCover(const SheetGeometry &sheet, const SheetCover &cover, bool embedJpeg,
                           const SheetPaintOptions &options)
{
    return prepareByPlan(sheet, cover, planFor(sheet, cover, embedJpeg, options), options);
}

} // namespace

QList<QList<PreparedCover>> prepareSheets(const QList<SheetCovers> &sheets, bool embedJpeg)
{
    QList<QList<QFuture<PreparedCover>>> running;
    for (const SheetCovers &one : sheets) {
        QList<QFuture<PreparedCover>> &sheetRunning = running.emplace_back();
        for (const SheetCover &cover : one.covers) {
            sheetRunning.append(QtConcurrent::run(&preparers(), [sheet = one.sheet, cover, embedJpeg, options = one.options] {
                const Plan plan = planFor(sheet, cover, embedJpeg, options);
                const int mb = int(workingMb(sheet, cover, options, plan.route));
                workingMemory().acquire(mb);
                const QSemaphoreReleaser held(workingMemory(), mb);
                return prepareByPlan(sheet, cover, plan, options);
            }));
        }
    }
    QList<QList<PreparedCover>> prepared;
    for (QList<QFuture<PreparedCover>> &sheetRunning : running) {
        QList<PreparedCover> &sheetPrepared = prepared.emplace_back();
        for (QFuture<PreparedCover> &f : sheetRunning)
            sheetPrepared.append(f.result());
    }
    return prepared;
}

namespace {

// One sheet's covers; a lone one is prepared on this thread.
QList<PreparedCover> prepareCovers(const SheetGeometry &sheet, const QList<SheetCover> &covers, bool embedJpeg,
                                   const SheetPaintOptions &options)
{
    // Covers of words alone have no picture to prepare.
    const auto pictures = std::count_if(covers.begin(), covers.end(),
                                        [](const SheetCover &c) { return !c.picture.isNull(); });
    if (pictures <= 1) {
        QList<PreparedCover> prepared;
        for (const SheetCover &cover : covers)
            prepared.append(cover.picture.isNull() ? PreparedCover() : prepareCover(sheet, cover, embedJpeg, options));
        return prepared;
    }
    return prepareSheets({SheetCovers{sheet, covers, options}}, embedJpeg).constFirst();
}

// Draws a cover prepared for this painter's device.
bool drawPrepared(QPainter &painter, const SheetGeometry &sheet, const SheetCover &cover,
                  const PreparedCover &prepared, const SheetPaintOptions &options)
{
    if (!prepared.ok() || !coverIsDrawable(cover))
        return false;
    const QRectF target = deviceRect(sheet, cover.drawn, options);
    painter.save();
    if (cover.clip != cover.drawn)
        painter.setClipRect(deviceRect(sheet, cover.clip, options), Qt::IntersectClip);
    if (!cover.disc.isEmpty()) {
        const QRectF disc = deviceRect(sheet, cover.disc, options);
        QPainterPath shape;
        shape.addEllipse(disc);
        if (cover.hole > 0) {
            // Only its size: the hole sits at the disc's centre.
            const QSizeF hole = deviceRect(sheet, QRectF(QPointF(), QSizeF(cover.hole, cover.hole)), options).size();
            QPainterPath inner;
            inner.addEllipse(QRectF(disc.center() - QPointF(hole.width() / 2, hole.height() / 2), hole));
            shape = shape.subtracted(inner);
        }
        painter.setClipPath(shape, Qt::IntersectClip);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::LosslessImageRendering, prepared.lossless);
    bool drawn = false;
    if (!prepared.jpeg.isEmpty())
        drawn = PdfDevice::drawJpeg(painter, target, prepared.jpeg, prepared.jpegPixels);
    if (!drawn && !prepared.image.isNull()) {
        painter.drawImage(target, prepared.image);
        drawn = true;
    }
    painter.restore();
    return drawn;
}

} // namespace

bool paintSheet(QPainter &painter, const SheetGeometry &sheet, const QList<SheetCover> &covers,
                const SheetPaintOptions &options)
{
    return paintPreparedSheet(painter, sheet, covers, prepareCovers(sheet, covers, embedsJpeg(painter), options),
                              options);
}

bool paintWords(QPainter &painter, const SheetGeometry &sheet, const SheetCover &cover, const SheetPaintOptions &options)
{
    if (cover.words.isEmpty() || cover.frame.isEmpty())
        return false;
    // Millimetres on the cover to device pixels, through the same placement as its picture.
    const QRectF frame = deviceRect(sheet, cover.frame, options);
    const double mmPerTwip = 25.4 / 1440.0;
    const QTransform mmToDevice = QTransform::fromScale(frame.width() / (cover.frame.width() * mmPerTwip),
                                                        frame.height() / (cover.frame.height() * mmPerTwip))
                                  * QTransform::fromTranslate(frame.x(), frame.y());
    painter.save();
    bool drawn = true;
    if (embedsJpeg(painter))
        drawn = PdfDevice::drawWords(painter, cover.words, mmToDevice);
    else
        cover.words.paint(painter, mmToDevice);
    painter.restore();
    return drawn;
}

bool paintPreparedSheet(QPainter &painter, const SheetGeometry &sheet, const QList<SheetCover> &covers,
                        const QList<PreparedCover> &prepared, const SheetPaintOptions &options)
{
    bool all = true;
    const PreparedCover none;
    for (int i = 0; i < covers.size(); ++i) {
        // A cover of words alone has no picture to lose.
        if (covers[i].picture.isNull() && !covers[i].words.isEmpty())
            continue;
        all = drawPrepared(painter, sheet, covers[i], i < prepared.size() ? prepared[i] : none, options) && all;
    }
    // Words after every picture, so no picture covers them.
    for (const SheetCover &cover : covers)
        if (!cover.words.isEmpty())
            all = paintWords(painter, sheet, cover, options) && all;
    paintMarks(painter, sheet, options);
    if (options.shadeUnprintable) {
        // Drawn over the covers, so what will not print shows as shaded.
        QPainterPath border;
        border.addRect(sheet.page);
        QPainterPath inside;
        inside.addRect(sheet.printable);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(128, 128, 128, 96));
        painter.drawPath(border.subtracted(inside));
        painter.restore();
    }
    return all;
}

} // namespace SheetPainter
