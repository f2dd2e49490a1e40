#pragma once

#include <QRectF>
#include <QSizeF>

// How a picture fills its cover: stretched to the cover's shape, fitted whole
// with white bands, or filling the cover with the overflow cut off.
enum class FitMode { Stretch = 0, Fit = 1, Fill = 2 };

struct FitPlacement
{
    QRectF drawn; // where the whole picture is drawn
    QRectF clip;  // what of it shows: never more than the cover
};

// The same answer for the slot on screen, the preview and the print, in
// whatever unit the target is given.
FitPlacement placeInRect(FitMode mode, const QSizeF &picture, const QRectF &target);

// The names kept in the settings file ("Stretch", "Fit", "Fill"); anything
// else reads as Stretch.
QString fitModeName(FitMode mode);
FitMode fitModeFromName(const QString &name);
