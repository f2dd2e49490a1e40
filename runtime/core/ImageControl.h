#pragma once

#include "Picture.h"

#include <QWidget>

// An image control with stretching on: the picture fills the control's box
// whatever its own proportions, inside a fixed single-line border.
class ImageControl : public QWidget
{
    Q_OBJECT
public:
    explicit ImageControl(QWidget *parent = nullptr);

    const Picture &picture() const { return m_picture; }
    void setPicture(const Picture &picture);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Picture m_picture;
    QPixmap m_scaled; // the screen copy at the control's size, made once per picture and size
};
