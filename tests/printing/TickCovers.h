#pragma once

#include "CheckBox.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "frmcovercreator.h"

#include <QList>
#include <QPushButton>
#include <QSignalBlocker>

// Ticks through the print-option rules; a combination they prevent (or
// printing with nothing ticked) is set directly, as if they had let it through.
inline void tickCovers(frmcovercreator &form, const QList<CoverKind> &kinds)
{
    for (CoverKind k : CoverCatalogue::kinds())
        form.checkFor(k)->setValue(0);
    for (CoverKind k : kinds)
        form.checkFor(k)->setValue(1);
    bool asWanted = form.cmdPrint()->isEnabled();
    for (CoverKind k : CoverCatalogue::kinds())
        asWanted = asWanted && form.checkFor(k)->Value() == (kinds.contains(k) ? 1 : 0);
    if (asWanted)
        return;
    for (CoverKind k : CoverCatalogue::kinds()) {
        const QSignalBlocker quiet(form.checkFor(k));
        form.checkFor(k)->setValue(kinds.contains(k) ? 1 : 0);
        form.coverSet().setTicked(k, kinds.contains(k)); // the boxes were quiet: the set is told directly
    }
    form.cmdPrint()->setEnabled(true);
}
