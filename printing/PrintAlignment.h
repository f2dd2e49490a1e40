#pragma once

#include "PrinterAdjustment.h"
#include "PrinterCapabilities.h"
#include "SheetPainter.h"
#include "SheetPlan.h"

#include <QString>

// What a printer's alignment and the cut-marks choice make of a planned
// sheet: the painter's options for it (the print job and the preview use
// the same), and what the user is told when the alignment pushes a cover
// past what the printer prints.
namespace PrintAlignment {

struct Choice
{
    PrinterAdjustment adjustment;
    bool cutMarks = false;
};

// The stored choice for where the next document goes; a PDF file written
// because no printer exists keeps today's place.
Choice storedFor(const PrinterCapabilities &printer);

// The sheet's marks, when they are asked for, in twips from the printable area's top-left.
QList<QLineF> marksFor(const PlannedSheet &sheet, const PrinterCapabilities &printer, const Choice &choice);

SheetPaintOptions optionsFor(const PlannedSheet &sheet, const PrinterCapabilities &printer, const Choice &choice);

// One line for the confirmation, empty when every cover prints whole as
// aligned: "With the alignment of KovraA, 2.0 mm at the top of the DVD cover will not print."
QString lostLine(const SheetPlan &plan, const PrinterCapabilities &printer, const PrinterAdjustment &adjustment);

// One line for the confirmation, empty when every cover has its marks on
// every side (or none were asked for): "No room for cut marks at the top
// and left of the DVD cover."
QString unmarkedLine(const SheetPlan &plan, const PrinterCapabilities &printer, const Choice &choice);

} // namespace PrintAlignment
