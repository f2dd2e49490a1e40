#pragma once

#include "PrinterCapabilities.h"

#include <QString>

struct cups_dest_s;
struct cups_size_s;
struct _ipp_s;
struct _ipp_attribute_s;

// A CUPS destination's papers (its driver's media list with each sheet's
// unprintable border), its job default's paper, and its state, read afresh
// from the server on each call.
namespace CupsPrinterInfo {

// The destination of that name ("queue" or "queue/instance") as the server
// knows it, or null; the caller frees it with cupsFreeDests(1, dest).
cups_dest_s *namedDestination(const QString &destination);

// Empty papers and a null name when the destination is not known.
PrinterCapabilities read(const QString &destination);

// The border of the generic PDF driver, a typical printer's: 0.25 in left and
// right, 0.5 in top and bottom, in points on the upright sheet.
QMarginsF typicalMargins();

// What a PDF written instead of printing offers: the common papers, with the
// typical border, so that covers printed from it later are not cut.
PrinterCapabilities fileCapabilities();

// Where a job lays a paper out on the printer: the sheet and border its
// driver states, a typical printer's border for a paper it does not list
// (the user agreed to print anyway).
PaperOffer layoutOn(const PrinterCapabilities &printer, int paper);

// The description a queue's driver gives of itself (its PPD), as the server
// keeps it for a local queue; empty for a queue without one.
QByteArray driverDescription(const QString &destination);

// A line for people: "Ready", "Printing", "Stopped: Out of paper", "Not accepting jobs".
QString stateText(const PrinterCapabilities &printer);

// The parts of read() that take what the server answered, each on its own.

// One entry of the driver's media list: a paper not yet offered is added; a
// second entry for an offered paper (a borderless variant) keeps the larger
// border.
void addMedia(const cups_size_s &size, PrinterCapabilities &caps);

// The finest of a printer-resolution attribute's values, in dots per inch;
// 0 for none.
double finestDpi(_ipp_attribute_s *resolution);

// The state, the state message, the disc tray and the job default's paper
// from a Get-Printer-Attributes response.
void stateFrom(_ipp_s *response, PrinterCapabilities &caps);

// The driver's own sheet sizes (*PaperDimension) put on the papers offered.
void sheetsFromDriver(const QByteArray &ppd, PrinterCapabilities &caps);

} // namespace CupsPrinterInfo
