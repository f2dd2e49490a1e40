#pragma once

#include <QFile>
#include <QPointF>
#include <QRectF>
#include <QRegularExpression>
#include <QString>

// Reading a printed sheet back in the job's own terms, for the end-to-end
// printing tests.

// The printable area of a sheet in points, PDF style (y up).
struct ImageableArea
{
    double llx, lly, urx, ury;
};

// The printable area the queue's driver declares for a paper, read from the
// queue's own PPD.
inline ImageableArea imageableArea(const QString &ppdFile, const QString &paper)
{
    QFile f(ppdFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression re(
        QStringLiteral("\\*ImageableArea %1/[^:]*: \"([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+)\"").arg(paper));
    const auto m = re.match(QString::fromLatin1(f.readAll()));
    return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
}

// A point on the sheet (PDF points, y up) as the job placed it: twips from
// the printable area's top-left, y down, in the job's orientation. A
// landscape job on a portrait sheet is turned a quarter; which way is read
// from the pictures' own direction (`runsUp`).
inline QPointF toJobTwips(QPointF p, const ImageableArea &a, bool landscape, bool runsUp)
{
    if (!landscape)
        return {(p.x() - a.llx) * 20.0, (a.ury - p.y()) * 20.0};
    if (runsUp)
        return {(p.y() - a.lly) * 20.0, (p.x() - a.llx) * 20.0};
    return {(a.ury - p.y()) * 20.0, (a.urx - p.x()) * 20.0};
}
