#pragma once

#include "PrinterAdjustment.h"
#include "PrinterCapabilities.h"

#include <QList>
#include <QLineF>

#include <QRectF>
#include <QString>
#include <QStringList>

class Picture;
struct LaidOutWords;

// The printer the covers go to. It follows the default printer while
// TrackDefault is on. Every operation says whether it worked; none throws.
class Printer
{
public:
    // The classic paper numbers (see PaperSizes); A4 where a printer lacks the others.
    enum Paper { Letter = 1, Legal = 5, A4 = 9 };
    enum Orient { Portrait = 1, Landscape = 2 };

    virtual ~Printer() = default;

    virtual bool setTrackDefault(bool track) = 0;
    virtual bool setPaperSize(int paper) = 0;
    virtual bool setOrientation(int orientation) = 0;
    // Position and size in twips from the top-left of the printable area,
    // fractions allowed; the picture is stretched to fill the rectangle.
    virtual bool paintPicture(const Picture &picture, double x, double y, double width, double height) = 0;
    // The same, drawing the picture into `drawn` and showing only what falls
    // inside `clip` (a picture fitted or filling its cover). Printers that
    // cannot clip draw only where nothing is cut.
    virtual bool paintPictureClipped(const Picture &picture, const QRectF &drawn, const QRectF &clip)
    {
        if (drawn != clip)
            return false;
        return paintPicture(picture, drawn.x(), drawn.y(), drawn.width(), drawn.height());
    }
    // The same for a round cover (a disc label): only what lies inside the
    // circle filling `disc` and outside its centred hole of `hole` diameter
    // shows. Printers that cannot cut a circle draw it as a square cover.
    virtual bool paintDiscPicture(const Picture &picture, const QRectF &drawn, const QRectF &clip, const QRectF &disc,
                                  double hole)
    {
        Q_UNUSED(disc);
        Q_UNUSED(hole);
        return paintPictureClipped(picture, drawn, clip);
    }
    // Words over the cover at `cover` (twips from the top-left of the
    // printable area), laid out in millimetres from its top-left, drawn after
    // the page's pictures. False when they could not be drawn.
    virtual bool paintWords(const QRectF &, const LaidOutWords &) { return false; }
    // The next document asks for this medium (a disc tray: "media-source",
    // "disc"); empty: the queue's own. Printers without media ignore it.
    virtual void setDiscMedium(const QString &attribute, const QString &keyword)
    {
        Q_UNUSED(attribute);
        Q_UNUSED(keyword);
    }
    virtual bool newPage() = 0;
    virtual bool endDoc() = 0;
    virtual QString deviceName() const = 0;
    // What the printer the next document goes to offers; empty papers when not known.
    virtual PrinterCapabilities capabilities() const { return {}; }

    // The printer's own alignment, applied to every picture and mark drawn
    // after it is set; printers that cannot move their output ignore it.
    virtual void setAdjustment(const PrinterAdjustment &) {}
    // Thin black lines on the current page (cut and fold marks), in twips
    // from the top-left of the printable area. False when nothing could be drawn.
    virtual bool paintMarks(const QList<QLineF> &) { return false; }
    // The alignment page on the current paper, never adjusted; ended by endDoc.
    virtual bool paintAlignmentPage() { return false; }
};

// The installed printers, by 0-based index.
class Printers
{
public:
    virtual ~Printers() = default;
    virtual int count() const = 0;
    virtual QString deviceName(int index) const = 0;
};
