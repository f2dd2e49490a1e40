#pragma once

#include <QRect>
#include <QRectF>

// Lengths in the windows' layouts and on paper are twips, 1/1440 inch.
namespace Twips {

inline constexpr double PerInch = 1440.0;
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
