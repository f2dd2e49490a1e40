#pragma once

#include <QPageSize>
#include <QString>

// Paper sizes by the printer object's numbers: Letter 1 and Legal 5 as the
// covers have always used, and the other common sheets a printer may offer
// under the same classic numbering (A4 9, ...). 0 is no paper we know.
namespace PaperSizes {

inline constexpr int Letter = 1;
inline constexpr int Legal = 5;
inline constexpr int A4 = 9;

// The sheet for a number; an invalid QPageSize for a number we do not know.
QPageSize pageSize(int paper);
// The number for a sheet, matched by its size to 0.5 mm; 0 when none fits.
int fromPageSize(const QPageSize &size);
// A sheet's exact size in points (A4 595.276 x 841.890), from the unit it is
// defined in: Qt gives a metric sheet's size in points rounded to whole points.
QSizeF points(const QPageSize &size);
// A short name for messages: "Letter", "Legal", "A4", ...
QString name(int paper);

} // namespace PaperSizes
