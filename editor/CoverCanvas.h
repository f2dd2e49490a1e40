#pragma once

#include "CoverDrawing.h"
#include "CoverPanels.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

// The cover drawn large in its true shape: the picture and words as they
// print, its panels and folds, the strip the printer cannot reach shaded.
// Zoomed to fit the window, to true size on screen, or by the wheel. A drag
// on a block of words moves the block; a drag elsewhere moves the picture;
// Ctrl and the wheel zoom the picture. It only reports what the hand does:
// the editor turns that into changes of the set.
class CoverCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit CoverCanvas(QWidget *parent = nullptr);

    void setCover(const QSizeF &mm, const QList<CoverPanel> &panels);
    void setLook(const CoverLook &look, const QImage &image, const QSizeF &pictureSize);
    void setUnprintable(const QPainterPath &mm);
    // Blocks' outlines in cover mm, by block index; the chosen one is marked.
    void setBlocks(const QList<QRectF> &mm, int chosen);
    // Folds, panels, blocks' outlines and the unprintable strip: guides that do not print.
    void setGuidesShown(bool shown);
    bool guidesShown() const { return m_guides; }

    // Pixels on screen per cover millimetre; 0: fit to the window.
    double zoom() const;
    void setZoom(double pixelsPerMm);
    void zoomToFit();
    bool fitsWindow() const { return m_fit; }
    // One millimetre as the screen shows it, from its physical resolution.
    double trueSizeZoom() const;
    void zoomToTrueSize() { setZoom(trueSizeZoom()); }

    QRectF coverRect() const;
    QPointF toMm(const QPointF &widget) const;

    QSize sizeHint() const override { return QSize(640, 480); }

signals:
    // The hand so far since the press, in cover mm; `done` at the release.
    void pictureDragged(const QPointF &byMm, bool done);
    void blockDragged(int block, const QPointF &byMm, bool done);
    void blockChosen(int block);
    // Ctrl and the wheel: the picture larger (factor > 1) about this point.
    void pictureZoomed(double factor, const QPointF &atMm);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QSizeF m_mm;
    QList<CoverPanel> m_panels;
    CoverLook m_look;
    QImage m_image;
    QSizeF m_pictureSize;
    QPainterPath m_unprintable;
    QList<QRectF> m_blocks;
    int m_chosen = -1;
    bool m_fit = true;
    bool m_guides = true;
    double m_zoom = 1;
    enum class Drag { None, Picture, Block } m_drag = Drag::None;
    int m_dragBlock = -1;
    QPointF m_pressMm;
};
