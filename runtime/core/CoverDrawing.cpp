#include "CoverDrawing.h"

#include <QImage>
#include <QPainter>

namespace CoverDrawing {

QRectF coverRect(const QSizeF &mm, const QRectF &box)
{
    if (mm.isEmpty() || box.isEmpty())
        return box;
    const QSizeF size = mm.scaled(box.size(), Qt::KeepAspectRatio);
    QRectF r(QPointF(), size);
    r.moveCenter(box.center());
    return r;
}

QTransform mmToDevice(const QSizeF &mm, const QRectF &cover)
{
    if (mm.isEmpty())
        return QTransform::fromTranslate(cover.x(), cover.y());
    return QTransform::fromScale(cover.width() / mm.width(), cover.height() / mm.height())
           * QTransform::fromTranslate(cover.x(), cover.y());
}

void paint(QPainter &painter, const QRectF &cover, const CoverLook &look, const QImage &image,
           const QSizeF &pictureSize)
{
    painter.save();
    painter.fillRect(cover, Qt::white);
    if (!image.isNull() && pictureSize.width() > 0 && pictureSize.height() > 0) {
        const FitPlacement place = Placement::place(look.placement, look.fit, pictureSize, cover);
        painter.setClipRect(place.clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const int turn = look.placement.isSet() ? PicturePlacement::normalTurn(look.placement.turn) : 0;
        if (turn == 0) {
            painter.drawImage(place.drawn, image);
        } else {
            // Turned about the drawn rectangle's centre, the upright picture in the unturned shape.
            painter.translate(place.drawn.center());
            painter.rotate(turn);
            const QSizeF upright = Placement::turnedSize(place.drawn.size(), turn);
            painter.drawImage(QRectF(QPointF(-upright.width() / 2, -upright.height() / 2), upright), image);
        }
    }
    painter.restore();
    if (!look.words.isEmpty()) {
        painter.save();
        painter.setClipRect(cover, Qt::IntersectClip);
        look.words.paint(painter, mmToDevice(look.mm, cover));
        painter.restore();
    }
}

void paintFolds(QPainter &painter, const QRectF &cover, const CoverLook &look)
{
    if (look.foldsMm.isEmpty() || look.mm.isEmpty())
        return;
    painter.save();
    QPen pen(QColor(0, 0, 0, 70), 1, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    const QTransform t = mmToDevice(look.mm, cover);
    for (double x : look.foldsMm)
        painter.drawLine(t.map(QLineF(x, 0, x, look.mm.height())));
    painter.restore();
}

} // namespace CoverDrawing
