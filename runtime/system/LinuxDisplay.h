#pragma once

#include "SystemQueries.h"

// The primary screen as Qt knows it, in the twips of the window layouts: the
// resolution comes out in the screen's device pixels. The mouse buttons come
// from the pointing devices in sysfs, else from those the display server reports.
class LinuxDisplayQueries : public DisplayQueries
{
public:
    double screenWidthTwips() override;
    double screenHeightTwips() override;
    double twipsPerPixelX() override;
    double twipsPerPixelY() override;
    int bitsPerPixel() override;
    int mouseButtons() override;
};
