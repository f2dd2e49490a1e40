#include "PaperSizes.h"

#include "Twips.h"

#include <QSizeF>

#include <cmath>

namespace PaperSizes {

namespace {

struct Row
{
    int paper;
    QPageSize::PageSizeId id;
    const char *name;
};

// The classic paper numbers of the sheets printers commonly list.
constexpr Row Rows[] = {
    {Letter, QPageSize::Letter, "Letter"},
    {3, QPageSize::Tabloid, "Tabloid"},
    {Legal, QPageSize::Legal, "Legal"},
    {7, QPageSize::Executive, "Executive"},
    {8, QPageSize::A3, "A3"},
    {A4, QPageSize::A4, "A4"},
    {11, QPageSize::A5, "A5"},
    {12, QPageSize::JisB4, "B4"},
    {13, QPageSize::JisB5, "B5"},
    {66, QPageSize::A2, "A2"},
};

} // namespace

QSizeF points(const QPageSize &size)
{
    if (!size.isValid())
        return {};
    const QSizeF d = size.definitionSize();
    switch (size.definitionUnits()) {
    case QPageSize::Point: return d;
    case QPageSize::Inch: return d * 72.0;
    case QPageSize::Millimeter: return d * Twips::PointsPerMillimetre;
    default: return size.size(QPageSize::Millimeter) * Twips::PointsPerMillimetre;
    }
}

QPageSize pageSize(int paper)
{
    for (const Row &row : Rows)
        if (row.paper == paper)
            return QPageSize(row.id);
    return QPageSize();
}

int fromPageSize(const QPageSize &size)
{
    if (!size.isValid())
        return 0;
    const QSizeF mm = size.size(QPageSize::Millimeter);
    for (const Row &row : Rows) {
        const QSizeF want = QPageSize::size(row.id, QPageSize::Millimeter);
        if (std::abs(want.width() - mm.width()) <= 0.5 && std::abs(want.height() - mm.height()) <= 0.5)
            return row.paper;
    }
    return 0;
}

QString name(int paper)
{
    for (const Row &row : Rows)
        if (row.paper == paper)
            return QString::fromLatin1(row.name);
    return QStringLiteral("paper %1").arg(paper);
}

} // namespace PaperSizes
