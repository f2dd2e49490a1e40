#pragma once

#include "CoverWords.h"

#include <QList>
#include <QTransform>

class QPainter;

// The one layout of a cover's words, shared by every device: blocks shaped
// with QTextLayout (fallback fonts for scripts the chosen font lacks, right
// to left where the text is), in cover millimetres.
namespace WordLayout {

// Spine text keeps at least this far inside its fold lines.
inline constexpr double SpineInsetMm = 0.5;
// Front and back words keep this far from the panel's edges.
inline constexpr double PanelInsetMm = 3.0;
// "fit" never goes below this; what still does not fit is reported.
inline constexpr double SmallestFitPt = 6.0;
inline constexpr double LargestFitPt = 72.0;

// A block whose lines do not all fit its panel.
struct Unfit
{
    int block = 0;     // index in CoverWords::blocks
    WordRole role = WordRole::Free;
    int lines = 0;     // how many lines are left out
};

struct Result
{
    LaidOutWords words;
    QList<Unfit> unfit;
    QList<double> sizesPt; // the size each block was set at, by block index
    QList<int> columns;    // the columns each block took (1 for anything but a track list)
    QList<QRectF> bounds;  // what each block's glyphs cover, cover mm; empty for a block not drawn
};

Result layOut(CoverKind kind, const CoverWords &words, SpineReads reads = SpineReads::TopToBottom);

// Draws laid-out words on any painter, `mmToDevice` mapping cover millimetres
// to the painter's coordinates (the slot, the editor, the preview).
void paint(QPainter &painter, const LaidOutWords &words, const QTransform &mmToDevice);

} // namespace WordLayout
