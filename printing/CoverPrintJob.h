#pragma once

#include "CoverCatalogue.h"
#include "CoverSelection.h"
#include "Picture.h"
#include "SheetPainter.h"

#include <QLineF>
#include <functional>
#include "SheetPlan.h"

#include <QList>
#include <QMap>

class CoverSet;
namespace PrintCheck { struct Finding; }
class Printer;
class QWidget;

// The print job behind cmdPrint: the ticked covers of a cover set, each at
// its true size, on the printer that is the default at that moment.
namespace CoverPrintJob {

// What the job reads of the set, once: the ticked kinds and their pictures.
using Selection = CoverSelection;

// How the covers go onto paper beyond the selection.
struct JobOptions
{
    PaperPolicy policy = PaperPolicy::Automatic;
    QString stock;      // a pre-cut stock's key; empty: plain paper under `policy`
    double bleedMm = 0; // how far each picture reaches past its cut; 0: not at all
    bool cutMarks = false; // covers make room for their marks (SheetPlanner::makeRoomForMarks)
};

// Confirm, read the selection once, plan the sheets for the printer's
// papers, tell the user what will not print as it should, then replay the
// sheets on the printer. Questions and messages are parented to `parent`.
void cmdPrint_Click(const CoverSet &set, QWidget *parent, Printer &printer,
                    PaperPolicy policy = PaperPolicy::Automatic);
void cmdPrint_Click(const CoverSet &set, QWidget *parent, Printer &printer, const JobOptions &options);

// Tells the user what the check found and asks, in one box, whether to go
// on: a refusal alone as an OK box; warnings after the confirmation with
// "Print anyway"; otherwise the confirmation, except for a PDF file written
// because there is no printer. True when the job is to be sent.
bool confirmWithUser(QWidget *parent, const Selection &selection, const SheetPlan &plan,
                     const PrinterCapabilities &printer, const QList<PrintCheck::Finding> &findings);

// Of the covers to print, those ticked without a picture, where the printer
// is known (printing them would give blank paper).
QList<CoverKind> withoutPicture(const QList<CoverKind> &printed, const Selection &selection,
                                const PrinterCapabilities &printer);

// The sheets for these covers on the printer's papers, each cover with its
// fit mode: what the job prints and the preview shows.
SheetPlan plannedFor(const QList<CoverKind> &printed, const Selection &selection, const PrinterCapabilities &printer,
                     PaperPolicy policy, bool cutMarks = false);
// The same on a stock or with bleed, and for the kind ticked on the "More" tab.
SheetPlan plannedFor(const QList<CoverKind> &printed, const Selection &selection, const PrinterCapabilities &printer,
                     const JobOptions &options);

// A disc label going to a printer with a disc tray, on no label stock: it
// prints on the disc in the tray, so the job asks for that medium.
bool printsOnDiscTray(const SheetPlan &plan, const PrinterCapabilities &printer, const JobOptions &options);

// A name for a planned cover in messages: "Front", "Slim CD case".
QString coverName(CoverKind kind, const QString &key);

// One line for each cover whose picture prints below 150 dpi on it:
// "The Front cover prints at 106 dpi: it will look soft."
QStringList softLines(const SheetPlan &plan, const Selection &selection);

// The covers of one planned sheet with their pictures, as the painter draws them.
QList<SheetCover> coversFor(const PlannedSheet &sheet, const Selection &selection);

// A cover's words laid out for print, with what of them does not fit.
struct CoverWordsLaidOut
{
    CoverKind kind;
    LaidOutWords words;
    int linesLeftOut = 0;
};
CoverWordsLaidOut wordsFor(CoverKind kind, const Selection &selection);

// What a replay does when a step fails: the window's job goes on with the
// next one; a job nobody watches stops there and leaves the document
// unended, so that nothing half made is saved.
enum class OnFailure { GoOn, Stop };

// The cut and fold marks of a sheet, in twips from the printable area's
// top-left; none when the user did not ask for them.
using SheetMarks = std::function<QList<QLineF>(const PlannedSheet &sheet)>;

// Replays a plan on the printer, sheet by sheet, and ends the document.
// True when every step worked.
bool replay(const SheetPlan &plan, const Selection &selection, Printer &printer, OnFailure onFailure,
            const SheetMarks &marks = {});

// The CD-case inserts that share pages: 5 Front + 10 Inside + 20 Back.
int CdSelectionCode(bool front, bool inside, bool back);

// The confirmation's text for a plan.
QString confirmationText(const Selection &selection, const SheetPlan &plan);

} // namespace CoverPrintJob
