#pragma once

#include "Picture.h"

#include <QWidget>

// A picture box: shows its picture at its own size from the top-left corner,
// clipped by the box, and hands the picture on to whoever saves it.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    const Picture &picture() const { return m_picture; }
    void setPicture(const Picture &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Picture m_picture;
};
