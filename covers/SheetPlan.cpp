#include "SheetPlan.h"

#include "CutMarks.h"
#include "PaperSizes.h"
#include "PrintGroups.h"
#include "Twips.h"

#include <algorithm>
#include <optional>

namespace CoverSizes {

QSizeF size(CoverKind kind)
{
    return Cases::shipped().kind(kind).size;
}

QList<double> folds(CoverKind kind)
{
    return Cases::shipped().kind(kind).folds();
}

int classicPaper(CoverKind kind)
{
    return Cases::shipped().kind(kind).classicPaper;
}

} // namespace CoverSizes

const CaseKind &PlannedCover::caseKind() const
{
    if (!key.isEmpty())
        if (const CaseKind *k = Cases::installed().kind(key))
            return *k;
    return Cases::shipped().kind(kind);
}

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

// A cover to lay out: one of the eight, or a kind of the case data.
struct Item
{
    CoverKind kind = CoverKind::Front;
    QString key; // empty for one of the eight
    QSizeF size;
    bool cdInsert = false;
};

Item itemFor(CoverKind kind)
{
    return Item{kind, QString(), CoverSizes::size(kind), PrintGroups::isCdInsert(kind)};
}

struct Layout
{
    QList<PlannedSheet> sheets;
    bool printable = true; // every cover inside the printable area
    bool onPaper = true;   // every cover at least on the sheet
    QList<Overhang> overhangs;
};

