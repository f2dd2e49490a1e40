#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QPaintDevice>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

struct LaidOutWords;
class QIODevice;
class QPainter;
class PdfPaintEngine;

// A PDF document written through cairo, painted on with an ordinary
// QPainter in device pixels at a chosen resolution. Unlike Qt's own PDF
// writer it can embed a JPEG file's bytes as they are (drawJpeg), so a
// picture printed at its own size is not decoded and encoded a second time.
// Each page has its own paper size and orientation, set before it is drawn.
class PdfDevice : public QPaintDevice
{
public:
    // Writes to `out`, which must stay open until finish().
    PdfDevice(QIODevice *out, double dpi);
    ~PdfDevice() override;

    QPaintEngine *paintEngine() const override;

    void setTitle(const QString &title);
    void setCreator(const QString &creator);
    // The current page's paper; `landscape` turns it a quarter. Only before
    // anything is drawn on the page.
    // `sheet`: the driver's own sheet in points, upright; empty: the paper's exact size.
    bool setPage(const QPageSize &paper, bool landscape, const QSizeF &sheet = {});
    // Ends the current page; the next one starts with `paper`.
    bool newPage(const QPageSize &paper, bool landscape, const QSizeF &sheet = {});
    // Ends the document; false when any of it could not be written.
    bool finish();

    double dpi() const { return m_dpi; }

    // Draws a JPEG file's bytes into `target` (device pixels, under the
    // painter's transform and clip) without decoding them: they go into the
    // document unchanged. `pixels` is the JPEG's own size. The painter must
    // be active on this device. False when the bytes are not a JPEG the
    // document can carry as it is (the caller then draws pixels).
    static bool drawJpeg(QPainter &painter, const QRectF &target, const QByteArray &jpeg, const QSize &pixels);
    // Whether these bytes can go into a document as they are: a baseline or
    // progressive 8-bit JPEG in colour or grey, without an orientation to apply.
    static bool canEmbedJpeg(const QByteArray &jpeg, QSize *pixels = nullptr);

    // Draws laid-out words as text in the fonts they were shaped in, each
    // embedded as a subset: the same glyphs at the same places, so a reader
    // can search and copy them. `mmToDevice` maps cover millimetres to device
    // pixels, under the painter's transform and clip. False when the painter
    // is not on this device or a font's file cannot be found.
    static bool drawWords(QPainter &painter, const LaidOutWords &words, const QTransform &mmToDevice);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class PdfPaintEngine;
    double m_dpi;
    QSizeF m_points; // the current page in points, as it lies
    std::unique_ptr<PdfPaintEngine> m_engine;
};
