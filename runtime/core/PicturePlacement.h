#pragma once

#include "FitMode.h"

#include <QJsonObject>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

class QImage;

// A picture placed on its cover by hand: the part of it that fills the
// cover (a rectangle in the picture's own pixels, upright as it is shown)
// and a turn of a quarter, a half or three quarters clockwise. The crop's
// edges land exactly on the cover's edges; a crop reaching past the picture
// leaves white there. Kept with the cover, not the printer, so it survives
// any change of printer or paper.
struct PicturePlacement
{
    QRectF crop; // empty: the whole picture
    int turn = 0; // degrees clockwise: 0, 90, 180 or 270

    bool isSet() const { return !crop.isEmpty() || turn != 0; }
    bool operator==(const PicturePlacement &other) const { return crop == other.crop && turn == other.turn; }

    // Kept in a kind's entry of the cover set under "placement":
    // {"crop": [x, y, width, height], "turn": 90}.
    static constexpr const char *Key = "placement";
    QJsonObject toJson() const;
    // Anything unusable (a negative size, a turn not a quarter) reads as no placement.
    static PicturePlacement fromJson(const QJsonObject &json);

    // The turn brought to 0, 90, 180 or 270.
    static int normalTurn(int degrees);
};

namespace Placement {

// The picture's size once turned.
QSizeF turnedSize(const QSizeF &picture, int turn);
// A rectangle of the upright picture, in the turned picture's pixels.
QRectF turnedRect(const QRectF &rect, const QSizeF &picture, int turn);
// And back: a rectangle of the turned picture in the upright picture's pixels.
QRectF unturnedRect(const QRectF &rect, const QSizeF &picture, int turn);

// Where the turned picture is drawn so that the crop fills `target` edge to
// edge; `clip` is the target. Without a placement, the fit mode's answer.
// `drawn` is in the turned picture's frame: draw it turned (drawTurned).
FitPlacement place(const PicturePlacement &placement, FitMode mode, const QSizeF &picture, const QRectF &target);

// The crop the fit mode shows on a cover of this shape, for a picture turned
// so: the start of free placement. Fit gives a crop wider or taller than
// the picture (its bands), Stretch the whole picture.
QRectF cropFor(FitMode mode, const QSizeF &picture, int turn, const QSizeF &cover);

// The image turned by a multiple of 90 degrees clockwise, exactly.
QImage turned(const QImage &image, int turn);

} // namespace Placement
