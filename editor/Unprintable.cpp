#include "Unprintable.h"

#include "PrintGroups.h"
#include "SheetPlan.h"

namespace Unprintable {

QPainterPath of(CoverKind kind, const QList<CoverKind> &printedWith, const PrinterCapabilities &printer)
{
    QList<CoverKind> ticked = printedWith;
    if (!ticked.contains(kind))
        ticked = {kind};
    QList<CoverKind> printed = PrintGroups::printedOf(ticked);
    if (!printed.contains(kind))
        printed = {kind};
    // Where no paper holds it whole, the classic paper it would print on
    // past the border, as the print job offers.
    SheetPlan plan = SheetPlanner::plan(printed, PaperPolicy::Automatic, printer);
    if (plan.fitsNoPaper.contains(kind))
        plan = SheetPlanner::plan(printed, PaperPolicy::LetterLegal, printer);
    constexpr double MmPerTwip = 25.4 / 1440.0;
    for (const PlannedSheet &sheet : plan.sheets) {
        for (const PlannedCover &cover : sheet.covers) {
            if (cover.kind != kind || !cover.key.isEmpty())
                continue;
            const QSizeF printable = SheetPlanner::printableSize(sheet.paper, sheet.orientation, printer);
            QPainterPath outside;
            outside.addRect(cover.rect);
            QPainterPath inside;
            inside.addRect(QRectF(QPointF(), printable));
            const QPainterPath lost = outside.subtracted(inside);
            const QTransform toMm = QTransform::fromTranslate(-cover.rect.x(), -cover.rect.y())
                                    * QTransform::fromScale(MmPerTwip, MmPerTwip);
            return toMm.map(lost);
        }
    }
    return {};
}

} // namespace Unprintable
