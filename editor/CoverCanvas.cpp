#include "CoverCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Margin = 16;
constexpr double SmallestZoom = 0.2, LargestZoom = 40;
}

CoverCanvas::CoverCanvas(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(240, 180);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Cover"));
}

void CoverCanvas::setCover(const QSizeF &mm, const QList<CoverPanel> &panels)
{
    m_mm = mm;
    m_panels = panels;
    update();
}

void CoverCanvas::setLook(const CoverLook &look, const QImage &image, const QSizeF &pictureSize)
{
    m_look = look;
    m_image = image;
    m_pictureSize = pictureSize;
    update();
}

void CoverCanvas::setUnprintable(const QPainterPath &mm)
{
    m_unprintable = mm;
    update();
}

void CoverCanvas::setBlocks(const QList<QRectF> &mm, int chosen)
{
    m_blocks = mm;
    m_chosen = chosen;
    update();
}

void CoverCanvas::setGuidesShown(bool shown)
{
    m_guides = shown;
    update();
}

double CoverCanvas::zoom() const
{
    if (!m_fit || m_mm.isEmpty())
        return m_zoom;
    return coverRect().width() / m_mm.width();
}

void CoverCanvas::setZoom(double pixelsPerMm)
{
    m_fit = false;
    m_zoom = std::clamp(pixelsPerMm, SmallestZoom, LargestZoom);
    update();
    emit zoomChanged();
}

void CoverCanvas::zoomToFit()
{
    m_fit = true;
    update();
    emit zoomChanged();
}

double CoverCanvas::trueSizeZoom() const
{
    const QScreen *s = screen();
    // Logical pixels: the screen's physical dots over its scale.
    const double dpi = s ? s->physicalDotsPerInchX() / s->devicePixelRatio() : 96.0;
    return (dpi > 1 ? dpi : 96.0) / 25.4;
}

QRectF CoverCanvas::coverRect() const
{
    const QRectF box = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
    if (m_fit)
        return CoverDrawing::coverRect(m_mm, box);
    QRectF r(QPointF(), m_mm * m_zoom);
    r.moveCenter(QRectF(rect()).center());
    return r;
}

QPointF CoverCanvas::toMm(const QPointF &widget) const
{
    const QRectF cover = coverRect();
    if (cover.isEmpty() || m_mm.isEmpty())
        return {};
    return QPointF((widget.x() - cover.x()) * m_mm.width() / cover.width(),
                   (widget.y() - cover.y()) * m_mm.height() / cover.height());
}

void CoverCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (m_mm.isEmpty())
        return;
    const QRectF cover = coverRect();
    CoverDrawing::paint(painter, cover, m_look, m_image, m_pictureSize);
    if (!m_guides)
        return;
    const QTransform toDevice = CoverDrawing::mmToDevice(m_mm, cover);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!m_unprintable.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(QColor(90, 90, 90, 120), Qt::BDiagPattern));
        painter.drawPath(toDevice.map(m_unprintable));
        painter.setBrush(QColor(128, 128, 128, 70));
        painter.drawPath(toDevice.map(m_unprintable));
    }
    // Panels and folds, as guides that do not print.
    QPen fold(QColor(0, 90, 200, 160), 1, Qt::DashLine);
    fold.setCosmetic(true);
    painter.setPen(fold);
    painter.setBrush(Qt::NoBrush);
    for (qsizetype i = 1; i < m_panels.size(); ++i) {
        const double x = m_panels[i].mm.left();
        painter.drawLine(toDevice.map(QLineF(x, 0, x, m_mm.height())));
    }
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        QPen pen(i == m_chosen ? QColor(0, 120, 215) : QColor(0, 0, 0, 60), 1, i == m_chosen ? Qt::SolidLine : Qt::DotLine);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawRect(toDevice.mapRect(m_blocks[i]));
    }
    painter.setPen(QPen(palette().color(QPalette::Shadow), 1));
    painter.drawRect(cover);
}

void CoverCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressMm = toMm(event->position());
    m_drag = Drag::Picture;
    m_dragBlock = -1;
    // The chosen block first, then the topmost under the hand.
    for (qsizetype i = m_blocks.size() - 1; i >= -1; --i) {
        const int b = i < 0 ? m_chosen : int(i);
        if (b >= 0 && b < m_blocks.size() && m_blocks[b].contains(m_pressMm)) {
            m_drag = Drag::Block;
            m_dragBlock = b;
            break;
        }
    }
    if (m_drag == Drag::Block && m_dragBlock != m_chosen)
        emit blockChosen(m_dragBlock);
    event->accept();
}

void CoverCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF by = toMm(event->position()) - m_pressMm;
    if (m_drag == Drag::Picture)
        emit pictureDragged(by, false);
    else if (m_drag == Drag::Block)
        emit blockDragged(m_dragBlock, by, false);
}

void CoverCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF by = toMm(event->position()) - m_pressMm;
    const Drag was = m_drag;
    m_drag = Drag::None;
    if (by.manhattanLength() < 0.05)
        return; // a click, not a drag
    if (was == Drag::Picture)
        emit pictureDragged(by, true);
    else if (was == Drag::Block)
        emit blockDragged(m_dragBlock, by, true);
}

void CoverCanvas::wheelEvent(QWheelEvent *event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const double factor = std::pow(1.15, steps);
    if (event->modifiers() & Qt::ControlModifier)
        emit pictureZoomed(factor, toMm(event->position()));
    else
        setZoom(zoom() * factor);
    event->accept();
}
