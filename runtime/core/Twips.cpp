#include "Twips.h"

#include <cmath>

namespace Twips {

int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / PerPixel));
}

double fromPixels(double pixels)
{
    return pixels * PerPixel;
}

QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

QSize size(int width, int height)
{
    return QSize(toPixels(width), toPixels(height));
}

double toDevice(double twips, double dotsPerInch)
{
    return twips * dotsPerInch / PerInch;
}

QRectF rectOnDevice(double left, double top, double width, double height, double dotsPerInch)
{
    return QRectF(toDevice(left, dotsPerInch), toDevice(top, dotsPerInch),
                  toDevice(width, dotsPerInch), toDevice(height, dotsPerInch));
}

double toMillimetres(double twips)
{
    return twips * 25.4 / PerInch;
}

} // namespace Twips
