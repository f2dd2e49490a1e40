#pragma once

#include "FitMode.h"

#include <QSize>
#include <QSizeF>
#include <QString>

// How sharp a picture prints on its cover: its pixels spread over the
// cover's true size, as the fit mode places it.
namespace Resolution {

enum class Quality { Good, Fair, Soft };

inline constexpr double GoodDpi = 300;
inline constexpr double SoftBelowDpi = 150;

// Pixels per inch on paper. A stretched or filled picture is as sharp as its
// sparser direction; a fitted one is scaled evenly to its tighter side.
// 0 for an empty picture or cover.
double dpiOnCover(const QSize &pixels, const QSizeF &coverTwips, FitMode fit);

Quality quality(double dpi);

// "prints at 300 dpi"; below 150 dpi "prints at 106 dpi: it will look soft".
QString words(double dpi);

} // namespace Resolution
