#pragma once

#include "CoverCatalogue.h"

#include <QList>

#include <array>

// Which kinds print together: the jewel-case inserts share sheets in any
// combination, every other kind prints alone. The print-option rules, the
// settings file's settling and the print job all ask here.
namespace PrintGroups {

// The kinds that print alone, in the order a job examines them.
inline constexpr std::array<CoverKind, 5> StandaloneOrder = {CoverKind::DVD, CoverKind::Mini, CoverKind::PSP,
                                                             CoverKind::DS, CoverKind::SLIM};
// The jewel-case inserts, in the order they go onto sheets.
inline constexpr std::array<CoverKind, 3> CdInserts = {CoverKind::Front, CoverKind::Inside, CoverKind::Back};

bool isCdInsert(CoverKind kind);

// Whether these kinds may be ticked together: inserts only, or one other kind alone.
bool mayPrintTogether(const QList<CoverKind> &kinds);

// What a job prints of a selection: the first kind that prints alone, in the
// order above, and nothing else; otherwise the ticked inserts in sheet order.
QList<CoverKind> printedOf(const QList<CoverKind> &ticked);

} // namespace PrintGroups
