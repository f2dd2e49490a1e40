#include "PrintGroups.h"

#include <algorithm>

namespace PrintGroups {

bool isCdInsert(CoverKind kind)
{
    return CoverCatalogue::info(kind).Group == PrintGroup::CdCase;
}

bool mayPrintTogether(const QList<CoverKind> &kinds)
{
    const auto alone = std::count_if(kinds.begin(), kinds.end(), [](CoverKind k) { return !isCdInsert(k); });
    return alone == 0 || kinds.size() == 1;
}

QList<CoverKind> printedOf(const QList<CoverKind> &ticked)
{
    for (CoverKind kind : StandaloneOrder)
        if (ticked.contains(kind))
            return {kind};
    QList<CoverKind> inserts;
    for (CoverKind kind : CdInserts)
        if (ticked.contains(kind))
            inserts.append(kind);
    return inserts;
}

} // namespace PrintGroups