Layout layOut(const QList<Item> &kinds, int paper, int orientation, const PrinterCapabilities &printer)
{
    Layout layout;
    const QSizeF area = printableSize(paper, orientation, printer);
    const PaperOffer *offer = printer.offer(paper);
    const QMarginsF border = offer ? turnedMargins(offer->margins, orientation) * TwipsPerPoint : QMarginsF();
    const QSizeF sheet = sheetOn(paper, orientation, offer);

    for (const Item &item : kinds) {
        const QSizeF size = item.size;
        // The inserts take their classic places: the top, then below it; a second
        // one that would not fit below goes to the top of a new sheet.
        double y = 0;
        const bool second = !layout.sheets.isEmpty() && item.cdInsert
                            && layout.sheets.last().covers.size() == 1;
        if (second && CoverSizes::CdSecondPosition + size.height() <= area.height() + Tolerance)
            y = CoverSizes::CdSecondPosition;
        if (y == 0)
            layout.sheets.append(PlannedSheet{paper, orientation, {}});
        const QRectF rect(QPointF(0, y), size);
        layout.sheets.last().covers.append(PlannedCover{item.kind, rect, FitMode::Stretch, item.key, {}, {}});

        const double right = rect.right() - area.width();
        const double bottom = rect.bottom() - area.height();
        if (right > Tolerance || bottom > Tolerance) {
            layout.printable = false;
            layout.overhangs.append(Overhang{item.kind, paper, std::max(0.0, right), std::max(0.0, bottom), 0, 0, item.key});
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

namespace {

SheetPlan planItems(QList<Item> kinds, int classic, bool orientationFirst, PaperPolicy policy,
                    const PrinterCapabilities &printer)
{
    SheetPlan result;
    if (kinds.isEmpty())
        return result;
    const bool alone = !kinds.first().cdInsert;
    const int orientation = alone ? Landscape : Portrait;
    result.orientationFirst = orientationFirst;
    result.letterAfterwards = classic == PaperSizes::Legal;
    const auto leaveOut = [&result](const Item &item) {
        if (item.key.isEmpty())
            result.fitsNoPaper.append(item.kind);
        else
            result.fitsNoPaperKeys.append(item.key);
    };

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
        QList<Item> kept;
        for (const Item &kind : kinds) {
            bool fits = false;
            for (int paper : candidates)
                fits = fits || layOut({kind}, paper, orientation, printer).onPaper;
            if (fits)
                kept.append(kind);
            else
                leaveOut(kind);
        }
        if (kept.size() == kinds.size()) {
            // Each fits some paper alone, but none holds them all: say so rather than guess.
            for (const Item &kind : kinds)
                leaveOut(kind);
            break;
        }
        kinds = kept;
    }
    return result;
}

} // namespace

SheetPlan plan(const QList<CoverKind> &ticked, PaperPolicy policy, const PrinterCapabilities &printer)
{
    const QList<CoverKind> kinds = PrintGroups::printedOf(ticked);
    if (kinds.isEmpty())
        return {};
    QList<Item> items;
    for (CoverKind kind : kinds)
        items.append(itemFor(kind));
    const CaseKind &first = Cases::shipped().kind(kinds.first());
    return planItems(items, first.classicPaper, first.orientationFirst, policy, printer);
}

SheetPlan planKind(const CaseKind &kind, PaperPolicy policy, const PrinterCapabilities &printer)
{
    if (kind.catalogueKind)
        return plan({*kind.catalogueKind}, policy, printer);
    const Item item{CoverKind::Front, kind.key, kind.size, false};
    return planItems({item}, kind.classicPaper, kind.orientationFirst, policy, printer);
}

SheetPlan planOnStock(const QStringList &kindKeys, const Stock &stock, const PrinterCapabilities &printer,
                      const Cases &cases)
{
    SheetPlan result;
    const PaperOffer *offer = printer.offer(stock.paper);
    if (!printer.papers.isEmpty() && !offer)
        result.paperNotOffered = stock.paper;
    const int orientation = stock.orientation;
    const QMarginsF border = offer ? turnedMargins(offer->margins, orientation) * TwipsPerPoint : QMarginsF();
    const QSizeF area = printableSize(stock.paper, orientation, printer);

    QList<bool> taken(stock.places.size(), false);
    for (const QString &key : kindKeys) {
        const CaseKind *kind = cases.kind(key);
        if (!kind) {
            result.notOnStock.append(key);
            continue;
        }
        // A place takes the kind it was made for, or any of the same size
        // and shape: a booklet place holds Front as well as Inside.
        const auto fits = [&](const StockPlace &place) {
            const CaseKind *made = cases.kind(place.kind);
            return place.kind == key
                   || (made && made->shape == kind->shape && std::abs(made->size.width() - kind->size.width()) <= Tolerance
                       && std::abs(made->size.height() - kind->size.height()) <= Tolerance);
        };
        int found = -1;
        for (int attempt = 0; attempt < 2 && found < 0; ++attempt) {
            for (int i = 0; i < stock.places.size() && found < 0; ++i)
                if (!taken[i] && fits(stock.places[i]))
                    found = i;
            if (found < 0 && attempt == 0) {
                if (!std::any_of(stock.places.begin(), stock.places.end(), fits))
                    break;
                // This sheet is full for the kind: a fresh sheet.
                taken.fill(false);
                result.sheets.append(PlannedSheet{stock.paper, orientation, {}});
            }
        }
        if (found < 0) {
            result.notOnStock.append(key);
            continue;
        }
        if (result.sheets.isEmpty())
            result.sheets.append(PlannedSheet{stock.paper, orientation, {}});
        taken[found] = true;
        const QRectF rect = stock.places[found].rect.translated(-border.left(), -border.top());
        PlannedCover cover{kind->catalogueKind.value_or(CoverKind::Front), rect, FitMode::Stretch,
                           kind->catalogueKind ? QString() : key, {}, stock.places[found].folds};
        result.sheets.last().covers.append(cover);
        const double left = -rect.left();
        const double top = -rect.top();
        const double right = rect.right() - area.width();
        const double bottom = rect.bottom() - area.height();
        if (left > Tolerance || top > Tolerance || right > Tolerance || bottom > Tolerance)
            result.overhangs.append(Overhang{cover.kind, stock.paper, std::max(0.0, right), std::max(0.0, bottom),
                                             std::max(0.0, left), std::max(0.0, top), cover.key});
    }
    return result;
}

namespace {

// Whether moving `moving` by `by` along one axis (x when `across`, else y)
// keeps it on the sheet and keeps the gap to each cover in its way wide
// enough for the marks both put there.
bool mayMove(const PlannedSheet &sheet, int moving, double by, bool across, const QSizeF &area)
{
    const QRectF r = sheet.covers[moving].rect;
    const double farEdge = across ? r.right() : r.bottom();
    if (farEdge + by > (across ? area.width() : area.height()) + Tolerance)
        return false;
    const double wanted = (CutMarks::RoomMm + CutMarks::ClearanceMm) * Twips::PerMillimetre;
    for (int i = 0; i < sheet.covers.size(); ++i) {
        if (i == moving)
            continue;
        const QRectF o = sheet.covers[i].rect;
        const bool inTheWay = across ? o.bottom() > r.top() && o.top() < r.bottom() && o.left() >= r.right() - Tolerance
                                     : o.right() > r.left() && o.left() < r.right() && o.top() >= r.bottom() - Tolerance;
        if (!inTheWay)
            continue;
        const double gap = across ? o.left() - r.right() : o.top() - r.bottom();
        if (gap - by < std::min(gap, wanted) - 1e-9)
            return false;
    }
    return true;
}

} // namespace

void makeRoomForMarks(SheetPlan &plan, const PrinterCapabilities &printer)
{
    const double room = CutMarks::RoomMm * Twips::PerMillimetre;
    for (PlannedSheet &sheet : plan.sheets) {
        const QSizeF area = printableSize(sheet.paper, sheet.orientation, printer);
        for (const bool across : {true, false}) {
            for (int i = 0; i < sheet.covers.size(); ++i) {
                PlannedCover &cover = sheet.covers[i];
                const double by = room - (across ? cover.rect.left() : cover.rect.top());
                if (by <= Tolerance || !mayMove(sheet, i, by, across, area))
                    continue;
                const QPointF step = across ? QPointF(by, 0) : QPointF(0, by);
                cover.rect.translate(step);
                if (!cover.bleed.isEmpty())
                    cover.bleed.translate(step);
            }
        }
    }
}

void addBleed(PlannedSheet &sheet, double widthMm, const QSizeF &printable)
{
    const double w = std::clamp(widthMm, 0.0, BleedMaxMm) * 1440.0 / 25.4;
    for (PlannedCover &cover : sheet.covers) {
        const QRectF r = cover.rect;
        // Never past the printable area, and never beyond a cover edge that
        // is already outside it.
        double left = std::clamp(r.left(), 0.0, w);
        double top = std::clamp(r.top(), 0.0, w);
        double right = std::clamp(printable.width() - r.right(), 0.0, w);
        double bottom = std::clamp(printable.height() - r.bottom(), 0.0, w);
        for (const PlannedCover &other : sheet.covers) {
            if (&other == &cover)
                continue;
            const QRectF o = other.rect;
            const bool acrossRows = o.bottom() > r.top() - w && o.top() < r.bottom() + w;
            const bool acrossColumns = o.right() > r.left() - w && o.left() < r.right() + w;
            if (acrossRows && o.right() <= r.left() + Tolerance)
                left = std::min(left, std::max(0.0, (r.left() - o.right()) / 2));
            if (acrossRows && o.left() >= r.right() - Tolerance)
                right = std::min(right, std::max(0.0, (o.left() - r.right()) / 2));
            if (acrossColumns && o.bottom() <= r.top() + Tolerance)
                top = std::min(top, std::max(0.0, (r.top() - o.bottom()) / 2));
            if (acrossColumns && o.top() >= r.bottom() - Tolerance)
                bottom = std::min(bottom, std::max(0.0, (o.top() - r.bottom()) / 2));
        }
        cover.bleed = w > 0 ? r.adjusted(-left, -top, right, bottom) : QRectF();
    }
}

} // namespace SheetPlanner
