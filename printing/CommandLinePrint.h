#pragma once

#include "CoverCatalogue.h"
#include "SheetPlan.h"

#include <QMap>
#include <QString>

#include <optional>

class CoverSet;

// `kovra2 --print`: the covers named on the command line, planned, painted
// and sent as the window's print job does, but with nobody to ask. Whatever
// the window would ask about (a cover cut by the printer's border, a paper
// the printer lacks) is an error here, and nothing is printed. Everything
// that can be checked is checked before a document is opened. The user's
// default printer and the settings file are never touched.
namespace CommandLinePrint {

struct Request
{
    QMap<CoverKind, QString> covers; // the picture file of each cover named
    QString coverSet;                // or a .kovra file: its ticked covers
    QString printer;                 // a CUPS destination; empty: the user's default
    QString pdf;                     // a PDF file to write instead of printing
    PaperPolicy paper = PaperPolicy::Automatic;
    // Words for the covers, in their default places; all empty: none.
    QString title;
    QString artist;
    QString spine;  // empty: "ARTIST - TITLE", or the title alone
    QString tracks; // a UTF-8 file, one track a line
    QString font;   // a font family; empty: the desktop's sans-serif
};

enum Status {
    Done = 0,    // the job was accepted by the print system, or the file written
    Failed = 1,  // a picture, the printer or the file let the job down
    Usage = 2,   // the command itself is wrong
};

struct Outcome
{
    int status = Failed;
    QString message; // one line: what was done (stdout), or why not (stderr)
    QString warning; // lines for stderr beside a job that was sent, or empty
};

// The option of a cover kind: "front", "inside", ..., "slim".
QString optionName(CoverKind kind);

// Parses the value of --paper: "auto", "letter" or "a4", in any case.
std::optional<PaperPolicy> paperPolicy(const QString &value);

Outcome run(const Request &request);

// The two halves of run(): a cover set file instead of cover options, and
// the printing of a set, whichever way it was made.
Outcome runSet(const Request &request);
Outcome printSet(const Request &request, const CoverSet &set, const QString &warning);

} // namespace CommandLinePrint
