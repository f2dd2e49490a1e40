#pragma once

#include "FitMode.h"
#include "LaidOutWords.h"
#include "PicturePlacement.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

class QImage;
class QPainter;

// What a cover looks like on screen, as it prints: its true shape, the
// picture placed by its fit mode or by hand, its words, and where it folds.
struct CoverLook
{
    QSizeF mm;              // the cover's true size; empty: it fills the box it is drawn in
    QList<double> foldsMm;  // where it folds, mm from its left edge
    FitMode fit = FitMode::Stretch;
    PicturePlacement placement;
    LaidOutWords words;
};

namespace CoverDrawing {

// The cover in its true proportions, as large as fits, centred in the box.
QRectF coverRect(const QSizeF &mm, const QRectF &box);

// Cover millimetres to the device, for a cover drawn in `cover`.
QTransform mmToDevice(const QSizeF &mm, const QRectF &cover);

// Draws the cover into `cover` (device pixels): white paper, the picture
// (`image` is any copy of it, `pictureSize` its own pixels, which the
// placement counts in), then the words. Folds are drawn by paintFolds.
void paint(QPainter &painter, const QRectF &cover, const CoverLook &look, const QImage &image,
           const QSizeF &pictureSize);

// The fold lines, faintly, as a guide that does not print.
void paintFolds(QPainter &painter, const QRectF &cover, const CoverLook &look);

} // namespace CoverDrawing
