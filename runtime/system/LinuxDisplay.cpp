#include "LinuxDisplay.h"

#include "DisplayServerPointers.h"
#include "SysfsDevices.h"
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
QScreen *screen()
{
    return QGuiApplication::primaryScreen();
}

double devicePixelRatio()
{
    QScreen *s = screen();
    return s && s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
}
} // namespace

double LinuxDisplayQueries::screenWidthTwips()
{
    QScreen *s = screen();
    return s ? Twips::fromPixels(s->geometry().width()) : 0.0;
}

double LinuxDisplayQueries::screenHeightTwips()
{
    QScreen *s = screen();
    return s ? Twips::fromPixels(s->geometry().height()) : 0.0;
}

double LinuxDisplayQueries::twipsPerPixelX()
{
    return Twips::PerPixel / devicePixelRatio();
}

double LinuxDisplayQueries::twipsPerPixelY()
{
    return Twips::PerPixel / devicePixelRatio();
}

int LinuxDisplayQueries::bitsPerPixel()
{
    QScreen *s = screen();
    return s ? s->depth() : 0;
}

int LinuxDisplayQueries::mouseButtons()
{
    const int kernel = SysfsDevices::mouseButtons();
    return kernel > 0 ? kernel : DisplayServerPointers::mostButtons(DisplayServerPointers::current());
}
