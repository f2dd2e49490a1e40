#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QTransform>

class QPainter;

// Words laid out on a cover, ready for any device: positioned glyph runs,
// each with the font it was shaped in, and the transformation that puts it
// on the cover in millimetres from the cover's top-left. Every device draws
// these same glyphs at these same places, so a screen, a preview and a PDF
// show the same lines and breaks.
struct WordRun
{
    enum class Effect { None, Outline, Shadow };

    QGlyphRun glyphs;    // positions in the layout's own units
    QTransform toCover;  // layout units -> cover millimetres (turned on a spine)
    QString text;        // what the glyphs say, in reading order (for text extraction)
    QColor color = Qt::black;
    Effect effect = Effect::None;
    QColor effectColor = Qt::white;
    double effectMm = 0.3; // outline width, or the shadow's offset right and down
    int block = -1;        // which block of the cover's words it belongs to
};

struct LaidOutWords
{
    QList<WordRun> runs;

    bool isEmpty() const { return runs.isEmpty(); }

    // Draws the runs on any painter; `mmToDevice` maps cover millimetres to
    // the painter's coordinates.
    void paint(QPainter &painter, const QTransform &mmToDevice) const;

    // The glyphs' outlines of a run in cover millimetres.
    static QPainterPath outlineOf(const WordRun &run);
};
