#include "LaidOutWords.h"

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

QPainterPath LaidOutWords::outlineOf(const WordRun &run)
{
    QPainterPath path;
    const QRawFont font = run.glyphs.rawFont();
    const QList<quint32> indexes = run.glyphs.glyphIndexes();
    const QList<QPointF> positions = run.glyphs.positions();
    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
        path.addPath(font.pathForGlyph(indexes[i]).translated(positions[i]));
    return run.toCover.map(path);
}

void LaidOutWords::paint(QPainter &painter, const QTransform &mmToDevice) const
{
    for (const WordRun &run : runs) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        const QTransform base = painter.worldTransform();
        if (run.effect == WordRun::Effect::Outline) {
            // The outline under the letters, so that they keep their shape.
            painter.setWorldTransform(mmToDevice * base);
            QPen pen(run.effectColor, run.effectMm * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.strokePath(outlineOf(run), pen);
        } else if (run.effect == WordRun::Effect::Shadow) {
            painter.setWorldTransform(run.toCover * QTransform::fromTranslate(run.effectMm, run.effectMm) * mmToDevice
                                      * base);
            painter.setPen(run.effectColor);
            painter.drawGlyphRun(QPointF(), run.glyphs);
        }
        painter.setWorldTransform(run.toCover * mmToDevice * base);
        painter.setPen(run.color);
        painter.drawGlyphRun(QPointF(), run.glyphs);
        painter.restore();
    }
}
