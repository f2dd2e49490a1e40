#pragma once

#include "Cases.h"
#include "CoverCatalogue.h"
#include "FitMode.h"
#include "PrinterCapabilities.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// Which papers the covers go on: "Automatic" keeps the classic Letter and
// Legal where the printer offers them and otherwise takes a paper it does
// offer that holds the covers at true size; the other two are fixed.
enum class PaperPolicy { Automatic = 0, LetterLegal = 1, A4 = 2 };

// The eight kinds' numbers come from the case data (Cases); these read them.
namespace CoverSizes {
// A cover's true size in twips.
QSizeF size(CoverKind kind);
// The paper it has always printed on: Letter or Legal.
int classicPaper(CoverKind kind);
// Where the case folds the cover: each fold's distance from the cover's
// left edge, in twips, from the published case templates (see covers.html).
// Empty for a cover that does not fold.
QList<double> folds(CoverKind kind);
// Where the second insert of a sheet goes, below the first (twips).
inline constexpr double CdSecondPosition = 7563;
} // namespace CoverSizes

struct PlannedCover
{
    CoverKind kind; // one of the eight; for a kind beyond them read `key`
    QRectF rect;    // twips from the top-left of the printable area: the cut edges
    FitMode fit = FitMode::Stretch;
    QString key{};  // the kind's key in the case data; empty: `kind`'s own
    // Where the picture is drawn when it bleeds past the cut edges; empty:
    // on the cut edges (see SheetPlanner::addBleed).
    QRectF bleed{};
    // Where this cover folds, twips from its left edge, when its paper says
    // (pre-cut stock); empty: where its kind folds.
    QList<double> folds{};

    const CaseKind &caseKind() const;
    QString kindKey() const { return caseKind().key; }
    QRectF pictureRect() const { return bleed.isEmpty() ? rect : bleed; }
};

struct PlannedSheet
{
    int paper = 1;       // PaperSizes number
    int orientation = 1; // 1 portrait, 2 landscape
    QList<PlannedCover> covers;
};

// A cover placed on its paper that reaches past what the printer prints.
struct Overhang
{
    CoverKind kind;
    int paper = 0;
    double right = 0;  // twips past the printable area's right edge
    double bottom = 0; // and past its bottom edge
    double left = 0;   // a place on pre-cut stock may reach into the
    double top = 0;    // border on the other sides too
    QString key{};     // as PlannedCover::key
};

struct SheetPlan
{
    QList<PlannedSheet> sheets;   // in the order they print, one document
    bool orientationFirst = false; // DS has always set its orientation before its paper
    bool letterAfterwards = false; // after the Legal kinds the printer is put back to Letter
    QList<CoverKind> fitsNoPaper;  // left out: nothing the printer offers holds them at true size
    QStringList fitsNoPaperKeys;   // the same for kinds beyond the eight
    QStringList notOnStock;        // kind keys the chosen stock has no place for
    QList<Overhang> overhangs;     // printed only if the user agrees
    int paperNotOffered = 0;       // a fixed choice the printer does not list

    QList<int> papers() const; // each paper used, once, in sheet order
};

namespace SheetPlanner {

// Lays out what a job prints of the ticked kinds (see PrintGroups::printedOf)
// on the printer's papers under the policy. A printer whose papers are not
// known gets the classic papers, or A4 when that is the choice.
SheetPlan plan(const QList<CoverKind> &ticked, PaperPolicy policy, const PrinterCapabilities &printer);

// One kind of the case data printed alone (the "More" tab's kinds, disc
// labels), on the papers the policy allows, as the classic kinds that print
// alone are.
SheetPlan planKind(const CaseKind &kind, PaperPolicy policy, const PrinterCapabilities &printer);

// Covers on pre-cut stock: each kind, in the order given, takes the next
// free place made for a cover of its size, a new sheet when the places run
// out. Places are measured from the sheet's corner; the plan gives them from
// the printable area's as every plan does, and names a place that reaches
// into the printer's border as an overhang, on any side.
// Kinds are looked up in `cases`.
SheetPlan planOnStock(const QStringList &kindKeys, const Stock &stock, const PrinterCapabilities &printer,
                      const Cases &cases = Cases::installed());

// With cut marks asked for: moves each cover that lies nearer the printable
// area's left or top edge than its marks need (CutMarks::RoomMm) in just far
// enough, where it then still lies inside the printable area and leaves the
// covers beside it the room their own marks had; otherwise it stays, and
// CutMarks::unmarkedSides names the sides that go without. For plan() and
// planKind(): a place on pre-cut stock is where the stock is cut, and never
// moves.
void makeRoomForMarks(SheetPlan &plan, const PrinterCapabilities &printer);

// Lets each picture reach `widthMm` past its cover's cut edges, so that a
// cut a hair off the line shows no white: on each side no further than the
// printable area, nor than half way to a neighbouring cover.
void addBleed(PlannedSheet &sheet, double widthMm, const QSizeF &printable);
inline constexpr double BleedMaxMm = 3;
inline constexpr double BleedDefaultMm = 2;

// Words kept this far inside the cut, so that neither a cut a hair off the
// line nor the bleed takes a letter: the safe area the editor shows.
inline constexpr double SafeInsideMm = 3;
inline QRectF safeArea(const QRectF &cut)
{
    const double inset = SafeInsideMm * 1440.0 / 25.4;
    return cut.adjusted(inset, inset, -inset, -inset);
}

// The printable area of a paper in an orientation, in twips; the whole sheet
// when the printer does not list the paper.
QSizeF printableSize(int paper, int orientation, const PrinterCapabilities &printer);

// Distances in twips closer than this count as equal: 0.1 mm.
inline constexpr double Tolerance = 1440.0 / 254.0;

} // namespace SheetPlanner
