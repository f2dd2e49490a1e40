#pragma once

#include "CoverCatalogue.h"
#include "FitMode.h"
#include "SheetPlan.h"

#include <QPair>

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class CoverSet;

// `kovra2 --print`: the covers named on the command line, planned, checked,
// painted and sent as the window's print job does, but with nobody to ask.
// What the window refuses is an error here; what it would ask about (a
// cover cut by the printer's border, a paper the printer lacks) is an error
// too unless --force says "Print anyway". Everything that can be checked is
// checked before a document is opened. The user's default printer and the
// settings file are never touched.
struct AlbumInfo;

namespace CommandLinePrint {

struct Request
{
    QMap<CoverKind, QString> covers; // the picture file of each cover named
    QString coverSet;                // or a .kovra file: its ticked covers
    QString printer;                 // a CUPS destination; empty: the user's default
    QString pdf;                     // a PDF file to write instead of printing
    std::optional<PaperPolicy> paper; // unset: the window's stored choice
    // A kind beyond the eight (its key in the case data) and its picture:
    // printed alone, as the "More" tab does.
    QString caseKey;
    QString caseFile;
    QString stock;      // a pre-cut stock's key; empty: plain paper
    double bleedMm = 0; // how far pictures reach past their cuts
    int dpi = 0;                     // the resolution a PDF file is made for; 0: 600
    // Words for the covers, in their default places; all empty: none.
    QString title;
    QString artist;
    QString spine;  // empty: "ARTIST - TITLE", or the title alone
    QString tracks; // a UTF-8 file, one track a line
    QString font;   // a font family; empty: the desktop's sans-serif
    // An album folder (or CUE sheet) whose pictures and words fill the covers;
    // words given above win over the album's. A cover named with an empty
    // file takes the album's picture for it, if any.
    QString album;
    int disc = 0;   // with an album of several discs: only this one; 0: all
    // The window's stored choices (fit modes, cut marks, paper, the printer's
    // alignment and print setup) are read, never written; these override
    // them for this run.
    QMap<CoverKind, FitMode> fit;  // --fit KIND=stretch|fit|fill
    std::optional<bool> cutMarks;  // --cut-marks / --no-cut-marks
    int copies = 0;                // --copies N; 0: as Print Setup keeps for the printer
    bool force = false;            // --force: print what the window prints after "Print anyway"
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
    QStringList soft; // a line for stderr for each cover that will look soft
};

// The option of a cover kind: "front", "inside", ..., "slim".
QString optionName(CoverKind kind);

// Parses the value of --fit: "KIND=stretch|fit|fill", in any case.
std::optional<QPair<CoverKind, FitMode>> fitChoice(const QString &value);

// Parses the value of --paper: "auto", "letter" or "a4", in any case.
std::optional<PaperPolicy> paperPolicy(const QString &value);

Outcome run(const Request &request);

// The two halves of run(): a cover set file instead of cover options, and
// the printing of a set, whichever way it was made.
Outcome runSet(const Request &request);
// `album`, when the covers come from one, gives the words the request leaves
// out; `albumSaid` ends the line that says what was printed.
Outcome printSet(const Request &request, const CoverSet &set, const QString &warning,
                 const AlbumInfo *album = nullptr, const QString &albumSaid = QString());

} // namespace CommandLinePrint
