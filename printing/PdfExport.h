#pragma once

#include "CoverPrintJob.h"
#include "PrinterCapabilities.h"
#include "SheetPlan.h"

#include <functional>

class CoverSet;
class QWidget;

// File > Export PDF...: the ticked covers as a PDF file, on the paper and at
// the places they would print on the chosen printer (with none, as the PDF
// written when there is no printer), without that printer's alignment,
// with the cut marks as chosen. Checked as Print checks them.
namespace PdfExport {

struct Sources
{
    // The printer Print would use now; unknown (no printer): the no-printer PDF's layout.
    std::function<PrinterCapabilities()> printer;
    // The file to write; empty: the user cancelled.
    std::function<QString(QWidget *parent)> askFile;
};

void run(const CoverSet &set, QWidget *parent, PaperPolicy policy, const Sources &sources);

// A path as the user reads it: the home folder as "~".
QString shownPath(const QString &path);

// The save dialog, in the user's documents folder at "Kovra 2 covers.pdf".
QString askFile(QWidget *parent);

} // namespace PdfExport
