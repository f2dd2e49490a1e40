#include "PictureBox.h"

#include <QPainter>

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
}

void PictureBox::setPicture(const Picture &picture)
{
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    if (!m_picture.isNull()) {
        // The screen copy stands for the picture; only its top-left corner fits anyway.
        const QImage shown = m_picture.screenImage();
        const double scale = double(shown.width()) / m_picture.size().width();
        painter.setClipRect(inner);
        painter.drawImage(QRectF(inner), shown, QRectF(0, 0, inner.width() * scale, inner.height() * scale));
    }
    painter.setClipping(false);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
