#include "SheetPlan.h"

#include "PaperSizes.h"
#include "PrintGroups.h"
#include "Twips.h"

#include <algorithm>
#include <optional>

namespace CoverSizes {

QSizeF size(CoverKind kind)
{
    switch (kind) {
    case CoverKind::Front:
    case CoverKind::Inside: return {6840, 6840};
    case CoverKind::Back: return {8496, 6696};
    case CoverKind::DVD: return {15390, 10260};
    case CoverKind::Mini: return {4680, 4968};
    case CoverKind::PSP: return {11880, 9540};
    case CoverKind::DS: return {15652.8, 6580.8}; // 10.87 x 4.57 in exactly
    case CoverKind::SLIM: return {15030, 10260};
    }
    return {};
}

namespace {
constexpr double TwipsPerMm = Twips::PerMillimetre;

// A wrap folds on both sides of a spine in its middle: the back and front
// panels are equal.
QList<double> spineInTheMiddle(CoverKind kind, double spineMm)
{
    const double panel = (size(kind).width() - spineMm * TwipsPerMm) / 2;
    return {panel, panel + spineMm * TwipsPerMm};
}
} // namespace

QList<double> folds(CoverKind kind)
{
    switch (kind) {
    case CoverKind::Back: {
        // Jewel case tray card: a 6.5 mm spine at each end, 136.86 mm between them.
        const double spine = 6.5 * TwipsPerMm;
        return {spine, size(kind).width() - spine};
    }
    case CoverKind::DVD: return spineInTheMiddle(kind, 14); // 14 mm keep case: 2 x 128.73 mm + 14 mm
    case CoverKind::SLIM: return spineInTheMiddle(kind, 7);  // 7 mm slim case: 2 x 129.06 mm + 7 mm
    case CoverKind::PSP: return spineInTheMiddle(kind, 14);  // UMD keep case: 2 x 97.78 mm + 14 mm
    case CoverKind::Front:
    case CoverKind::Inside:
    case CoverKind::Mini:
    case CoverKind::DS: break;
    }
    return {};
}

int classicPaper(CoverKind kind)
{
    return kind == CoverKind::DVD || kind == CoverKind::DS || kind == CoverKind::SLIM ? PaperSizes::Legal
                                                                                       : PaperSizes::Letter;
}

} // namespace CoverSizes

QList<int> SheetPlan::papers() const
{
    QList<int> result;
    for (const PlannedSheet &sheet : sheets)
        if (!result.contains(sheet.paper))
            result.append(sheet.paper);
    return result;
}

