#pragma once

#include <QString>

class QPainter;
struct SheetGeometry;

// The page that tells a user how far their printer puts things off, and how
// much it stretches them. Everything is placed from the printable area's
// top-left, except the two reading scales, which are placed about the
// paper's true centre: folded in half edge on edge, the fold lies on that
// centre, and the mark it runs through is labelled with the offset to enter.
namespace AlignmentPage {

// Millimetres from the printable area's top-left.
inline constexpr double CrossAtMm = 10;   // the cross's centre, both ways; the rulers' zero
inline constexpr double CrossArmMm = 8;   // each arm's length from the centre
inline constexpr double SquareAtMm = 25;  // the square's top-left corner, both ways
inline constexpr double SquareSideMm = 100;
inline constexpr double RowAtMm = 135;    // top of the horizontal reading scale's marks
inline constexpr double ColumnAtMm = 140; // left of the vertical reading scale's marks

// The reading scales: a mark every step from -limit to +limit.
inline constexpr double ReadingLimitMm = 5;
inline constexpr double ReadingStepMm = 0.5;
inline constexpr double WholeMarkMm = 4;  // length of the marks at whole millimetres
inline constexpr double HalfMarkMm = 2.5; // and at the half millimetres between them
inline constexpr double ReadingLabelMm = 2.1; // the scales' labels' font size: over 1.8 mm on paper

// Ruler ticks hang this far from the ruler's line.
inline constexpr double RulerTickMm = 1.5, RulerFiveMm = 2.5, RulerTenMm = 4;

// How the reading scale's mark at `offsetMm` is labelled: "-5", "-4.5", "0", "+0.5".
QString label(double offsetMm);

// Draws the page on a painter whose origin is the paper's top-left corner.
// `printerName` goes into the page's title.
void paint(QPainter &painter, const SheetGeometry &sheet, const QString &printerName = {});

} // namespace AlignmentPage
