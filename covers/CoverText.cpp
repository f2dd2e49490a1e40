#include "CoverText.h"

#include "SheetPlan.h"

namespace CoverText {

QString caption(CoverKind kind)
{
    return QString::fromLatin1(CoverCatalogue::info(kind).CheckCaption);
}

QString sized(CoverKind kind)
{
    const QSizeF size = CoverSizes::size(kind);
    return QStringLiteral("%1 cover (%2 x %3 in)")
        .arg(caption(kind))
        .arg(size.width() / 1440.0, 0, 'f', 2)
        .arg(size.height() / 1440.0, 0, 'f', 2);
}

QString listOf(QStringList items, const QString &conjunction)
{
    if (items.size() < 2)
        return items.join(QString());
    const QString last = items.takeLast();
    return items.join(QStringLiteral(", ")) + QLatin1Char(' ') + conjunction + QLatin1Char(' ') + last;
}

QString listOf(const QList<CoverKind> &kinds)
{
    QStringList names;
    for (CoverKind kind : kinds)
        names.append(caption(kind));
    return listOf(names);
}

} // namespace CoverText
