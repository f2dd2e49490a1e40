#pragma once

#include "CoverDrawing.h"
#include "FitMode.h"
#include "Picture.h"

#include <QTimer>
#include <QWidget>

// An image control: the picture inside a fixed single-line border, placed by
// its fit mode. Stretch (the default) fills the box whatever the picture's own
// proportions; Fit shows it whole between white bands; Fill covers the box
// and cuts the overflow off, centred. Given a cover's look, it draws the
// cover as it prints instead: the cover's true shape centred in the box (the
// rest in the window colour), the picture placed on it, its words, and its
// folds faintly.
class ImageControl : public QWidget
{
    Q_OBJECT
public:
    explicit ImageControl(QWidget *parent = nullptr);

    const Picture &picture() const { return m_picture; }
    // Also takes away a notice still showing: the slot has changed.
    void setPicture(const Picture &picture);

    FitMode fitMode() const { return m_fitMode; }
    void setFitMode(FitMode mode);

    // The cover's shape, placement, words and folds; the fit mode stays the control's own.
    const CoverLook &look() const { return m_look; }
    void setLook(const CoverLook &look);
    // Where the cover is drawn, in the control's pixels.
    QRectF coverRect() const;

    // A short text drawn over the picture for a few seconds, without taking
    // the keyboard from anything; screen readers get it as the slot's
    // accessible description, which stays until the next notice or picture.
    void showNotice(const QString &text);
    QString notice() const { return m_notice; } // empty once it has gone
    static constexpr int NoticeMs = 6000;

signals:
    void fitModeChanged(FitMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setDescription(const QString &text);

    void paintCover(QPainter &painter, const QRect &inner);

    Picture m_picture;
    FitMode m_fitMode = FitMode::Stretch;
    CoverLook m_look;
    QPixmap m_scaled; // the screen copy at its drawn size, made once per picture, size and mode
    QImage m_coverCopy; // the same for a cover drawn in its shape
    QString m_notice;
    QTimer m_noticeTimer;
};
