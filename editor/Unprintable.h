#pragma once

#include "CoverCatalogue.h"
#include "PrinterCapabilities.h"

#include <QList>
#include <QPainterPath>

// What of a cover the printer cannot reach where the print puts it: the
// parts past the printable area, in millimetres from the cover's top-left.
// `printedWith`: the kinds it prints beside (the ticked ones), which decide
// its place on the sheet.
namespace Unprintable {
QPainterPath of(CoverKind kind, const QList<CoverKind> &printedWith, const PrinterCapabilities &printer);
}
