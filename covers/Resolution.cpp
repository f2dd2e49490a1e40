#include "Resolution.h"

#include <algorithm>
#include <cmath>

namespace Resolution {

double dpiOnCover(const QSize &pixels, const QSizeF &coverTwips, FitMode fit)
{
    if (pixels.isEmpty() || coverTwips.isEmpty())
        return 0;
    const double across = pixels.width() / (coverTwips.width() / 1440.0);
    const double down = pixels.height() / (coverTwips.height() / 1440.0);
    return fit == FitMode::Fit ? std::max(across, down) : std::min(across, down);
}

Quality quality(double dpi)
{
    // Compared as the words say it, so "prints at 150 dpi" is never called soft.
    const double said = std::round(dpi);
    if (said >= GoodDpi)
        return Quality::Good;
    return said >= SoftBelowDpi ? Quality::Fair : Quality::Soft;
}

QString words(double dpi)
{
    const QString at = QStringLiteral("prints at %1 dpi").arg(std::lround(dpi));
    return quality(dpi) == Quality::Soft ? at + QStringLiteral(": it will look soft") : at;
}

} // namespace Resolution
