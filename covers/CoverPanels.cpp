#include "CoverPanels.h"

#include "SheetPlan.h"

namespace CoverPanels {

namespace {
constexpr double MmPerTwip = 25.4 / 1440.0;
}

QSizeF sizeMm(CoverKind kind)
{
    return CoverSizes::size(kind) * MmPerTwip;
}

QList<CoverPanel> of(CoverKind kind)
{
    const QSizeF size = sizeMm(kind);
    QList<double> edges{0};
    for (double fold : CoverSizes::folds(kind))
        edges.append(fold * MmPerTwip);
    edges.append(size.width());

    QList<CoverPanel> panels;
    const qsizetype count = edges.size() - 1;
    for (qsizetype i = 0; i < count; ++i) {
        const QRectF rect(QPointF(edges[i], 0), QPointF(edges[i + 1], size.height()));
        PanelRole role = PanelRole::Front;
        if (count == 3) {
            // A tray card has narrow spines at both ends; a wrap has one in the middle.
            const bool trayCard = edges[1] < size.width() / 4;
            if (trayCard)
                role = i == 1 ? PanelRole::Back : PanelRole::Spine;
            else
                role = i == 0 ? PanelRole::Back : i == 1 ? PanelRole::Spine : PanelRole::Front;
        }
        panels.append(CoverPanel{role, rect});
    }
    return panels;
}

QRectF first(CoverKind kind, PanelRole role)
{
    for (const CoverPanel &panel : of(kind))
        if (panel.role == role)
            return panel.mm;
    return {};
}

} // namespace CoverPanels
