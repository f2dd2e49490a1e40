#pragma once

#include "CoverCatalogue.h"
#include "CoverDrawing.h"

class CoverSet;

namespace CoverLooks {

// How a kind of the set looks as it prints: its true size and folds, its
// fit mode and placement, its words laid out as the print lays them out.
CoverLook of(const CoverSet &set, CoverKind kind);

// Where the kind folds, mm from its left edge.
QList<double> foldsMm(CoverKind kind);

} // namespace CoverLooks
