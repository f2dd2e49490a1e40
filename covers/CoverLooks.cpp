#include "CoverLooks.h"

#include "CoverPanels.h"
#include "CoverSet.h"
#include "CoverWords.h"
#include "WordLayout.h"

namespace CoverLooks {

QList<double> foldsMm(CoverKind kind)
{
    QList<double> folds;
    const QList<CoverPanel> panels = CoverPanels::of(kind);
    for (qsizetype i = 1; i < panels.size(); ++i)
        folds.append(panels[i].mm.left());
    return folds;
}

CoverLook of(const CoverSet &set, CoverKind kind)
{
    CoverLook look;
    look.mm = CoverPanels::sizeMm(kind);
    look.foldsMm = foldsMm(kind);
    look.fit = set.fitMode(kind);
    look.placement = set.placementOf(kind);
    const QJsonValue words = set.extra(kind).value(QLatin1String(CoverWords::Key));
    if (words.isObject()) {
        const CoverWords w = CoverWords::fromJson(words.toObject());
        if (!w.isEmpty())
            look.words = WordLayout::layOut(kind, w, SpineDirection::fromJson(set.setExtra())).words;
    }
    return look;
}

} // namespace CoverLooks
