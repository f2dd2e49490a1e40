#include "SheetPainter.h"

#include "PictureAtSize.h"
#include "Twips.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr double PointsPerInch = 72.0;
}

SheetGeometry SheetGeometry::forPage(const QPageSize &paper, int orientation, const QMarginsF &margins, double dpi)
{
    SheetGeometry g;
    g.dpi = dpi;
    QSizeF size = paper.size(QPageSize::Point);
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

bool paintCover(QPainter &painter, const SheetGeometry &sheet, const SheetCover &cover, const SheetPaintOptions &options)
{
    const Picture &picture = cover.picture;
    if (picture.isNull() || !(cover.drawn.width() > 0) || !(cover.drawn.height() > 0)
        || !std::isfinite(cover.drawn.x()) || !std::isfinite(cover.drawn.y()))
        return false;
    const QRectF target = deviceRect(sheet, cover.drawn, options);
    // Embedded at its own resolution or the device's, whichever is lower.
    const QSize source = picture.size();
    const QSize embedded(std::clamp(static_cast<int>(std::ceil(target.width() - 1e-6)), 1, source.width()),
                         std::clamp(static_cast<int>(std::ceil(target.height() - 1e-6)), 1, source.height()));
    const QImage image = pictureAtSize(picture, embedded);
    if (image.isNull())
        return false;
    painter.save();
    if (cover.clip != cover.drawn)
        painter.setClipRect(deviceRect(sheet, cover.clip, options), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::LosslessImageRendering, picture.format() != "jpeg");
    painter.drawImage(target, image);
    painter.restore();
    return true;
}

bool paintSheet(QPainter &painter, const SheetGeometry &sheet, const QList<SheetCover> &covers,
                const SheetPaintOptions &options)
{
    bool all = true;
    for (const SheetCover &cover : covers)
        all = paintCover(painter, sheet, cover, options) && all;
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
