#pragma once

#include "SheetPlan.h"

#include <QLineF>
#include <QList>
#include <QSizeF>

// Where a sheet's cut and fold marks go, in twips from the top-left of the
// printable area: short lines outside each cover, starting a little off its
// edges, on the lines of its edges (corner marks) and of its folds (fold
// marks, above and below it). A mark is shortened where it would reach
// another cover or leave the printable area, and left out when too little
// of it is left.
namespace CutMarks {

inline constexpr double GapMm = 1;      // from the cover's edge to the mark
inline constexpr double LengthMm = 5;
inline constexpr double ShortestMm = 2; // shorter than this is no help to the knife
inline constexpr double ClearanceMm = 0.5; // kept from any other cover

QList<QLineF> forSheet(const PlannedSheet &sheet, const QSizeF &printable);

// Per cover of the sheet, in its order, the sides beyond which no mark
// stands: no room for one there, inside the printable area or beside
// another cover. Empty flags for a cover marked all round.
QList<Qt::Edges> unmarkedSides(const PlannedSheet &sheet, const QSizeF &printable);

// How far a cover's edge must lie from the printable area's for its marks
// to have their whole length there.
inline constexpr double RoomMm = GapMm + LengthMm;

} // namespace CutMarks
