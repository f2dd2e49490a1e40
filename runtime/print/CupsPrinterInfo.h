#pragma once

#include "PrinterCapabilities.h"

#include <QString>

// A CUPS destination's papers (its driver's media list with each sheet's
// unprintable border), its job default's paper, and its state, read afresh
// from the server on each call.
namespace CupsPrinterInfo {

// Empty papers and a null name when the destination is not known.
PrinterCapabilities read(const QString &destination);

// The border of the generic PDF driver, a typical printer's: 0.25 in left and
// right, 0.5 in top and bottom, in points on the upright sheet.
QMarginsF typicalMargins();

// What a PDF written instead of printing offers: the common papers, with the
// typical border, so that covers printed from it later are not cut.
PrinterCapabilities fileCapabilities();

// A line for people: "Ready", "Printing", "Stopped: Out of paper", "Not accepting jobs".
QString stateText(const PrinterCapabilities &printer);

} // namespace CupsPrinterInfo
