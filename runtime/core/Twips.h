#pragma once

#include <QRect>
#include <QRectF>

// Lengths in the windows' layouts and on paper are twips, 1/1440 inch.
namespace Twips {

inline constexpr double PerInch = 1440.0;
// Paper's other units, exactly: a point is 1/72 inch, an inch 25.4 mm.
inline constexpr double PerPoint = PerInch / 72.0;
inline constexpr double PerMillimetre = PerInch / 25.4;
inline constexpr double PointsPerMillimetre = 72.0 / 25.4;
// Screen layouts are drawn at the logical 96 dpi; Qt scales for high-dpi screens.
inline constexpr double PerPixel = 15.0;

int toPixels(double twips);
double fromPixels(double pixels);
QRect rect(int left, int top, int width, int height);
QSize size(int width, int height);

// On paper: exact, from the device's own resolution, never through screen pixels.
double toDevice(double twips, double dotsPerInch);
QRectF rectOnDevice(double left, double top, double width, double height, double dotsPerInch);

double toMillimetres(double twips);

} // namespace Twips
