#pragma once

#include "FitMode.h"

#include <QSizeF>
#include <QString>

class ImageControl;
class Picture;

namespace SlotResolution {

// The slot's tooltip: its own text, and with a picture how sharp that
// picture prints on its cover: "Cover image, prints at 106 dpi: it will look soft."
QString toolTip(const QString &base, const Picture &picture, const QSizeF &coverTwips, FitMode fit);

// Shows it on the slot, and the resolution's words ("prints at 300 dpi") as
// its accessible description; an empty slot has its base tooltip only.
void show(ImageControl *slot, const QString &base, const Picture &picture, const QSizeF &coverTwips, FitMode fit);

} // namespace SlotResolution
