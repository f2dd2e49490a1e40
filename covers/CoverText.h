#pragma once

#include "CoverCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

// How messages name covers, the same in the window and on the command line.
namespace CoverText {
// The kind's check-box caption: "Front", "DVD", ...
QString caption(CoverKind kind);
// "Front cover (4.75 x 4.75 in)": its caption and true size.
QString sized(CoverKind kind);
// "a", "a and b", "a, b and c" (or another conjunction).
QString listOf(QStringList items, const QString &conjunction = QStringLiteral("and"));
// The captions listed: "Front, Inside and Back".
QString listOf(const QList<CoverKind> &kinds);
} // namespace CoverText
