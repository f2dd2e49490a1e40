#include "PicturePlacement.h"

#include <QImage>
#include <QJsonArray>

#include <cmath>

int PicturePlacement::normalTurn(int degrees)
{
    const int t = ((degrees % 360) + 360) % 360;
    return t - t % 90;
}

QJsonObject PicturePlacement::toJson() const
{
    QJsonObject json;
    if (!crop.isEmpty())
        json.insert(QStringLiteral("crop"), QJsonArray{crop.x(), crop.y(), crop.width(), crop.height()});
    json.insert(QStringLiteral("turn"), turn);
    return json;
}

PicturePlacement PicturePlacement::fromJson(const QJsonObject &json)
{
    PicturePlacement p;
    const int turn = json.value(QLatin1String("turn")).toInt(0);
    if (turn % 90 != 0)
        return {};
    p.turn = normalTurn(turn);
    const QJsonArray crop = json.value(QLatin1String("crop")).toArray();
    if (crop.size() == 4) {
        const QRectF r(crop[0].toDouble(), crop[1].toDouble(), crop[2].toDouble(), crop[3].toDouble());
        const bool finite = std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
                            && std::isfinite(r.height());
        if (!finite || !(r.width() > 0) || !(r.height() > 0))
            return {};
        p.crop = r;
    }
    return p;
}

namespace Placement {

QSizeF turnedSize(const QSizeF &picture, int turn)
{
    return turn % 180 == 0 ? picture : picture.transposed();
}

QRectF turnedRect(const QRectF &r, const QSizeF &picture, int turn)
{
    const double W = picture.width(), H = picture.height();
    switch (PicturePlacement::normalTurn(turn)) {
    case 90: return QRectF(H - r.y() - r.height(), r.x(), r.height(), r.width());
    case 180: return QRectF(W - r.x() - r.width(), H - r.y() - r.height(), r.width(), r.height());
    case 270: return QRectF(r.y(), W - r.x() - r.width(), r.height(), r.width());
    default: return r;
    }
}

QRectF unturnedRect(const QRectF &r, const QSizeF &picture, int turn)
{
    // Turning the turned picture on by the rest of a full turn brings it upright.
    const int t = PicturePlacement::normalTurn(turn);
    return turnedRect(r, turnedSize(picture, t), (360 - t) % 360);
}

FitPlacement place(const PicturePlacement &placement, FitMode mode, const QSizeF &picture, const QRectF &target)
{
    if (!placement.isSet() || !(picture.width() > 0) || !(picture.height() > 0))
        return placeInRect(mode, picture, target);
    const int turn = PicturePlacement::normalTurn(placement.turn);
    const QRectF crop = placement.crop.isEmpty() ? QRectF(QPointF(), picture) : placement.crop;
    const QRectF c = turnedRect(crop, picture, turn);
    const QSizeF whole = turnedSize(picture, turn);
    const double sx = target.width() / c.width();
    const double sy = target.height() / c.height();
    const QRectF drawn(target.x() - c.x() * sx, target.y() - c.y() * sy, whole.width() * sx, whole.height() * sy);
    return {drawn, target};
}

QRectF cropFor(FitMode mode, const QSizeF &picture, int turn, const QSizeF &cover)
{
    const QSizeF whole = turnedSize(picture, turn);
    if (mode == FitMode::Stretch || cover.isEmpty() || whole.isEmpty())
        return QRectF(QPointF(), picture);
    // The cover in the turned picture's pixels: the fit mode's scale, centred.
    const double sx = cover.width() / whole.width();
    const double sy = cover.height() / whole.height();
    const double scale = mode == FitMode::Fit ? std::min(sx, sy) : std::max(sx, sy);
    QRectF c(QPointF(), cover / scale);
    c.moveCenter(QRectF(QPointF(), whole).center());
    return unturnedRect(c, picture, turn);
}

QImage turned(const QImage &image, int turn)
{
    const int t = PicturePlacement::normalTurn(turn);
    if (t == 0 || image.isNull())
        return image;
    return image.transformed(QTransform().rotate(t), Qt::FastTransformation);
}

} // namespace Placement
