#pragma once

#include "CoverPrintJob.h"
#include "PrintAlignment.h"
#include "PrinterCapabilities.h"
#include "SheetPlan.h"

#include <QList>
#include <QString>

// Everything a print job must tell before it sends a sheet, worked out once
// for the window's Print, the preview, Export PDF and the command line. Pure:
// it reads what it is given and asks nobody.
namespace PrintCheck {

// A refusal means nothing is printed; a warning leaves it to the user
// ("Print anyway") or, on the command line, to --force; a notice is shown
// where the sheets are shown (the preview) and stops nothing.
// A note goes with the confirmation (and the command line's report)
// without asking anything more.
enum class Weight { Refusal, Warning, Note, Notice };

// One cause per kind of finding, in the order they are shown. New causes
// (label stock, bleed, resolution) take a value of their own here.
enum class Cause {
    NoPicture,       // some ticked covers have no picture
    NoPictureAtAll,  // none of them has
    FitsNoPaper,     // left out: no paper holds them
    NothingFits,     // and nothing else is left
    PaperNotOffered, // the fixed paper choice is not on the printer
    Overhang,        // a cover reaches past the printable area
    AlignmentCut,    // the printer's alignment pushes a cover past it
    NotAccepting,    // the queue refuses jobs
    Stopped,         // the queue holds jobs until started
    Unmarked,        // a cover has no room for its cut marks on some side
    SoftPicture,     // a picture has too few pixels for its cover's true size
    MoreNoPicture,   // the case of the "More" tab is ticked without a picture
    NotOnStock,      // the label stock has no place for a cover
    FitsNoPaperKey,  // a case's cover is left out: no paper holds it
    DiscTray,        // the label goes on the disc in the printer's tray
};

struct Finding
{
    Cause cause;
    Weight weight;
    QString words; // the window's sentence
    QString line;  // the command line's, lower case first, naming the printer as given there
};

struct Options
{
    PaperPolicy policy = PaperPolicy::Automatic;
    PrintAlignment::Choice alignment;
    // How the command line names the printer or file; empty: the printer's name.
    QString where;
};

// What a job will print: the covers with a picture, planned on the printer.
struct Job
{
    QList<CoverKind> printed; // ticked and printable, without those lacking a picture
    QList<CoverKind> missing; // ticked without a picture
    SheetPlan plan;
    CoverPrintJob::JobOptions options; // as planned: stock, bleed, cut marks
};

// With `cutMarks` the covers make room for their marks, as the job lays them out.
Job prepare(const CoverPrintJob::Selection &selection, const PrinterCapabilities &printer, PaperPolicy policy,
            bool cutMarks = false);
Job prepare(const CoverPrintJob::Selection &selection, const PrinterCapabilities &printer,
            const CoverPrintJob::JobOptions &options);

// The findings for a prepared job, refusals first, then warnings, each in
// the order of Cause, so that a box or a log reads the same every time.
QList<Finding> check(const CoverPrintJob::Selection &selection, const Job &job, const PrinterCapabilities &printer,
                     const Options &options);

bool refuses(const QList<Finding> &findings);
bool warns(const QList<Finding> &findings);

// The words of the findings of one weight, one a line.
QString wordsOf(const QList<Finding> &findings, Weight weight);

} // namespace PrintCheck
