#include "ImageControl.h"

#include <QAccessible>
#include <QPainter>

ImageControl::ImageControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(NoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice.clear();
        update();
    });
}

void ImageControl::setPicture(const Picture &picture)
{
    m_picture = picture;
    m_scaled = QPixmap();
    m_coverCopy = QImage();
    m_notice.clear();
    m_noticeTimer.stop();
    setDescription(QString());
    update();
}

void ImageControl::setFitMode(FitMode mode)
{
    if (mode == m_fitMode)
        return;
    m_fitMode = mode;
    m_scaled = QPixmap();
    m_coverCopy = QImage();
    update();
    emit fitModeChanged(mode);
}

void ImageControl::setLook(const CoverLook &look)
{
    const FitMode mode = m_fitMode;
    m_look = look;
    m_look.fit = mode;
    update();
}

QRectF ImageControl::coverRect() const
{
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    return CoverDrawing::coverRect(m_look.mm, QRectF(inner));
}

void ImageControl::paintCover(QPainter &painter, const QRect &inner)
{
    painter.fillRect(inner, palette().color(QPalette::Window));
    const qreal ratio = devicePixelRatioF();
    const QRectF box(QPointF(inner.topLeft()) * ratio, QSizeF(inner.size()) * ratio);
    const QRectF cover = CoverDrawing::coverRect(m_look.mm, box);
    CoverLook look = m_look;
    look.fit = m_fitMode;
    // A screen copy made at about the size it is drawn, once per picture,
    // size and placement, so that it is scaled down smoothly, not sampled.
    QImage shown;
    if (!m_picture.isNull()) {
        const FitPlacement place = Placement::place(look.placement, look.fit, QSizeF(m_picture.size()), cover);
        const int turn = look.placement.isSet() ? PicturePlacement::normalTurn(look.placement.turn) : 0;
        QSize target = Placement::turnedSize(place.drawn.size(), turn).toSize().expandedTo(QSize(1, 1));
        const QImage source = m_picture.screenImage();
        target = target.boundedTo(source.size().expandedTo(QSize(1, 1)) * 2);
        if (m_coverCopy.isNull() || m_coverCopy.size() != target)
            m_coverCopy = source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shown = m_coverCopy;
    }
    painter.save();
    painter.scale(1 / ratio, 1 / ratio);
    CoverDrawing::paint(painter, cover, look, shown, QSizeF(m_picture.size()));
    CoverDrawing::paintFolds(painter, cover, look);
    painter.restore();
}

void ImageControl::showNotice(const QString &text)
{
    m_notice = text;
    m_noticeTimer.start();
    setDescription(text);
    update();
}

void ImageControl::setDescription(const QString &text)
{
    if (accessibleDescription() == text)
        return;
    setAccessibleDescription(text);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ImageControl::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    m_coverCopy = QImage();
    QWidget::resizeEvent(event);
}

void ImageControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (!m_look.mm.isEmpty()) {
        paintCover(painter, inner);
    } else if (!m_picture.isNull()) {
        // Placed in device pixels, so the picture lands exactly where the
        // print puts it relative to its cover.
        const qreal ratio = devicePixelRatioF();
        const QRectF box(QPointF(inner.topLeft()) * ratio, QSizeF(inner.size()) * ratio);
        const FitPlacement place = placeInRect(m_fitMode, QSizeF(m_picture.size()), box);
        const QSize target = place.drawn.size().toSize().expandedTo(QSize(1, 1));
        if (m_scaled.isNull() || m_scaled.size() != target) {
            m_scaled = QPixmap::fromImage(m_picture.screenImage().scaled(
                target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        painter.save();
        painter.scale(1 / ratio, 1 / ratio);
        if (m_fitMode == FitMode::Fit)
            painter.fillRect(box, Qt::white); // the bands, as on paper
        painter.setClipRect(place.clip);
        painter.drawPixmap(place.drawn.topLeft(), m_scaled);
        painter.restore();
    }
    if (!m_notice.isEmpty()) {
        const int margin = 6;
        const QRect textArea = inner.adjusted(margin, margin, -margin, -margin);
        QRect bound = painter.fontMetrics().boundingRect(textArea, Qt::TextWordWrap | Qt::AlignCenter, m_notice);
        QRect band(inner.left(), inner.bottom() - bound.height() - 2 * margin, inner.width(), bound.height() + 2 * margin);
        painter.fillRect(band, QColor(0, 0, 0, 190));
        painter.setPen(Qt::white);
        painter.drawText(band.adjusted(margin, margin, -margin, -margin), Qt::TextWordWrap | Qt::AlignCenter, m_notice);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
