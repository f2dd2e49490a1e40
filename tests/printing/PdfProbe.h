#pragma once

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>

// Measures a PDF as it comes out of the print system: its pages and, on each,
// every picture with the transformation it is drawn with (content-stream
// "cm" matrices through nested forms) and the clipping it is drawn under,
// and every straight stroked line. The file is first normalised with
// qpdf (uncompressed streams, no object streams).
struct PdfProbe
{
    struct Image
    {
        QTransform matrix;  // maps the image's unit square to page points
        int width = 0;      // pixels as embedded
        int height = 0;
        QString colorSpace; // "/DeviceRGB", ...
        QString filter;     // "/DCTDecode", "/FlateDecode", ...
        // Corners on the page, in points: the picture's top-left, top-right and bottom-left.
        QPointF topLeft() const { return matrix.map(QPointF(0, 1)); }
        QPointF topRight() const { return matrix.map(QPointF(1, 1)); }
        QPointF bottomLeft() const { return matrix.map(QPointF(0, 0)); }
        // The clipping in force when it is drawn (clip paths and enclosing
        // forms' boxes, intersected), in page points, when anything clips it.
        std::optional<QRectF> clip;
        QRectF bounds() const { return matrix.mapRect(QRectF(0, 0, 1, 1)); }
        // What of the picture can show on the page (empty when nothing does).
        QRectF visible() const { return clip ? bounds().intersected(*clip) : bounds(); }
    };
    // A straight piece of a stroked path, on the page in points, with its
    // line width there. Curves are not kept.
    struct Stroke
    {
        QLineF line;
        double width = 1;
    };
    struct Page
    {
        QRectF mediaBox;
        int rotate = 0;
        QList<Image> images;
        QList<Stroke> strokes;
    };

    QList<Page> pages;
    QString error;

    static PdfProbe read(const QString &file);
};
