#include "PrintAlignment.h"

#include "Twips.h"

#include "AlignmentSettings.h"
#include "CoverText.h"
#include "CutMarks.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace PrintAlignment {

Choice storedFor(const PrinterCapabilities &printer)
{
    Choice c;
    c.cutMarks = AlignmentSettings::cutMarks();
    if (!printer.isFile)
        c.adjustment = AlignmentSettings::adjustmentFor(printer.name);
    return c;
}

QList<QLineF> marksFor(const PlannedSheet &sheet, const PrinterCapabilities &printer, const Choice &choice)
{
    if (!choice.cutMarks)
        return {};
    return CutMarks::forSheet(sheet, SheetPlanner::printableSize(sheet.paper, sheet.orientation, printer));
}

SheetPaintOptions optionsFor(const PlannedSheet &sheet, const PrinterCapabilities &printer, const Choice &choice)
{
    SheetPaintOptions options;
    options.adjustment = choice.adjustment;
    options.marks = marksFor(sheet, printer, choice);
    return options;
}

QString lostLine(const SheetPlan &plan, const PrinterCapabilities &printer, const PrinterAdjustment &adjustment)
{
    if (adjustment.isIdentity())
        return {};
    constexpr double TwipsPerMm = Twips::PerMillimetre;
    QStringList covers;
    for (const PlannedSheet &sheet : plan.sheets) {
        const QRectF area(QPointF(0, 0), SheetPlanner::printableSize(sheet.paper, sheet.orientation, printer));
        for (const PlannedCover &c : sheet.covers) {
            const QRectF r = adjustment.apply(c.rect);
            const struct { double twips; const char *edge; } lost[] = {
                {area.left() - r.left(), "left"},
                {r.right() - area.right(), "right"},
                {area.top() - r.top(), "top"},
                {r.bottom() - area.bottom(), "bottom"},
            };
            QStringList edges;
            for (const auto &l : lost)
                if (l.twips > SheetPlanner::Tolerance)
                    edges.append(QStringLiteral("%1 mm at the %2").arg(std::min(l.twips, 1e9) / TwipsPerMm, 0, 'f', 1)
                                     .arg(QLatin1String(l.edge)));
            if (edges.isEmpty())
                continue;
            const QString last = edges.takeLast();
            const QString where = edges.isEmpty() ? last : edges.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
            covers.append(QStringLiteral("%1 of the %2 cover").arg(where, CoverText::caption(c.kind)));
        }
    }
    if (covers.isEmpty())
        return {};
    const QString who = printer.name.isEmpty() ? QStringLiteral("this printer") : printer.name;
    return QStringLiteral("With the alignment of %1, %2 will not print.").arg(who, covers.join(QStringLiteral("; ")));
}

QString unmarkedLine(const SheetPlan &plan, const PrinterCapabilities &printer, const Choice &choice)
{
    if (!choice.cutMarks)
        return {};
    QStringList covers;
    for (const PlannedSheet &sheet : plan.sheets) {
        const QList<Qt::Edges> unmarked =
            CutMarks::unmarkedSides(sheet, SheetPlanner::printableSize(sheet.paper, sheet.orientation, printer));
        for (int i = 0; i < sheet.covers.size(); ++i) {
            QStringList sides;
            for (const auto &[edge, name] : {std::pair{Qt::TopEdge, "top"}, std::pair{Qt::LeftEdge, "left"},
                                            std::pair{Qt::RightEdge, "right"}, std::pair{Qt::BottomEdge, "bottom"}})
                if (unmarked[i].testFlag(edge))
                    sides.append(QLatin1String(name));
            if (sides.isEmpty())
                continue;
            const PlannedCover &c = sheet.covers[i];
            const QString name = c.key.isEmpty() ? CoverText::caption(c.kind) : c.caseKind().name;
            covers.append(QStringLiteral("at the %1 of the %2 cover").arg(CoverText::listOf(sides), name));
        }
    }
    if (covers.isEmpty())
        return {};
    return QStringLiteral("No room for cut marks %1.").arg(covers.join(QStringLiteral("; ")));
}

} // namespace PrintAlignment
