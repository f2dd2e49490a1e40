#include "CutMarks.h"

#include "Twips.h"

#include <algorithm>
#include <limits>

namespace CutMarks {

namespace {

constexpr double TwipsPerMm = Twips::PerMillimetre;

struct Start
{
    QPointF from;
    QPointF direction; // a unit step along an axis, away from the cover
};

// How far a mark may run from `s` before it meets the rectangle `r`
// (infinity when it never does); 0 when it starts inside.
double reach(const Start &s, const QRectF &r)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QPointF p = s.from;
    const QPointF d = s.direction;
    if (p.x() > r.left() && p.x() < r.right() && p.y() > r.top() && p.y() < r.bottom())
        return 0;
    if (d.y() == 0) { // along a row
        if (!(p.y() > r.top() && p.y() < r.bottom()))
            return inf;
        if (d.x() > 0)
            return r.left() >= p.x() ? r.left() - p.x() : inf;
        return r.right() <= p.x() ? p.x() - r.right() : inf;
    }
    if (!(p.x() > r.left() && p.x() < r.right()))
        return inf;
    if (d.y() > 0)
        return r.top() >= p.y() ? r.top() - p.y() : inf;
    return r.bottom() <= p.y() ? p.y() - r.bottom() : inf;
}

// How far from `s` the mark stays inside the printable area.
double room(const Start &s, const QSizeF &printable)
{
    const QPointF p = s.from;
    if (p.x() < 0 || p.y() < 0 || p.x() > printable.width() || p.y() > printable.height())
        return 0;
    if (s.direction.x() > 0)
        return printable.width() - p.x();
    if (s.direction.x() < 0)
        return p.x();
    if (s.direction.y() > 0)
        return printable.height() - p.y();
    return p.y();
}

} // namespace

namespace {

struct SideMark
{
    int cover; // index in the sheet's covers
    Qt::Edge side;
    QLineF line;
};

Qt::Edge sideOf(const QPointF &direction)
{
    if (direction.x() < 0)
        return Qt::LeftEdge;
    if (direction.x() > 0)
        return Qt::RightEdge;
    return direction.y() < 0 ? Qt::TopEdge : Qt::BottomEdge;
}

QList<SideMark> marksOf(const PlannedSheet &sheet, const QSizeF &printable)
{
    const double gap = GapMm * TwipsPerMm;
    const double clearance = ClearanceMm * TwipsPerMm;
    QList<QRectF> obstacles;
    for (const PlannedCover &c : sheet.covers)
        obstacles.append(c.rect.adjusted(-clearance, -clearance, clearance, clearance));

    QList<SideMark> marks;
    for (int i = 0; i < sheet.covers.size(); ++i) {
        const PlannedCover &c = sheet.covers[i];
        const QRectF r = c.rect;
        const QPointF left(-1, 0), right(1, 0), up(0, -1), down(0, 1);
        QList<Start> starts = {
            {{r.left() - gap, r.top()}, left},     {{r.left(), r.top() - gap}, up},
            {{r.right() + gap, r.top()}, right},   {{r.right(), r.top() - gap}, up},
            {{r.left() - gap, r.bottom()}, left},  {{r.left(), r.bottom() + gap}, down},
            {{r.right() + gap, r.bottom()}, right}, {{r.right(), r.bottom() + gap}, down},
        };
        // The paper's own folds where it has them, else the kind's, spread over the cover.
        const CaseKind &kind = c.caseKind();
        const double scale = c.folds.isEmpty() ? r.width() / kind.size.width() : 1.0;
        for (double fold : c.folds.isEmpty() ? kind.folds() : c.folds) {
            const double x = r.left() + fold * scale;
            starts.append({{x, r.top() - gap}, up});
            starts.append({{x, r.bottom() + gap}, down});
        }
        for (const Start &s : std::as_const(starts)) {
            double length = std::min(LengthMm * TwipsPerMm, room(s, printable));
            for (const QRectF &o : std::as_const(obstacles))
                length = std::min(length, reach(s, o));
            if (length + 1e-9 < ShortestMm * TwipsPerMm)
                continue;
            marks.append({i, sideOf(s.direction), QLineF(s.from, s.from + s.direction * length)});
        }
    }
    return marks;
}

} // namespace

QList<QLineF> forSheet(const PlannedSheet &sheet, const QSizeF &printable)
{
    QList<QLineF> lines;
    for (const SideMark &m : marksOf(sheet, printable))
        lines.append(m.line);
    return lines;
}

QList<Qt::Edges> unmarkedSides(const PlannedSheet &sheet, const QSizeF &printable)
{
    const Qt::Edges all = Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;
    QList<Qt::Edges> sides(sheet.covers.size(), all);
    for (const SideMark &m : marksOf(sheet, printable))
        sides[m.cover] &= ~Qt::Edges(m.side);
    return sides;
}

} // namespace CutMarks