namespace SheetPlanner {

namespace {

constexpr double TwipsPerPoint = 20.0;
constexpr int Portrait = 1;
constexpr int Landscape = 2;

QSizeF paperSize(int paper, int orientation)
{
    // Exact: Qt rounds a metric sheet's size in points.
    const QSizeF twips = PaperSizes::points(PaperSizes::pageSize(paper)) * Twips::PerPoint;
    return orientation == Landscape ? twips.transposed() : twips;
}

// The sheet the printer lays the paper out on: its driver's own where it
// states one (a rounded A4), the exact paper otherwise.
QSizeF sheetOn(int paper, int orientation, const PaperOffer *offer)
{
    if (!offer || offer->sheet.isEmpty())
        return paperSize(paper, orientation);
    const QSizeF twips = offer->sheet * Twips::PerPoint;
    return orientation == Landscape ? twips.transposed() : twips;
}

// The border in the page's own orientation: a landscape page is the sheet
// turned a quarter anticlockwise, its left edge the sheet's bottom.
QMarginsF turnedMargins(const QMarginsF &m, int orientation)
{
    return orientation == Landscape ? QMarginsF(m.bottom(), m.left(), m.top(), m.right()) : m;
}

struct Layout
{
    QList<PlannedSheet> sheets;
    bool printable = true; // every cover inside the printable area
    bool onPaper = true;   // every cover at least on the sheet
    QList<Overhang> overhangs;
};

Layout layOut(const QList<CoverKind> &kinds, int paper, int orientation, const PrinterCapabilities &printer)
{
    Layout layout;
    const QSizeF area = printableSize(paper, orientation, printer);
    const PaperOffer *offer = printer.offer(paper);
    const QMarginsF border = offer ? turnedMargins(offer->margins, orientation) * TwipsPerPoint : QMarginsF();
    const QSizeF sheet = sheetOn(paper, orientation, offer);

    for (CoverKind kind : kinds) {
        const QSizeF size = CoverSizes::size(kind);
        // The inserts take their classic places: the top, then below it; a second
        // one that would not fit below goes to the top of a new sheet.
        double y = 0;
        const bool second = !layout.sheets.isEmpty() && PrintGroups::isCdInsert(kind)
                            && layout.sheets.last().covers.size() == 1;
        if (second && CoverSizes::CdSecondPosition + size.height() <= area.height() + Tolerance)
            y = CoverSizes::CdSecondPosition;
        if (y == 0)
            layout.sheets.append(PlannedSheet{paper, orientation, {}});
        const QRectF rect(QPointF(0, y), size);
        layout.sheets.last().covers.append(PlannedCover{kind, rect, FitMode::Stretch});

        const double right = rect.right() - area.width();
        const double bottom = rect.bottom() - area.height();
        if (right > Tolerance || bottom > Tolerance) {
            layout.printable = false;
            layout.overhangs.append(Overhang{kind, paper, std::max(0.0, right), std::max(0.0, bottom)});
        }
        if (border.left() + rect.right() > sheet.width() + Tolerance
            || border.top() + rect.bottom() > sheet.height() + Tolerance)
            layout.onPaper = false;
    }
    return layout;
}

bool knownPaper(int paper) { return PaperSizes::pageSize(paper).isValid(); }

} // namespace

QSizeF printableSize(int paper, int orientation, const PrinterCapabilities &printer)
{
    const PaperOffer *offer = printer.offer(paper);
    const QSizeF sheet = sheetOn(paper, orientation, offer);
    if (!offer)
        return sheet;
    const QMarginsF m = turnedMargins(offer->margins, orientation) * TwipsPerPoint;
    return {sheet.width() - m.left() - m.right(), sheet.height() - m.top() - m.bottom()};
}

SheetPlan plan(const QList<CoverKind> &ticked, PaperPolicy policy, const PrinterCapabilities &printer)
{
    SheetPlan result;
    QList<CoverKind> kinds = PrintGroups::printedOf(ticked);
    if (kinds.isEmpty())
        return result;
    const bool alone = !PrintGroups::isCdInsert(kinds.first());
    const int orientation = alone ? Landscape : Portrait;
    const int classic = CoverSizes::classicPaper(kinds.first());
    result.orientationFirst = kinds.first() == CoverKind::DS;
    result.letterAfterwards = classic == PaperSizes::Legal;

    const auto finish = [&](const Layout &layout) {
        result.sheets = layout.sheets;
        result.overhangs = layout.overhangs;
        return result;
    };

    if (policy != PaperPolicy::Automatic || printer.papers.isEmpty()) {
        const int paper = policy == PaperPolicy::A4 ? PaperSizes::A4 : classic;
        if (!printer.papers.isEmpty() && !printer.offer(paper))
            result.paperNotOffered = paper;
        return finish(layOut(kinds, paper, orientation, printer));
    }

    // Where the printer's jobs default to another paper, that is the paper in
    // its tray; the classic one comes first only on printers set up for it.
    QList<int> candidates;
    const int tray = printer.defaultPaper;
    if (tray != 0 && tray != PaperSizes::Letter && tray != PaperSizes::Legal)
        candidates.append(tray);
    candidates.append(classic);
    candidates.append(PaperSizes::A4);
    // Then the others it lists, smallest first: the nearest larger paper.
    QList<PaperOffer> bySize = printer.papers;
    std::stable_sort(bySize.begin(), bySize.end(), [](const PaperOffer &a, const PaperOffer &b) {
        const QSizeF sa = paperSize(a.paper, Portrait);
        const QSizeF sb = paperSize(b.paper, Portrait);
        return sa.width() * sa.height() < sb.width() * sb.height();
    });
    for (const PaperOffer &offer : bySize)
        candidates.append(offer.paper);
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](int paper) { return !knownPaper(paper) || !printer.offer(paper); }),
                     candidates.end());

    while (!kinds.isEmpty()) {
        std::optional<Layout> onPaper;
        for (int paper : candidates) {
            Layout layout = layOut(kinds, paper, orientation, printer);
            if (layout.printable)
                return finish(layout);
            if (layout.onPaper && !onPaper)
                onPaper = layout;
        }
        if (onPaper)
            return finish(*onPaper);
        // Leave out what no paper holds even alone, and lay out the rest.
        QList<CoverKind> kept;
        for (CoverKind kind : kinds) {
            bool fits = false;
            for (int paper : candidates)
                fits = fits || layOut({kind}, paper, orientation, printer).onPaper;
            if (fits)
                kept.append(kind);
            else
                result.fitsNoPaper.append(kind);
        }
        if (kept.size() == kinds.size()) {
            // Each fits some paper alone, but none holds them all: say so rather than guess.
            result.fitsNoPaper.append(kinds);
            break;
        }
        kinds = kept;
    }
    return result;
}

} // namespace SheetPlanner
