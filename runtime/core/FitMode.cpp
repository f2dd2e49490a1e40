#include "FitMode.h"

#include <QString>

#include <algorithm>

FitPlacement placeInRect(FitMode mode, const QSizeF &picture, const QRectF &target)
{
    if (mode == FitMode::Stretch || !(picture.width() > 0) || !(picture.height() > 0))
        return {target, target};
    const double sx = target.width() / picture.width();
    const double sy = target.height() / picture.height();
    const double scale = mode == FitMode::Fit ? std::min(sx, sy) : std::max(sx, sy);
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    QRectF drawn(QPointF(), size);
    drawn.moveCenter(target.center());
    return {drawn, drawn.intersected(target)};
}

QString fitModeName(FitMode mode)
{
    switch (mode) {
    case FitMode::Fit: return QStringLiteral("Fit");
    case FitMode::Fill: return QStringLiteral("Fill");
    case FitMode::Stretch: break;
    }
    return QStringLiteral("Stretch");
}

FitMode fitModeFromName(const QString &name)
{
    if (name == QLatin1String("Fit"))
        return FitMode::Fit;
    if (name == QLatin1String("Fill"))
        return FitMode::Fill;
    return FitMode::Stretch;
}
