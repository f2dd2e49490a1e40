#pragma once

#include "CoverCatalogue.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// The faces of a cover as the case shows them, in millimetres from the
// cover's top-left: where words can sit.
enum class PanelRole { Front, Back, Spine };

struct CoverPanel
{
    PanelRole role;
    QRectF mm;
};

namespace CoverPanels {

// The cover's true size in millimetres.
QSizeF sizeMm(CoverKind kind);

// The kind's panels from left to right, cut at its fold lines: the CD back
// insert is a spine, the back and a spine; a wrap is its back, spine and
// front; a cover that does not fold is one front panel.
QList<CoverPanel> of(CoverKind kind);

// The first panel of that role, or an empty rectangle when the kind has none.
QRectF first(CoverKind kind, PanelRole role);

} // namespace CoverPanels
