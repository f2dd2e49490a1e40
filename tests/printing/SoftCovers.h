#pragma once

#include "CoverSet.h"
#include "CoverText.h"
#include "PrintGroups.h"
#include "Resolution.h"
#include "SheetPlan.h"
#include "frmcovercreator.h"

#include <QString>

// What the print confirmation adds for the covers of a test whose pictures
// print below 150 dpi: a line each, "The DVD cover prints at 112 dpi: it will look soft."
inline QString softLines(const frmcovercreator &form, const QList<CoverKind> &ticked)
{
    QString text;
    for (CoverKind kind : PrintGroups::printedOf(ticked)) {
        const Picture picture = form.coverSet().picture(kind);
        const double dpi = Resolution::dpiOnCover(picture.size(), CoverSizes::size(kind), form.coverSet().fitMode(kind));
        if (dpi > 0 && Resolution::quality(dpi) == Resolution::Quality::Soft)
            text += QStringLiteral("\nThe %1 cover %2.").arg(CoverText::caption(kind), Resolution::words(dpi));
    }
    return text;
}
