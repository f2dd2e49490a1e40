#pragma once

#include "LaidOutWords.h"
#include "Picture.h"
#include "PrinterAdjustment.h"

#include <QByteArray>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>

class QPainter;

// One sheet as a device sees it, with the painter's origin at the paper's
// top-left corner in the page's orientation (a full-page printer, a PDF, a
// preview page, an image of the page).
struct SheetGeometry
{
    double dpi = 0;     // device pixels per inch
    QRectF page;        // the whole page, device pixels
    QRectF printable;   // what the printer can print on, device pixels

    // `margins` is the printer's unprintable border on the upright sheet, in
    // points; `orientation` 1 portrait, 2 landscape. A landscape page is the
    // sheet turned a quarter anticlockwise: its left edge is the sheet's
    // bottom, its top the sheet's left.
    // `sheet`: the driver's own sheet in points, upright; empty: the paper's exact size.
    static SheetGeometry forPage(const QPageSize &paper, int orientation, const QMarginsF &margins, double dpi,
                                 const QSizeF &sheet = {});

    // The same sheet counted in pixels of another resolution.
    SheetGeometry atResolution(double otherDpi) const;
};

// A cover to draw, in twips from the top-left of the printable area: the
// picture is drawn into `drawn` and only what lies inside `clip` shows.
struct SheetCover
{
    Picture picture; // may be null for a cover of words alone
    QRectF drawn;
    QRectF clip;
    // Words drawn over the picture, in millimetres from the top-left of
    // `frame`, the cover's own rectangle (twips).
    LaidOutWords words;
    QRectF frame;
    // A round cover (a disc label), when not empty: besides `clip`, only
    // what lies inside the circle filling this rectangle and outside a
    // centred hole of `hole` diameter shows. Twips, as the others.
    QRectF disc{};
    double hole = 0;
    // The picture turned this far clockwise (0, 90, 180, 270) before it is
    // drawn into `drawn`, which is then in the turned picture's shape.
    int turn = 0;
};

// How a sheet is painted beyond its covers.
struct SheetPaintOptions
{
    bool shadeUnprintable = false; // a preview shows the border the printer cannot print
    // The printer's alignment: every cover and mark is scaled about the
    // printable area's top-left, then moved. The default leaves them in place.
    PrinterAdjustment adjustment;
    // Cut and fold marks, in twips from the printable area's top-left,
    // drawn in black after the covers and moved with them.
    QList<QLineF> marks;
    static constexpr double MarkWidthPoints = 0.25;
};

// A cover's picture made ready for one device: pixels at the device's size
// of it, or, on a PDF device, a JPEG's bytes to embed as they are.
struct PreparedCover
{
    QImage image;
    QByteArray jpeg;  // embedded unchanged when set
    QSize jpegPixels; // its own size
    bool lossless = false;
    bool ok() const { return !image.isNull() || !jpeg.isEmpty(); }
};

namespace SheetPainter {

// A JPEG is embedded as it is when the device would take it at its own size
// or no more than this much larger: resampling that little gains nothing on
// paper and costs a second lossy generation.
constexpr double EmbedAsItIsSlack = 1.06;

// One sheet's worth of covers, to be prepared with other sheets'.
struct SheetCovers
{
    SheetGeometry sheet;
    QList<SheetCover> covers;
    SheetPaintOptions options;
};

// The covers of several sheets prepared side by side, at most a
// working-memory budget at a time: for a painter that has every page at hand
// (the preview). One list per sheet, in order. Safe from several threads.
QList<QList<PreparedCover>> prepareSheets(const QList<SheetCovers> &sheets, bool embedJpeg);

// Where a rectangle given in twips from the printable area's top-left lands
// on the device: the one place a cover's final position is computed.
QRectF deviceRect(const SheetGeometry &sheet, const QRectF &twips, const SheetPaintOptions &options = {});

// Where a point given in twips from the printable area's top-left lands.
QPointF devicePoint(const SheetGeometry &sheet, QPointF twips, const SheetPaintOptions &options = {});

// Draws the options' marks as thin black lines; false when there are none.
bool paintMarks(QPainter &painter, const SheetGeometry &sheet, const SheetPaintOptions &options);

// Draws a cover's words on the device, as text on a PDF device, as glyphs
// elsewhere; false when the cover has none or they could not be drawn.
bool paintWords(QPainter &painter, const SheetGeometry &sheet, const SheetCover &cover,
                const SheetPaintOptions &options = {});

// Draws a whole sheet: its covers prepared in parallel, drawn in order, then
// what the options ask for. True when every cover was drawn.
bool paintSheet(QPainter &painter, const SheetGeometry &sheet, const QList<SheetCover> &covers,
                const SheetPaintOptions &options = {});

// The same with the covers prepared already (prepareSheets).
bool paintPreparedSheet(QPainter &painter, const SheetGeometry &sheet, const QList<SheetCover> &covers,
                        const QList<PreparedCover> &prepared, const SheetPaintOptions &options = {});

} // namespace SheetPainter
