#pragma once

#include "Twips.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>

// A printer's own correction of where it puts things on the paper: a scale
// about the printable area's top-left, then an offset. Offsets are
// millimetres, right and down positive; scales are percent.
struct PrinterAdjustment
{
    double rightMm = 0;
    double downMm = 0;
    double scaleXPercent = 100;
    double scaleYPercent = 100;

    bool isIdentity() const
    {
        return rightMm == 0 && downMm == 0 && scaleXPercent == 100 && scaleYPercent == 100;
    }
    bool operator==(const PrinterAdjustment &) const = default;

    // A point in twips from the printable area's top-left, as the printer
    // should be asked to put it.
    QPointF apply(QPointF twips) const
    {
        if (isIdentity())
            return twips; // exactly today's numbers
        constexpr double TwipsPerMm = Twips::PerMillimetre;
        return {twips.x() * scaleXPercent / 100.0 + rightMm * TwipsPerMm,
                twips.y() * scaleYPercent / 100.0 + downMm * TwipsPerMm};
    }
    QRectF apply(const QRectF &twips) const
    {
        if (isIdentity())
            return twips;
        return QRectF(apply(twips.topLeft()), apply(twips.bottomRight()));
    }
    QLineF apply(const QLineF &twips) const { return QLineF(apply(twips.p1()), apply(twips.p2())); }
};
