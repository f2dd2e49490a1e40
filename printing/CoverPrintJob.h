#pragma once

class Printer;
class frmcovercreator;

// The print job behind cmdPrint: the ticked covers of the main window, each
// at its true size, on the printer that is the default at that moment.
namespace CoverPrintJob {

void cmdPrint_Click(frmcovercreator &form, Printer &printer);

// The CD-case inserts that share pages: 5 Front + 10 Inside + 20 Back.
int CdSelectionCode(bool front, bool inside, bool back);

} // namespace CoverPrintJob
